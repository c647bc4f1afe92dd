// Reed-Solomon encoders over GF(2^9) and GF(2^10) and the members' message
// and parity layouts.
//
// One systematic encoder serves every code: the parity is P(x) = M(x) x^d mod
// g(x), g(x) = (x + alpha^fcr)(x + alpha^(fcr+1)) ... (x + alpha^(fcr+d-1)),
// the message symbols given from the highest degree down. The register steps
// one symbol per look-up of a compile-time table of the products f g(x).
#pragma once
#include "ecc/gf.h"
#include "platform/types.h"

namespace ecc {

template <int M, u32 POLY, int FCR, int D>
struct RsCode {
  static_assert(M * D <= 128, "the packed register holds 128 bits");
  static constexpr int kM = M;
  static constexpr int kSymbols = 1 << M;
  static constexpr int kParity = D;
  u16 g[D + 1] = {};  // g[i] = coefficient of x^i, g[D] = 1
  // The products f g(x) - f x^D packed as numbers, f g_i at bit M i.
  u64 lo[kSymbols] = {};
  u64 hi[kSymbols] = {};

  constexpr RsCode() {
    g[0] = 1;
    for (int i = 0; i < D; ++i) {
      u32 root = GfPow(2, (u32)(FCR + i), M, POLY);
      g[i + 1] = g[i];
      for (int k = i; k >= 1; --k) g[k] = (u16)(g[k - 1] ^ GfMul(g[k], root, M, POLY));
      g[0] = (u16)GfMul(g[0], root, M, POLY);
    }
    for (int f = 0; f < kSymbols; ++f)
      for (int i = 0; i < D; ++i) {
        u64 p = GfMul((u32)f, g[i], M, POLY);
        int at = M * i;
        if (at < 64) lo[f] |= p << at;
        if (at + M > 64) hi[f] |= at >= 64 ? p << (at - 64) : p >> (64 - at);
      }
  }
};

// The parity register: P(x) = r_(D-1) x^(D-1) + ... + r_0 held as the
// number r_0 + r_1 2^M + ... in two words, one table look-up per symbol.
template <class Code>
class RsRegister {
  static constexpr int M = Code::kM;
  static constexpr int kBits = M * Code::kParity;
  static constexpr int kTop = kBits - M;  // bit of r_(D-1)

 public:
  explicit RsRegister(const Code& c) : m_c(&c) {}

  void Symbol(u32 s) {
    u32 f;
    if constexpr (kTop >= 64)
      f = (u32)(m_hi >> (kTop - 64));
    else if constexpr (kBits <= 64)
      f = (u32)(m_lo >> kTop);
    else
      f = (u32)(m_lo >> kTop | m_hi << (64 - kTop));
    f = (f ^ s) & (Code::kSymbols - 1);
    if constexpr (kBits <= 64) {
      m_lo = (m_lo << M) & (~(u64)0 >> (64 - kBits));
    } else {
      m_hi = (m_hi << M | m_lo >> (64 - M)) & (~(u64)0 >> (128 - kBits));
      m_lo <<= M;
    }
    m_lo ^= m_c->lo[f];
    m_hi ^= m_c->hi[f];
  }

  // Coefficient r_i.
  u32 R(int i) const {
    const int at = M * i;
    u64 v = at < 64 ? m_lo >> at : 0;
    if (at + M > 64) v |= at >= 64 ? m_hi >> (at - 64) : m_hi << (64 - at);
    return (u32)v & (Code::kSymbols - 1);
  }

