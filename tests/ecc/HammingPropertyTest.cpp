// Properties of every Hamming layout. Each layout is written here, as data,
// from the code's own description (pair lists, split orders, halves), and
// checked against the library over every bit address of the unit:
// a unit with one set bit changes exactly the code bits whose parity covers
// that address, which spells the address through the layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "ecc/free_functions.h"
#include "ecc/hamming.h"
#include "tests/ecc/EccTestUtil.h"

using namespace ecctest;

namespace {

// One code bit: P(n,v) of a stream (-1: the whole unit, 0: even bits,
// 1: odd bits), the unit parity, a constant, or a bit the property skips.
struct Entry {
  // A kConst bit must not change for any set bit, while a kSkip bit is left out of the comparison.
  enum Kind { kParity, kTotal, kConst, kSkip } kind;
  // With stream 0 or 1, n counts bits of the address inside that stream, after the lowest address
  // bit has been used to choose the stream.
  int n = 0, v = 0, stream = -1;
};
using Spec = std::vector<Entry>;

// Turns a list such as "3r 4" into entries in code bit order. A plain number n gives P(n,0) then
// P(n,1), and a trailing r swaps the two, so this list gives P(3,1), P(3,0), P(4,0), P(4,1).
Spec Pairs(const std::string& list, int stream = -1) {
  Spec s;
  size_t i = 0;
  while (i < list.size()) {
    // Spaces are skipped here, and so is an r once the number before it has been handled.
    if (!isdigit(static_cast<unsigned char>(list[i]))) {
      ++i;
      continue;
    }
    int n = 0;
    while (i < list.size() && isdigit(static_cast<unsigned char>(list[i]))) n = n * 10 + (list[i++] - '0');
    const bool rev = i < list.size() && list[i] == 'r';
    s.push_back({Entry::kParity, n, rev ? 1 : 0, stream});
    s.push_back({Entry::kParity, n, rev ? 0 : 1, stream});
  }
  return s;
}
// Gives one parity per address bit from first to last inclusive, all of the same polarity, for
// layouts that keep the P(n,0) and P(n,1) bits apart.
Spec Run(int first, int last, int v, int stream = -1) {
  Spec s;
  for (int n = first; n <= last; ++n) s.push_back({Entry::kParity, n, v, stream});
  return s;
}
Spec Fill(Entry::Kind k, int times) { return Spec(static_cast<size_t>(times), Entry{k}); }
// The position in a Spec is the code bit number, so the right operand takes the higher code bits
// and the order of the operands matters.
Spec operator+(Spec a, const Spec& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The entry at index i of spec describes bit i of the integer that code returns. The tests shift
// by the size of the spec, so it must stay below 64 entries.
struct PropertyCase {
  const char* name;
  size_t size;                                    // unit bytes
  std::function<uint64_t(const uint8_t*)> code;   // code bits of a unit
  Spec spec;
  // Needed when the code numbers the unit's bits differently from memory; the prediction is made
  // for the mapped address.
  std::function<uint32_t(uint32_t)> address = [](uint32_t a) { return a; };  // unit address -> code's address
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// object's raw bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.name; }

// Code bits c = out[c / 8] bit c % 8.
uint64_t LeBits(const uint8_t* o, int n) {
  // Byte i goes to bits 8i to 8i + 7, so at most eight bytes fit.
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(o[i]) << (8 * i);
  return v;
}
// Adapts an encoder that writes N bytes to the form PropertyCase expects, an integer computed from
// a unit.
template <int N, typename F>
std::function<uint64_t(const uint8_t*)> OutCode(F f) {
  return [f](const uint8_t* d) {
    uint8_t o[N];
    // Clearing first makes a byte that the encoder leaves alone read as zero in every call, so it
    // cannot show up as a change.
    std::memset(o, 0, sizeof o);
    f(d, o);
    return LeBits(o, N);
  };
}
// Bit 3 of an address is the lowest bit of the byte number, so flipping it exchanges the bytes of
// a 16-bit word: address 0, byte 0 bit 0, becomes 8, byte 1 bit 0.
uint32_t SwapPairAddress(uint32_t a) { return a ^ 8; }

// A 512-byte unit has 4096 bit addresses, hence twelve pairs. Numbers 0 to 2 select the bit inside
// a byte, 3 to 11 the byte.
const Spec kStd = Pairs("3 4 5 6 7 8 9 10 11 0 1 2");
// All P(n,1) bits come first, then all P(n,0). The 700-byte case uses it too: address bit 12 has
// no entry there, so a bit in byte 512 predicts the same code as that bit in byte 0.
const Spec kSplit = Run(0, 11, 1) + Run(0, 11, 0);
// The two constants fill code bits 16 and 17, which puts the pair for address bit 0 at bit 18.
const Spec kSmart = Pairs("7 8 9 10 3 4 5 6") + Fill(Entry::kConst, 2) + Pairs("0 1 2");
// Each stream has 2048 bits and so eleven address bits. Even and odd stream alternate, first for
// all P(n,0) and then for all P(n,1); that makes 44 parities, and four constants bring it to 48
// bits.
Spec Monahans() {
  Spec s;
  for (int m = 0; m <= 10; ++m) s = s + Run(m, m, 0, 0) + Run(m, m, 0, 1);
  for (int m = 0; m <= 10; ++m) s = s + Run(m, m, 1, 0) + Run(m, m, 1, 1);
  return s + Fill(Entry::kConst, 4);
}
Spec Yaffs() {
  // Each entry Q1 (even stream) then Q0 (odd stream).
  const int e[24][2] = {{4, 0}, {5, 0}, {6, 0}, {7, 0},  {0, 0},  {1, 0},  {2, 0},   {3, 0},
                        {1, 1}, {2, 1}, {3, 1}, {4, 1},  {8, 0},  {9, 0},  {10, 0},  {0, 1},
                        {9, 1}, {10, 1}, {-1, 0}, {-1, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
  Spec s = Fill(Entry::kConst, 64);
  // Each table row yields two code bits, one per stream, and a row with -1 yields two constants.
  // The 24 rows make 48 bits, which with 64 constants before and 16 after fill the 16-byte image.
  for (auto& x : e) s = s + (x[0] < 0 ? Fill(Entry::kConst, 2) : Run(x[0], x[0], x[1], 0) + Run(x[0], x[0], x[1], 1));
  return s + Fill(Entry::kConst, 16);
}

// Each case name also becomes part of a test name, so names must be unique and use only letters,
// digits and underscores.
std::vector<PropertyCase> Cases() {
  const Spec pairs4 = Pairs("4 5 6 7 8 9 10 11 0 1 2 3");
  const Spec genm8 = Pairs("3r 4r 5 6 7 8 9 10 11 0 1 2");
  const Spec motorola = Run(0, 7, 0) + Run(0, 7, 1) + Run(8, 11, 0) + Run(8, 11, 1);
  // Four constants after each run of twelve fill it up to 16 bits, so the P(n,1) run starts at
  // code bit 16.
  const Spec mtk = Run(0, 11, 0) + Fill(Entry::kConst, 4) + Run(0, 11, 1) + Fill(Entry::kConst, 4);
  // The pairs for address bits 0 to 2 start at code bit 16: seven pairs and two constants come
  // before them. The 4-byte case has only two pairs ahead and needs twelve constants to reach the
  // same place.
  const Spec voice = Pairs("3 4 5 6 7 8 9") + Fill(Entry::kConst, 2) + Pairs("0 1 2");
  return {
      {"EccGen3", 512, [](const uint8_t* d) { return uint64_t(EccGen3(d, false)); }, kStd},
      {"EccGen3Inverted", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) {
         // The code is left in the shared ecc_gen, so it is copied out before another call
         // replaces it. The inversion needs no entry of its own, because the test looks only at
         // differences from the code of the zero unit.
         EccGen3(d, true);
         std::memcpy(o, ecc_gen, 3);
       }), kStd},
      {"make_ecc_512", 512, [](const uint8_t* d) { return uint64_t(make_ecc_512(const_cast<uint8_t*>(d))); }, genm8},
      {"ECC_GenM8", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ECC_GenM(o, d, 8); }), genm8},
      {"ECC_GenM16", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ECC_GenM(o, d, 0); }),
       Pairs("4r 5 6 7 8 9 10 11 0 1 2 3r")},
      {"ECC_GenS8", 3, OutCode<2>([](const uint8_t* d, uint8_t* o) { ECC_GenS(o, const_cast<uint8_t*>(d), 8); }),
       Pairs("3 4 0 1 2") + Fill(Entry::kConst, 6)},
      {"ECC_GenS16", 3, OutCode<2>([](const uint8_t* d, uint8_t* o) { ECC_GenS(o, const_cast<uint8_t*>(d), 16); }),
       Pairs("4 0 1 2 3") + Fill(Entry::kConst, 6)},
      {"MakeECC8bit", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::AdiCode512(d, o, 1); }),
       Pairs("5 6 7 8 9 10 11 0 1 2 3 4")},
      {"MakeECC16bit", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::AdiCode512(d, o, 2); }),
       Pairs("6 7 8 9 10 11 0 1 2 3 4 5")},
      {"PiaGetECC", 512, OutCode<4>([](const uint8_t* d, uint8_t* o) { ecc::PiaCode512(d, o); }),
       kStd + Fill(Entry::kConst, 4) + Spec{{Entry::kTotal}, {Entry::kConst}, {Entry::kTotal}, {Entry::kConst}}},
      {"NANDCalcSwEcc", 512, [](const uint8_t* d) { return uint64_t(NANDCalcSwEcc(d, 512)); }, kSplit},
      // Lengths that end inside a 64-byte step: the byte-wise tail joins the
      // word-wide part.
      {"NANDCalcSwEcc700", 700, [](const uint8_t* d) { return uint64_t(NANDCalcSwEcc(d, 700)); }, kSplit},
      {"DclEccGenerate100", 100, [](const uint8_t* d) { return uint64_t(ecc::DclCode(d, 100)); },
       Pairs("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15")},
      {"Compute512_Xil", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::XilinxCode512(d, o, 0); }), kSplit},
      {"GenerateECCandCRC", 512,
       [](const uint8_t* d) {
         // Only the ECC word is returned for checking; the CRC byte is received and ignored.
         unsigned int e;
         unsigned char c;
         GenerateECCandCRC_512(const_cast<uint8_t*>(d), &e, &c);
         return uint64_t(e);
       },
       Run(0, 11, 1) + Fill(Entry::kConst, 4) + Run(0, 11, 0) + Fill(Entry::kConst, 4)},
      {"DclEccGenerate", 512, [](const uint8_t* d) { return uint64_t(ecc::DclCode(d, 512)); },
       Pairs("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15")},
      {"make_ecc_512byte", 512, [](const uint8_t* d) { return uint64_t(make_ecc_512byte(const_cast<uint8_t*>(d))); },
       pairs4},
      {"make_ecc_3byte", 3, [](const uint8_t* d) { return uint64_t(make_ecc_3byte(const_cast<uint8_t*>(d))); },
       Pairs("4 0 1 2 3")},
      {"make_ecc_256word", 512,
       [](const uint8_t* d) {
         uint16_t w[256];  // as the big-endian target loads the words
         // Byte 0 becomes bits 8 to 15 of the first word, which is why this case needs
         // SwapPairAddress.
         for (int k = 0; k < 256; ++k) w[k] = uint16_t(d[2 * k] << 8 | d[2 * k + 1]);
         return uint64_t(ecc::DpsWordCode(w));
       },
       pairs4, SwapPairAddress},
      {"ECC_Hamming_3BYTE1", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::MotorolaCode512(d, o, 1); }),
       motorola},
      {"ECC_Hamming_3BYTE2", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::MotorolaCode512(d, o, 2); }),
       motorola, SwapPairAddress},
      {"ComputeECC_V1", 512, OutCode<4>([](const uint8_t* d, uint8_t* o) { ecc::MeccCode512(d, o, 0); }),
       Run(8, 11, 1) + Fill(Entry::kConst, 4) + Run(0, 7, 1) + Run(8, 11, 0) + Fill(Entry::kConst, 4) + Run(0, 7, 0)},
      {"stm_ecc_gen512", 512, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::WordCode(d, o, 512); }), genm8},
      {"stm_ecc_gen256", 256, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::WordCode(d, o, 256); }),
       Pairs("3r 4r 5 6 7 8 9 10") + Fill(Entry::kConst, 2) + Pairs("0 1 2")},
      {"stm_ecc_gen128", 128, OutCode<3>([](const uint8_t* d, uint8_t* o) { ecc::WordCode(d, o, 128); }),
       Pairs("3r 4r 5 6 7 8 9") + Fill(Entry::kConst, 4) + Pairs("0 1 2")},
      {"stm_afm_lp1617", 512, [](const uint8_t* d) { return uint64_t(ecc::StmAfmLp1617(d)); },
       Run(11, 11, 0) + Run(11, 11, 1)},
      {"GetECCVal", 512, OutCode<4>([](const uint8_t* d, uint8_t* o) { ecc::MtkCode512(d, o); }), mtk},
      {"SmartMediaEcc21", 256,
       OutCode<3>([](const uint8_t* d, uint8_t* o) { SmartMediaEcc21(const_cast<uint8_t*>(d), &o[0], &o[1], &o[2]); }),
       kSmart},
      {"ECC_Monahans_2_3BByteFirstHalf", 256,
       OutCode<3>([](const uint8_t* d, uint8_t* o) {
         // The encoder reads 512 bytes and writes six, three per half. The other half stays zero,
         // so each 256-byte layout can be checked alone.
         uint8_t s[512] = {}, out[6];
         std::memcpy(s, d, 256);
         ECC_Monahans_2_3BByte(s, out);
         std::memcpy(o, out, 3);
       }),
       kSmart, SwapPairAddress},
      {"ECC_Monahans_2_3BByteSecondHalf", 256,
       OutCode<3>([](const uint8_t* d, uint8_t* o) {
         uint8_t s[512] = {}, out[6];
         std::memcpy(s + 256, d, 256);
         ECC_Monahans_2_3BByte(s, out);
         // The second half's code is the last three bytes of the output.
         std::memcpy(o, out + 3, 3);
       }),
       kSmart, SwapPairAddress},
      {"NAND_m_Ecc1Calculate", 256,
       [](const uint8_t* d) {
         uint8_t o[2];
         ecc::SgBbtCode(d, o, 256);
         // The first byte is the high one, so code bit 0 of the spec is bit 0 of o[1].
         return uint64_t(o[0] << 8 | o[1]);
       },
       Run(0, 10, 1) + Fill(Entry::kConst, 1) + Run(0, 1, 0) + Fill(Entry::kConst, 1) + Fill(Entry::kSkip, 1)},
      {"make_ecc_256_ECC2", 256,
       [](const uint8_t* d) {
         uint8_t o[3];
         ecc::MtkEcc2Code256(o, d);
         return uint64_t(o[0] << 16 | o[1] << 8 | o[2]);
       },
       Run(0, 10, 1) + Fill(Entry::kConst, 1) + Run(0, 10, 0) + Fill(Entry::kConst, 1)},
      {"make_ecc_8_ECC2", 8, OutCode<2>([](const uint8_t* d, uint8_t* o) { ecc::MtkEcc2Code8(o, d); }),
       Run(0, 6, 0) + Fill(Entry::kConst, 1) + Run(0, 6, 1) + Fill(Entry::kConst, 1)},
      {"UpdateECCLargeBlk", 256,
       OutCode<4>([](const uint8_t* d, uint8_t* o) {
         // Data goes into one chunk only, so the case also fixes where that chunk's four code
         // bytes are placed in the spare area.
         uint8_t m[2048] = {}, spare[64] = {};
         std::memcpy(m + 256 * 5, d, 256);  // chunk 5: spare offset 44
         ecc::WspUpdate(m, spare);
         std::memcpy(o, spare + 44, 4);
       }),
       Run(0, 10, 1) + Fill(Entry::kConst, 5) + Run(0, 10, 0) + Fill(Entry::kConst, 5)},
      {"tools_calculate_ecc128", 128, [](const uint8_t* d) { return uint64_t(ecc::Voicemate2Code(d, 128)); }, voice},
      {"tools_calculate_ecc4", 4, [](const uint8_t* d) { return uint64_t(ecc::Voicemate2Code(d, 4)); },
       Pairs("3 4") + Fill(Entry::kConst, 12) + Pairs("0 1 2")},
      {"ECC_Monahans_6BYTE1", 512, OutCode<6>([](const uint8_t* d, uint8_t* o) { ECC_Monahans_6BYTE(d, o, 1); }),
       Monahans()},
      {"ECC_Monahans_6BYTE2", 512, OutCode<6>([](const uint8_t* d, uint8_t* o) { ECC_Monahans_6BYTE(d, o, 2); }),
       Monahans(), SwapPairAddress},
  };
}

