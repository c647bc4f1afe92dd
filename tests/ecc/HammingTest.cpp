// Published vectors of the Hamming sector codes, run through the named free
// functions and through the library functions the scheme members forward to.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ecc/free_functions.h"
#include "ecc/hamming.h"
#include "tests/ecc/EccTestUtil.h"

using namespace ecctest;

namespace {

using Encode = std::function<std::string(Bytes&)>;

// One row of a vector table. The test builds the unit with unit.Make(size), runs encode on it and
// compares the returned hex text with expected. The text form lets codes written to a buffer,
// returned as an integer or left in a global share one table. Most encoders below have their
// length fixed inside, so size has to cover what the chosen encoder reads.
struct VectorCase {
  const char* routine;
  size_t size;
  Unit unit;
  Encode encode;
  const char* expected;
};

// Found by GoogleTest through argument-dependent lookup. Without it a failing row would be printed
// as a raw dump of the struct's bytes.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.routine << " of " << c.unit.Name(); }

// GoogleTest needs parameter names that are unique within a suite and made of letters, digits and
// underscores, so a routine string must not hold spaces or dashes. The index keeps names apart
// when routine and unit repeat: rows 0 and 2 of Sector512 are both EccGen3 over Zero() and differ
// just in the invert flag.
std::string CaseName(const ::testing::TestParamInfo<VectorCase>& i) {
  return std::string(i.param.routine) + "_" + i.param.unit.Name() + "_" + std::to_string(i.index);
}

// Empty fixture shared by the five instantiations below. Each table becomes its own suite
// instance, so the row index in a test name restarts at 0 per table.
class Vectors : public ::testing::TestWithParam<VectorCase> {};

TEST_P(Vectors, GiveThePublishedBytes) {
  const VectorCase& c = GetParam();
  Bytes data = c.unit.Make(c.size);
  // Copied before the call because Encode takes a mutable reference and some of the routines take
  // a non-const pointer, so a write into the unit would compile unnoticed.
  const Bytes before = data;
  EXPECT_EQ(c.encode(data), c.expected);
  EXPECT_EQ(data, before) << "the unit must not change";
}

// Out-buffer helpers: n bytes, preset to a marker so that unwritten bytes show.
template <typename F>
Encode Out(size_t n, F f) {
  // n and f are captured by value: the returned closure outlives this call, and many of them live
  // in namespace-scope constants.
  return [n, f](Bytes& d) {
    // n may be larger than the code on purpose. kMecc asks for 5 bytes around a 4-byte code and
    // kStm512 for 4 around a 3-byte one, so their expected strings end in 5C and an overrun by one
    // byte fails the row.
    Bytes out(n, 0x5C);
    f(d.data(), out.data());
    return Hex(out);
  };
}
template <typename F>
Encode Value(F f) {
  // For routines that return the code as an integer. Hex32 prints four bytes, so a 24-bit code
  // shows a leading 00, as in "00 FF FF FF" for make_ecc_512byte over zeros.
  return [f](Bytes& d) { return Hex32(f(d.data())); };
}

// EccGen3 leaves its result in the global ecc_gen instead of an out buffer. The closure turns it
// into text straight after the call, before another call can overwrite it; make_ecc_512 uses the
// same global.
Encode EccGen3Of(bool invert) {
  return [invert](Bytes& d) {
    EccGen3(d.data(), invert);
    return Hex(ecc_gen, 3);
  };
}
Encode MakeEcc512() {
  return [](Bytes& d) {
    make_ecc_512(d.data());
    return Hex(ecc_gen, 3);
  };
}
// ws selects the variant. Bit 0 of byte 0 gives AA AA AA for both values, but bit 0 of byte 1
// shows the difference: the flipped pair sits in bits 5..4 of the last code byte for 1 (9A) and in
// bits 3..2 for 2 (A6).
Encode Adi(unsigned ws) { return Out(3, [ws](const uint8_t* d, uint8_t* o) { ecc::AdiCode512(d, o, ws); }); }
// ECC_GenM takes the code pointer before the data pointer, the reverse of the order Out uses. Both
// are byte pointers, so a mix-up could get past the compiler; the same holds for the two MtkEcc2
// wrappers below.
Encode GenM(uint8_t w) { return Out(3, [w](const uint8_t* d, uint8_t* o) { ECC_GenM(o, d, w); }); }
// In the single-bit vectors, type 2 differs from type 1 in bit 3 of the first two code bytes: FF
// 00 0F becomes F7 08 0F, and 00 FF F0 becomes 08 F7 F0.
Encode Motorola(unsigned t) { return Out(3, [t](const uint8_t* d, uint8_t* o) { ecc::MotorolaCode512(d, o, t); }); }
// The vectors show the types trading the two bytes of a 16-bit word: type 2 gives for byte 0 the
// code type 1 gives for byte 1 (45 55 15 04 00 00), and the other way round (55 55 15 00 00 00).
Encode Monahans(uint8_t t) { return Out(6, [t](const uint8_t* d, uint8_t* o) { ECC_Monahans_6BYTE(d, o, t); }); }
// The length goes to the routine separately from the row's size, and the two must agree or the
// routine reads a different span than the row built. As a uint8_t it cannot exceed 255.
Encode Voicemate(uint8_t len) {
  return [len](Bytes& d) { return Hex32(ecc::Voicemate2Code(d.data(), len)); };
}

// EccGen_S takes a non-const pointer. The cast is well defined because the bytes belong to a
// non-const vector, and the before/after comparison in the test would show a write.
const Encode kEccGenS = Out(3, [](const uint8_t* d, uint8_t* o) { EccGen_S(const_cast<uint8_t*>(d), o); });
const Encode kStdNot = Out(3, [](const uint8_t* d, uint8_t* o) { ecc::StdCode512(d, o, true); });
const Encode kMpc8313 = Out(3, [](const uint8_t* d, uint8_t* o) { ecc::Mpc8313Code512(d, o, 0); });
const Encode kPia = Out(4, [](const uint8_t* d, uint8_t* o) { ecc::PiaCode512(d, o); });
const Encode kSwEcc = Value([](const uint8_t* d) { return NANDCalcSwEcc(d, 512); });
const Encode kDcl = Value([](const uint8_t* d) { return ecc::DclCode(d, 512); });
// The routine also produces a CRC byte, which is dropped here and checked by
// LexmarkCrcByteOverZeros.
const Encode kLexmark = [](Bytes& d) {
  unsigned int e = 0;
  unsigned char crc = 0;
  GenerateECCandCRC_512(d.data(), &e, &crc);
  return Hex32(e);
};
const Encode kXil = Out(3, [](const uint8_t* d, uint8_t* o) { ecc::XilinxCode512(d, o, 0); });
const Encode kImx = Value([](const uint8_t* d) { return make_ecc_512byte(const_cast<uint8_t*>(d)); });
// The library function behind the same code as kImx. One make_ecc_512byte row uses it, so both
// entry points are held to the same family of vectors.
const Encode kImxMember = Value([](const uint8_t* d) { return ecc::ImxCode512(d); });
const Encode kMecc = Out(5, [](const uint8_t* d, uint8_t* o) { ecc::MeccCode512(d, o, 0); });
const Encode kStm512 = Out(4, [](const uint8_t* d, uint8_t* o) { ecc::WordCode(d, o, 512); });
const Encode kAfm = Value([](const uint8_t* d) { return ecc::StmAfmLp1617(d); });
const Encode kMtk = Out(4, [](const uint8_t* d, uint8_t* o) { ecc::MtkCode512(d, o); });
// The three code bytes go out through separate pointers, so Out does not fit. e has no preset, and
// the routine has to write each of the three.
const Encode kSmart = [](Bytes& d) {
  unsigned char e[3];
  SmartMediaEcc21(d.data(), &e[0], &e[1], &e[2]);
  return Hex(e, 3);
};
const Encode kCompute256 = Out(3, [](const uint8_t* d, uint8_t* o) { Compute256(d, o); });
const Encode kSgBbt = Out(2, [](const uint8_t* d, uint8_t* o) { ecc::SgBbtCode(d, o, 256); });
const Encode kEcc2 = Out(3, [](const uint8_t* d, uint8_t* o) { ecc::MtkEcc2Code256(o, d); });
const Encode kEcc2_8 = Out(2, [](const uint8_t* d, uint8_t* o) { ecc::MtkEcc2Code8(o, d); });
// Takes a 512-byte unit although its row stands in the 256-byte table, hence six output bytes. A
// bit in byte 0 shows in the first three, and the last three stay FF FF FF.
const Encode kAtmel = Out(6, [](const uint8_t* d, uint8_t* o) { ECC_Monahans_2_3BByte(d, o); });

// Sector codes over 512 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sector512, Vectors,
    ::testing::Values(
        VectorCase{"EccGen3", 512, Zero(), EccGen3Of(false), "00 00 00"},
        VectorCase{"EccGen3", 512, Ones(), EccGen3Of(false), "00 00 00"},
        VectorCase{"EccGen3", 512, Zero(), EccGen3Of(true), "FF FF FF"},
        VectorCase{"EccGen3", 512, OnlyBit(0, 0), EccGen3Of(false), "55 55 55"},
        VectorCase{"EccGen3", 512, OnlyBit(0, 0), EccGen3Of(true), "AA AA AA"},
        VectorCase{"EccGen3", 512, OnlyBit(511, 7), EccGen3Of(false), "AA AA AA"},
        VectorCase{"EccGen3", 512, OnlyBit(1, 0), EccGen3Of(false), "56 55 55"},
        VectorCase{"EccGenS", 512, Ones(), kEccGenS, "FF FF FF"},
        VectorCase{"EccGenS", 512, OnlyBit(0, 0), kEccGenS, "AA AA AA"},
        VectorCase{"StdCodeNot", 512, OnlyBit(0, 0), kStdNot, "AA AA AA"},
        VectorCase{"make_ecc_512", 512, Ones(), MakeEcc512(), "00 00 00"},
        VectorCase{"make_ecc_512", 512, OnlyBit(0, 0), MakeEcc512(), "5A 55 55"},
        VectorCase{"make_ecc_512", 512, OnlyBit(511, 7), MakeEcc512(), "A5 AA AA"},
        VectorCase{"ECC_GenM8", 512, Ones(), GenM(8), "FF FF FF"},
        VectorCase{"ECC_GenM8", 512, OnlyBit(0, 0), GenM(8), "A5 AA AA"},
        VectorCase{"ECC_GenM0", 512, OnlyBit(0, 0), GenM(0), "A9 AA 6A"},
        VectorCase{"MakeECC1", 512, Zero(), Adi(1), "FF FF FF"},
        VectorCase{"MakeECC1", 512, OnlyBit(0, 0), Adi(1), "AA AA AA"},
        VectorCase{"MakeECC2", 512, OnlyBit(0, 0), Adi(2), "AA AA AA"},
        VectorCase{"MakeECC1", 512, OnlyBit(1, 0), Adi(1), "AA AA 9A"},
        VectorCase{"MakeECC2", 512, OnlyBit(1, 0), Adi(2), "AA AA A6"},
        VectorCase{"PiaGetECC", 512, Zero(), kPia, "FF FF FF F0"},
        VectorCase{"PiaGetECC", 512, Ones(), kPia, "FF FF FF F0"},
        VectorCase{"PiaGetECC", 512, OnlyBit(0, 0), kPia, "AA AA AA A0"},
        VectorCase{"NANDCalcSwEcc", 512, Ones(), kSwEcc, "00 00 00 00"},
        VectorCase{"NANDCalcSwEcc", 512, OnlyBit(0, 0), kSwEcc, "00 FF F0 00"},
        VectorCase{"NANDCalcSwEcc", 512, OnlyBit(511, 7), kSwEcc, "00 00 0F FF"},
        VectorCase{"DclEccGenerate", 512, Ones(), kDcl, "FF FF FF FF"},
        VectorCase{"DclEccGenerate", 512, OnlyBit(0, 0), kDcl, "AA AA AA AA"},
        VectorCase{"DclEccGenerate", 512, OnlyBit(511, 7), kDcl, "AA 55 55 55"},
        VectorCase{"GenerateECCandCRC", 512, Ones(), kLexmark, "00 00 00 00"},
        VectorCase{"GenerateECCandCRC", 512, OnlyBit(0, 0), kLexmark, "0F FF 00 00"},
        VectorCase{"GenerateECCandCRC", 512, OnlyBit(511, 7), kLexmark, "00 00 0F FF"}),
    CaseName);

