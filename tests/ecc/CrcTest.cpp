// CRCs against catalogue check values and a plain bitwise reference written
// from the catalogue parameters (width, polynomial, init, reflection, xorout).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ecc/crc.h"
#include "ecc/free_functions.h"
#include "tests/ecc/EccTestUtil.h"

using namespace ecctest;

namespace {

// Holds the library's CRCs and checksums to two kinds of evidence: fixed vectors, and a slow
// reference that runs one generic shift register from a parameter set. RefCrc takes such a model
// and a message, and random messages then compare it with the table-driven engines. The sliced
// engines are compared with their bytewise forms instead, from arbitrary register values. The
// checksum and parity-bit tests further down rely on vectors and on properties of the result.
// Random inputs come from fixed seeds, so a failure repeats.
struct CrcModel {
  int width;
  uint32_t poly;
  uint32_t init;
  bool refin;
  bool refout;
  uint32_t xorout;
};

// Mirrors the low bits of v and drops anything above them: 0x01 over 8 bits gives 0x80, over 16
// bits 0x8000.
uint32_t Reflect(uint32_t v, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i)
    if (v & (1u << i)) r |= 1u << (bits - 1 - i);
  return r;
}

// The textbook shift register, one bit at a time, most significant first.
uint32_t RefCrc(const CrcModel& m, const uint8_t* p, size_t n) {
  const uint32_t top = 1u << (m.width - 1);
  // Shifting a 32-bit one by 32 is undefined in C++, so the full-width mask is written out.
  const uint32_t mask = m.width == 32 ? 0xFFFFFFFFu : (1u << m.width) - 1;
  uint32_t r = m.init;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t b = m.refin ? Reflect(p[i], 8) : p[i];
    // The byte enters at the top of the register, so a model needs a width of at least 8.
    r ^= b << (m.width - 8);
    // The top bit is tested before the shift pushes it out; the mask then removes what a 16-bit
    // model carries above its width.
    for (int k = 0; k < 8; ++k) r = (r & top) ? ((r << 1) ^ m.poly) & mask : (r << 1) & mask;
  }
  // Reflection comes before the final XOR, which therefore applies to the reflected value.
  if (m.refout) r = Reflect(r, m.width);
  return (r ^ m.xorout) & mask;
}

const CrcModel kCrc32{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF};
const CrcModel kBzip2{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF};
// The initial value is given for the unreflected register. Reflected on output, 0x80000000 becomes
// 1, which is what HccCrc returns for an empty message.
const CrcModel kHcc{32, 0x00011021, 0x80000000, true, true, 0};
const CrcModel kMcrf4xx{16, 0x1021, 0xFFFF, true, true, 0};
const CrcModel kBtts{16, 0x8005, 0x4F4E, false, false, 0};

const uint8_t kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc, StandardCrc32CheckValue) {
  // Crc32Update works on the raw register, so the caller supplies the all-ones start and the final
  // complement; Crc32 does both itself.
  EXPECT_EQ(~ecc::Crc32Update(0xFFFFFFFFu, kCheck, 9), 0xCBF43926u);
  EXPECT_EQ(ecc::Crc32(kCheck, 9), 0xCBF43926u);
  // No bytes leave the register as it was, which lets a caller chain updates without a special
  // case for empty pieces.
  EXPECT_EQ(ecc::Crc32Update(0x12345678u, kCheck, 0), 0x12345678u);
  EXPECT_EQ(ecc::Crc32Table()[1], 0x77073096u);
  // In the most-significant-first table, entry 1 is the polynomial itself, since a single one bit
  // is shifted out just once, at the last of eight steps.
  EXPECT_EQ(ecc::Crc32MsbTable()[1], 0x04C11DB7u);
}

TEST(Crc, EnginesMatchTheBitwiseReference) {
  std::mt19937 rng(1);
  for (int i = 0; i < 40; ++i) {
    // Lengths run from 0 to 699, so short messages, long ones and tails of varied size can occur.
    const Bytes m = RandomBytes(rng, rng() % 700);
    EXPECT_EQ(ecc::Crc32(m.data(), m.size()), RefCrc(kCrc32, m.data(), m.size()));
    uint8_t out[4];
    EXPECT_EQ(ecc::HccCrc(out, m.data(), m.size()), RefCrc(kHcc, m.data(), m.size()));
    EXPECT_EQ(ecc::Crc16Mcrf4xx(m.data(), m.size()), RefCrc(kMcrf4xx, m.data(), m.size()));
    const uint16_t b = ecc::BttsCrc(m.data(), m.size());
    // BttsCrc returns its two bytes swapped, so they are swapped back before the comparison:
    // 0x7127 stands for a register of 0x2771.
    EXPECT_EQ(static_cast<uint32_t>(b >> 8 | (b & 0xFF) << 8), RefCrc(kBtts, m.data(), m.size()));
  }
}