// The code bit an entry predicts for a unit whose only set bit has address a.
int Predicted(const Entry& e, uint32_t a) {
  // One set bit always flips the parity over the whole unit, and it never touches a constant.
  switch (e.kind) {
    case Entry::kTotal:
      return 1;
    case Entry::kConst:
    case Entry::kSkip:
      return 0;
    case Entry::kParity:
      break;
  }
  if (e.stream >= 0) {
    // A bit in the other stream is not covered by this parity at all. Address 5 belongs to stream
    // 1, where its own address is 2.
    if (int(a & 1) != e.stream) return 0;
    a >>= 1;  // the stream's own address
  }
  // P(n,v) covers the addresses whose bit n equals v. Address 13 is binary 1101, so it flips
  // P(3,1) and P(1,0) but not P(3,0) or P(1,1).
  return int((a >> e.n) & 1) == e.v ? 1 : 0;
}

class Layouts : public ::testing::TestWithParam<PropertyCase> {};

// Under kStd, address 13 (byte 1, bit 5) must change code bits 1, 19, 20 and 23 and the even bits
// from 2 to 16, one bit of each pair.
TEST_P(Layouts, SingleBitChangesSpellItsAddress) {
  const PropertyCase& c = GetParam();
  Bytes unit(c.size, 0);
  // The code of the empty unit is the baseline. XOR with it removes any inversion and any fixed
  // bits, leaving only what the set bit changed.
  const uint64_t zero = c.code(unit.data());
  for (uint32_t a = 0; a < 8 * c.size; ++a) {
    unit[a / 8] = uint8_t(1u << (a % 8));
    const uint64_t delta = c.code(unit.data()) ^ zero;
    // The bit is cleared before the next round, so the unit never holds more than one.
    unit[a / 8] = 0;
    uint64_t want = 0, held = 0;
    for (size_t i = 0; i < c.spec.size(); ++i) {
      if (c.spec[i].kind == Entry::kSkip) continue;
      // Gathers the code bits that are compared; a skipped one stays out of both the mask and the
      // prediction.
      held |= 1ull << i;
      want |= uint64_t(Predicted(c.spec[i], c.address(a))) << i;
    }
    ASSERT_EQ(delta & held, want) << "address " << a;
    // A change above the described bits would mean that the spec misses part of the code.
    ASSERT_EQ(delta & ~((1ull << c.spec.size()) - 1), 0u) << "address " << a << ": bits beyond the code";
  }
}