// Controller-order codes.
INSTANTIATE_TEST_SUITE_P(
    Controller, Vectors,
    ::testing::Values(VectorCase{"Compute512_Xil", 512, Zero(), kXil, "FF FF FF"},
                      VectorCase{"Compute512_Xil", 512, OnlyBit(0, 0), kXil, "FF 0F 00"},
                      VectorCase{"Compute512_Xil", 512, OnlyBit(511, 7), kXil, "00 F0 FF"},
                      VectorCase{"Compute512_MPC8313", 512, Zero(), kMpc8313, "FF FF FF"},
                      VectorCase{"Compute512_MPC8313", 512, OnlyBit(0, 0), kMpc8313, "AA AA AA"},
                      VectorCase{"make_ecc_512byte", 512, Zero(), kImx, "00 FF FF FF"},
                      VectorCase{"make_ecc_512byte", 512, OnlyBit(0, 0), kImx, "00 AA AA AA"},
                      VectorCase{"make_ecc_512byte", 512, OnlyBit(1, 0), kImxMember, "00 6A AA AA"},
                      VectorCase{"ECC_Hamming_3BYTE1", 512, Zero(), Motorola(1), "00 00 00"},
                      VectorCase{"ECC_Hamming_3BYTE2", 512, Zero(), Motorola(2), "00 00 00"},
                      VectorCase{"ECC_Hamming_3BYTE1", 512, OnlyBit(0, 0), Motorola(1), "FF 00 0F"},
                      VectorCase{"ECC_Hamming_3BYTE2", 512, OnlyBit(0, 0), Motorola(2), "F7 08 0F"},
                      VectorCase{"ECC_Hamming_3BYTE1", 512, OnlyBit(511, 7), Motorola(1), "00 FF F0"},
                      VectorCase{"ECC_Hamming_3BYTE2", 512, OnlyBit(511, 7), Motorola(2), "08 F7 F0"},
                      VectorCase{"ComputeECC_V1", 512, Zero(), kMecc, "FF FF FF FF 5C"},
                      VectorCase{"stm_ecc_gen", 512, Zero(), kStm512, "00 00 00 5C"},
                      VectorCase{"stm_ecc_gen", 512, OnlyBit(0, 0), kStm512, "5A 55 55 5C"},
                      VectorCase{"stm_afm_lp1617", 512, Zero(), kAfm, "00 00 00 00"},
                      VectorCase{"stm_afm_lp1617", 512, OnlyBit(0, 0), kAfm, "00 00 00 01"},
                      VectorCase{"stm_afm_lp1617", 512, OnlyBit(511, 7), kAfm, "00 00 00 02"}),
    CaseName);

