// The remainder engine's multi-byte steps (sixteen, eight and four bytes)
// against feeding the same stream one bit at a time,
// for every length up to a few steps at random offsets, from a register that
// is not zero: every tail length and every way a message ends inside a step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "tests/ecc/EccTestUtil.h"

using namespace ecctest;

namespace {

template <int W, int S>
std::vector<uint32_t> RegisterBits(const ecc::BchRemainder<W, S>& reg) {
  std::vector<uint32_t> bits;
  for (int k = 0; k < reg.Degree(); ++k) bits.push_back(reg.RBit(k));
  return bits;
}

template <int W, int S>
void CheckEngine(const ecc::BchTables<W, S>& tab, const char* name) {
  std::mt19937 rng(7 + W * 16 + S);
  const Bytes buf = RandomBytes(rng, 200);
  for (size_t len = 0; len <= 72; ++len) {
    const size_t off = rng() % 100;
    const uint32_t seed = rng();
    const uint8_t* p = buf.data() + off;
    ecc::BchRemainder<W, S> msb(tab), lsb(tab), get(tab), ref_msb(tab), ref_lsb(tab);
    for (auto* r : {&msb, &lsb, &get, &ref_msb, &ref_lsb}) r->Bits(seed, 32);
    msb.Msb(p, len);
    lsb.Lsb(p, len);
    get.Stream(len, [p](size_t i) -> uint32_t { return static_cast<uint32_t>(~p[i]); });
    for (size_t i = 0; i < len; ++i) {
      ref_msb.Bits(p[i], 8);
      ref_lsb.Bits(ecc::RevByte(p[i]), 8);
    }
    const std::string at = std::string(name) + " len " + std::to_string(len);
    EXPECT_EQ(RegisterBits(msb), RegisterBits(ref_msb)) << at;
    EXPECT_EQ(RegisterBits(lsb), RegisterBits(ref_lsb)) << at;
    // The complement of the stream, through the byte getter.
    ecc::BchRemainder<W, S> ref_get(tab);
    ref_get.Bits(seed, 32);
    for (size_t i = 0; i < len; ++i) ref_get.Bits(static_cast<uint8_t>(~p[i]), 8);
    EXPECT_EQ(RegisterBits(get), RegisterBits(ref_get)) << at;
  }
}

TEST(BchEngine, WordStepsEqualTheBitSerialRegister) {
  CheckEngine(ecc::kBchTabA, "A");        // one word, sixteen bytes a step
  CheckEngine(ecc::kBchTabD, "D");        // one word, r = 56
  CheckEngine(ecc::kBchTabA8, "A8");      // two words, eight bytes a step
  CheckEngine(ecc::kBchTabA12, "A12");    // three words, four bytes a step
  CheckEngine(ecc::kBchTabG1, "G1");      // four words, four bytes a step
  CheckEngine(ecc::kBchTabG2, "G2");      // seven words, a byte a step
}

}  // namespace