// An inverted code is linear only up to a constant, and XOR with the zero unit's code takes that
// constant out. Together with the single-bit test, this extends the layout to units with many set
// bits.
TEST_P(Layouts, CodesAreLinear) {
  const PropertyCase& c = GetParam();
  std::mt19937 rng(17);
  const uint64_t e0 = c.code(Bytes(c.size, 0).data());
  for (int i = 0; i < 20; ++i) {
    const Bytes x = RandomBytes(rng, c.size), y = RandomBytes(rng, c.size);
    Bytes xy(c.size);
    for (size_t k = 0; k < c.size; ++k) xy[k] = x[k] ^ y[k];
    EXPECT_EQ(c.code(xy.data()), c.code(x.data()) ^ c.code(y.data()) ^ e0);
  }
}

// Holds because each parity covers an even number of bits. An address bit from 3 up selects whole
// bytes, and a lower one selects four bits of each byte, so filling the unit with ones cancels in
// every parity.
TEST_P(Layouts, AllZeroAndAllOnesGiveEqualCodes) {
  const PropertyCase& c = GetParam();
  EXPECT_EQ(c.code(Bytes(c.size, 0).data()), c.code(Bytes(c.size, 0xFF).data()));
}

INSTANTIATE_TEST_SUITE_P(Hamming, Layouts, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PropertyCase>& i) { return std::string(i.param.name); });