// The six-byte Monahans code and the MediaTek sector code.
INSTANTIATE_TEST_SUITE_P(Monahans, Vectors,
                         ::testing::Values(VectorCase{"Monahans1", 512, Zero(), Monahans(1), "00 00 00 00 00 00"},
                                           VectorCase{"Monahans2", 512, Zero(), Monahans(2), "00 00 00 00 00 00"},
                                           VectorCase{"Monahans1", 512, Ones(), Monahans(1), "00 00 00 00 00 00"},
                                           VectorCase{"Monahans2", 512, Ones(), Monahans(2), "00 00 00 00 00 00"},
                                           VectorCase{"Monahans1", 512, OnlyBit(0, 0), Monahans(1), "55 55 15 00 00 00"},
                                           VectorCase{"Monahans1", 512, OnlyBit(511, 7), Monahans(1),
                                                      "00 00 80 AA AA 0A"},
                                           VectorCase{"Monahans1", 512, OnlyBit(1, 0), Monahans(1), "45 55 15 04 00 00"},
                                           VectorCase{"Monahans2", 512, OnlyBit(0, 0), Monahans(2), "45 55 15 04 00 00"},
                                           VectorCase{"Monahans2", 512, OnlyBit(1, 0), Monahans(2), "55 55 15 00 00 00"}),
                         CaseName);