// The multi-byte steps (eight and sixteen bytes) equal one lookup a byte, for every length 0..64 at
// random offsets (so every alignment and every tail length).
TEST(Crc, SlicingEqualsOneLookupForm) {
  std::mt19937 rng(2);
  const Bytes buf = RandomBytes(rng, 200);
  for (size_t len = 0; len <= 64; ++len) {
    for (int k = 0; k < 4; ++k) {
      // The furthest byte read is at 99 + 63 = 162, inside the 200-byte buffer.
      const size_t off = rng() % 100;
      // A random register shows that the forms agree from any state, not only from the usual
      // initial value.
      const uint32_t seed = rng();
      EXPECT_EQ(ecc::Crc32Update(seed, buf.data() + off, len), ecc::Crc32UpdateBytewise(seed, buf.data() + off, len))
          << "len " << len << " offset " << off;
      EXPECT_EQ(ecc::Crc32MsbUpdate(seed, buf.data() + off, len),
                ecc::Crc32MsbUpdateBytewise(seed, buf.data() + off, len))
          << "len " << len << " offset " << off;
    }
  }
}

TEST(Crc, PalmCrcVectors) {
  uint8_t m[13] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0};
  // The nine digits are followed by four zero bytes that belong to the input; the result is the
  // BZIP2 check value of the digits alone.
  EXPECT_EQ(ecc::PalmCrc(m, 13), 0xFC891918u);
  const uint8_t z[8] = {};
  // Four zeros stand for an empty message: the all-ones start XORed with the all-ones final value
  // gives 0.
  EXPECT_EQ(ecc::PalmCrc(z, 4), 0x00000000u);
  EXPECT_EQ(ecc::PalmCrc(z, 8), 0x38FB2284u);
  // Inputs shorter than four bytes give all ones, as does the null pointer with length 0.
  EXPECT_EQ(ecc::PalmCrc(m, 3), 0xFFFFFFFFu);
  EXPECT_EQ(ecc::PalmCrc(nullptr, 0), 0xFFFFFFFFu);
}

TEST(Crc, PalmCrcOfMessageAndFourZerosIsBzip2) {
  std::mt19937 rng(4);
  for (int i = 0; i < 30; ++i) {
    Bytes m = RandomBytes(rng, rng() % 600);
    // The reference must run before the zeros are appended, because it covers the message alone
    // while PalmCrc takes the longer buffer.
    const uint32_t want = RefCrc(kBzip2, m.data(), m.size());
    m.insert(m.end(), 4, 0);
    EXPECT_EQ(ecc::PalmCrc(m.data(), m.size()), want) << "message of " << m.size() - 4 << " bytes";
  }
}

TEST(Crc, ZimgCrcVectors) {
  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  // Six bytes are not a whole number of 32-bit words, and the result is all ones, the same as for
  // empty input.
  EXPECT_EQ(ecc::ZimgCrc(six, 6), 0xFFFFFFFFu);
  const uint8_t word[4] = {0x12, 0x34, 0x56, 0x78};
  // A single word comes back unchanged, read most significant byte first.
  EXPECT_EQ(ecc::ZimgCrc(word, 4), 0x12345678u);
  const uint8_t z[8] = {};
  EXPECT_EQ(ecc::ZimgCrc(z, 8), 0x4B90B035u);
  const uint8_t s[12] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c'};
  EXPECT_EQ(ecc::ZimgCrc(s, 12), 0xBDFDD128u);
  EXPECT_EQ(ecc::ZimgCrc(nullptr, 0), 0xFFFFFFFFu);
}

TEST(Crc, HccVectors) {
  uint8_t out[4];
  // The value is returned and also stored in out, least significant byte first: 0x04FC6C0A becomes
  // 0A 6C FC 04.
  EXPECT_EQ(ecc::HccCrc(out, kCheck, 9), 0x04FC6C0Au);
  EXPECT_EQ(Hex(out, 4), "0A 6C FC 04");
  EXPECT_EQ(ecc::HccCrc(out, kCheck, 0), 1u);
  // A null message with a nonzero length is handled like an empty one, and out is still written.
  EXPECT_EQ(ecc::HccCrc(out, nullptr, 100), 1u);
  EXPECT_EQ(Hex(out, 4), "01 00 00 00");
  // Stepping byte by byte from 1 must reach the same value as the whole-buffer call, so 1 is the
  // start for a caller that feeds single bytes.
  uint32_t r = 1;
  for (uint8_t b : kCheck) r = ecc::HccCrcStep(r, b);
  EXPECT_EQ(r, 0x04FC6C0Au);
}