// The even/odd spare image over 256 16-bit words, through both its forms.
TEST(Imi6b, StreamsSpellTheAddressAndMatchTheParts) {
  // This image has 128 code bits, too many for the 64-bit integer of the Layouts tests, so the
  // loop below makes the same check byte by byte.
  const Spec spec = Yaffs();
  Bytes w(512, 0);
  uint8_t zero[16], one[16];
  EccGen_IMI6B(w.data(), zero);
  for (uint32_t a = 0; a < 4096; ++a) {
    w[a / 8] = uint8_t(1u << (a % 8));
    EccGen_IMI6B(w.data(), one);
    uint8_t odd[256], even[256], two[16];
    // Second route to the same image: split the words into an odd and an even stream of 256 bytes
    // each, then encode the streams. Both functions take the odd one first.
    stream_split(w.data(), odd, even);
    yaffs_ECCCalculate(odd, even, two);
    // Both encoders have run by now, so the bit can be cleared for the next address.
    w[a / 8] = 0;
    ASSERT_EQ(Hex(one, 16), Hex(two, 16));
    for (size_t i = 0; i < 128; ++i) {
      const int bit = ((one[i / 8] ^ zero[i / 8]) >> (i % 8)) & 1;
      ASSERT_EQ(bit, Predicted(spec[i], a)) << "address " << a << " code bit " << i;
    }
  }
  // The loop only shows that these bytes do not change with the data; here their actual value is
  // fixed for the zero unit.
  EXPECT_EQ(Hex(zero, 8), "FF FF FF FF FF FF FF FF");
  EXPECT_EQ(Hex(zero + 14, 2), "FF FF");
}

