// Every BCH member: the codeword rebuilt from the member's input and output,
// by the member's own stream order and parity packing, vanishes at alpha^1 ..
// alpha^2t of its field (tables built here), and the member is linear
// (affine where it complements or pads).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "ecc/Monahans_BCH.h"
#include "ecc/bch.h"
#include "ecc/bch_table_lib.h"
#include "tests/ecc/CodeCheck.h"

using codecheck::Bits;
using Bytes = std::vector<uint8_t>;

namespace {

struct Member {
  const char* name;
  int m;
  uint32_t poly;
  int t;
  size_t in_len;
  std::function<Bits(const Bytes&)> codeword;
};

void PrintTo(const Member& c, std::ostream* os) { *os << c.name; }

Bits Cat(std::initializer_list<Bits> parts) {
  Bits b;
  for (const Bits& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
Bits MsbOf(const uint8_t* p, size_t n) { Bits b; codecheck::Msb(b, p, n); return b; }
Bits LsbOf(const uint8_t* p, size_t n) { Bits b; codecheck::Lsb(b, p, n); return b; }
Bits MsbBitsOf(const uint8_t* p, size_t n) { Bits b; codecheck::MsbBits(b, p, n); return b; }
Bits LsbBitsOf(const uint8_t* p, size_t n) { Bits b; codecheck::LsbBits(b, p, n); return b; }

// NOT data[i ^ 1]: the message of the i.MX51 codes.
Bytes SwapComplement(const Bytes& in) {
  Bytes c(in.size());
  for (size_t i = 0; i < in.size(); ++i) c[i] = (uint8_t)~in[i ^ 1];
  return c;
}
// Undo the output's pair exchange and complement over n bytes.
Bytes UnswapComplement(const uint8_t* out, size_t n) {
  Bytes w(n);
  for (size_t i = 0; i < n; ++i) w[i] = (uint8_t)~out[i ^ 1];
  return w;
}

Bits IceraPageUnit(const Bytes& in, int bus, int unit) {
  Bytes page = in;
  EXPECT_TRUE(ecc::IceraPageCode(page.data(), 2112, 2048, bus));
  const size_t x = bus == 2 ? 1 : 0;
  const size_t len = unit == 3 ? 520 : 528;
  Bytes stream(len), par(8);
  for (size_t i = 0; i < len; ++i) stream[i] = page[528 * unit + (i ^ x)];
  for (size_t k = 0; k < 8; ++k) par[k] = page[2048 + 16 * unit + 8 + (k ^ x)];
  return Cat({LsbOf(stream.data(), len), LsbBitsOf(par.data(), 52)});
}

Bits MtkBits(const Bytes& in, int t, int spare, int covered) {
  const int off = 8 * (spare - covered), k = 8 * (512 + covered), p = 13 * t;
  std::vector<char> bits(off + k);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = (char)((in[i / 8] >> (i % 8)) & 1);
  EXPECT_TRUE(ecc::MtkBchEncodeBits(bits.data(), bits.size(), t, 512, spare, covered));
  Bits c;
  for (int i = off + k - 1; i >= off - p; --i) c.push_back((uint8_t)bits[i]);
  return c;
}

Bits BitsEncoder(const Bytes& in, int which, int k, int n) {
  std::vector<char> bits(k), cw(8448, 5);
  for (int i = 0; i < k; ++i) bits[i] = (char)((in[i / 8] >> (i % 8)) & 1);
  bool ok = which < 0 ? ecc::BchEncodeBitsG1(cw.data(), cw.size(), bits.data(), bits.size(), k, n)
                      : ecc::SgBchEncodeBits(cw.data(), cw.size(), bits.data(), bits.size(), which, k, n);
  EXPECT_TRUE(ok);
  return Bits(cw.begin(), cw.begin() + n);
}

const std::vector<Member>& Members() {
  static const std::vector<Member> members = {
      {"HumaxCalculateEcc", 14, 0x5803, 4, 521,
       [](const Bytes& in) {
         Bytes out(7);
         EXPECT_TRUE(ecc::BchSerialCodeD(in.data(), out.data(), 4224, 4168, 521, 7));
         return Cat({MsbOf(in.data(), 521), MsbOf(out.data(), 7)});
       }},
      {"HumaxSpareData", 14, 0x5803, 4, 2112,
       [](const Bytes& in) {
         Bytes page = in;
         EXPECT_TRUE(ecc::HumaxSpareData(page.data(), 2112, 2048, page.data() + 2048, 64));
         Bytes ff(9, 0xFF);
         return Cat({MsbOf(page.data() + 512, 512), MsbOf(ff.data(), 9), MsbOf(&page[2048 + 16 + 9], 7)});
       }},
      {"BrcmBch", 14, 0x5803, 4, 521,
       [](const Bytes& in) {
         Bytes out(7);
         EXPECT_TRUE(ecc::BrcmBchCode(in.data(), out.data(), 16, 512, 4, 14));
         return Cat({MsbOf(in.data(), 521), MsbOf(out.data(), 7)});
       }},
      {"Rba4bcmT4", 13, 0x201B, 4, 521,
       [](const Bytes& in) {
         Bytes out(7);
         EXPECT_TRUE(ecc::Rba4bcmCode(in.data(), out.data(), 4224, 4172, 4, 521, 7));
         EXPECT_EQ(out[0] & 0xF0, 0);
         return Cat({MsbOf(in.data(), 521), MsbOf(out.data(), 7)});
       }},
      {"Rba4bcmT8", 13, 0x201B, 8, 512,
       [](const Bytes& in) {
         Bytes out(13);
         EXPECT_TRUE(ecc::Rba4bcmCode(in.data(), out.data(), 4200, 4096, 8, 512, 13));
         return Cat({MsbOf(in.data(), 512), MsbOf(out.data(), 13)});
       }},
      {"Rba4bcmT12OutputReachesIntoTheMessage", 13, 0x201B, 12, 512,
       [](const Bytes& in) {
         Bytes out(20);  // 160 bits: the last 4 message bits, then R
         EXPECT_TRUE(ecc::Rba4bcmCode(in.data(), out.data(), 4252, 4096, 12, 512, 20));
         return Cat({MsbBitsOf(in.data(), 4092), MsbOf(out.data(), 20)});
       }},
      {"AvayaBchEcc", 13, 0x201B, 8, 512,
       [](const Bytes& in) {
         Bytes out(13);
         EXPECT_EQ(ecc::AvayaBchEcc(in.data(), 512, out.data(), 13, 8), 0);
         return Cat({MsbOf(in.data(), 512), MsbOf(out.data(), 13)});
       }},
      {"L5000", 13, 0x201B, 4, 300,
       [](const Bytes& in) {
         Bytes out(7);
         EXPECT_TRUE(ecc::L5000Code(out.data(), in.data(), 300));
         EXPECT_EQ(out[6] & 0x0F, 0);
         return Cat({MsbOf(in.data(), 300), MsbBitsOf(out.data(), 52)});
       }},
      {"Bch4bitsM13OddLength", 13, 0x2E91, 4, 511,
       [](const Bytes& in) {
         Bytes out(8, 0x77);
         BCH_4bits_m13(in.data(), out.data(), 511, 8);
         EXPECT_EQ(out[6] & 0x0F, 0);
         EXPECT_EQ(out[7], 0);
         return Cat({MsbOf(in.data(), 510), MsbBitsOf(out.data(), 52)});
       }},
      {"MtkV310Unit", 13, 0x201B, 4, 528,
       [](const Bytes& in) {
         Bytes unit = in;
         EXPECT_TRUE(ecc::MtkV310UnitCode(unit.data(), 528));
         EXPECT_EQ(unit[526] & 0xF0, in[526] & 0xF0);
         EXPECT_EQ(unit[527], in[527]);
         return Cat({LsbOf(unit.data(), 520), LsbBitsOf(&unit[520], 52)});
       }},
      {"MtkBitsT4", 13, 0x201B, 4, 528, [](const Bytes& in) { return MtkBits(in, 4, 16, 8); }},
      {"MtkBitsT6", 13, 0x201B, 6, 528, [](const Bytes& in) { return MtkBits(in, 6, 16, 6); }},
      {"MtkBitsT8", 13, 0x201B, 8, 528, [](const Bytes& in) { return MtkBits(in, 8, 16, 2); }},
      {"MtkBitsT10", 13, 0x201B, 10, 544, [](const Bytes& in) { return MtkBits(in, 10, 32, 15); }},
      {"MtkBitsT12", 13, 0x201B, 12, 544, [](const Bytes& in) { return MtkBits(in, 12, 32, 12); }},
      {"Imx51Code8", 13, 0x201B, 4, 520,
       [](const Bytes& in) {
         Bytes out(8);
         ecc::Imx51Code8(in.data(), out.data());
         Bytes c = SwapComplement(in), w = UnswapComplement(out.data(), 8);
         return Cat({MsbOf(c.data(), 520), MsbOf(w.data(), 8)});  // 12 zero bits at the end
       }},
      {"IceraParity", 13, 0x25AF, 4, 528,
       [](const Bytes& in) {
         Bytes out(8);
         ecc::IceraParity(in.data(), 528, out.data());
         Bits c;
         for (int w = 0; w < 132; ++w) {
           uint32_t v = in[4 * w] << 24 | in[4 * w + 1] << 16 | in[4 * w + 2] << 8 | in[4 * w + 3];
           for (int b = 0; b < 32; ++b) c.push_back((v >> b) & 1);
         }
         uint64_t s = (uint64_t)(out[4] << 24 | out[5] << 16 | out[6] << 8 | out[7]) << 32 |
                      (uint32_t)(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3]);
         for (int j = 0; j < 52; ++j) c.push_back((s >> j) & 1);
         return c;
       }},
      {"IceraParityFullLength", 13, 0x25AF, 4, 1100,
       [](const Bytes& in) {
         Bytes out(8);
         ecc::IceraParity(in.data(), 1100, out.data());
         Bits c;
         for (int w = 0; w < 255; ++w) {
           uint32_t v = in[4 * w] << 24 | in[4 * w + 1] << 16 | in[4 * w + 2] << 8 | in[4 * w + 3];
           for (int b = 0; b < (w < 254 ? 32 : 11); ++b) c.push_back((v >> b) & 1);
         }
         uint64_t s = (uint64_t)(out[4] << 24 | out[5] << 16 | out[6] << 8 | out[7]) << 32 |
                      (uint32_t)(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3]);
         for (int j = 0; j < 52; ++j) c.push_back((s >> j) & 1);
         EXPECT_EQ(c.size(), 8191u);
         return c;
       }},
      {"IceraPage8Unit0", 13, 0x25AF, 4, 2112, [](const Bytes& in) { return IceraPageUnit(in, 1, 0); }},
      {"IceraPage8Unit3", 13, 0x25AF, 4, 2112, [](const Bytes& in) { return IceraPageUnit(in, 1, 3); }},
      {"IceraPage16Unit1", 13, 0x25AF, 4, 2112, [](const Bytes& in) { return IceraPageUnit(in, 2, 1); }},
      {"IceraPage16Unit3", 13, 0x25AF, 4, 2112, [](const Bytes& in) { return IceraPageUnit(in, 2, 3); }},
      {"Imx28", 13, 0x201B, 8, 522,
       [](const Bytes& in) {
         Bytes out(13);
         ecc::Imx28Code(in.data(), 522, out.data());
         return Cat({LsbOf(in.data(), 522), LsbOf(out.data(), 13)});
       }},
      {"Ip8855eCode", 13, 0x201B, 8, 512,
       [](const Bytes& in) {
         Bytes out(13), rev(in.rbegin(), in.rend());
         ecc::Ip8855eCode(in.data(), out.data());
         return Cat({LsbOf(rev.data(), 512), LsbOf(out.data(), 13)});
       }},
      {"Ip8855eSpareData", 13, 0x201B, 8, 2112,
       [](const Bytes& in) {
         Bytes page = in;
         EXPECT_TRUE(ecc::Ip8855eSpareData(page.data(), 2112, 2048, page.data() + 2048, 64));
         return Cat({LsbOf(page.data() + 1536, 512), LsbOf(&page[2048 + 12 + 39], 13)});
       }},
      {"Ecc13bBch", 13, 0x201B, 8, 515,
       [](const Bytes& in) {
         Bytes out(13), w = in;
         EXPECT_TRUE(ecc::Ecc13bBch(in.data(), out.data(), 515));
         for (int i = 0; i < 512; ++i) w[i] = in[i ^ 1];
         std::swap(w[512], w[514]);
         Bits c = LsbOf(w.data(), 515);
         for (int k = 103; k >= 0; --k) c.push_back((out[k / 8] >> (k % 8)) & 1);
         return c;
       }},
      {"BchComputeChecks", 13, 0x201B, 8, 512,
       [](const Bytes& in) {
         codeparams cp;
         decparams dp;
         Bytes data = in, out(13);
         EXPECT_EQ(initialize_BCH(&cp, &dp), 0);
         EXPECT_EQ(bch_compute_checks(&cp, data.data(), out.data()), 0);
         return Cat({MsbOf(in.data(), 512), MsbOf(out.data(), 13)});
       }},
      {"BchComputeChecksOnACopiedTable", 13, 0x201B, 8, 512,
       [](const Bytes& in) {
         static unsigned char lut[256][13];
         std::memcpy(lut, ecc::_encode_LUT_data, sizeof lut);
         codeparams cp;
         Bytes data = in, out(13);
         EXPECT_EQ(build_bch_encoder(&cp), 0);
         cp.lut = &lut[0][0];
         EXPECT_EQ(bch_compute_checks(&cp, data.data(), out.data()), 0);
         return Cat({MsbOf(in.data(), 512), MsbOf(out.data(), 13)});
       }},
      {"BttsCalcEccSector2", 13, 0x201B, 8, 2048,
       [](const Bytes& in) {
         Bytes out(60, 0x5C);
         ecc::BttsCalcEcc(in.data(), out.data());
         EXPECT_EQ(out[0], 0x5C);
         return Cat({MsbOf(in.data() + 1024, 512), MsbOf(&out[4 + 28], 13)});
       }},
      {"Mx51Code14", 13, 0x201B, 8, 524,
       [](const Bytes& in) {
         Bytes out(16, 0x99);
         ecc::Mx51Code14(in.data(), out.data());
         EXPECT_EQ(out[14], 0);
         EXPECT_EQ(out[15], 0);
         Bytes c = SwapComplement(in), w = UnswapComplement(out.data(), 14);
         return Cat({MsbOf(c.data(), 524), MsbBitsOf(w.data(), 104)});
       }},
      {"SgCode32", 14, 0x402B, 18, 1024,
       [](const Bytes& in) {
         Bytes out(32);
         ecc::SgCode32(in.data(), out.data());
         EXPECT_EQ(out[31] & 0xF0, 0);
         return Cat({LsbOf(in.data(), 1024), LsbBitsOf(out.data(), 252)});
       }},
      {"StPageSecondCodeword", 14, 0x402B, 18, 2112,
       [](const Bytes& in) {
         Bytes page = in;
         EXPECT_TRUE(ecc::StPageCode(page.data(), 2112, 2048));
         EXPECT_EQ(0, std::memcmp(&page[1056], &in[1024], 1024));
         return LsbBitsOf(&page[1056], 8192 + 252);
       }},
      {"StBchEncoderBits", 14, 0x402B, 18, 1024, [](const Bytes& in) { return BitsEncoder(in, -1, 8192, 8444); }},
      {"SgBchEncoderBitsG2", 14, 0x402B, 30, 1024, [](const Bytes& in) { return BitsEncoder(in, 1, 8000, 8420); }},
      {"SnsCode", 14, 0x4443, 12, 1056,
       [](const Bytes& in) {
         Bytes sector(in.begin(), in.begin() + 1024), spare(in.begin() + 1024, in.end());
         ecc::SnsCode(sector.data(), spare.data());
         EXPECT_EQ(0, std::memcmp(spare.data(), &in[1024], 9));
         EXPECT_EQ(spare[30], 0xFF);
         EXPECT_EQ(spare[31], 0xFF);
         return Cat({LsbOf(sector.data(), 1024), LsbOf(spare.data(), 9), LsbBitsOf(&spare[9], 168)});
       }},
      {"SnsEncodeBch", 14, 0x4443, 12, 1033,
       [](const Bytes& in) {
         std::vector<int> msg(8264), par(168);
         ecc::SnsByte2Bit(in.data(), msg.data(), 1033);
         EXPECT_TRUE(ecc::SnsEncodeBch(msg.data(), msg.size(), par.data(), par.size(), 8432, 8264));
         Bits c;
         for (int i = 8263; i >= 0; --i) c.push_back((uint8_t)msg[i]);
         for (int j = 167; j >= 0; --j) c.push_back((uint8_t)par[j]);
         return c;
       }},
      {"CalBootRomEcc", 15, 0x8003, 16, 2080,
       [](const Bytes& in) {
         Bytes ecc(30);
         CalBootRomEcc(in.data(), ecc.data());
         Bits c = LsbOf(in.data(), 2080);
         for (int k = 239; k >= 0; --k) c.push_back((ecc[k / 8] >> (7 - k % 8)) & 1);
         return c;
       }},
      {"BchClassEncode", 15, 0x8003, 16, 2080,
       [](const Bytes& in) {
         static std::unique_ptr<BCH> bch(new BCH());
         std::vector<int> msg(16880), rem(240);
         for (int i = 0; i < 16880; ++i) msg[i] = (in[i / 8 % 2080] >> (i % 8)) & 1;
         bch->encode(msg.data(), rem.data());
         Bits c;
         for (int i = 16879; i >= 240; --i) c.push_back((uint8_t)msg[i]);
         for (int i = 239; i >= 0; --i) c.push_back((uint8_t)rem[i]);
         return c;
       }},
  };
  return members;
}

class BchMembers : public ::testing::TestWithParam<Member> {};

TEST_P(BchMembers, CodewordVanishesAtTheGeneratorRoots) {
  const Member& mb = GetParam();
  codecheck::Field f(mb.m, mb.poly);
  std::mt19937 rng(0xB0C + (unsigned)mb.in_len);
  for (int trial = 0; trial < 2; ++trial) {
    Bytes in = codecheck::RandomBytes(rng, mb.in_len);
    EXPECT_EQ(codecheck::FirstNonRoot(f, mb.codeword(in), mb.t), 0) << "trial " << trial;
  }
}

TEST_P(BchMembers, IsAffine) {
  const Member& mb = GetParam();
  std::mt19937 rng(0xAFF);
  Bytes a = codecheck::RandomBytes(rng, mb.in_len), b = codecheck::RandomBytes(rng, mb.in_len);
  Bytes ab(mb.in_len), zero(mb.in_len, 0);
  for (size_t i = 0; i < ab.size(); ++i) ab[i] = a[i] ^ b[i];
  Bits ca = mb.codeword(a), cb = mb.codeword(b), cab = mb.codeword(ab), c0 = mb.codeword(zero);
  ASSERT_EQ(ca.size(), c0.size());
  for (size_t i = 0; i < ca.size(); ++i) ASSERT_EQ(ca[i] ^ cb[i] ^ cab[i] ^ c0[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Bch, BchMembers, ::testing::ValuesIn(Members()),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