TEST(Crc, SixteenBitCheckValues) {
  EXPECT_EQ(ecc::Crc16Mcrf4xx(kCheck, 9), 0x6F91);
  EXPECT_EQ(ecc::Crc16MsbUpdate(0x4F4E, kCheck, 9), 0x2771);
  EXPECT_EQ(ecc::BttsCrc(kCheck, 9), 0x7127);
}

// Each set bit adds its number plus one, times 0xFFFF, and the sum is stored least significant
// byte first. Bit 1 of byte 0 gives 2 x 0xFFFF = 0x1FFFE, hence FE FF 01 00.
TEST(Crc, HccSpareCodeVectors) {
  uint8_t d[2048] = {}, out[4];
  d[0] = 0x01;
  ecc::HccSpareCode(out, d, 2048);
  EXPECT_EQ(Hex(out, 4), "FF FF 00 00");
  d[0] = 0x02;
  ecc::HccSpareCode(out, d, 2048);
  EXPECT_EQ(Hex(out, 4), "FE FF 01 00");
  // With length 3 the code is zero although byte 0 still has a bit set.
  ecc::HccSpareCode(out, d, 3);
  EXPECT_EQ(Hex(out, 4), "00 00 00 00");
  // Bit 7 of byte 2047 is bit number 16383: 16384 x 0xFFFF mod 2^32.
  d[0] = 0;
  d[2047] = 0x80;
  ecc::HccSpareCode(out, d, 2048);
  EXPECT_EQ(Hex(out, 4), "00 C0 FF 3F");
}

TEST(Checksum, IceraVectors) {
  EXPECT_EQ(ecc::IceraChecksum(nullptr, 0), 0xFFFFFFFFu);
  const uint8_t g[7] = {1, 2, 3, 4, 9, 9, 9};
  EXPECT_EQ(ecc::IceraChecksum(g, 4), 0xFFFFFEFCu);
  EXPECT_EQ(ecc::IceraChecksum(g, 7), 0xFFFFFEFCu) << "only whole groups";
  // A negative length gives the same result as an empty buffer.
  EXPECT_EQ(ecc::IceraChecksum(g, -4), 0xFFFFFFFFu);
  uint8_t u[528] = {};
  EXPECT_EQ(ecc::IceraCode(u, 528), 0u);
  u[5] = 0x01;
  EXPECT_EQ(ecc::IceraCode(u, 528), 0x5Du);
  EXPECT_EQ(ecc::IceraCode(u, 5), 0u) << "byte 5 lies outside the whole word";
}

TEST(Checksum, HiffsSumsWholeLittleEndianWords) {
  // The two words are 1 and 0x80000000; the ninth byte, 0x77, fills no word and must not enter the
  // sum.
  const uint8_t d[9] = {1, 0, 0, 0, 0, 0, 0, 0x80, 0x77};
  EXPECT_EQ(ecc::HiffsChecksum(d, 8), 0x80000001u);
  EXPECT_EQ(ecc::HiffsChecksum(d, 9), 0x80000001u);
  EXPECT_EQ(ecc::HiffsChecksum(d, 0), 0u);
}

