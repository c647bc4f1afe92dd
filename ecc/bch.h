// Binary BCH encoders: one remainder engine and the members' message and
// parity layouts.
//
// Every BCH code here is systematic: the parity is R(x) = M(x) x^r mod g(x),
// g of degree r. The engine takes the message as an MSB-first bit stream (the
// first bit is the coefficient of the highest power); an LSB-first stream is
// fed as bit-reversed bytes. The remainder register holds R left-aligned in W
// 64-bit words (word 0 most significant), advanced a byte per table look-up,
// or several bytes per step through one table per byte (slicing): sixteen
// where r <= 64, eight where r <= 128, four where r <= 256. Every table is
// built during compilation from the generator.
#pragma once
#include <cstddef>

#include "ecc/bits.h"
#include "ecc/gf.h"
#include "platform/endian.h"
#include "platform/types.h"

namespace ecc {

// The bits of a byte in reverse order, by table.
inline u8 RevByte(u32 b) { return kBitRevTable[b]; }

// Eight bytes as a big-endian number: p[0] is the most significant byte.
inline u64 LdBe64(const u8* p) { return (u64)ld_be32(p) << 32 | ld_be32(p + 4); }

// The bits of each byte of x in reverse order, the bytes in place.
inline u64 RevBitsOfBytes(u64 x) {
  x = (x >> 1 & 0x5555555555555555u) | (x & 0x5555555555555555u) << 1;
  x = (x >> 2 & 0x3333333333333333u) | (x & 0x3333333333333333u) << 2;
  return (x >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (x & 0x0F0F0F0F0F0F0F0Fu) << 4;
}

// Look-up tables of one generator. Word j of t[k] at v is word j of
// v(x) x^(r + 8k) mod g(x) left-aligned in W words; v = 1 in t[0] gives
// g(x) - x^r. Each word has a 256-entry array of its own, so that a lookup
// is one scaled index per word.
template <int W, int S>
struct BchTables {
  int degree;
  u64 t[S][W][256];
};

template <int W, int S>
constexpr BchTables<W, S> MakeBchTables(const BinPoly& g) {
  BchTables<W, S> T{};
  const int r = g.degree;
  T.degree = r;
  u64 gl[W] = {};
  for (int k = 0; k < r; ++k)
    if (g.Bit(k)) {
      int p = 64 * W - r + k;
      gl[W - 1 - (p >> 6)] |= (u64)1 << (p & 63);
    }
  for (int v = 0; v < 256; ++v) {
    u64 reg[W] = {};
    for (int b = 7; b >= 0; --b) {
      u64 fb = (reg[0] >> 63) ^ (u64)((v >> b) & 1);
      for (int j = 0; j + 1 < W; ++j) reg[j] = reg[j] << 1 | reg[j + 1] >> 63;
      reg[W - 1] <<= 1;
      if (fb)
        for (int j = 0; j < W; ++j) reg[j] ^= gl[j];
    }
    for (int j = 0; j < W; ++j) T.t[0][j][v] = reg[j];
  }
  for (int k = 1; k < S; ++k)
    for (int v = 0; v < 256; ++v) {
      u64 reg[W] = {};
      for (int j = 0; j < W; ++j) reg[j] = T.t[k - 1][j][v];
      u32 h = (u32)(reg[0] >> 56);
      for (int j = 0; j + 1 < W; ++j) reg[j] = reg[j] << 8 | reg[j + 1] >> 56;
      reg[W - 1] <<= 8;
      for (int j = 0; j < W; ++j) T.t[k][j][v] = reg[j] ^ T.t[0][j][h];
    }
  return T;
}

// The remainder register. Feed the message highest power first, then read R.
template <int W, int S>
class BchRemainder {
 public:
  explicit BchRemainder(const BchTables<W, S>& t) : m_t(&t) {}

  int Degree() const { return m_t->degree; }

  // One message byte, bit 7 first.
  void Byte(u32 b) { StepByte(m_w, m_t->t[0], b); }

  // n bytes get(0), get(1), ..., each bit 7 first.
  template <class Get>
  void Stream(size_t n, Get get) {
    Run(n, [&get](size_t i) {
      u64 v = 0;
      #pragma GCC unroll 8
      for (size_t k = 0; k < 8; ++k) v = v << 8 | (u64)(get(i + k) & 0xFFu);
      return v;
    }, get);
  }

  // The message bytes as stored (MSB-first stream).
  void Msb(const u8* p, size_t n) {
    Run(n, [p](size_t i) { return LdBe64(p + i); }, [p](size_t i) -> u32 { return p[i]; });
  }
  // The message bytes, each least significant bit first (LSB-first stream).
  void Lsb(const u8* p, size_t n) {
    Run(n, [p](size_t i) { return RevBitsOfBytes(LdBe64(p + i)); }, [p](size_t i) -> u32 { return RevByte(p[i]); });
  }

  // The low n bits of v (n <= 32), bit n - 1 first.
  void Bits(u32 v, int n) {
    u64 g[W];
    for (int j = 0; j < W; ++j) g[j] = m_t->t[0][j][1];
    for (int b = n - 1; b >= 0; --b) {
      u64 fb = (m_w[0] >> 63) ^ (u64)((v >> b) & 1u);
      #pragma GCC unroll 8
      for (int j = 0; j + 1 < W; ++j) m_w[j] = m_w[j] << 1 | m_w[j + 1] >> 63;
      m_w[W - 1] <<= 1;
      if (fb)
        #pragma GCC unroll 8
        for (int j = 0; j < W; ++j) m_w[j] ^= g[j];
    }
  }

  void Zeros(long nbits) {
    for (; nbits >= 8; nbits -= 8) Byte(0);
    Bits(0, (int)nbits);
  }

  // Bits lo .. lo + 7 of R (bit k = coefficient of x^k), 0 outside R.
  u32 RBits8(int lo) const {
    int p = 64 * W - m_t->degree + lo;
    if (p <= -8) return 0;
    if (p < 0) return (u32)(Word(0) << (-p)) & 0xFFu;
    int q = p >> 6, s = p & 63;
    u64 v = Word(q) >> s;
    if (s > 56) v |= Word(q + 1) << (64 - s);
    return (u32)v & 0xFFu;
  }
  // Coefficient k of R.
  u32 RBit(int k) const { return RBits8(k) & 1u; }

  // Byte j of the nb-byte big-endian number R x 2^s.
  u32 BeByte(int j, int nb, int s) const { return RBits8(8 * (nb - 1 - j) - s); }
  // Byte j (0 <= j < 8 W) of the register as it is held, left-aligned: the
  // same as BeByte(j, nb, s) where 8 nb = r + s (the number fills its bytes),
  // without the bit arithmetic.
  u32 TopByte(int j) const { return (u32)(m_w[j >> 3] >> (56 - 8 * (j & 7))) & 0xFFu; }

 private:
  // The stream goes sixteen bytes a step where S = 16 (one-word registers),
  // then eight bytes a step while they last (S >= 8), then a byte at a
  // time: get8(i) gives stream bytes i .. i + 7 with byte i most significant,
  // get(i) byte i.
  //
  // In the eight-byte steps the register is kept as two halves, w and b,
  // whose XOR is its value: w takes the lookups of the four high bytes of a
  // step, b those of the four low ones. The two XOR chains are independent,
  // so a step waits for four XORs after its lookups instead of eight (a
  // compiler rewrites one tree of eight into a single chain; it cannot join
  // values that cross a loop iteration). In a sixteen-byte step the second
  // eight bytes do not meet the register: their lookups are made a step
  // ahead. The register is worked in local copies, which the compiler keeps
  // in registers (the tables are of the same type, so it could not otherwise
  // assume they do not overlap).
  template <class Get8, class Get>
  void Run(size_t n, Get8 get8, Get get) {
    static_assert(S == 1 || S == 4 || S == 8 || (S == 16 && W == 1), "slicing by 1, 4, 8, or 16 with one word");
    u64 w[W];
    #pragma GCC unroll 8
    for (int j = 0; j < W; ++j) w[j] = m_w[j];
    const u64(*t)[W][256] = m_t->t;
    size_t i = 0;
    if constexpr (S == 16) {
      if (n >= 16) {
        u64 b = 0, ahead = Slice8(t, 0, get8(8));
        for (; i + 32 <= n; i += 16) {
          const u64 next = Slice8(t, 0, get8(i + 24));
          const u64 v = (get8(i) ^ w[0]) ^ b;
          w[0] = ahead ^ Slice4(t, 12, v >> 32);
          b = Slice4(t, 8, v);
          ahead = next;
        }
        w[0] = ahead ^ Slice8(t, 8, (get8(i) ^ w[0]) ^ b);
        i += 16;
      }
    }
    if constexpr (S >= 8) {
      if (i + 8 <= n) {
        u64 b[W] = {};
        for (; i + 8 <= n; i += 8) {
          const u64 v = (get8(i) ^ w[0]) ^ b[0];
          #pragma GCC unroll 8
          for (int j = 0; j + 1 < W; ++j) {
            w[j] = w[j + 1];
            b[j] = b[j + 1];
          }
          w[W - 1] = 0;
          b[W - 1] = 0;
          #pragma GCC unroll 8
          for (int k = 0; k < 4; ++k) {
            const u32 lo = (u32)(v >> (8 * k)) & 0xFFu, hi = (u32)(v >> (8 * k + 32)) & 0xFFu;
            #pragma GCC unroll 8
            for (int j = 0; j < W; ++j) {
              b[j] ^= t[k][j][lo];
              w[j] ^= t[k + 4][j][hi];
            }
          }
        }
        #pragma GCC unroll 8
        for (int j = 0; j < W; ++j) w[j] ^= b[j];
      }
    }
    if constexpr (S == 4) {
      for (; i + 8 <= n; i += 8) {
        const u64 d = get8(i);
        Step4(w, t, (u32)(d >> 32));
        Step4(w, t, (u32)d);
      }
    }
    for (; i < n; ++i) StepByte(w, t[0], get(i));
    #pragma GCC unroll 8
    for (int j = 0; j < W; ++j) m_w[j] = w[j];
  }

  // Four stream bytes d (the first most significant) into the register
  // (r >= 32). The register is not split here: moving it by half a word
  // costs more than the longer XOR chain.
  static ECC_ALWAYS_INLINE void Step4(u64 (&w)[W], const u64 (*t)[W][256], u32 d) {
    const u32 x = (u32)(w[0] >> 32) ^ d;
    #pragma GCC unroll 8
    for (int j = 0; j + 1 < W; ++j) w[j] = w[j] << 32 | w[j + 1] >> 32;
    w[W - 1] <<= 32;
    #pragma GCC unroll 8
    for (int j = 0; j < W; ++j)
      w[j] ^= (t[3][j][x >> 24] ^ t[2][j][(x >> 16) & 0xFF]) ^ (t[1][j][(x >> 8) & 0xFF] ^ t[0][j][x & 0xFF]);
  }

  // The XOR of word 0 of tables k0 + 3 .. k0 at the four low bytes of v
  // (byte 3 through table k0 + 3), and the same for eight bytes.
  static ECC_ALWAYS_INLINE u64 Slice4(const u64 (*t)[W][256], int k0, u64 v) {
    return t[k0][0][v & 0xFF] ^ t[k0 + 1][0][(v >> 8) & 0xFF] ^ t[k0 + 2][0][(v >> 16) & 0xFF] ^
           t[k0 + 3][0][(v >> 24) & 0xFF];
  }
  static ECC_ALWAYS_INLINE u64 Slice8(const u64 (*t)[W][256], int k0, u64 v) {
    return Slice4(t, k0, v) ^ Slice4(t, k0 + 4, v >> 32);
  }

  static void StepByte(u64 (&w)[W], const u64 (*t0)[256], u32 b) {
    u32 h = (u32)(w[0] >> 56) ^ (b & 0xFFu);
    #pragma GCC unroll 8
    for (int j = 0; j + 1 < W; ++j) w[j] = w[j] << 8 | w[j + 1] >> 56;
    w[W - 1] <<= 8;
    #pragma GCC unroll 8
    for (int j = 0; j < W; ++j) w[j] ^= t0[j][h];
  }

  // Word q counted from the least significant end of the register.
  u64 Word(int q) const { return (q >= 0 && q < W) ? m_w[W - 1 - q] : 0; }

  const BchTables<W, S>* m_t;
  u64 m_w[W] = {};
};

// The generators, each the product of the minimal polynomials of alpha,
// alpha^3, ..., alpha^(2t - 1) over its field:
//   A, A6, A8, A10, A12  GF(2^13), x^13 + x^4 + x^3 + x + 1, t = 4, 6, 8, 10, 12
//   B                    GF(2^13), x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1, t = 4
//   C                    GF(2^13), x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1, t = 4
//   D                    GF(2^14), x^14 + x^12 + x^11 + x + 1, t = 4
//   G1, G2               GF(2^14), x^14 + x^5 + x^3 + x + 1, t = 18 and 30
//   G14_12               GF(2^14), x^14 + x^10 + x^6 + x + 1, t = 12
//   BootRom              GF(2^15), x^15 + x + 1, t = 16
enum class BchGen { A, B, C, D, A6, A8, A10, A12, G1, G2, G14_12, BootRom };
const BinPoly& BchGenerator(BchGen which);

extern const BchTables<1, 16> kBchTabA, kBchTabB, kBchTabC, kBchTabD;
extern const BchTables<2, 8> kBchTabA6, kBchTabA8;
extern const BchTables<3, 4> kBchTabA10, kBchTabA12, kBchTabG14_12;
extern const BchTables<4, 4> kBchTabG1, kBchTabBootRom;
extern const BchTables<7, 1> kBchTabG2;

// The generators in the stored forms that schemes keep.
extern const char kImx51GenText[54];   // A, character i = coefficient of x^i
extern const char kMx51GenText[106];   // A8, the same form
extern const u8 kIp8855eGenReversed[13];  // A8 without x^104, 104 bits reversed
extern const u32 kIceraMaskHi, kIceraMaskLo;  // C reflected, feedback of the right-shift register
extern const u8 (&kG1Coefficients)[253];     // G1, byte i = coefficient of x^(252 - i)
extern const u8 (&kG2Coefficients)[421];     // G2, byte i = coefficient of x^(420 - i)
extern const int (&kG14_12Coefficients)[169];  // G14_12, entry i = coefficient of x^i

// ---- Four-bit codes ------------------------------------------------------

// The bit-serial encoder with generator D (HUMAX CalculateECC, RBALGE25
// nand_calculate_ecc_BRCM_bch): message = len bytes MSB-first followed by
// k - 8 len zero bits; out = the low 8 ecc_bytes bits of the codeword
// M(x) x^r + R(x) as a big-endian number. Refused (false, out unchanged)
// unless n - k = 56, n <= 16384, 8 len <= k and 8 ecc_bytes <= n.
bool BchSerialCodeD(const u8* data, u8* out, int n, int k, int len, int ecc_bytes);

// The same with the generator chosen by t (4: A, 8: A8, 12: A12, else A) and
// n <= 8192 (RBA4BCM CalculateECC).
bool Rba4bcmCode(const u8* data, u8* out, int n, int k, int t, int len, int ecc_bytes);

// nand_calculate_ecc_BRCM: the sizes from the scheme's fixed settings, then
// BchSerialCodeD. Refused when the parity bytes exceed oob_size.
bool BrcmBchCode(const u8* data, u8* out, int oob_size, int partial_page_size,
                 int bch_level, int field_order);

// HUMAX CalculateSpareData: per 512-byte sector i of the main area (main bytes
// / 512 rounded up), the sector and nine 0xFF bytes, D, 7 bytes at spare 16i + 9.
bool HumaxSpareData(const u8* page, size_t page_len, size_t main_bytes, u8* spare,
                    size_t spare_len);

// L5000 CalculateECC: A over len (<= 512) bytes MSB-first, out[0..6] = R x 2^4.
bool L5000Code(u8* out, const u8* data, int len);

// V310 make_ecc_512_4bit_v31 on one 528-byte unit: A over bytes 0..519
// LSB-first; the parity continues the stream in bytes 520..525 and bits 0..3
// of byte 526.
bool MtkV310UnitCode(u8* unit, size_t unit_len);

// BCHECC_Encode with bch_encoder_hw: one bit per entry, index = power. Message
// bit i = bits[8 (spare - covered) + i] for i < 8 (data + covered); writes the
// 13t parity bits r_j to bits[8 (spare - covered) - 13t + j]. t = 4, 6, 8, 10
// or 12 (generators of field A).
bool MtkBchEncodeBits(char* bits, size_t nbits, int t, int data_bytes, int spare_bytes,
                      int covered_spare_bytes);

// iMX51 ECC_Skip_iMX51_8BYTE: A over NOT data[i ^ 1] (520 bytes) MSB-first;
// out = NOT (R x 2^12) big-endian with the bytes of each pair exchanged.
void Imx51Code8(const u8* data, u8* out);

// ICERA CalculateParity: C over the big-endian 32-bit words, each from bit 0
// up (8139 bits at most); out = the two words S_lo, S_hi big-endian, S bit j = r_(51-j).
void IceraParity(const u8* words, int len, u8* out8);

// ICERA Calculate4bitECC: every 528-byte unit u of the page (the last one 520
// bytes), as bus words of bus_bytes (1 or 2) bytes from bit 0 up, parity into
// main + 16u + 8 .. + 15, units in ascending order.
bool IceraPageCode(u8* page, size_t page_len, size_t main_bytes, int bus_bytes);

// ---- Eight-bit codes (A8) ------------------------------------------------

// IMX28 BCH_8bits_m13: len bytes LSB-first; out[j] = byte j of R big-endian,
// bits reversed (the parity continues the stream).
void Imx28Code(const u8* msg, size_t len, u8* out13);
// The field polynomial of generate_gf_imx28 for degree m (x^m + 1 if unlisted).
u32 Imx28FieldPoly(int m);

// IP8855E CalculateECC: the buffer's 512 bytes from the last one down, each
// LSB-first; out as Imx28Code.
void Ip8855eCode(const u8* data, u8* out13);
// IP8855E CalculateSpareData: per sector i (main bytes / 512 rounded up) the
// sector LSB-first, 13 bytes at spare 12 + 13i.
bool Ip8855eSpareData(const u8* page, size_t page_len, size_t main_bytes, u8* spare,
                      size_t spare_len);
// reverse_bytes: 512 bytes in place, byte i with byte 511 - i.
void ReverseBytes512(u8* buf);

// Avaya bch_ecc: 0, or -1 when len is not k / 8 or the bytes to write exceed out_len.
int AvayaBchEcc(const u8* data, int len, u8* out, int out_len, int t);

// Partition table Ecc_13B_BCH: 515 <= len <= 1010; pairs of the first 512
// bytes exchanged, bytes 512 and 514 exchanged, LSB-first; out = R little-endian.
bool Ecc13bBch(const u8* data, u8* out, int len);

// BTTS CalcECC: the 13 check bytes of sectors 0..3 to out[4 + 14i].
void BttsCalcEcc(const u8* data, u8* out);
// BTTS Compute512_ECC_TYPE_18 (and the table encoder): 512 bytes MSB-first, R big-endian.
void BttsCode(const u8* data, u8* out13);

// MX51 ECC_Skip_MX51_14BYTE: A8 over NOT data[i ^ 1] (524 bytes) MSB-first;
// out[0..13] = NOT (R x 2^24) big-endian, pairs exchanged; out[14..15] = 0.
void Mx51Code14(const u8* data, u8* out16);

// ---- Long codes over GF(2^14) ----------------------------------------------

// bch_encoder of both schemes, one bit per entry in stream order:
// codeword[i] = bits[i] for i < k, codeword[k + j] = r_(n-k-1-j). which 0: G1,
// else G2 (SG only). Refused unless n - k is the generator's degree and k and n
// lie within the arrays.
bool BchEncodeBitsG1(char* codeword, size_t codeword_len, const char* bits, size_t bits_len,
                     int k, int n);
bool SgBchEncodeBits(char* codeword, size_t codeword_len, const char* bits, size_t bits_len,
                     int which, int k, int n);

// Ecc_bch_1kIn_Out32Byte: G1 over 1024 bytes LSB-first; out continues the stream.
void SgCode32(const u8* data, u8* out32);

// ST CalculateECC: the page becomes consecutive 1056-byte codewords of the
// main area's kilobytes, the rest 0xFF; refused if they do not fit the page.
bool StPageCode(u8* page, size_t page_len, size_t main_bytes);

// data_expand_to_bit / data_contract_to_byte: one bit per byte, LSB first.
void ExpandToBits(const u8* src, u8* bits, int bytes);
void ContractToBytes(const u8* bits, u8* dst, int bytes);

// SNS iGenBch: G14_12 over sector[0..1023], spare[0..8] LSB-first; the parity
// continues the stream in spare[9..29]; spare[30..31] = 0xFF.
void SnsCode(const u8* sector, u8* spare);
// vByte2Bit: bits[8i + b] = bit 7 - b of bytes[i].
void SnsByte2Bit(const u8* bytes, int* bits, int count);
// vBit2ByteMem: bytes[nbits/8 - q] = bits[8q - 8] (bit 7) .. bits[8q - 1] (bit 0).
void SnsBit2ByteMem(const int* bits, u8* bytes, int nbits);
// encode_bch: G14_12, msg index = power; par[j] = r_j. n - k must be 168.
bool SnsEncodeBch(const int* msg, size_t msg_len, int* par, size_t par_len, int n, int k);
// iChangeToBch: out[j] = in[1032 - j].
void SnsChangeToBch(const u8* in, u8* out);

}  // namespace ecc

// Free function of the MBBS scheme file: B over data[0 .. 2 (len / 2) - 1]
// MSB-first; out cleared, then r51 .. r0 most significant first in the
// out_len / 2 16-bit groups.
void BCH_4bits_m13(const unsigned char* data, unsigned char* out, int len, int out_len);