// Each code is two 12-bit values, low byte first. For a single set bit the second is its bit
// address, 8 * byte + bit, and the first is the complement. Bit 0 of byte 1 has address 8, so the
// halves are 0xFF7 and 0x008, stored as F7 0F 08 00; bit 7 of byte 511 has address 4095, giving
// 0x000 and 0xFFF. Zeros and ones both give 0 because each parity then covers an even number of
// set bits.
INSTANTIATE_TEST_SUITE_P(MediaTek, Vectors,
                         ::testing::Values(VectorCase{"GetECCVal", 512, Zero(), kMtk, "00 00 00 00"},
                                           VectorCase{"GetECCVal", 512, Ones(), kMtk, "00 00 00 00"},
                                           VectorCase{"GetECCVal", 512, OnlyBit(0, 0), kMtk, "FF 0F 00 00"},
                                           VectorCase{"GetECCVal", 512, OnlyBit(511, 7), kMtk, "00 00 FF 0F"},
                                           VectorCase{"GetECCVal", 512, OnlyBit(1, 0), kMtk, "F7 0F 08 00"}),
                         CaseName);

// Codes over 256-byte units and small fields.
INSTANTIATE_TEST_SUITE_P(
    Unit256, Vectors,
    ::testing::Values(VectorCase{"SmartMediaEcc21", 256, Zero(), kSmart, "FF FF FF"},
                      VectorCase{"SmartMediaEcc21", 256, Ones(), kSmart, "FF FF FF"},
                      VectorCase{"SmartMediaEcc21", 256, OnlyBit(0, 0), kSmart, "AA AA AB"},
                      VectorCase{"SmartMediaEcc21", 256, OnlyBit(255, 7), kSmart, "55 55 57"},
                      VectorCase{"Compute256", 256, Ones(), kCompute256, "FF FF FF"},
                      VectorCase{"Compute256", 256, OnlyBit(0, 0), kCompute256, "AA AA AB"},
                      VectorCase{"Compute256", 256, OnlyBit(255, 7), kCompute256, "55 55 57"},
                      VectorCase{"ECC_Monahans_2_3BByte", 512, OnlyBit(0, 0), kAtmel, "AA A9 AB FF FF FF"},
                      VectorCase{"NAND_m_Ecc1Calculate", 256, Zero(), kSgBbt, "00 00"},
                      VectorCase{"NAND_m_Ecc1Calculate", 256, Ones(), kSgBbt, "00 00"},
                      VectorCase{"NAND_m_Ecc1Calculate", 256, OnlyBit(0, 0), kSgBbt, "B0 00"},
                      VectorCase{"NAND_m_Ecc1Calculate", 256, OnlyBit(255, 7), kSgBbt, "07 FF"},
                      VectorCase{"make_ecc_256_ECC2", 256, Zero(), kEcc2, "7F F7 FF"},
                      VectorCase{"make_ecc_256_ECC2", 256, Ones(), kEcc2, "7F F7 FF"},
                      VectorCase{"make_ecc_256_ECC2", 256, OnlyBit(0, 0), kEcc2, "00 07 FF"},
                      VectorCase{"make_ecc_256_ECC2", 256, OnlyBit(255, 7), kEcc2, "7F F0 00"},
                      VectorCase{"make_ecc_8_ECC2", 8, Zero(), kEcc2_8, "7F 7F"},
                      VectorCase{"make_ecc_8_ECC2", 8, Ones(), kEcc2_8, "7F 7F"},
                      VectorCase{"make_ecc_8_ECC2", 8, OnlyBit(0, 0), kEcc2_8, "00 7F"},
                      VectorCase{"make_ecc_8_ECC2", 8, OnlyBit(7, 7), kEcc2_8, "3F 40"},
                      VectorCase{"tools_calculate_ecc128", 128, Zero(), Voicemate(128), "00 00 00 00"},
                      VectorCase{"tools_calculate_ecc128", 128, Ones(), Voicemate(128), "00 00 00 00"},
                      VectorCase{"tools_calculate_ecc4", 4, Ones(), Voicemate(4), "00 00 00 00"},
                      VectorCase{"tools_calculate_ecc128", 128, OnlyBit(0, 0), Voicemate(128), "00 15 15 55"},
                      VectorCase{"tools_calculate_ecc4", 4, OnlyBit(0, 0), Voicemate(4), "00 15 00 05"},
                      VectorCase{"tools_calculate_ecc128", 128, OnlyBit(127, 7), Voicemate(128), "00 2A 2A AA"},
                      VectorCase{"tools_calculate_ecc4", 4, OnlyBit(3, 7), Voicemate(4), "00 2A 00 0A"}),
    CaseName);