TEST(Checksum, Imx28SumAndLines) {
  uint8_t out[4];
  EXPECT_EQ(ecc::Imx28Checksum(nullptr, out, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Hex(out, 4), "FF FF FF FF");
  uint8_t buf[40] = {};
  // Only bytes 10 to 29 carry data, so a wrong offset or count would change the sum.
  for (int i = 0; i < 20; ++i) buf[10 + i] = static_cast<uint8_t>(4 + i);
  // The values 4 to 23 add up to 270 = 0x10E, and the result is the complement, 0xFFFFFEF1.
  EXPECT_EQ(ecc::Imx28Checksum(buf, out, 10, 20), 0xFFFFFEF1u);
  EXPECT_EQ(Hex(out, 4), "F1 FE FF FF");
  EXPECT_EQ(ecc::Imx28LineCount(1, 20), 0);
  EXPECT_EQ(ecc::Imx28LineCount(2, 20), 1);
  // Twenty bytes need two parity lines at sixteen a line, plus the checksum line.
  EXPECT_EQ(ecc::Imx28LineCount(3, 20), 3);
  char t[128];
  ASSERT_GT(ecc::Imx28Line(t, sizeof t, 0, buf, sizeof buf, 10, 20, out), 0u);
  EXPECT_STREQ(t, "CheckSum32 : fffffef1 f1 fe ff ff ");
  ASSERT_GT(ecc::Imx28Line(t, sizeof t, 1, buf, sizeof buf, 10, 20, out), 0u);
  // The range starts at offset 10 with the values 4 and 5, whose parity values 0x13 and 0x0F open
  // the line.
  EXPECT_EQ(std::string(t).substr(0, 20), "Partity :    0 13  f");
  EXPECT_EQ(std::strlen(t), 10u + 4 + 16 * 3 + 3);
  // With three lines, valid indices are 0 to 2; index 3 yields length 0.
  EXPECT_EQ(ecc::Imx28Line(t, sizeof t, 3, buf, sizeof buf, 10, 20, out), 0u);
  EXPECT_EQ(ecc::Imx28Line(t, 10, 0, buf, sizeof buf, 10, 20, out), 0u) << "text buffer too small";
}

// The last line stops at the buffer's end (AddressSanitizer sees any
// read past it: the buffer is exactly the range).
TEST(Checksum, Imx28LinesNeverReadPastTheBuffer) {
  const int count = 20;
  std::unique_ptr<uint8_t[]> buf(new uint8_t[count]);
  for (int i = 0; i < count; ++i) buf[i] = static_cast<uint8_t>(4 + i);
  uint8_t out[4];
  ecc::Imx28Checksum(buf.get(), out, 0, count);
  char t[128];
  ASSERT_GT(ecc::Imx28Line(t, sizeof t, 2, buf.get(), count, 0, count, out), 0u);
  // Bytes 16..19: values 20..23.
  char want[64];
  // The expected text takes its numbers from Imx28ParityValue, so this test pins which bytes are
  // printed, and Imx28ParityValues pins the numbers.
  std::snprintf(want, sizeof want, "Partity :    0 %2x %2x %2x %2x", ecc::Imx28ParityValue(20),
                ecc::Imx28ParityValue(21), ecc::Imx28ParityValue(22), ecc::Imx28ParityValue(23));
  EXPECT_STREQ(t, want);
}

TEST(Checksum, Imx28ParityValues) {
  EXPECT_EQ(ecc::Imx28ParityValue(4), 0x13u);
  EXPECT_EQ(ecc::Imx28ParityValue(5), 0x0Fu);
  EXPECT_EQ(ecc::Imx28ParityValue(0), 0u);
}

// Type 1 makes the number of ones odd, types 0 and 2 make it even. The bit is set or cleared as
// needed: 0xFFFF with type 1 loses bit 15 and keeps 15 ones.
struct Parity16Case {
  uint16_t word;
  int type;
  uint16_t want;
};
class Parity16 : public ::testing::TestWithParam<Parity16Case> {};
TEST_P(Parity16, InsertsTheBit) {
  uint16_t w = GetParam().word;
  EXPECT_TRUE(ecc::InsertParityBit16(w, GetParam().type, 15));
  EXPECT_EQ(w, GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Vectors, Parity16,
                         ::testing::Values(Parity16Case{0x0000, 1, 0x8000}, Parity16Case{0x0001, 1, 0x0001},
                                           Parity16Case{0x0000, 0, 0x0000}, Parity16Case{0x0001, 0, 0x8001},
                                           Parity16Case{0xFFFF, 1, 0x7FFF}, Parity16Case{0x7FFF, 2, 0xFFFF}));

TEST(ParityBit, ThirtyTwoBitWordsGiveTheirParity) {
  std::mt19937 rng(9);
  for (int i = 0; i < 100; ++i) {
    uint32_t w = rng();
    const int bit = static_cast<int>(rng() % 32), type = static_cast<int>(rng() % 3);
    const uint32_t before = w;
    ASSERT_TRUE(ecc::InsertParityBit32(w, type, bit));
    // Masking the chosen position out of both words shows that no other bit moved.
    EXPECT_EQ(w & ~(1u << bit), before & ~(1u << bit));
    // The count includes the inserted bit itself, so its old value must not influence the outcome.
    EXPECT_EQ(__builtin_popcount(w) % 2, type == 1 ? 1 : 0);
  }
  // The 16-bit vectors, widened: bit 31 plays bit 15's part.
  const uint32_t in[4] = {0x0, 0x1, 0x0, 0x1}, want[4] = {0x80000000u, 0x1, 0x0, 0x80000001u};
  const int type[4] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    uint32_t w = in[i];
    EXPECT_TRUE(ecc::InsertParityBit32(w, type[i], 31));
    EXPECT_EQ(w, want[i]) << i;
  }
}

TEST(ParityBit, BitOutsideTheWordIsRefused) {
  uint16_t h = 0x1234;
  EXPECT_FALSE(ecc::InsertParityBit16(h, 1, -1));
  EXPECT_FALSE(ecc::InsertParityBit16(h, 1, 16));
  // A refused call must leave the word as it was, so the value is checked as well as the return.
  EXPECT_EQ(h, 0x1234);
  uint32_t w = 0x12345678;
  EXPECT_FALSE(ecc::InsertParityBit32(w, 1, -1));
  EXPECT_FALSE(ecc::InsertParityBit32(w, 1, 32));
  EXPECT_EQ(w, 0x12345678u);
}

}  // namespace
