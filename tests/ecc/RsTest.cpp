// Reed-Solomon members: published vectors, packing, and codewords that vanish
// at every root of the generator (field tables built here).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ecc/rs.h"
#include "tests/ecc/CodeCheck.h"

using codecheck::Field;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes ImxCode(const Bytes& unit) {
  Bytes out(9);
  ecc::ImxNfcRsCode(unit.data(), out.data());
  return out;
}

// ---- i.MX NFC --------------------------------------------------------------

struct ImxCase {
  const char* name;
  uint8_t fill;
  // -1 leaves the whole unit at the fill value, and value is then unused.
  int index;
  uint8_t value;
  const char* code;
};

// Found by gtest through argument-dependent lookup, so a failing case prints its name instead of a
// raw byte dump.
void PrintTo(const ImxCase& c, std::ostream* os) { *os << c.name; }

class ImxNfcVectors : public ::testing::TestWithParam<ImxCase> {};

TEST_P(ImxNfcVectors, GiveThePublishedCode) {
  const ImxCase& c = GetParam();
  Bytes unit(528, c.fill);
  if (c.index >= 0) unit[c.index] = c.value;
  EXPECT_EQ(ImxCode(unit), codecheck::ParseHex(c.code));
  // Bytes 519..527 (old code, byte 519) never reach the result.
  for (int i = 519; i < 528; ++i) unit[i] = (uint8_t)(i * 37);
  EXPECT_EQ(ImxCode(unit), codecheck::ParseHex(c.code));
}