TEST(Hamming, EccGen3OppositeInvertGivesComplementaryCodes) {
  std::mt19937 rng(7);
  Bytes d = RandomBytes(rng, 512);
  EccGen3(d.data(), false);
  // A copy is needed here, since the second call overwrites ecc_gen.
  const Bytes plain(ecc_gen, ecc_gen + 3);
  EccGen3(d.data(), true);
  // The cast undoes integer promotion: ~0x55 is the int 0xFFFFFFAA, which would not compare equal
  // to the byte 0xAA.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ecc_gen[i], static_cast<uint8_t>(~plain[i]));
}

// With a count of 0 the data pointer must not be read, so null is accepted. The result is the
// inverted form of parities that are all zero.
TEST(Hamming, DclCountZeroGivesAllOnes) { EXPECT_EQ(ecc::DclCode(nullptr, 0), 0xFFFFFFFFu); }

TEST(Hamming, XilinxAtOffsetEncodesTheBytesThere) {
  std::mt19937 rng(3);
  // 812 is 300 + 512, so the unit at the offset ends exactly at the end of the buffer.
  Bytes buf = RandomBytes(rng, 812);
  uint8_t a[3], b[3];
  EXPECT_TRUE(ecc::XilinxCode512(buf.data(), a, 300));
  Bytes moved(buf.begin() + 300, buf.end());
  EXPECT_TRUE(ecc::XilinxCode512(moved.data(), b, 0));
  EXPECT_EQ(Hex(a, 3), Hex(b, 3));
}

