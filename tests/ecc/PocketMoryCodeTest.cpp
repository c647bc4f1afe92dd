// The PocketMory 7-byte sector code: published vectors, a bit-serial model
// of the remainder written here from the generator mask, linearity, the
// feedback-byte product and the unused low bits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ecc/pocketmory.h"
#include "tests/ecc/EccTestUtil.h"

namespace {

using ecctest::Bytes;
using ecctest::Hex;

// R = data(x) x^53 mod g(x), shifted bit by bit through a 53-bit register,
// stored left-aligned in 7 bytes.
Bytes Model(const Bytes& data) {
  const uint64_t g = 0x3CF650C4FC8BFDull;  // bit n = coefficient of x^n
  const uint64_t mask = (1ull << 53) - 1;
  uint64_t r = 0;
  // Branch-free: GCC 12 at -O2 miscompiles the same step written with a
  // bool feedback and a conditional XOR.
  for (uint8_t b : data)
    for (int i = 7; i >= 0; --i) {
      const uint64_t fb = ((r >> 52) ^ (uint64_t)(b >> i)) & 1u;
      r = ((r << 1) & mask) ^ ((0 - fb) & g & mask);
    }
  const uint64_t left = r << 3;
  Bytes out(7);
  for (int j = 0; j < 7; ++j) out[j] = (uint8_t)(left >> (48 - 8 * j));
  return out;
}

Bytes Code(const Bytes& data) {
  Bytes out(7, 0xA5);
  ecc::PocketMoryCode(data.data(), data.size(), out.data());
  return out;
}

Bytes Random(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (uint8_t& x : b) x = (uint8_t)rng();
  return b;
}

struct Vector {
  const char* name;
  Bytes data;
  const char* code;
};
void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

Bytes ZerosThen(uint8_t last) {
  Bytes b(512, 0x00);
  b[511] = last;
  return b;
}

class PocketMoryVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(PocketMoryVectors, GivesThePublishedCode) {
  const Vector& v = GetParam();
  const Bytes got = Code(v.data);
  EXPECT_EQ(Hex(got.data(), 7), v.code);
  EXPECT_EQ(got, Model(v.data));
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, PocketMoryVectors,
    ::testing::Values(Vector{"Zeros", Bytes(512, 0x00), "00 00 00 00 00 00 00"},
                      Vector{"Ones", Bytes(512, 0xFF), "D7 EC 33 C6 69 53 80"},
                      // x^53 mod g, left-aligned.
                      Vector{"LastBitOnly", ZerosThen(0x01), "E7 B2 86 27 E4 5F E8"}),
    [](const ::testing::TestParamInfo<Vector>& i) { return std::string(i.param.name); });

// Random sectors and odd lengths (the engine's sliced steps and its byte
// tail) against the bit-serial model; the low three bits of byte 6 stay 0.
TEST(PocketMoryCode, MatchesTheBitSerialRemainderAtEveryLength) {
  std::mt19937 rng(61);
  for (size_t n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 511u, 512u, 513u}) {
    const Bytes d = Random(rng, n);
    const Bytes got = Code(d);
    EXPECT_EQ(got, Model(d)) << n << " bytes";
    EXPECT_EQ(got[6] & 0x07, 0) << n << " bytes";
  }
}

TEST(PocketMoryCode, IsLinear) {
  std::mt19937 rng(7);
  for (int k = 0; k < 8; ++k) {
    const Bytes a = Random(rng, 512), b = Random(rng, 512);
    Bytes x(512);
    for (size_t i = 0; i < 512; ++i) x[i] = a[i] ^ b[i];
    const Bytes ca = Code(a), cb = Code(b), cx = Code(x);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(cx[j], ca[j] ^ cb[j]) << "pair " << k << " byte " << j;
  }
}

// The feedback product of every byte is the code of that byte at the end of
// a zero sector: fb(x) x^53 mod g.
TEST(PocketMoryMult, EqualsTheCodeOfTheByteAfterZeros) {
  for (int fb = 0; fb < 256; ++fb) {
    Bytes got(7, 0xA5);
    ecc::PocketMoryMult((uint8_t)fb, got.data());
    EXPECT_EQ(got, Code(ZerosThen((uint8_t)fb))) << "fb " << fb;
    EXPECT_EQ(got[6] & 0x07, 0) << "fb " << fb;
  }
}

}  // namespace
