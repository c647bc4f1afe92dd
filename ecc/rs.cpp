// Reed-Solomon members: message layouts and parity packing.
#include "ecc/rs.h"

#include <cstring>

#include "ecc/bits.h"

namespace ecc {

constexpr ImxNfcRs kImxNfcRs{};
constexpr Rbalge14Rs kRbalge14Rs{};
constexpr PantechH9Rs kPantechH9Rs{};

namespace {
constexpr GfTables<10, 0x409> kGf10{};

static_assert(kImxNfcRs.g[0] == 197 && kImxNfcRs.g[7] == 510 && kImxNfcRs.g[8] == 1);
static_assert(kRbalge14Rs.g[0] == 836 && kRbalge14Rs.g[7] == 510 && kRbalge14Rs.g[8] == 1);
static_assert(kPantechH9Rs.g[0] == 288 && kPantechH9Rs.g[5] == 63 && kPantechH9Rs.g[6] == 1);

u32 Rev10Top8(u8 b) { return (u32)kBitRevTable[b] << 2; }  // bit j of b into bit 9 - j
}  // namespace

// ---- i.MX NFC code ---------------------------------------------------------

void ImxNfcRsRegisters(const u8* unit, u32 regs[8]) {
  RsRegister<ImxNfcRs> reg(kImxNfcRs);
  u32 acc = 0;
  int nbits = 0;
  for (int i = 0; i < 519; ++i) {
    acc |= ((u32)~unit[i] & 0xFFu) << nbits;
    nbits += 8;
    if (nbits >= 9) {
      reg.Symbol(acc & 0x1FFu);
      acc >>= 9;
      nbits -= 9;
    }
  }
  reg.Symbol(acc & 0x7u);  // bits 5..7 of byte 518
  for (int i = 0; i < 8; ++i) regs[i] = reg.R(i);
}

void ImxNfcRsPack(const u32* regs, u8* code9) {
  u32 acc = 0;
  int nbits = 0, j = 0;
  for (int i = 7; i >= 0; --i) {
    acc |= (regs[i] & 0x1FFu) << nbits;
    nbits += 9;
    while (nbits >= 8) {
      code9[j++] = (u8)~acc;
      acc >>= 8;
      nbits -= 8;
    }
  }
}

void ImxNfcRsCode(const u8* unit, u8* code9) {
  u32 regs[8];
  ImxNfcRsRegisters(unit, regs);
  ImxNfcRsPack(regs, code9);
}

// ---- RBALGE14 --------------------------------------------------------------

void Rbalge14Code(const u8* data, u8* spare) {
  RsRegister<Rbalge14Rs> reg(kRbalge14Rs);
  for (int i = 0; i < 512; ++i) reg.Symbol(data[i ^ 1]);
  for (int i = 0; i < 6; ++i) reg.Symbol(spare[i ^ 1]);
  u16 sym[8];
  for (int i = 0; i < 8; ++i) sym[i] = (u16)reg.R(7 - i);
  u16 words[5];
  Rbalge14Sym2WordParity(sym, words, 5);
  for (int k = 0; k < 5; ++k) {
    spare[6 + 2 * k] = (u8)words[k];
    spare[7 + 2 * k] = (u8)(words[k] >> 8);
  }
}

void Rbalge14GfTable(u16* table) {
  table[0] = 0;
  for (int i = 0; i < 1023; ++i) table[i + 1] = kGf10.exp[i];
}

u16 Rbalge14GfMult(u16 a, u16 b) { return (u16)kGf10.Mul(a & 0x3FFu, b & 0x3FFu); }

u16 Rbalge14GfAdd(u16 a, u16 b) { return (u16)(a ^ b); }

void Rbalge14RsEnc(u16* sym) {
  RsRegister<Rbalge14Rs> reg(kRbalge14Rs);
  for (int i = 0; i < 518; ++i) reg.Symbol(sym[i] & 0x3FFu);
  for (int i = 0; i < 8; ++i) sym[518 + i] = (u16)reg.R(7 - i);
}

void Rbalge14Sym2WordParity(const u16* sym, u16* words, short count) {
  if (count <= 2) return;
  u32 acc = 0;
  int nbits = 0, s = 0;
  for (int k = 0; k < count; ++k) {
    while (nbits < 16) {
      acc = acc << 10 | (sym[s++] & 0x3FFu);
      nbits += 10;
    }
    words[k] = (u16)(acc >> (nbits - 16));
    nbits -= 16;
    acc &= (1u << nbits) - 1;
  }
}

void Rbalge14Sym2Bit(u16 sym, u16* bits) {
  for (int i = 0; i < 10; ++i) bits[i] = (u16)((sym >> i) & 1);
}

u16 Rbalge14Bit2Sym(const u16* bits, u16* sym) {
  u32 s = 0;
  for (int i = 0; i < 10; ++i) s |= (u32)(bits[i] & 1) << i;
  *sym = (u16)s;
  return (u16)s;
}

void Rbalge14Word2Sym(const u16* words, u16* sym) {
  for (int j = 0; j < 259; ++j) {
    sym[2 * j] = (u16)(words[j] >> 8);
    sym[2 * j + 1] = (u16)(words[j] & 0xFF);
  }
}

void Rbalge14Sym2Word(const u16* sym, u16* words) {
  for (int j = 0; j < 259; ++j) words[j] = (u16)((sym[2 * j] & 0xFF) << 8 | (sym[2 * j + 1] & 0xFF));
}

// ---- PantechH9 ---------------------------------------------------------------

void PantechH9Code(const u8* in, u8* out) {
  for (int i = 0; i < 520; ++i) out[i] = in[i ^ 3];
  RsRegister<PantechH9Rs> reg(kPantechH9Rs);
  for (int i = 0; i < 520; ++i) reg.Symbol(Rev10Top8(out[i]));
  int par[6], bytes[8];
  for (int i = 0; i < 6; ++i) par[i] = (int)reg.R(5 - i);
  PantechH9Pack(par, bytes);
  for (int j = 0; j < 8; ++j) out[520 + j] = (u8)bytes[j];
}

void PantechH9GfTables(int* powers, int* logs) {
  for (int i = 0; i < 2048; ++i) powers[i] = kGf10.exp[i % 1023];
  logs[0] = 0;
  for (int v = 1; v < 1024; ++v) logs[v] = kGf10.log[v];
}

void PantechH9Pack(const int* par, int* out) {
  u64 v = 0;
  int pos = 4;  // stream bit s is bit 63 - s
  for (int q = 0; q < 6; ++q)
    for (int b = 0; b < 10; ++b, ++pos)
      if ((par[q] >> b) & 1) v |= (u64)1 << (63 - pos);
  for (int j = 0; j < 8; ++j) out[j] = (int)((v >> (56 - 8 * j)) & 0xFF);
}

int PantechH9Gimulti(int e, int v) {
  if ((v & 0x3FF) == 0) return 0;
  int k = e % 1023;
  if (k < 0) k += 1023;
  return kGf10.exp[kGf10.log[v & 0x3FF] + k];
}

void PantechH9AdjustBit(int* v) {
  u32 x = (u32)*v, r = 0;
  for (int i = 0; i < 10; ++i) r |= ((x >> i) & 1u) << (9 - i);
  *v = (int)((x & ~0x3FFu) | r);
}

}  // namespace ecc

void calc_ecc(const unsigned char* message, unsigned char* spare) {
  ecc::ImxNfcRsCode(message, spare + 7);
}

void calc_spare(char flag, int n, unsigned int* regs, unsigned char* buf) {
  if (flag != 0 || n != 4) return;
  u32 r[8];
  for (int i = 0; i < 8; ++i) r[i] = regs[i];
  ecc::ImxNfcRsPack(r, buf + 519);
}

void calc_spare(int n, unsigned int* regs, unsigned char* buf) { calc_spare((char)0, n, regs, buf); }