// Data bits are complemented on the way in and parity bits on the way out, so an erased unit
// encodes as all-zero symbols and its code is again all FF. Byte 518 bit 7 is bit 4151, the last
// one encoded: bit 2 of symbol 461.
INSTANTIATE_TEST_SUITE_P(
    Rs, ImxNfcVectors,
    ::testing::Values(ImxCase{"Erased", 0xFF, -1, 0, "FF FF FF FF FF FF FF FF FF"},
                      ImxCase{"Zero", 0x00, -1, 0, "0F BD B0 78 C0 40 41 B5 28"},
                      ImxCase{"Byte0", 0xFF, 0, 0xFE, "D3 9C 56 54 FE 1B 91 89 CC"},
                      ImxCase{"Byte518Bit7", 0xFF, 518, 0x7F, "34 F0 D6 B4 3C 3F 85 59 7D"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RsImx, TableMarkerUnitsGiveTheBuiltInCodes) {
  const char* markers[2] = {"Bbt0", "1tbB"};
  const char* codes[2] = {"C8 7C A1 AC F5 D9 62 B7 EB", "C8 2B 8B C6 30 9A EB 9B 35"};
  for (int m = 0; m < 2; ++m) {
    Bytes unit(528, 0xFF);
    // Four characters are copied without the terminator; byte 516 is set next, and the rest of the
    // unit stays erased.
    std::memcpy(&unit[512], markers[m], 4);
    unit[516] = 0x01;
    EXPECT_EQ(ImxCode(unit), codecheck::ParseHex(codes[m])) << markers[m];
  }
}

TEST(RsImx, OnlyBitsFiveToSevenOfByte518ReachTheLastSymbol) {
  // Bits 0..4 of byte 518 belong to symbol 460, so flipping one changes the
  // code differently from flipping bit 5 in the last symbol; both change it.
  Bytes base(528, 0x5A);
  Bytes a = base, b = base;
  // Bit 4 of byte 518 is bit 4148 of the unit, which is 9 * 460 + 8, the top bit of symbol 460.
  // The next bit up, 4149, is bit 0 of symbol 461.
  a[518] ^= 0x10;
  b[518] ^= 0x20;
  EXPECT_NE(ImxCode(a), ImxCode(base));
  EXPECT_NE(ImxCode(b), ImxCode(base));
  EXPECT_NE(ImxCode(a), ImxCode(b));
}

TEST(RsImx, PackingOfSingleRegisters) {
  unsigned int regs[8] = {};
  Bytes buf(528, 0x11);
  // r7 takes the lowest nine bits of the complemented 72-bit field, so a 1 there clears bit 0 of
  // byte 519 and gives FE.
  regs[7] = 1;
  calc_spare((char)0, 4, regs, buf.data());
  EXPECT_EQ(Bytes(buf.begin() + 519, buf.end()), codecheck::ParseHex("FE FF FF FF FF FF FF FF FF"));
  regs[7] = 0;
  // r0 takes bits 63..71, so nine ones clear bit 7 of byte 526 and all of byte 527, giving 7F 00.
  regs[0] = 0x1FF;
  calc_spare(4, regs, buf.data());
  EXPECT_EQ(Bytes(buf.begin() + 519, buf.end()), codecheck::ParseHex("FF FF FF FF FF FF FF 7F 00"));
  EXPECT_EQ(buf[518], 0x11);
}

TEST(RsImx, CalcSpareWritesNothingForAFlagOrAnotherCount) {
  unsigned int regs[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes buf(528, 0x33);
  // Three refusals follow: a nonzero flag with the valid count 4, then counts 3 and 5. The nonzero
  // registers would change the 0x33 fill if one of them were packed.
  calc_spare((char)1, 4, regs, buf.data());
  calc_spare((char)0, 3, regs, buf.data());
  calc_spare(5, regs, buf.data());
  EXPECT_EQ(buf, Bytes(528, 0x33));
}

TEST(RsImx, CalcEccFillsSpareBytesSevenToFifteen) {
  // The message is the 512 data bytes plus the first seven spare bytes, so the code lands at spare
  // byte 7, which is unit byte 519. An all-zero message must give the same code as the all-zero
  // unit.
  Bytes msg(519, 0x00), spare(16, 0xA5);
  calc_ecc(msg.data(), spare.data());
  EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 7), Bytes(7, 0xA5));
  EXPECT_EQ(Bytes(spare.begin() + 7, spare.end()), codecheck::ParseHex("0F BD B0 78 C0 40 41 B5 28"));
  EXPECT_EQ(msg, Bytes(519, 0x00));
}

// Rebuilds the symbol codeword from the unit and the stored code bytes.
std::vector<uint32_t> ImxCodeword(const Bytes& unit, const Bytes& code) {
  // The result has 462 data symbols followed by 8 parity symbols, 470 in all, in the order that
  // evaluation as a polynomial needs.
  std::vector<uint32_t> c;
  for (int k = 0; k < 462; ++k) {
    uint32_t s = 0;
    for (int b = 0; b < 9; ++b) {
      int bit = 9 * k + b;
      // Symbol 461 has three bits left before the code area. Reading on would mix in byte 519,
      // which the encoder ignores.
      if (bit >= 519 * 8) break;
      s |= (uint32_t)(((~unit[bit / 8]) >> (bit % 8)) & 1) << b;
    }
    c.push_back(s);
  }
  // Stored bytes complemented form the 72-bit little-endian number r7 + r6 2^9 + ...
  for (int i = 0; i < 8; ++i) {
    uint32_t s = 0;
    for (int b = 0; b < 9; ++b) {
      int bit = 9 * i + b;
      s |= (uint32_t)(((~code[bit / 8]) >> (bit % 8)) & 1) << b;
    }
    c.push_back(s);  // r7 first: highest degree first
  }
  return c;
}

TEST(RsImx, CodewordsVanishAtTheGeneratorRoots) {
  Field f(9, 0x211);
  std::mt19937 rng(9);
  for (int trial = 0; trial < 4; ++trial) {
    Bytes unit = codecheck::RandomBytes(rng, 528);
    auto c = ImxCodeword(unit, ImxCode(unit));
    // A valid codeword is a multiple of the generator polynomial, so it evaluates to zero at
    // alpha^1..alpha^8. This needs no second encoder, but a wrong symbol order or bit order would
    // show up as a nonzero value.
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(codecheck::EvalSymbols(f, c, j), 0u) << j;
  }
}

// ---- RBALGE14 --------------------------------------------------------------

struct RbCase {
  const char* name;
  // -1 in either index means that no byte is set there; with both at -1 the input is all zero.
  int data_index;
  int spare_index;
  const char* parity;
};

void PrintTo(const RbCase& c, std::ostream* os) { *os << c.name; }

class Rbalge14Vectors : public ::testing::TestWithParam<RbCase> {};

TEST_P(Rbalge14Vectors, GiveThePublishedParity) {
  const RbCase& c = GetParam();
  // Spare bytes 0..5 are part of the encoded message and are cleared below. Bytes 6..15 keep 0xEE
  // so that a parity byte left unwritten fails the comparison.
  Bytes data(512, 0), spare(16, 0xEE);
  for (int i = 0; i < 6; ++i) spare[i] = 0;
  if (c.data_index >= 0) data[c.data_index] = 1;
  if (c.spare_index >= 0) spare[c.spare_index] = 1;
  Bytes before = data;
  ecc::Rbalge14Code(data.data(), spare.data());
  EXPECT_EQ(Bytes(spare.begin() + 6, spare.end()), codecheck::ParseHex(c.parity));
  EXPECT_EQ(data, before);
}

// Nothing is complemented in this code, so zero input gives zero parity. Because bytes swap within
// a word, data byte 1 is symbol 0 and data byte 0 is symbol 1.
INSTANTIATE_TEST_SUITE_P(
    Rs, Rbalge14Vectors,
    ::testing::Values(RbCase{"Zero", -1, -1, "00 00 00 00 00 00 00 00 00 00"},
                      RbCase{"Data0", 0, -1, "AE E0 AB 37 51 1E C1 F0 3A 7B"},
                      RbCase{"Data1", 1, -1, "58 54 02 7C DE A7 E4 F9 50 C1"},
                      RbCase{"Spare4", -1, 4, "83 7F 0E 35 E8 97 A9 03 44 2F"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RsRbalge14, CodewordsVanishAtTheGeneratorRoots) {
  Field f(10, 0x409);
  std::mt19937 rng(10);
  for (int trial = 0; trial < 4; ++trial) {
    Bytes data = codecheck::RandomBytes(rng, 512), spare = codecheck::RandomBytes(rng, 16);
    ecc::Rbalge14Code(data.data(), spare.data());
    std::vector<uint32_t> c;
    for (int i = 0; i < 512; ++i) c.push_back(data[i ^ 1]);
    for (int i = 0; i < 6; ++i) c.push_back(spare[i ^ 1]);
    // Five little-endian words hold r7 .. r0 MSB-first.
    std::vector<int> bits;
    for (int k = 0; k < 5; ++k) {
      // The low byte is stored first but the bits are consumed from bit 15 down, so the first word
      // holds all of r7 and the top six bits of r6.
      uint32_t w = spare[6 + 2 * k] | spare[7 + 2 * k] << 8;
      for (int b = 15; b >= 0; --b) bits.push_back((w >> b) & 1);
    }
    for (int s = 0; s < 8; ++s) {
      uint32_t v = 0;
      for (int b = 0; b < 10; ++b) v = v << 1 | bits[10 * s + b];
      c.push_back(v);
    }
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(codecheck::EvalSymbols(f, c, j), 0u) << j;
  }
}

TEST(RsRbalge14, RsEncMatchesTheUnitCode) {
  std::mt19937 rng(11);
  Bytes data = codecheck::RandomBytes(rng, 512), spare = codecheck::RandomBytes(rng, 16);
  // 259 words are 256 of data and 3 of spare. They split into 518 byte-sized symbols, and the last
  // 8 of the 526 entries are for parity.
  uint16_t words[259], sym[526];
  for (int j = 0; j < 256; ++j) words[j] = (uint16_t)(data[2 * j] | data[2 * j + 1] << 8);
  for (int j = 0; j < 3; ++j) words[256 + j] = (uint16_t)(spare[2 * j] | spare[2 * j + 1] << 8);
  ecc::Rbalge14Word2Sym(words, sym);
  uint16_t back[259];
  ecc::Rbalge14Sym2Word(sym, back);
  // The round trip is checked before encoding, so a failure here points to the word and symbol
  // conversion and not to the encoder.
  EXPECT_EQ(0, std::memcmp(words, back, sizeof words));
  ecc::Rbalge14RsEnc(sym);
  // The pattern exposes a word that the packing leaves unwritten; the five words must then equal
  // the parity that Rbalge14Code stores in spare bytes 6..15.
  uint16_t packed[5] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
  ecc::Rbalge14Sym2WordParity(sym + 518, packed, 5);
  ecc::Rbalge14Code(data.data(), spare.data());
  for (int k = 0; k < 5; ++k) EXPECT_EQ(packed[k], spare[6 + 2 * k] | spare[7 + 2 * k] << 8);
  uint16_t untouched[2] = {7, 7};
  // Eight symbols need five words, and a count of 2 must leave the output as it was.
  ecc::Rbalge14Sym2WordParity(sym + 518, untouched, 2);
  EXPECT_EQ(untouched[0], 7);
  EXPECT_EQ(untouched[1], 7);
}

TEST(RsRbalge14, FieldHelpers) {
  for (uint16_t x = 0; x < 1024; ++x) {
    ASSERT_EQ(ecc::Rbalge14GfMult(0, x), 0);
    ASSERT_EQ(ecc::Rbalge14GfMult(1, x), x);
  }
  // 512 is x^9, so doubling it gives x^10, which reduces modulo 0x409 to x^3 + 1 = 9.
  EXPECT_EQ(ecc::Rbalge14GfMult(512, 2), 9);
  EXPECT_EQ(ecc::Rbalge14GfAdd(0x3F0, 0x00F), 0x3FF);
  uint16_t table[1024];
  // Entry 0 holds zero and entry i + 1 holds alpha^i, so the 1024 entries list each field element
  // once.
  ecc::Rbalge14GfTable(table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 1);
  EXPECT_EQ(table[11], 9);  // alpha^10
  Field f(10, 0x409);
  for (int i = 0; i < 1023; ++i) ASSERT_EQ(table[i + 1], f.exp[i]);
  uint16_t bits[10], s = 0;
  ecc::Rbalge14Sym2Bit(0x2A5, bits);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 0);
  EXPECT_EQ(bits[9], 1);
  // The symbol comes back both as the return value and through the pointer, and both must match.
  EXPECT_EQ(ecc::Rbalge14Bit2Sym(bits, &s), 0x2A5);
  EXPECT_EQ(s, 0x2A5);
}

// ---- PantechH9 ---------------------------------------------------------------

struct PtCase {
  const char* name;
  int index;
  uint8_t value;
  // Where the input byte lands in the output, which is index ^ 3: 3 goes to 0 and 519 goes to 516.
  int moved_to;
  const char* parity;
};

void PrintTo(const PtCase& c, std::ostream* os) { *os << c.name; }

class PantechH9Vectors : public ::testing::TestWithParam<PtCase> {};

TEST_P(PantechH9Vectors, GiveThePublishedBytes) {
  const PtCase& c = GetParam();
  // The 0xCC fill makes a data or parity byte that was not written show up, since zeros are
  // expected nearly everywhere.
  Bytes in(520, 0), out(528, 0xCC);
  if (c.index >= 0) in[c.index] = c.value;
  ecc::PantechH9Code(in.data(), out.data());
  Bytes expect_data(520, 0);
  if (c.index >= 0) expect_data[c.moved_to] = c.value;
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 520), expect_data);
  EXPECT_EQ(Bytes(out.begin() + 520, out.end()), codecheck::ParseHex(c.parity));
}

