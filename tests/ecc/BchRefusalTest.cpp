// Lengths and geometries the rules refuse: false (or -1), and every output
// exactly as it was. Buffers are sized to what a valid call needs, so the
// sanitizer build sees any access past them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ecc/bch.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Refusal {
  const char* name;
  size_t in_len, out_len;
  // Calls the rule on (in, out) and returns whether it was accepted.
  std::function<bool(uint8_t* in, uint8_t* out, size_t in_len, size_t out_len)> call;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::vector<char> Chars(size_t n, char v) { return std::vector<char>(n, v); }

const std::vector<Refusal>& Refusals() {
  static const std::vector<Refusal> r = {
      {"L5000LongerThan512", 513, 7, [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::L5000Code(o, i, 513); }},
      {"L5000Negative", 16, 7, [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::L5000Code(o, i, -1); }},
      {"AvayaT12Len505WouldWrite20Bytes", 505, 13,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::AvayaBchEcc(i, 505, o, 13, 12) == 0; }},
      {"AvayaOtherT", 512, 13,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::AvayaBchEcc(i, 503, o, 13, 6) == 0; }},
      {"SerialDWrongDegree", 521, 7,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::BchSerialCodeD(i, o, 4224, 4172, 521, 7); }},
      {"SerialDMessageLongerThanK", 522, 7,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::BchSerialCodeD(i, o, 4224, 4168, 522, 7); }},
      {"SerialDBeyondItsArrays", 2100, 7,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::BchSerialCodeD(i, o, 16392, 16336, 2042, 7); }},
      {"SerialDOutputBeyondTheCodeword", 4, 8,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::BchSerialCodeD(i, o, 60, 4, 0, 8); }},
      {"Rba4bcmBeyondItsArrays", 1040, 7,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::Rba4bcmCode(i, o, 8244, 8192, 4, 1024, 7); }},
      {"BrcmParityLargerThanTheSpare", 521, 16,
       [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::BrcmBchCode(i, o, 6, 512, 4, 14); }},
      {"Ecc13bShorterThan515", 514, 13, [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::Ecc13bBch(i, o, 514); }},
      {"Ecc13bLongerThan1010", 1011, 13, [](uint8_t* i, uint8_t* o, size_t, size_t) { return ecc::Ecc13bBch(i, o, 1011); }},
      {"StPageTooShortForTwoCodewords", 2080, 0,
       [](uint8_t* i, uint8_t*, size_t n, size_t) { return ecc::StPageCode(i, n, 2048); }},
      {"HumaxPageShorterThanTheSectors", 2000, 64,
       [](uint8_t* i, uint8_t* o, size_t n, size_t m) { return ecc::HumaxSpareData(i, n, 2048, o, m); }},
      {"HumaxSpareTooShort", 2048, 63,
       [](uint8_t* i, uint8_t* o, size_t n, size_t m) { return ecc::HumaxSpareData(i, n, 2048, o, m); }},
      {"Ip8855eSpareTooShort", 2048, 63,
       [](uint8_t* i, uint8_t* o, size_t n, size_t m) { return ecc::Ip8855eSpareData(i, n, 2048, o, m); }},
      {"Ip8855ePageShorterThanTheSectors", 2047, 64,
       [](uint8_t* i, uint8_t* o, size_t n, size_t m) { return ecc::Ip8855eSpareData(i, n, 2048, o, m); }},
      {"IceraParityBeyondThePage", 2112, 0,
       [](uint8_t* i, uint8_t*, size_t n, size_t) { return ecc::IceraPageCode(i, n, 2100, 1); }},
      {"IceraBusWidth", 2112, 0, [](uint8_t* i, uint8_t*, size_t n, size_t) { return ecc::IceraPageCode(i, n, 2048, 4); }},
      {"V310ShortUnit", 527, 0, [](uint8_t* i, uint8_t*, size_t n, size_t) { return ecc::MtkV310UnitCode(i, n); }},
  };
  return r;
}

class BchRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(BchRefusals, LeaveEveryBufferUnchanged) {
  const Refusal& r = GetParam();
  Bytes in(r.in_len), out(r.out_len, 0xA5);
  for (size_t i = 0; i < in.size(); ++i) in[i] = (uint8_t)(i * 7 + 3);
  const Bytes in0 = in, out0 = out;
  EXPECT_FALSE(r.call(in.data(), out.data(), in.size(), out.size()));
  EXPECT_EQ(in, in0);
  EXPECT_EQ(out, out0);
}

INSTANTIATE_TEST_SUITE_P(Bch, BchRefusals, ::testing::ValuesIn(Refusals()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BchRefusal, BitArrayEncodersNeedTheGeneratorsDegreeAndRoomInTheArrays) {
  std::vector<char> bits = Chars(8192, 1), cw = Chars(8448, 7);
  const std::vector<char> cw0 = cw;
  EXPECT_FALSE(ecc::BchEncodeBitsG1(cw.data(), cw.size(), bits.data(), bits.size(), 8192, 8446));
  EXPECT_FALSE(ecc::BchEncodeBitsG1(cw.data(), cw.size(), bits.data(), bits.size(), 8193, 8445));
  EXPECT_FALSE(ecc::BchEncodeBitsG1(cw.data(), 8443, bits.data(), bits.size(), 8192, 8444));
  EXPECT_FALSE(ecc::SgBchEncodeBits(cw.data(), cw.size(), bits.data(), bits.size(), 1, 8192, 8444));
  EXPECT_FALSE(ecc::SgBchEncodeBits(cw.data(), cw.size(), bits.data(), bits.size(), 0, -4, 248));
  EXPECT_EQ(cw, cw0);
  EXPECT_TRUE(ecc::SgBchEncodeBits(cw.data(), cw.size(), bits.data(), bits.size(), 1, 8028, 8448));
  EXPECT_TRUE(ecc::SgBchEncodeBits(cw.data(), cw.size(), bits.data(), bits.size(), 0, 8192, 8444));
}

TEST(BchRefusal, MtkAndSnsBitEncodersCheckTheirSizes) {
  std::vector<char> bits = Chars(4224, 1);
  const std::vector<char> bits0 = bits;
  EXPECT_FALSE(ecc::MtkBchEncodeBits(bits.data(), 4223, 4, 512, 16, 8));  // message past the array
  EXPECT_FALSE(ecc::MtkBchEncodeBits(bits.data(), 4224, 5, 512, 16, 8));  // no generator for t = 5
  EXPECT_FALSE(ecc::MtkBchEncodeBits(bits.data(), 4224, 8, 512, 16, 8));  // 104 parity bits before entry 64
  EXPECT_FALSE(ecc::MtkBchEncodeBits(bits.data(), 4224, 4, 512, 8, 16));
  EXPECT_EQ(bits, bits0);
  std::vector<int> msg(8264, 1), par(168, 9);
  EXPECT_FALSE(ecc::SnsEncodeBch(msg.data(), msg.size(), par.data(), par.size(), 8432, 8263));
  EXPECT_FALSE(ecc::SnsEncodeBch(msg.data(), 8263, par.data(), par.size(), 8432, 8264));
  EXPECT_FALSE(ecc::SnsEncodeBch(msg.data(), msg.size(), par.data(), 167, 8432, 8264));
  EXPECT_EQ(par, std::vector<int>(168, 9));
}

TEST(BchRefusal, ValidGeometriesAreAccepted) {
  Bytes page(2112, 0x3C);
  EXPECT_TRUE(ecc::StPageCode(page.data(), page.size(), 2048));
  EXPECT_TRUE(ecc::IceraPageCode(page.data(), page.size(), 2048, 2));
  EXPECT_TRUE(ecc::HumaxSpareData(page.data(), 2048, 2048, page.data() + 2048, 64));
  EXPECT_TRUE(ecc::Ip8855eSpareData(page.data(), 2048, 2048, page.data() + 2048, 64));
  Bytes big(1010, 1), out(13);
  EXPECT_TRUE(ecc::Ecc13bBch(big.data(), out.data(), 1010));
  EXPECT_TRUE(ecc::L5000Code(out.data(), big.data(), 512));
  Bytes o16(16);
  EXPECT_TRUE(ecc::BrcmBchCode(big.data(), o16.data(), 16, 512, 4, 14));
}

}  // namespace