// A single-error corrector as the target's reader has it: the syndrome
// of a one-bit error has one bit of every pair set; the P(n,1) bits give n.
template <typename Encode>
void CorrectsOneFlippedBit(size_t size, const std::vector<std::pair<int, int>>& pairs, Encode encode) {
  std::mt19937 rng(23);
  for (int round = 0; round < 200; ++round) {
    const Bytes good = RandomBytes(rng, size);
    Bytes bad = good;
    // Any bit of the unit may be hit, so both the bit number and the byte number have to be
    // recovered.
    const uint32_t flip = rng() % (8 * size);
    bad[flip / 8] ^= uint8_t(1u << (flip % 8));
    // In the XOR of the two codes everything the units share cancels, an inversion included, and
    // only the flipped bit's address is left.
    const uint32_t syn = encode(good.data()) ^ encode(bad.data());
    uint32_t addr = 0;
    for (const auto& [pos, n] : pairs) {
      const uint32_t pair = (syn >> pos) & 3;
      // A flipped bit has address bit n either 0 or 1, so exactly one half of the pair changes. A
      // 0 or 3 would mean the pair positions are wrong or the code is not of this kind.
      ASSERT_TRUE(pair == 1 || pair == 2) << "not a single-bit syndrome";
      // The higher bit of the pair is P(n,1), so the value 2 says that address bit n is one.
      if (pair == 2) addr |= 1u << n;
    }
    // Flipping the decoded address must restore the whole unit; a wrong address would leave two
    // wrong bits in place of one.
    bad[addr / 8] ^= uint8_t(1u << (addr % 8));
    ASSERT_EQ(bad, good) << "flipped address " << flip << ", decoded " << addr;
  }
}