INSTANTIATE_TEST_SUITE_P(
    Rs, PantechH9Vectors,
    ::testing::Values(PtCase{"Zero", -1, 0, 0, "00 00 00 00 00 00 00 00"},
                      PtCase{"Byte3", 3, 0x01, 0, "04 8E 3F 87 6C 6B ED 3D"},
                      PtCase{"Byte519", 519, 0x80, 516, "0F CA B4 9D B5 3E 1B 65"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RsPantechH9, CodewordsVanishAtTheGeneratorRootsAndByte520KeepsItsTopNibbleZero) {
  Field f(10, 0x409);
  std::mt19937 rng(12);
  for (int trial = 0; trial < 4; ++trial) {
    Bytes in = codecheck::RandomBytes(rng, 520), out(528);
    ecc::PantechH9Code(in.data(), out.data());
    EXPECT_EQ(out[520] & 0xF0, 0);
    std::vector<uint32_t> c;
    for (int i = 0; i < 520; ++i) {
      // Symbols come from the output, where the bytes are already reordered within their groups of
      // four, so no index swap is needed here.
      uint32_t s = 0;
      for (int j = 0; j < 8; ++j) s |= (uint32_t)((out[i] >> j) & 1) << (9 - j);
      c.push_back(s);
    }
    codecheck::Bits stream;
    codecheck::MsbBits(stream, &out[520], 64);
    for (int q = 0; q < 6; ++q) {  // r5 first, each LSB-first after 4 zero bits
      uint32_t s = 0;
      for (int b = 0; b < 10; ++b) s |= (uint32_t)stream[4 + 10 * q + b] << b;
      c.push_back(s);
    }
    // The roots start at alpha^0 = 1 for this code, so j = 0 also checks that the XOR of all 526
    // symbols is zero.
    for (int j = 0; j < 6; ++j) EXPECT_EQ(codecheck::EvalSymbols(f, c, j), 0u) << j;
  }
}

TEST(RsPantechH9, Helpers) {
  int powers[2048], logs[1024];
  ecc::PantechH9GfTables(powers, logs);
  Field f(10, 0x409);
  // The powers repeat after 1023 entries, so the sum of two logarithms, at most 1022 + 1022 =
  // 2044, can index the table without a modulo.
  for (int i = 0; i < 2047; ++i) ASSERT_EQ((uint32_t)powers[i], f.exp[i % 1023]) << i;
  // Zero has no logarithm, and its entry is the same as that of 1. Code using this table has to
  // handle a zero operand before looking it up.
  EXPECT_EQ(logs[0], 0);
  EXPECT_EQ(logs[1], 0);
  EXPECT_EQ(logs[9], 10);
  // The first argument is an exponent and the second a field element: alpha^10 times 1 is 9, and a
  // zero element stays zero.
  EXPECT_EQ(ecc::PantechH9Gimulti(10, 1), 9);
  EXPECT_EQ(ecc::PantechH9Gimulti(5, 0), 0);
  EXPECT_EQ((uint32_t)ecc::PantechH9Gimulti(1, 512), f.Mul(512, 2));
  int v = 0x401;  // bit 10 stays, bit 0 moves to bit 9
  ecc::PantechH9AdjustBit(&v);
  EXPECT_EQ(v, 0x600);
  // Four zero bits come first, then the ten ones of the first symbol: 0000 1111 and 1111 1100,
  // which are 0F and FC.
  int par[6] = {0x3FF, 0, 0, 0, 0, 0}, bytes[8];
  ecc::PantechH9Pack(par, bytes);
  EXPECT_EQ(bytes[0], 0x0F);
  EXPECT_EQ(bytes[1], 0xFC);
  EXPECT_EQ(bytes[2], 0x00);
}

}  // namespace