// The offset is honoured: two units of a 1056-byte page get their own codes.
TEST(Hamming, MeccAtOffset528EncodesTheSecondUnit) {
  Bytes page(1056, 0);
  page[528] = 0x01;  // unit 1, its bit 0 of byte 0
  uint8_t u0[4], u1[4];
  EXPECT_TRUE(ecc::MeccCode512(page.data(), u0, 0));
  EXPECT_TRUE(ecc::MeccCode512(page.data(), u1, 528));
  // Unit 0 covers bytes 0..511, so the bit set at 528 must not reach its code.
  EXPECT_EQ(Hex(u0, 4), "FF FF FF FF");
  // A = 0 and B = 0xFFF for address 0: 0xF000 | ~A, 0xF000 | ~B.
  EXPECT_EQ(Hex(u1, 4), "FF FF F0 00");
  // On random data, the code at offset 528 is the code of bytes 528..1039.
  std::mt19937 rng(13);
  page = RandomBytes(rng, 1056);
  // The unit ends at 528 + 512 = 1040. The 16 bytes after it belong to the page's 528-byte stride
  // but not to the code.
  Bytes unit1(page.begin() + 528, page.begin() + 1040);
  uint8_t alone[4];
  ecc::MeccCode512(page.data(), u1, 528);
  ecc::MeccCode512(unit1.data(), alone, 0);
  EXPECT_EQ(Hex(u1, 4), Hex(alone, 4));
}

// A refused call returns false and leaves the output alone. The three calls share one preset
// buffer, so the single check at the end covers them all.
TEST(Hamming, NegativeOffsetIsRefused) {
  Bytes d(512, 0);
  uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_FALSE(ecc::XilinxCode512(d.data(), out, -1));
  EXPECT_FALSE(ecc::MeccCode512(d.data(), out, -528));
  EXPECT_FALSE(ecc::Mpc8313Code512(d.data(), out, -2));
  EXPECT_EQ(Hex(out, 4), "01 02 03 04");
}

// The types in use are 1 and 2, so 3 and 0 probe both sides of the range. The last call repeats
// the setup with type 2 and succeeds, which ties the refusals to the type and not to the buffers.
TEST(Hamming, UnknownTypeIsRefusedAndWritesNothing) {
  Bytes d(512, 0x12);
  uint8_t out[6];
  std::memset(out, 0x5C, sizeof out);
  EXPECT_FALSE(ECC_Monahans_6BYTE(d.data(), out, 3));
  EXPECT_FALSE(ecc::MotorolaCode512(d.data(), out, 3));
  EXPECT_FALSE(ecc::MonahansCode512(d.data(), out, 0));
  EXPECT_EQ(Hex(out, 6), "5C 5C 5C 5C 5C 5C");
  EXPECT_TRUE(ECC_Monahans_6BYTE(d.data(), out, 2));
}

// Unlike the refusals above, an unsupported size still writes: three zeros, with the fourth byte
// left at 9. Those zeros equal the valid code of an all-zero 512-byte sector, so a caller has to
// look at the return value to tell the two apart.
TEST(Hamming, StmOtherSizeWritesThreeZeros) {
  Bytes d(512, 0xA5);
  uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_FALSE(ecc::WordCode(d.data(), out, 100));
  EXPECT_EQ(Hex(out, 4), "00 00 00 09");
}

TEST(Hamming, Imx3ByteReadsThreeBytes) {
  uint8_t d[4] = {0, 0, 0, 0xFF};
  // Ten set bits: a zero field gives all ones, as a zero sector does with make_ecc_512byte.
  EXPECT_EQ(make_ecc_3byte(d), 0x3FFu);
}

TEST(Hamming, DpsWordCodeOfTheWordsAsStored) {
  uint16_t w[256] = {};
  EXPECT_EQ(ecc::DpsWordCode(w), 0x00FFFFFFu);
  w[0] = 0x0100;  // bit 0 of byte 0, the high byte of word 0
  // The same value as the make_ecc_512byte vector for bit 0 of byte 1. On a little-endian host
  // 0x0100 sets exactly that byte in memory.
  EXPECT_EQ(ecc::DpsWordCode(w), 0x006AAAAAu);
}

