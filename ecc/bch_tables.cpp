// The BCH generators and their look-up tables, all computed during compilation
// from the field polynomials, and checked against the published constants.
#include "ecc/bch.h"

namespace ecc {
namespace {

// The arguments are the field's m, its polynomial with bit k as the coefficient of x^k, and t:
// 0x201B is x^13 + x^4 + x^3 + x + 1. The degree is at most m t, here 13 x 4 = 52, and decides the
// word count of the tables below.
constexpr BinPoly kGenA = BchGeneratorPoly(13, 0x201B, 4);
constexpr BinPoly kGenB = BchGeneratorPoly(13, 0x2E91, 4);
constexpr BinPoly kGenC = BchGeneratorPoly(13, 0x25AF, 4);
constexpr BinPoly kGenD = BchGeneratorPoly(14, 0x5803, 4);
constexpr BinPoly kGenA6 = BchGeneratorPoly(13, 0x201B, 6);
constexpr BinPoly kGenA8 = BchGeneratorPoly(13, 0x201B, 8);
constexpr BinPoly kGenA10 = BchGeneratorPoly(13, 0x201B, 10);
constexpr BinPoly kGenA12 = BchGeneratorPoly(13, 0x201B, 12);
constexpr BinPoly kGenG1 = BchGeneratorPoly(14, 0x402B, 18);
constexpr BinPoly kGenG2 = BchGeneratorPoly(14, 0x402B, 30);
constexpr BinPoly kGenG14_12 = BchGeneratorPoly(14, 0x4443, 12);
constexpr BinPoly kGenBootRom = BchGeneratorPoly(15, 0x8003, 16);

// A generator that differs from its expected number stops the build here. The leading 1 of each
// number is the x^r term.
static_assert(kGenA == BinPolyFromHex("0x14523043AB86AB") && kGenA.degree == 52);
static_assert(kGenB == BinPolyFromHex("0x1381A10BDA2D8F") && kGenB.degree == 52);
static_assert(kGenC == BinPolyFromHex("0x1000061B19E2E9") && kGenC.degree == 52);
static_assert(kGenD == BinPolyFromHex("0x1B98B3A06375B75") && kGenD.degree == 56);
// These two are checked by degree alone, not by their coefficients.
static_assert(kGenA6.degree == 78 && kGenA10.degree == 130);
static_assert(kGenA8 == BinPolyFromHex("0x115F914E07B0C138741C5C4FB23") && kGenA8.degree == 104);
static_assert(kGenA12 == BinPolyFromHex("0x1E4873256115A56784A6940A4C6E6D7E1205E051") &&
              kGenA12.degree == 156);
static_assert(kGenG1 ==
                  BinPolyFromHex("0x1B86700B33D15040EABE7CBE946C122DB5D0F52D3A106833230DD45006C2F2DB") &&
              kGenG1.degree == 252);
static_assert(kGenG2 == BinPolyFromHex("0x1bdb8971bbeaf807b0265320209ecb330e7b36d35400758674bf82717f55"
                                       "35c874b23839e58df8e960a84c2099985f3727cfdb8c3d") &&
              kGenG2.degree == 420);
static_assert(kGenG14_12 == BinPolyFromHex("0x120BBA549566BA23004BF345D7ADC79EAE3330C560D") &&
              kGenG14_12.degree == 168);
static_assert(kGenBootRom ==
                  BinPolyFromHex("0x1464a5f88435b6ff6eb11fabf673f6ae2f02bf3ecbe322a13b6f3e9ee7741") &&
              kGenBootRom.degree == 240);

// Coefficient arrays as the schemes hold them, from the generators checked
// above against the published numbers.
template <int N>
struct CoefBytes {
  u8 v[N] = {};
  // N has to be the degree plus one, so that v[0] is the leading coefficient; a smaller N would
  // drop the top terms.
  constexpr explicit CoefBytes(const BinPoly& p) {
    for (int i = 0; i < N; ++i) v[i] = p.Bit(N - 1 - i) ? 1 : 0;
  }
};
constexpr CoefBytes<253> kG1Bytes(kGenG1);
constexpr CoefBytes<421> kG2Bytes(kGenG2);
struct CoefInts {
  int v[169] = {};
  // Runs the other way from CoefBytes: entry 0 is the constant term.
  constexpr CoefInts() {
    for (int i = 0; i < 169; ++i) v[i] = kGenG14_12.Bit(i) ? 1 : 0;
  }
};
constexpr CoefInts kG14_12Ints{};

}  // namespace

const BinPoly& BchGenerator(BchGen which) {
  switch (which) {
    case BchGen::A: return kGenA;
    case BchGen::B: return kGenB;
    case BchGen::C: return kGenC;
    case BchGen::D: return kGenD;
    case BchGen::A6: return kGenA6;
    case BchGen::A8: return kGenA8;
    case BchGen::A10: return kGenA10;
    case BchGen::A12: return kGenA12;
    case BchGen::G1: return kGenG1;
    case BchGen::G2: return kGenG2;
    case BchGen::G14_12: return kGenG14_12;
    // Leaves the switch for the return below, which also serves values without a case: a new
    // enumerator needs its own case or it silently gets this generator.
    case BchGen::BootRom: break;
  }
  return kGenBootRom;
}

// The first argument is r / 64 rounded up: 52 bits take one word, 104 two, 156 three, 252 four.
// Both arguments must match the extern declarations in the header.
constexpr BchTables<1, 16> kBchTabA = MakeBchTables<1, 16>(kGenA);
constexpr BchTables<1, 16> kBchTabB = MakeBchTables<1, 16>(kGenB);
constexpr BchTables<1, 16> kBchTabC = MakeBchTables<1, 16>(kGenC);
constexpr BchTables<1, 16> kBchTabD = MakeBchTables<1, 16>(kGenD);
constexpr BchTables<2, 8> kBchTabA6 = MakeBchTables<2, 8>(kGenA6);
constexpr BchTables<2, 8> kBchTabA8 = MakeBchTables<2, 8>(kGenA8);
constexpr BchTables<3, 4> kBchTabA10 = MakeBchTables<3, 4>(kGenA10);
constexpr BchTables<3, 4> kBchTabA12 = MakeBchTables<3, 4>(kGenA12);
constexpr BchTables<3, 4> kBchTabG14_12 = MakeBchTables<3, 4>(kGenG14_12);
constexpr BchTables<4, 4> kBchTabG1 = MakeBchTables<4, 4>(kGenG1);
constexpr BchTables<4, 4> kBchTabBootRom = MakeBchTables<4, 4>(kGenBootRom);
// 420 bits need seven words; with a single slice, Run takes one byte per step.
constexpr BchTables<7, 1> kBchTabG2 = MakeBchTables<7, 1>(kGenG2);

// 53 digits and the terminating zero. The text starts 11010101, the low byte 0xAB of g read from
// bit 0 up.
const char kImx51GenText[54] = "11010101011000011101010111000010000011000100101000101";
const char kMx51GenText[106] =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
// Byte 0 is the lowest byte of g, 0x23, reversed to 0xC4.
const u8 kIp8855eGenReversed[13] = {0xC4, 0xDF, 0x23, 0xA3, 0x82, 0xE1, 0xC8,
                                    0x30, 0xDE, 0x07, 0x28, 0x9F, 0xA8};
// The two words form a 52-bit number whose bit j is the coefficient of x^(51 - j), without x^52:
// the last digits 2E9 of g become the leading 974. This word holds bits 51 to 32.
const u32 kIceraMaskHi = 0x00097479;
const u32 kIceraMaskLo = 0x8D860000;
const u8 (&kG1Coefficients)[253] = kG1Bytes.v;
const u8 (&kG2Coefficients)[421] = kG2Bytes.v;
const int (&kG14_12Coefficients)[169] = kG14_12Ints.v;

}  // namespace ecc