TEST(Decoder, CorrectsEccGen3Codes) {
  // Pair k of the standard order sits at code bits 2k, 2k + 1.
  std::vector<std::pair<int, int>> pairs;
  // Position 0 holds the pair for address bit 3 and position 9, at code bits 18 and 19, the one
  // for address bit 0.
  const int order[12] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2};
  for (int k = 0; k < 12; ++k) pairs.push_back({2 * k, order[k]});
  CorrectsOneFlippedBit(512, pairs, [](const uint8_t* d) {
    EccGen3(d, true);
    // The global result is packed into an integer at once, because the helper encodes two units
    // within one expression and the second call overwrites ecc_gen.
    return uint32_t(ecc_gen[0] | ecc_gen[1] << 8 | ecc_gen[2] << 16);
  });
}

TEST(Decoder, CorrectsSmartMediaCodes) {
  // e0 e1 hold pairs 7..10 and 3..6; e2 bits 2..7 hold pairs 0..2.
  const std::vector<std::pair<int, int>> pairs = {{0, 7},  {2, 8},  {4, 9},  {6, 10}, {8, 3},  {10, 4},
                                                  {12, 5}, {14, 6}, {18, 0}, {20, 1},  {22, 2}};
  CorrectsOneFlippedBit(256, pairs, [](const uint8_t* d) {
    unsigned char e[3];
    SmartMediaEcc21(const_cast<uint8_t*>(d), &e[0], &e[1], &e[2]);
    return uint32_t(e[0] | e[1] << 8 | e[2] << 16);
  });
}

}  // namespace