// The two inputs differ in their codes just in bits 5..4 of the third byte, 0x30 against 0x00,
// whereas the sector codes tested with both zeros and ones give one code for the two.
TEST(Hamming, HiffsSpareCodeVectors) {
  uint8_t zeros[6] = {}, ones[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, out[3];
  ecc::HiffsSpareCode(zeros, out);
  EXPECT_EQ(Hex(out, 3), "FF FF 30");
  ecc::HiffsSpareCode(ones, out);
  EXPECT_EQ(Hex(out, 3), "FF FF 00");
}

TEST(Hamming, LexmarkCrcByteOverZeros) {
  Bytes d(512, 0);
  unsigned int e;
  unsigned char crc;
  GenerateECCandCRC_512(d.data(), &e, &crc);
  // A non-zero result over zero data means the CRC has a non-zero start value or a final XOR;
  // without either, zeros would give 0.
  EXPECT_EQ(crc, 0x68);
}

// 700 bytes hold two whole 256-byte units; the remaining 188 are not encoded. The return value
// counts units, and each takes two code bytes, so bytes 4 and 5 keep the marker.
TEST(Hamming, SgBbtEncodesWholeUnitsOnly) {
  Bytes d(700, 0);
  d[0] = 0x01;
  uint8_t out[6];
  std::memset(out, 0x5C, sizeof out);
  EXPECT_EQ(ecc::SgBbtCode(d.data(), out, 700), 2u);
  EXPECT_EQ(Hex(out, 6), "B0 00 00 00 5C 5C");
}

// Besides the parities the code has constant bits: bit 7 of byte 0 is 0, and bits 7..6 of byte 1
// are 01. Random data shows that they do not depend on the input.
TEST(Hamming, MtkEcc2Code8FixedBits) {
  std::mt19937 rng(11);
  for (int i = 0; i < 50; ++i) {
    Bytes d = RandomBytes(rng, 8);
    uint8_t o[2];
    ecc::MtkEcc2Code8(o, d.data());
    EXPECT_EQ(o[1] & 0xC0, 0x40);
    EXPECT_EQ(o[0] & 0x80, 0);
  }
}

// A parity over the bits whose address has some bit set and its partner over the rest add up to
// the parity of the whole chunk. When that is even the partners are equal, so the two 16-bit
// halves of each 4-byte code must match.
TEST(Hamming, WspEvenChunkHasEqualWords) {
  std::mt19937 rng(5);
  Bytes main = RandomBytes(rng, 2048);
  for (int j = 0; j < 8; ++j) {  // make every chunk even
    uint8_t x = 0;
    // XOR keeps parity, so the parity of x is that of all 2048 bits in the chunk. Flipping one bit
    // then turns an odd chunk even.
    for (int i = 0; i < 256; ++i) x ^= main[256 * j + i];
    if (__builtin_parity(x)) main[256 * j] ^= 1;
  }
  Bytes spare(64, 0x5C);
  ecc::WspUpdate(main.data(), spare.data());
  // One 4-byte slot per 256-byte chunk, two in the upper half of each 16-byte spare section:
  // 8..15, 24..31, 40..47 and 56..63.
  const int offs[8] = {8, 12, 24, 28, 40, 44, 56, 60};
  int written = 0;
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(spare[offs[j]], spare[offs[j] + 2]);
    EXPECT_EQ(spare[offs[j] + 1], spare[offs[j] + 3]);
    written += 4;
  }
  // Bytes outside the slots must keep the marker, so an update leaves the rest of the spare area
  // as it was.
  for (int i = 0; i < 64; ++i) {
    bool inside = false;
    for (int o : offs) inside |= (i >= o && i < o + 4);
    if (!inside) {
      EXPECT_EQ(spare[i], 0x5C) << "spare byte " << i;
    }
  }
  EXPECT_EQ(written, 32);
}

// The mask names one bit of the bit address, and the flag picks the half where that bit is set
// (true) or clear (false). Bit 0 of byte 0 has address 0, so it counts for mask 1 with false and
// not for mask 1024 with true. A 256-byte chunk has 2048 bits, hence 11 address bits and 1024 as
// the largest mask. The refusal value 0xFFFFFFFF cannot be mistaken for a parity of 0 or 1.
TEST(Hamming, WspParityRefusesAMaskThatIsNoBit) {
  Bytes d(256, 0);
  d[0] = 1;
  EXPECT_EQ(ecc::WspParity(d.data(), 1, false), 1u);
  EXPECT_EQ(ecc::WspParity(d.data(), 1024, true), 0u);
  EXPECT_EQ(ecc::WspParity(d.data(), 3, true), 0xFFFFFFFFu);
  EXPECT_EQ(ecc::WspParity(d.data(), 2048, true), 0xFFFFFFFFu);
}

}  // namespace