 private:
  const Code* m_c;
  u64 m_lo = 0, m_hi = 0;
};

using ImxNfcRs = RsCode<9, 0x211, 1, 8>;      // i.MX NFC: GF(2^9), x^9 + x^4 + 1
using Rbalge14Rs = RsCode<10, 0x409, 1, 8>;   // RBALGE14 and MixedStyleMPF: GF(2^10), x^10 + x^3 + 1
using PantechH9Rs = RsCode<10, 0x409, 0, 6>;  // PantechH9: roots alpha^0 .. alpha^5
extern const ImxNfcRs kImxNfcRs;
extern const Rbalge14Rs kRbalge14Rs;
extern const PantechH9Rs kPantechH9Rs;

// ---- i.MX NFC code ---------------------------------------------------------

// The registers r0..r7 of unit bytes 0..518 (complemented, cut into 9-bit
// symbols LSB-first; the last symbol holds bits 5..7 of byte 518).
void ImxNfcRsRegisters(const u8* unit, u32 regs[8]);
// The nine code bytes of registers r0..r7: the 72-bit number r7 + r6 2^9 +
// ... + r0 2^63, little-endian, complemented.
void ImxNfcRsPack(const u32* regs, u8* code9);
// ComputeNFC_ECC_IMX25 / _IMX35: the code of the unit (bytes 0..518).
void ImxNfcRsCode(const u8* unit, u8* code9);

// ---- RBALGE14 --------------------------------------------------------------

// Calculate_ECC: spare[6..15] from the 512 data bytes and spare[0..5].
void Rbalge14Code(const u8* data, u8* spare);
// gf_gen: table[0] = 0, table[i + 1] = alpha^i (1024 entries).
void Rbalge14GfTable(u16* table);
// gf_mult: the field product of the low 10 bits of a and b.
u16 Rbalge14GfMult(u16 a, u16 b);
// gf_add.
u16 Rbalge14GfAdd(u16 a, u16 b);
// rs_enc: sym[0..517] the message (low 10 bits), sym[518..525] = r7 .. r0.
void Rbalge14RsEnc(u16* sym);
// sym2word_parity: the symbols MSB-first into count 16-bit words; nothing for count <= 2.
void Rbalge14Sym2WordParity(const u16* sym, u16* words, short count);
// sym2bit / bit2sym: bits[i] = bit i of the symbol (10 entries).
void Rbalge14Sym2Bit(u16 sym, u16* bits);
u16 Rbalge14Bit2Sym(const u16* bits, u16* sym);
// word2sym / sym2word: 259 words, 518 symbols, high byte first.
void Rbalge14Word2Sym(const u16* words, u16* sym);
void Rbalge14Sym2Word(const u16* sym, u16* words);

// ---- PantechH9 ---------------------------------------------------------------

// shm_gen_ecc520 / ecc_gen_ecc: out[0..519] = in with each 32-bit group
// reversed, out[520..527] the packed parity of those bytes, bits reversed
// into the symbols' top 8 bits.
void PantechH9Code(const u8* in, u8* out);
// init_gf_table: powers[i] = alpha^(i mod 1023) (2048 entries), logs[alpha^i] = i, logs[0] = 0.
void PantechH9GfTables(int* powers, int* logs);
// cal_ecc8bit_code: eight byte values from r5 .. r0 (par[0] = r5): 4 zero
// bits, then each symbol LSB-first, bytes filled MSB-first.
void PantechH9Pack(const int* par, int* out);
// gimulti: v alpha^e (0 for v = 0).
int PantechH9Gimulti(int e, int v);
// adjust_bit: the low 10 bits of *v reversed in place.
void PantechH9AdjustBit(int* v);

}  // namespace ecc

// Free functions of the U-Boot scheme file.
// calc_ecc: the code of the 519 covered bytes into spare[7..15].
void calc_ecc(const unsigned char* message, unsigned char* spare);
// calc_spare: with flag 0 and n = 4, the nine code bytes of registers
// r0 .. r7 into buf[519..527]; otherwise nothing.
void calc_spare(char flag, int n, unsigned int* regs, unsigned char* buf);
// Free function of the i.MX35 table scheme file: calc_spare with flag 0.
void calc_spare(int n, unsigned int* regs, unsigned char* buf);
