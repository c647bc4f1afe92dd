// Byte tables and helpers, checked against their rules bit by bit.
#include <gtest/gtest.h>

#include "ecc/bits.h"
#include "tests/ecc/EccTestUtil.h"

using namespace ecctest;

namespace {

// Recomputes each byte table entry from single bits for all 256 indices, then holds the word
// helpers, the two copies and the in-place swap to fixed vectors. The table test is exhaustive,
// while the helper tests choose inputs at the edges: outermost bits, odd lengths and counts that
// end inside a group. The tests share no state.
int Bit(unsigned v, int k) { return (v >> k) & 1; }

TEST(Bits, TablesFollowTheirRules) {
  for (unsigned v = 0; v < 256; ++v) {
    int ones = 0, rev = 0;
    for (int k = 0; k < 8; ++k) {
      ones += Bit(v, k);
      // Bit k lands at 7 - k, so 0x01 becomes 0x80.
      rev |= Bit(v, k) << (7 - k);
    }
    EXPECT_EQ(ecc::kParityTable[v], ones % 2) << v;
    EXPECT_EQ(ecc::kZeroBitsTable[v], 8 - ones) << v;
    EXPECT_EQ(ecc::kBitRevTable[v], rev) << v;
    // CP0 over bits 0,2,4,6; CP1 over 1,3,5,7; CP2 over 0,1,4,5; CP3 over
    // 2,3,6,7; CP4 over 0..3; CP5 over 4..7; bit 6 = parity.
    const int cp[6] = {Bit(v, 0) ^ Bit(v, 2) ^ Bit(v, 4) ^ Bit(v, 6), Bit(v, 1) ^ Bit(v, 3) ^ Bit(v, 5) ^ Bit(v, 7),
                       Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 4) ^ Bit(v, 5), Bit(v, 2) ^ Bit(v, 3) ^ Bit(v, 6) ^ Bit(v, 7),
                       Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 2) ^ Bit(v, 3), Bit(v, 4) ^ Bit(v, 5) ^ Bit(v, 6) ^ Bit(v, 7)};
    // For v = 1 the parity gives 0x40 and CP0, CP2 and CP4 give 0x15, together 0x55.
    int want = (ones % 2) << 6;
    for (int k = 0; k < 6; ++k) want |= cp[k] << k;
    EXPECT_EQ(ecc::kColumnTable[v], want) << v;
  }
  // The SmartMedia column table's own examples.
  EXPECT_EQ(ecc::kColumnTable[1], 0x55);
  EXPECT_EQ(ecc::kColumnTable[2], 0x56);
  // Two neighbouring bits cancel in the parity and in CP2 and CP4, which leaves only CP0 and CP1.
  EXPECT_EQ(ecc::kColumnTable[3], 0x03);
}

TEST(Bits, WordHelpers) {
  EXPECT_EQ(ecc::ByteRev32(0x11223344u), 0x44332211u);
  EXPECT_EQ(ecc::Parity64(0x8000000000000001ull), 0u);
  EXPECT_EQ(ecc::Parity64(0x8000000000000000ull), 1u);
  EXPECT_EQ(ecc::SpreadEven16(0xFFFF), 0x55555555u);
  // Bit k moves to bit 2k, so bits 15 and 0 arrive at 30 and 0.
  EXPECT_EQ(ecc::SpreadEven16(0x8001), 0x40000001u);
}

TEST(Bits, CopiesSwapPairsAndReverseWords) {
  // Seven bytes leave a tail in both copies: one byte without a partner, then three that fill no
  // word. Both tails are copied in order.
  const Bytes src = {1, 2, 3, 4, 5, 6, 7};
  Bytes dst(7, 0);
  ecc::SwapPairsCopy(src.data(), dst.data(), 7);
  EXPECT_EQ(Hex(dst), "02 01 04 03 06 05 07");
  ecc::ReverseWordsCopy(src.data(), dst.data(), 7);
  EXPECT_EQ(Hex(dst), "04 03 02 01 05 06 07");
}

struct SwapCase {
  // Only whole groups inside count are reversed: count 7 with type 4 changes bytes 0 to 3 and
  // leaves 4 to 6.
  size_t count;
  uint32_t type;
  const char* want;
};
class SwapEndian : public ::testing::TestWithParam<SwapCase> {};
TEST_P(SwapEndian, ChangesWholeGroupsBelowCount) {
  // The ninth byte lies past the largest count and must never change.
  Bytes b = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ecc::SwapEndianBuff(b.data(), GetParam().count, GetParam().type);
  EXPECT_EQ(Hex(b), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Types, SwapEndian,
                         ::testing::Values(SwapCase{8, 2, "02 01 04 03 06 05 08 07 09"},
                                           SwapCase{8, 4, "04 03 02 01 08 07 06 05 09"},
                                           SwapCase{7, 4, "04 03 02 01 05 06 07 08 09"},
                                           SwapCase{3, 2, "02 01 03 04 05 06 07 08 09"},
                                           SwapCase{8, 1, "01 02 03 04 05 06 07 08 09"},
                                           SwapCase{8, 8, "01 02 03 04 05 06 07 08 09"},
                                           SwapCase{0, 4, "01 02 03 04 05 06 07 08 09"}));

}  // namespace
