// BCH generators (recomputed here from the field polynomials), the stored
// forms the schemes keep, class BCH, and the members' published vectors.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ecc/Monahans_BCH.h"
#include "ecc/bch.h"
#include "ecc/bch_table_lib.h"
#include "tests/ecc/CodeCheck.h"

using Bytes = std::vector<uint8_t>;
using Coefs = std::vector<uint32_t>;

namespace {

Coefs LibraryCoefs(ecc::BchGen g) {
  const ecc::BinPoly& p = ecc::BchGenerator(g);
  Coefs c;
  for (int k = 0; k <= p.degree; ++k) c.push_back(p.Bit(k) ? 1 : 0);
  return c;
}

// ---- Generators ------------------------------------------------------------

struct GenCase {
  const char* name;
  ecc::BchGen gen;
  int m;
  uint32_t poly;
  int t;
  const char* hex;  // published value, or "" where only the degree is known
  int degree;
};
void PrintTo(const GenCase& c, std::ostream* os) { *os << c.name; }

class BchGenerators : public ::testing::TestWithParam<GenCase> {};

TEST_P(BchGenerators, EqualTheProductOverTheRootsAndThePublishedValue) {
  const GenCase& c = GetParam();
  codecheck::Field f(c.m, c.poly);
  Coefs g = codecheck::BchGeneratorByRoots(f, c.t);
  for (uint32_t v : g) ASSERT_LE(v, 1u) << "coefficient outside GF(2)";
  EXPECT_EQ((int)g.size() - 1, c.degree);
  EXPECT_EQ(LibraryCoefs(c.gen), g);
  if (*c.hex) {
    EXPECT_EQ(codecheck::HexCoefficients(c.hex), g);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bch, BchGenerators,
    ::testing::Values(
        GenCase{"A", ecc::BchGen::A, 13, 0x201B, 4, "14523043AB86AB", 52},
        GenCase{"B", ecc::BchGen::B, 13, 0x2E91, 4, "1381A10BDA2D8F", 52},
        GenCase{"C", ecc::BchGen::C, 13, 0x25AF, 4, "1000061B19E2E9", 52},
        GenCase{"D", ecc::BchGen::D, 14, 0x5803, 4, "1B98B3A06375B75", 56},
        GenCase{"A6", ecc::BchGen::A6, 13, 0x201B, 6, "", 78},
        GenCase{"A8", ecc::BchGen::A8, 13, 0x201B, 8, "115F914E07B0C138741C5C4FB23", 104},
        GenCase{"A10", ecc::BchGen::A10, 13, 0x201B, 10, "", 130},
        GenCase{"A12", ecc::BchGen::A12, 13, 0x201B, 12, "1E4873256115A56784A6940A4C6E6D7E1205E051", 156},
        GenCase{"G1", ecc::BchGen::G1, 14, 0x402B, 18,
                "1B86700B33D15040EABE7CBE946C122DB5D0F52D3A106833230DD45006C2F2DB", 252},
        GenCase{"G2", ecc::BchGen::G2, 14, 0x402B, 30,
                "1bdb8971bbeaf807b0265320209ecb330e7b36d35400758674bf82717f5535c874b23839e58df8e96"
                "0a84c2099985f3727cfdb8c3d",
                420},
        GenCase{"G14_12", ecc::BchGen::G14_12, 14, 0x4443, 12, "120BBA549566BA23004BF345D7ADC79EAE3330C560D",
                168},
        GenCase{"BootRom", ecc::BchGen::BootRom, 15, 0x8003, 16,
                "1464a5f88435b6ff6eb11fabf673f6ae2f02bf3ecbe322a13b6f3e9ee7741", 240}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(BchStoredForms, EqualTheGenerators) {
  const Coefs a = LibraryCoefs(ecc::BchGen::A), a8 = LibraryCoefs(ecc::BchGen::A8);
  const Coefs c = LibraryCoefs(ecc::BchGen::C), g1 = LibraryCoefs(ecc::BchGen::G1);
  const Coefs g2 = LibraryCoefs(ecc::BchGen::G2), g12 = LibraryCoefs(ecc::BchGen::G14_12);
  ASSERT_EQ(std::strlen(ecc::kImx51GenText), 53u);
  ASSERT_EQ(std::strlen(ecc::kMx51GenText), 105u);
  for (int i = 0; i <= 52; ++i) EXPECT_EQ((uint32_t)(ecc::kImx51GenText[i] - '0'), a[i]) << i;
  for (int i = 0; i <= 104; ++i) EXPECT_EQ((uint32_t)(ecc::kMx51GenText[i] - '0'), a8[i]) << i;
  for (int i = 0; i < 104; ++i) {
    // _bgenpoly_data: x^103 .. x^0 big-endian; IP8855E: the 104 bits reversed.
    EXPECT_EQ((uint32_t)(ecc::_bgenpoly_data[(103 - i) / 8] >> (i % 8)) & 1, a8[i]) << i;
    EXPECT_EQ((uint32_t)(ecc::kIp8855eGenReversed[i / 8] >> (7 - i % 8)) & 1, a8[i]) << i;
  }
  EXPECT_EQ(0, std::memcmp(ecc::_encode_LUT_data[1], ecc::_bgenpoly_data, 13));
  EXPECT_EQ(0, std::memcmp(ecc::_encode_LUT_data[0], Bytes(13, 0).data(), 13));
  const uint64_t mask = (uint64_t)ecc::kIceraMaskHi << 32 | ecc::kIceraMaskLo;
  for (int j = 0; j < 52; ++j) EXPECT_EQ((uint32_t)(mask >> j) & 1, c[51 - j]) << j;
  EXPECT_EQ(mask >> 52, 0u);
  for (int i = 0; i <= 252; ++i) EXPECT_EQ(ecc::kG1Coefficients[i], g1[252 - i]) << i;
  for (int i = 0; i <= 420; ++i) EXPECT_EQ(ecc::kG2Coefficients[i], g2[420 - i]) << i;
  for (int i = 0; i <= 168; ++i) EXPECT_EQ((uint32_t)ecc::kG14_12Coefficients[i], g12[i]) << i;
}

TEST(BchEncodeTable, RowsAreTheRemaindersOfTheirByte) {
  codecheck::Field f(13, 0x201B);
  for (int v : {2, 0x80, 0xA5, 0xFF}) {
    Bytes data(512, 0), out(13);
    data[511] = (uint8_t)v;
    ecc::BttsCode(data.data(), out.data());
    EXPECT_EQ(0, std::memcmp(ecc::_encode_LUT_data[v], out.data(), 13)) << v;
  }
}

// ---- Class BCH and the boot-ROM code --------------------------------------

class BchBootRom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_bch = new BCH(); }
  static void TearDownTestSuite() {
    delete s_bch;
    s_bch = nullptr;
  }
  static BCH* s_bch;
};
BCH* BchBootRom::s_bch = nullptr;

TEST_F(BchBootRom, ConstructorBuildsTheGeneratorAndTheLogTable) {
  const BCH& b = *s_bch;
  EXPECT_FALSE(b.coefficientError);
  Coefs g = codecheck::HexCoefficients("1464a5f88435b6ff6eb11fabf673f6ae2f02bf3ecbe322a13b6f3e9ee7741");
  for (int k = 0; k <= 240; ++k) ASSERT_EQ((uint32_t)b.genPoly[k], g[k]) << k;
  EXPECT_EQ(b.int2ExpConversionTable[0], 32767);
  for (int i = 0; i < 32767; ++i) ASSERT_EQ(b.int2ExpConversionTable[BCH::exp2IntConversionTable[i]], i);
  EXPECT_EQ(BCH::exp2IntConversionTable[15], 3);
  EXPECT_EQ(BCH::exp2IntConversionTable[32767], 0);
  EXPECT_EQ(BCH::pp[0] + BCH::pp[14] + BCH::pp[15], 3);
}

TEST_F(BchBootRom, RootsBeginAndEndAsPublished) {
  ASSERT_EQ(sizeof(BCH::root) / sizeof(BCH::root[0]), 240u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(BCH::root[i], i + 1);
  EXPECT_EQ(BCH::root[32], 34);
  EXPECT_EQ(BCH::root[33], 36);
  EXPECT_EQ(BCH::root[34], 38);
  EXPECT_EQ(BCH::root[35], 40);
  const int tail[7] = {28673, 28674, 28675, 29696, 30720, 30721, 31744};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(BCH::root[233 + i], tail[i]);
  for (int i = 1; i < 240; ++i) EXPECT_LT(BCH::root[i - 1], BCH::root[i]);
}

TEST_F(BchBootRom, ExponentArithmetic) {
  const BCH& b = *s_bch;
  EXPECT_EQ(b.multiply(32767, 5), 32767);
  EXPECT_EQ(b.multiply(32766, 2), 1);
  EXPECT_EQ(b.add(7, 7), 32767);
  EXPECT_EQ(b.add(0, 1), b.int2ExpConversionTable[3]);  // 1 + alpha
  int a[2] = {0, 0}, c[2] = {0, 0}, out[3];            // (1 + x)^2 = 1 + x^2
  b.polyMult(a, 1, c, 1, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 32767);
  EXPECT_EQ(out[2], 0);
  int num[5] = {1, 0, 0, 0, 1}, den[3] = {1, 1, 1}, rem[2];
  b.findRemainderGF2(num, 4, den, 2, rem);
  EXPECT_EQ(rem[0], 1);  // x^4 + 1 = x + 1 mod x^2 + x + 1
  EXPECT_EQ(rem[1], 1);
}

TEST_F(BchBootRom, CalBootRomEccAgreesWithTheClassDivision) {
  std::mt19937 rng(15);
  Bytes data = codecheck::RandomBytes(rng, 2080), ecc1(30), ecc2(30);
  CalBootRomEcc(data.data(), ecc1.data());
  CalBootRomEcc(data.data(), ecc2.data());
  EXPECT_EQ(ecc1, ecc2);
  std::vector<int> msg(16880), rem(240);
  for (int i = 0; i < 2080; ++i)
    for (int j = 0; j < 8; ++j) msg[16879 - 8 * i - j] = (data[i] >> j) & 1;
  s_bch->encode(msg.data(), rem.data());
  for (int k = 0; k < 30; ++k)
    for (int j = 0; j < 8; ++j) ASSERT_EQ((ecc1[k] >> j) & 1, rem[8 * k + 7 - j]) << k << " " << j;
}

TEST_F(BchBootRom, ZeroDataAndTheLastBitGiveZeroAndTheGeneratorsLowCoefficients) {
  Bytes data(2080, 0), ecc(30, 0x55);
  CalBootRomEcc(data.data(), ecc.data());
  EXPECT_EQ(ecc, Bytes(30, 0));
  data[2079] = 0x80;
  CalBootRomEcc(data.data(), ecc.data());
  EXPECT_EQ(ecc[0] >> 7, 1);
  for (int k = 0; k < 30; ++k)
    for (int j = 0; j < 8; ++j) ASSERT_EQ((ecc[k] >> j) & 1, s_bch->genPoly[8 * k + 7 - j]);
}

// ---- Published vectors of the four-bit codes -------------------------------

TEST(Bch4Bit, HumaxLastByteOneGivesTheLow56BitsOfD) {
  Bytes msg(521, 0), out(7);
  msg[520] = 0x01;
  ASSERT_TRUE(ecc::BchSerialCodeD(msg.data(), out.data(), 4224, 4168, 521, 7));
  EXPECT_EQ(out, codecheck::ParseHex("B9 8B 3A 06 37 5B 75"));
}

TEST(Bch4Bit, ZeroMessagesGiveZeroParity) {
  Bytes z(1100, 0), o(16, 0x5A);
  ASSERT_TRUE(ecc::BchSerialCodeD(z.data(), o.data(), 4224, 4168, 521, 7));
  EXPECT_EQ(Bytes(o.begin(), o.begin() + 7), Bytes(7, 0));
  ASSERT_TRUE(ecc::Rba4bcmCode(z.data(), o.data(), 4224, 4172, 4, 521, 7));
  EXPECT_EQ(Bytes(o.begin(), o.begin() + 7), Bytes(7, 0));
  ASSERT_TRUE(ecc::L5000Code(o.data(), z.data(), 512));
  EXPECT_EQ(Bytes(o.begin(), o.begin() + 7), Bytes(7, 0));
  BCH_4bits_m13(z.data(), o.data(), 512, 8);
  EXPECT_EQ(Bytes(o.begin(), o.begin() + 8), Bytes(8, 0));
  Bytes par(8, 0x5A);
  ecc::IceraParity(z.data(), 528, par.data());
  EXPECT_EQ(par, Bytes(8, 0));
}

TEST(Bch4Bit, Imx51ErasedUnitGivesEightFF) {
  Bytes data(520, 0xFF), out(8, 0);
  ecc::Imx51Code8(data.data(), out.data());
  EXPECT_EQ(out, Bytes(8, 0xFF));
  std::mt19937 rng(51);
  data = codecheck::RandomBytes(rng, 520);
  Bytes before = data;
  ecc::Imx51Code8(data.data(), out.data());
  EXPECT_EQ(out[6], 0xFF);
  EXPECT_EQ(out[7] & 0x0F, 0x0F);
  EXPECT_EQ(data, before);
}

TEST(Bch4Bit, Bch4bitsM13LeavesAnOddLastByteOutAndPadsWithZeros) {
  std::mt19937 rng(13);
  Bytes a = codecheck::RandomBytes(rng, 513), b = a, oa(12, 0x11), ob(12, 0x22);
  b[512] ^= 0xFF;
  BCH_4bits_m13(a.data(), oa.data(), 513, 12);
  BCH_4bits_m13(b.data(), ob.data(), 513, 12);
  EXPECT_EQ(oa, ob);
  EXPECT_EQ(Bytes(oa.begin() + 7, oa.end()), Bytes(5, 0));
  Bytes o8(8);
  BCH_4bits_m13(a.data(), o8.data(), 512, 8);
  EXPECT_EQ(Bytes(oa.begin(), oa.begin() + 7), Bytes(o8.begin(), o8.begin() + 7));
  Bytes odd(9, 0x33);  // out_len 9: four groups, the ninth byte cleared
  BCH_4bits_m13(a.data(), odd.data(), 512, 9);
  EXPECT_EQ(odd[8], 0);
}

TEST(Bch4Bit, IceraParityReadsWholeWords) {
  std::mt19937 rng(4);
  Bytes w = codecheck::RandomBytes(rng, 1200), p1(8), p2(8);
  ecc::IceraParity(w.data(), 520, p1.data());
  Bytes w2 = w;
  w2[520] ^= 1;  // word 130 is not read for len 520
  ecc::IceraParity(w2.data(), 520, p2.data());
  EXPECT_EQ(p1, p2);
  ecc::IceraParity(w.data(), 525, p1.data());  // 132 words, all 32 bits of the last
  w2 = w;
  w2[527] ^= 0x80;
  ecc::IceraParity(w2.data(), 525, p2.data());
  EXPECT_NE(p1, p2);
  // Beyond 8139 bits only bits 0..10 of word 254 count.
  ecc::IceraParity(w.data(), 1100, p1.data());
  w2 = w;
  w2[1016 + 1] ^= 0xFF;  // bits 16..23 of word 254
  w2[1040] ^= 0xFF;
  ecc::IceraParity(w2.data(), 1100, p2.data());
  EXPECT_EQ(p1, p2);
  w2[1016 + 2] ^= 0x04;  // bit 10 of word 254
  ecc::IceraParity(w2.data(), 1100, p2.data());
  EXPECT_NE(p1, p2);
}

class IceraPage : public ::testing::TestWithParam<int> {};

TEST_P(IceraPage, ChangesOnlyTheParityBytesAndEncodesUnitsInAscendingOrder) {
  const int bus = GetParam();
  std::mt19937 rng(bus);
  Bytes page = codecheck::RandomBytes(rng, 2112), before = page;
  ASSERT_TRUE(ecc::IceraPageCode(page.data(), page.size(), 2048, bus));
  for (size_t i = 0; i < page.size(); ++i) {
    bool parity = i >= 2048 && (i - 2048) % 16 >= 8;
    if (!parity) {
      ASSERT_EQ(page[i], before[i]) << i;
    }
  }
  // Unit 3 covers spare bytes 0..55 and so the parity of units 0..2: encoding
  // the finished page again changes nothing only if unit 3 was encoded last.
  Bytes again = page;
  ASSERT_TRUE(ecc::IceraPageCode(again.data(), again.size(), 2048, bus));
  EXPECT_EQ(again, page);
}

INSTANTIATE_TEST_SUITE_P(Bch, IceraPage, ::testing::Values(1, 2),
                         [](const auto& i) { return i.param == 1 ? std::string("Bus8") : std::string("Bus16"); });

// ---- Published vectors of the eight-bit codes ------------------------------

TEST(Bch8Bit, ChecksOfTheLastStreamBitAreTheGenerator) {
  codeparams cp;
  decparams dp;
  ASSERT_EQ(initialize_BCH(&cp, &dp), 0);
  EXPECT_EQ(cp.m, 13);
  EXPECT_EQ(cp.parity_bits, 104);
  EXPECT_EQ(cp.data_bits, 4096);
  EXPECT_EQ(cp.codeword_bits, 4200);
  EXPECT_EQ(cp.parity_bytes, 13);
  EXPECT_EQ(cp.code_length, 8191);
  EXPECT_EQ(0, std::memcmp(cp.genpoly, ecc::_bgenpoly_data, 13));
  for (unsigned char b : dp.reserved) ASSERT_EQ(b, 0);
  EXPECT_EQ(sizeof(decparams), 488u);
  Bytes data(512, 0), checks(13, 0x77);
  data[511] = 0x01;
  ASSERT_EQ(bch_compute_checks(&cp, data.data(), checks.data()), 0);
  EXPECT_EQ(0, std::memcmp(checks.data(), ecc::_bgenpoly_data, 13));
  // A record that asks for longer rows of the compiled-in table is refused.
  cp.parity_bytes = 14;
  Bytes wide(14, 0x77);
  EXPECT_EQ(bch_compute_checks(&cp, data.data(), wide.data()), -1);
  EXPECT_EQ(wide, Bytes(14, 0x77));
}

TEST(Bch8Bit, Mx51ErasedUnitAndUnchangedInputs) {
  Bytes data(524, 0xFF), out(16, 0x12);
  ecc::Mx51Code14(data.data(), out.data());
  Bytes expect(14, 0xFF);
  expect.push_back(0);
  expect.push_back(0);
  EXPECT_EQ(out, expect);
  std::mt19937 rng(8);
  data = codecheck::RandomBytes(rng, 524);
  Bytes before = data;
  ecc::Mx51Code14(data.data(), out.data());
  EXPECT_EQ(out[12], 0xFF);
  ASSERT_TRUE(ecc::Ecc13bBch(data.data(), out.data(), 515));
  EXPECT_EQ(data, before);
}

TEST(Bch8Bit, AvayaRefusesALengthThatIsNotTheMessage) {
  Bytes data(512, 1), out(13, 0x42);
  EXPECT_EQ(ecc::AvayaBchEcc(data.data(), 511, out.data(), 13, 8), -1);
  EXPECT_EQ(out, Bytes(13, 0x42));
}

TEST(Bch8Bit, Ip8855eSpareDataIsTheReversedSectorCode) {
  std::mt19937 rng(85);
  Bytes page = codecheck::RandomBytes(rng, 2112), sector(page.begin() + 512, page.begin() + 1024);
  ecc::ReverseBytes512(sector.data());
  EXPECT_EQ(sector[0], page[1023]);
  EXPECT_EQ(sector[511], page[512]);
  Bytes code(13);
  ecc::Ip8855eCode(sector.data(), code.data());
  ASSERT_TRUE(ecc::Ip8855eSpareData(page.data(), 2112, 2048, page.data() + 2048, 64));
  EXPECT_EQ(Bytes(page.begin() + 2048 + 25, page.begin() + 2048 + 38), code);
}

TEST(Bch8Bit, Imx28FieldPolynomials) {
  EXPECT_EQ(ecc::Imx28FieldPoly(13), 0x201Bu);
  EXPECT_EQ(ecc::Imx28FieldPoly(8), 0x171u);
  EXPECT_EQ(ecc::Imx28FieldPoly(14), 0x41D5u);
  EXPECT_EQ(ecc::Imx28FieldPoly(20), 0x100009u);
  EXPECT_EQ(ecc::Imx28FieldPoly(21), (1u << 21) | 1u);
}

TEST(Bch8Bit, TableLibraryHelpers) {
  EXPECT_EQ(make_gf_tables(13), 0);
  EXPECT_EQ(make_gf_explicit(12), -1);
  EXPECT_EQ(build_gf(14), -1);
  codecheck::Field f(13, 0x201B);
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    int a = rng() & 0x1FFF, b = rng() & 0x1FFF;
    ASSERT_EQ((uint32_t)gfmul_explicit(a, b), f.Mul(a, b));
  }
  EXPECT_EQ(alphapower_explicit(8191), 1);
  EXPECT_EQ(alphapower_explicit(13), 0x1B);
  EXPECT_EQ(gfpow_explicit(0, 8191), 1);
  EXPECT_EQ(gfpow_explicit(0, 5), 0);
  EXPECT_EQ((uint32_t)gfpow_explicit(3, 3), f.Mul(f.Mul(3, 3), 3));
  Bytes a = codecheck::ParseHex("F0 0F 81"), b = codecheck::ParseHex("FF 00 01"), o(3);
  xor_chunks_n(a.data(), b.data(), o.data(), 17);
  EXPECT_EQ(o, codecheck::ParseHex("0F 0F 80"));
  shift_chunkarray_left(a.data(), 4, o.data(), 24);
  EXPECT_EQ(o, codecheck::ParseHex("00 F8 10"));
  shift_chunkarray_left(a.data(), 12, o.data(), 20);  // bits beyond the 20 do not enter
  EXPECT_EQ(o, codecheck::ParseHex("F8 00 00"));
  o = codecheck::ParseHex("AA AA AA");
  shift_chunkarray_left_limited(a.data(), 0, o.data(), 24);
  EXPECT_EQ(o, codecheck::ParseHex("AA AA AA"));
  shift_chunkarray_left_limited(a.data(), 8, o.data(), 24);
  EXPECT_EQ(o, codecheck::ParseHex("0F 81 00"));
  free_bch_encoder(nullptr);
  free_gf_tables();
}

// ---- Long codes --------------------------------------------------------------

TEST(BchLong, SgLastStreamBitGivesTheGeneratorBytesInStreamOrder) {
  Bytes data(1024, 0), out(32, 0x66);
  data[1023] = 0x80;
  ecc::SgCode32(data.data(), out.data());
  for (int i = 0; i < 252; ++i)
    ASSERT_EQ((out[i / 8] >> (i % 8)) & 1, ecc::kG1Coefficients[1 + i]) << i;
  EXPECT_EQ(out[31] & 0xF0, 0);
}

Bytes SignaturePage(const char* marker) {
  Bytes kb(1024, 0xFF);
  std::memcpy(kb.data(), marker, 4);
  kb[4] = 0x01;
  for (int i = 8; i < 16; ++i) kb[i] = 0x10;
  for (int i = 16; i < 20; ++i) kb[i] = 0x20;
  std::memcpy(&kb[20], "STMicroelectronics U-Boot (stm24_0120)", 38);
  kb[58] = 0x00;
  Bytes page(2112, 0x00);  // the former spare bytes are replaced
  std::memcpy(page.data(), kb.data(), 1024);
  std::memset(&page[1024], 0xFF, 1024);
  return page;
}

void ExpectParity(const Bytes& page, size_t at, const char* hex) {
  Bytes want = codecheck::ParseHex(hex);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(page[at + i], want[i]) << at << " + " << i;
  EXPECT_EQ(page[at + 31], want[31] & 0x0F) << "bits 4..7 of the last byte stay 0";
}

TEST(BchLong, StSignaturePagesReproduceTheirParities) {
  const char* a = "00 72 DB 19 57 C4 5A EA 2C 4A 2D 64 F0 28 FA B5 1E 24 90 B6 57 51 F8 DF 42 90 1A BB 5D 55 AB 59";
  const char* b = "71 DF 01 22 B0 E5 80 95 65 7B 4A 5A A8 9D 02 53 DD 5A AF 70 C3 A5 35 3D 76 12 17 07 28 04 CD 05";
  const char* c = "4E 58 0C 7D 69 8F 04 46 3C 7C C2 8E 2A 3E E1 BA EF 92 DD EC E5 65 8C C8 8E F1 65 C0 03 33 D9 30";
  Bytes main = SignaturePage("Bbt0"), mirror = SignaturePage("1tbB");
  const Bytes main_in = main;
  ASSERT_TRUE(ecc::StPageCode(main.data(), main.size(), 2048));
  ASSERT_TRUE(ecc::StPageCode(mirror.data(), mirror.size(), 2048));
  ExpectParity(main, 1024, a);
  ExpectParity(mirror, 1024, b);
  ExpectParity(main, 2080, c);
  ExpectParity(mirror, 2080, c);
  EXPECT_EQ(0, std::memcmp(main.data(), main_in.data(), 1024));
  EXPECT_EQ(Bytes(main.begin() + 1056, main.begin() + 2080), Bytes(1024, 0xFF));
}

TEST(BchLong, StSixteenBitPageOfTwoKilobytesGetsTwoCodewords) {
  // 1024 bus words of 2 bytes: 2048 main bytes, a 2112-byte page.
  std::mt19937 rng(16);
  Bytes page = codecheck::RandomBytes(rng, 2112), in = page, p0(32), p1(32);
  ecc::SgCode32(&in[0], p0.data());
  ecc::SgCode32(&in[1024], p1.data());
  ASSERT_TRUE(ecc::StPageCode(page.data(), page.size(), 2048));
  EXPECT_EQ(0, std::memcmp(&page[0], &in[0], 1024));
  EXPECT_EQ(Bytes(page.begin() + 1024, page.begin() + 1056), p0);
  EXPECT_EQ(0, std::memcmp(&page[1056], &in[1024], 1024));
  EXPECT_EQ(Bytes(page.begin() + 2080, page.end()), p1);
}

TEST(BchLong, StPadsWhatFollowsTheLastCodewordWithFF) {
  std::mt19937 rng(17);
  Bytes page = codecheck::RandomBytes(rng, 1200), in = page, p0(32);
  ecc::SgCode32(in.data(), p0.data());
  ASSERT_TRUE(ecc::StPageCode(page.data(), page.size(), 1100));
  EXPECT_EQ(Bytes(page.begin() + 1024, page.begin() + 1056), p0);
  EXPECT_EQ(Bytes(page.begin() + 1056, page.end()), Bytes(144, 0xFF));
}

TEST(BchLong, SnsKeepsTheCoveredSpareAndFillsTheLastTwoBytes) {
  std::mt19937 rng(12);
  Bytes sector = codecheck::RandomBytes(rng, 1024), spare = codecheck::RandomBytes(rng, 32);
  Bytes before = spare;
  ecc::SnsCode(sector.data(), spare.data());
  EXPECT_EQ(0, std::memcmp(spare.data(), before.data(), 9));
  EXPECT_EQ(spare[30], 0xFF);
  EXPECT_EQ(spare[31], 0xFF);
  // The bit-array path of the same member gives the same 21 bytes.
  Bytes first(1056), second(1033);
  std::memcpy(first.data(), sector.data(), 1024);
  std::memcpy(&first[1024], before.data(), 32);
  ecc::SnsChangeToBch(first.data(), second.data());
  EXPECT_EQ(second[0], first[1032]);
  std::vector<int> msg(8264), par(168);
  ecc::SnsByte2Bit(second.data(), msg.data(), 1033);
  ASSERT_TRUE(ecc::SnsEncodeBch(msg.data(), msg.size(), par.data(), par.size(), 8432, 8264));
  Bytes result(23, 0xFF);
  ecc::SnsBit2ByteMem(par.data(), result.data(), 168);
  EXPECT_EQ(Bytes(result.begin(), result.begin() + 21), Bytes(spare.begin() + 9, spare.begin() + 30));
}

TEST(BchLong, BitHelpersOfTheStScheme) {
  Bytes src = codecheck::ParseHex("01 80 A5"), bits(24), back(3);
  ecc::ExpandToBits(src.data(), bits.data(), 3);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[15], 1);
  EXPECT_EQ(bits[8], 0);
  bits[1] = 0xFE;  // only bit 0 of each entry counts
  ecc::ContractToBytes(bits.data(), back.data(), 3);
  EXPECT_EQ(back, src);
}

}  // namespace