namespace {

// Power2 covers exponents 0..13 and gives 0 outside them. CalcBitWiseParity is the parity of value
// AND mask: 0x07 & 0x03 has two ones and gives 0, 0x07 & 0x0F has three and gives 1. Log2 answers
// 0 for 3.0, which is no power of two.
TEST(MeccHelpers, Power2AndBitWiseParity) {
  for (int k = 0; k < 14; ++k) EXPECT_EQ(Power2(k), 1u << k);
  EXPECT_EQ(Power2(-1), 0u);
  EXPECT_EQ(Power2(14), 0u);
  EXPECT_EQ(CalcBitWiseParity(0x07, 0x03), 0u);
  EXPECT_EQ(CalcBitWiseParity(0x07, 0x0F), 1u);
  EXPECT_EQ(Log2(3.0), 0u);
}

// With step 2^k the runs are those of byte-index bit k: the second runs give
// P(k+3,1) of the sector whose byte parities the array holds.
TEST(MeccHelpers, RowParityRunsAreTheLineParities) {
  std::mt19937 rng(31);
  Bytes sector = RandomBytes(rng, 512);
  Bytes par(512);
  // Bit 0 holds the byte's parity. The extra 0x10 stands for other bits in the array, which must
  // not show in the result.
  for (int i = 0; i < 512; ++i) par[i] = static_cast<uint8_t>(__builtin_parity(sector[i]) | 0x10);
  const uint32_t split = NANDCalcSwEcc(sector.data(), 512);
  for (int k = 0; k < 9; ++k) {
    const double step = Power2(k);
    // NANDCalcSwEcc keeps the parities for set address bits in bits 0..11 and those for clear ones
    // in bits 12..23. The lowest three of each half concern the bit within a byte, so byte-index
    // bit k is found at k + 3 and 12 + k + 3. The flag true selects the runs that start at byte 0:
    // a lone bit there gives 0x00FFF000, with the upper half set.
    EXPECT_EQ(CalcRowParityBits(par.data(), false, step), (split >> (k + 3)) & 1) << k;
    EXPECT_EQ(CalcRowParityBits(par.data(), true, step), (split >> (12 + k + 3)) & 1) << k;
  }
  EXPECT_EQ(CalcRowParityBits(par.data(), true, 0.0), 0xFFFFFFFFu);
  EXPECT_EQ(CalcRowParityBits(par.data(), true, -2.0), 0xFFFFFFFFu);
  // A positive step can still be unusable: 1 / 1e-310 overflows a double to infinity, so a test
  // for step > 0 would not be enough.
  EXPECT_EQ(CalcRowParityBits(par.data(), true, 1e-310), 0xFFFFFFFFu);
}

// Bits of the second argument land in the odd positions and bits of the first in the even ones;
// the high nibbles go to o0, the low nibbles to o1. So in the last case bit 7 of 0x80 moves to bit
// 6 of o0 (0x40), and bit 0 of 0x01 to bit 1 of o1 (0x02).
TEST(SmartMediaHelpers, TransResultInterleavesHighRegisterFirst) {
  unsigned char o0, o1;
  trans_result(0x00, 0xFF, &o0, &o1);
  EXPECT_EQ(o0, 0xAA);
  EXPECT_EQ(o1, 0xAA);
  trans_result(0xF0, 0x0F, &o0, &o1);
  EXPECT_EQ(o0, 0x55);
  EXPECT_EQ(o1, 0xAA);
  trans_result(0x80, 0x01, &o0, &o1);
  EXPECT_EQ(o0, 0x40);
  EXPECT_EQ(o1, 0x02);
}

// Entries 0..7 are the byte's bits from the lowest up, and entry 8 is their parity. 0xB1 has four
// ones, so its parity is 0; 0x80 has one, so its parity is 1.
TEST(ImxHelpers, ParityCodeGivesBitsAndParity) {
  int bits[9];
  parity_code(0xB1, bits);
  const int want[9] = {1, 0, 0, 0, 1, 1, 0, 1, 0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(bits[k], want[k]) << k;
  unsigned long lbits[9];
  ecc::ParityCode(0x80, lbits);
  EXPECT_EQ(lbits[7], 1ul);
  EXPECT_EQ(lbits[8], 1ul);
}

TEST(Voicemate2Helpers, StepFoldAndColumn) {
  unsigned char set = 0, clear = 0;
  // The first argument picks the accumulator: 1 sends the value to set, 0 to clear.
  ecc::Voicemate2ParityStep(1, 0x0F, &set, &clear);
  ecc::Voicemate2ParityStep(0, 0x01, &set, &clear);
  EXPECT_EQ(set, 0x0F);
  EXPECT_EQ(clear, 0x01);
  // The fold returns the accumulator's parity combined with the second argument and resets the
  // accumulator to 0. 0x01 has odd parity and gives 0x01.
  EXPECT_EQ(ecc::Voicemate2Fold(&clear, 0x00), 0x01);
  EXPECT_EQ(clear, 0);
  // 0x0F has four ones and adds nothing, so the 0x01 passed in comes back unchanged.
  EXPECT_EQ(ecc::Voicemate2Fold(&set, 0x01), 0x01);
  // Byte 0x01: CP0, CP2, CP4 set, in bits 7, 5, 3.
  EXPECT_EQ(ecc::Voicemate2Column(0x01), 0xA8);
}

}  // namespace
