// The MediaTek spare layouts on buffers: where each form puts the sector
// codes, the checksum and the special page's value, the 16-bit page that is
// small in one form and large in the other, "FMD Version" 0x500, the second
// layout's chunks, and spares too small for the layout. The main area is
// random and the spare starts as the caller's bytes; the expected spare is
// the caller's bytes with the named fields written by the codec functions.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "schemes/mediatek/MtkSpareLayout.h"

namespace {

using mtkspare::FORM_A;
using mtkspare::FORM_B;
using mtkspare::SpareGeometry;

using Bytes = std::vector<u8>;

void Code(const Bytes& main, u32 sector, Bytes& spare, u32 at) {
  ecc::MtkCode512(main.data() + 512 * sector, spare.data() + at);
}
// Sectors 0 .. n-1 at spare first, first + step, ...
void Codes(const Bytes& main, u32 n, Bytes& spare, u32 first, u32 step) {
  for (u32 i = 0; i < n; ++i) Code(main, i, spare, first + step * i);
}
void Value(Bytes& spare, u32 at, u32 v) {
  for (int i = 0; i < 4; ++i) spare[at + i] = (u8)(v >> (8 * i));
}
// The checksum as the target computes it: little-endian words of bytes
// 0 .. S-3, summed modulo 65536, stored little-endian at S-2.
void Sum(Bytes& spare) {
  u32 sum = 0;
  for (size_t k = 0; k + 2 < spare.size(); k += 2) sum += spare[k] | spare[k + 1] << 8;
  spare[spare.size() - 2] = (u8)sum;
  spare[spare.size() - 1] = (u8)(sum >> 8);
}
// Chunks 0 .. n-1 of the second layout, chunk i at spare 16i.
void Chunks(const Bytes& main, u32 n, Bytes& spare, bool special) {
  for (u32 i = 0; i < n; ++i) {
    const u32 c = 16 * i;
    ecc::MtkEcc2Code256(spare.data() + c + 8, main.data() + 512 * i);
    ecc::MtkEcc2Code256(spare.data() + c + 11, main.data() + 512 * i + 256);
    if (special) ecc::MtkEcc2Code8(spare.data() + c + 14, spare.data() + c);
  }
}

struct LayoutCase {
  std::string name;
  SpareGeometry geo;
  int layout;  // 1 or 2
  bool special;
  // The caller's spare into the expected one; null: refused, unchanged.
  std::function<void(const Bytes& main, Bytes& spare)> expect;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

constexpr u32 kValue = 0x1A2B3C4D;

class MtkSpareLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MtkSpareLayout, WritesOnlyTheNamedFields) {
  const LayoutCase& c = GetParam();
  std::mt19937 rng(7);
  Bytes main((size_t)c.geo.main_words * c.geo.word_bytes), spare(c.geo.spare_bytes);
  for (u8& b : main) b = (u8)rng();
  for (u8& b : spare) b = (u8)rng();
  Bytes want = spare;
  const bool ok = c.layout == 1
                      ? mtkspare::FirstLayout(c.geo, main.data(), spare.data(), c.special, (int)kValue)
                      : mtkspare::SecondLayout(c.geo, main.data(), spare.data(), c.special);
  EXPECT_EQ(ok, (bool)c.expect);
  if (c.expect) c.expect(main, want);
  EXPECT_EQ(spare, want);
}

const SpareGeometry kSmall{FORM_A, 512, 1, 16, false};
const SpareGeometry kLargeA{FORM_A, 2048, 1, 64, false};
const SpareGeometry kLargeB{FORM_B, 2048, 1, 64, false};
const SpareGeometry kWideA{FORM_A, 1024, 2, 64, false};
const SpareGeometry kWideB{FORM_B, 1024, 2, 64, false};
const SpareGeometry kLargeB500{FORM_B, 2048, 1, 64, true};
const SpareGeometry kSmallB500{FORM_B, 512, 1, 16, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, MtkSpareLayout,
    ::testing::Values(
        LayoutCase{"SmallNormal", kSmall, 1, false,
                   [](const Bytes& m, Bytes& s) { Code(m, 0, s, 8), Sum(s); }},
        LayoutCase{"LargeNormal", kLargeA, 1, false,
                   [](const Bytes& m, Bytes& s) { Codes(m, 4, s, 44, 4), Sum(s); }},
        LayoutCase{"LargeNormalFormB", kLargeB, 1, false,
                   [](const Bytes& m, Bytes& s) { Codes(m, 4, s, 44, 4), Sum(s); }},
        LayoutCase{"SmallSpecial", kSmall, 1, true,
                   [](const Bytes& m, Bytes& s) { Code(m, 0, s, 0), Value(s, 12, kValue); }},
        LayoutCase{"LargeSpecialFormA", kLargeA, 1, true,
                   [](const Bytes& m, Bytes& s) { Codes(m, 2, s, 8, 16), Value(s, 4, kValue); }},
        LayoutCase{"LargeSpecialFormB", kLargeB, 1, true,
                   [](const Bytes& m, Bytes& s) { Codes(m, 4, s, 8, 16), Value(s, 4, kValue); }},
        LayoutCase{"WidePageIsSmallInFormA", kWideA, 1, false,
                   [](const Bytes& m, Bytes& s) { Code(m, 0, s, 8), Sum(s); }},
        LayoutCase{"WidePageIsLargeInFormB", kWideB, 1, false,
                   [](const Bytes& m, Bytes& s) { Codes(m, 4, s, 44, 4), Sum(s); }},
        LayoutCase{"Fmd500LargeSpecialKeepsValueBytes", kLargeB500, 1, true,
                   [](const Bytes& m, Bytes& s) { Codes(m, 4, s, 8, 16); }},
        LayoutCase{"Fmd500SmallSpecialKeepsValueBytes", kSmallB500, 1, true,
                   [](const Bytes& m, Bytes& s) { Code(m, 0, s, 0); }},
        LayoutCase{"SecondSmallSpecial", kSmall, 2, true,
                   [](const Bytes& m, Bytes& s) { Chunks(m, 1, s, true); }},
        LayoutCase{"SecondSmallNormal", kSmall, 2, false,
                   [](const Bytes& m, Bytes& s) { Chunks(m, 1, s, false); }},
        LayoutCase{"SecondLargeNormal", kLargeA, 2, false,
                   [](const Bytes& m, Bytes& s) { Chunks(m, 4, s, false); }},
        LayoutCase{"SecondLargeSpecialFormA", kLargeA, 2, true,
                   [](const Bytes& m, Bytes& s) { Chunks(m, 2, s, true); }},
        LayoutCase{"SecondLargeSpecialFormB", kLargeB, 2, true,
                   [](const Bytes& m, Bytes& s) { Chunks(m, 4, s, true); }},
        LayoutCase{"LargePageWith32SpareBytesRefused", {FORM_A, 2048, 1, 32, false}, 1, false, nullptr},
        LayoutCase{"SecondLayoutRefusedToo", {FORM_B, 2048, 1, 32, false}, 2, true, nullptr},
        LayoutCase{"SmallPageWith8SpareBytesRefused", {FORM_A, 512, 1, 8, false}, 1, true, nullptr},
        LayoutCase{"MainUnderOneSectorRefused", {FORM_A, 256, 1, 16, false}, 1, false, nullptr}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return i.param.name; });

// The figures the target's documentation gives for an erased small page.
TEST(MtkSpareLayoutFigures, ErasedSmallPageGetsZeroCodeAndChecksumFbff) {
  Bytes main(512, 0xFF), spare(16, 0xFF);
  ASSERT_TRUE(mtkspare::FirstLayout(kSmall, main.data(), spare.data(), false, 0));
  EXPECT_EQ(Bytes(spare.begin() + 8, spare.begin() + 12), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Bytes(spare.begin() + 14, spare.end()), (Bytes{0xFB, 0xFF}));
  // The checksum rule alone over 14 bytes of 0xFF.
  Bytes ff(16, 0xFF);
  Sum(ff);
  EXPECT_EQ(Bytes(ff.begin() + 14, ff.end()), (Bytes{0xF9, 0xFF}));
}

}  // namespace
