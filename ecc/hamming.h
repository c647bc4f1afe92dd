// Line-and-column parity (Hamming) codes.
//
// Bit j (0 = least significant) of byte i of a unit has the address 8i + j.
// P(n,v) is the XOR of all unit bits whose address has bit n equal to v, and
// P is the parity of the whole unit. Every code of this family is a selection
// of these parities, some complemented, packed in a fixed order. So there is
// one engine (Sums, ParitiesOf, PairVector) and every code is a Layout: a
// list saying, code bit by code bit, which parity or constant goes there.
//
// Reading a unit as byte-swapped 16-bit words or byte-reversed 32-bit words
// only inverts address bit 3 (and 4), which swaps P(n,0) and P(n,1): such
// variants are layouts with reversed pairs, not separate passes.
#pragma once
#include <cstddef>

#include "ecc/bits.h"

namespace ecc {

// What one pass over a unit yields: x = XOR of all (masked) bytes, l = XOR of
// the byte indices of the (masked) bytes with odd parity.
struct LineSums {
  u8 x;
  u32 l;
};

// One pass over len bytes, 64 bits a step; each byte is ANDed with mask first
// (0x55 or 0xAA select the even or odd bit stream of the unit).
LineSums Sums(const u8* data, size_t len, u8 mask = 0xFF);

// p1 bit n = P(n,1) (n = 0..31); all = P. P(n,0) = P(n,1) XOR P.
struct Parities {
  u32 p1;
  u32 all;
};

constexpr Parities ParitiesOf(LineSums s) {
  const u32 p1 = Parity8(static_cast<u8>(s.x & 0xAA)) | Parity8(static_cast<u8>(s.x & 0xCC)) << 1 |
                 Parity8(static_cast<u8>(s.x & 0xF0)) << 2 | s.l << 3;
  return Parities{p1, Parity8(s.x)};
}

// The parities of a stream that takes every second bit of a unit (mask 0x55
// or 0xAA): stream address = unit address >> 1.
constexpr Parities StreamParities(LineSums s) {
  const Parities p = ParitiesOf(s);
  return Parities{p.p1 >> 1, p.all};
}

// Bit 2n + v = P(n,v) for n = 0..15. For a unit shorter than 8192 bytes,
// P(15,1) = 0 and P(15,0) = P.
constexpr u32 PairVector(Parities p) {
  const u32 p0 = p.p1 ^ (0u - p.all);
  return SpreadEven16(p0) | SpreadEven16(p.p1) << 1;
}

inline u32 PairVectorOf(const u8* data, size_t len) { return PairVector(ParitiesOf(Sums(data, len))); }

// A code as data. Entry c gives code bit c: a pair-vector index (2n + v, plus
// 32 for a second stream), optionally complemented, or a constant.
class Layout {
 public:
  static constexpr unsigned kMaxBits = 48;

  // Appends pairs from a list such as "3r 4r 5 6 7 8 9 10 11 0 1 2": each
  // number n gives P(n,0) then P(n,1); n followed by r gives P(n,1) first.
  constexpr Layout Pairs(const char* list, bool complement, unsigned stream = 0) const {
    Layout r = *this;
    for (const char* p = list; *p;) {
      if (*p < '0' || *p > '9') {
        ++p;
        continue;
      }
      unsigned n = 0;
      while (*p >= '0' && *p <= '9') n = n * 10 + static_cast<unsigned>(*p++ - '0');
      const bool rev = (*p == 'r');
      r = r.Bit(n, rev ? 1 : 0, complement, stream).Bit(n, rev ? 0 : 1, complement, stream);
    }
    return r;
  }
  // Appends P(n,v) for n = first .. last.
  constexpr Layout Run(unsigned first, unsigned last, unsigned v, bool complement, unsigned stream = 0) const {
    Layout r = *this;
    for (unsigned n = first; n <= last; ++n) r = r.Bit(n, v, complement, stream);
    return r;
  }
  constexpr Layout Bit(unsigned n, unsigned v, bool complement, unsigned stream = 0) const {
    return Push(static_cast<u8>((stream * 32 + 2 * n + v) | (complement ? kNot : 0)));
  }
  // P itself (P(15,0): valid for units shorter than 8192 bytes).
  constexpr Layout Total(bool complement, unsigned stream = 0) const { return Bit(15, 0, complement, stream); }
  constexpr Layout Const(unsigned value, unsigned times = 1) const {
    Layout r = *this;
    for (unsigned i = 0; i < times; ++i) r = r.Push(static_cast<u8>(kConst | (value & 1)));
    return r;
  }
  // Swaps P(n,0) and P(n,1) everywhere: the code of a unit read with address
  // bit n inverted.
  constexpr Layout Flip(unsigned n) const {
    Layout r = *this;
    for (unsigned i = 0; i < r.m_count; ++i)
      if (!(r.m_src[i] & kConst) && ((r.m_src[i] & 31u) >> 1) == n) r.m_src[i] ^= 1;
    return r;
  }

  constexpr unsigned Size() const { return m_count; }

  // The code bits (bit c = entry c) for the pair vectors of up to two streams.
  constexpr u64 Arrange(u32 pv0, u32 pv1 = 0) const {
    const u64 pv = static_cast<u64>(pv1) << 32 | pv0;
    u64 code = 0;
    for (unsigned i = 0; i < m_count; ++i) {
      const u8 s = m_src[i];
      const u64 bit = (s & kConst) ? (s & 1u) : (((pv >> (s & 63u)) & 1u) ^ ((s & kNot) ? 1u : 0u));
      code |= bit << i;
    }
    return code;
  }

 private:
  static constexpr u8 kNot = 0x40;
  static constexpr u8 kConst = 0x80;
  constexpr Layout Push(u8 s) const {
    Layout r = *this;
    if (r.m_count < kMaxBits) r.m_src[r.m_count++] = s;
    return r;
  }
  u8 m_count = 0;
  u8 m_src[kMaxBits] = {};
};

// Code bits 8j .. 8j + 7 into out[j] (least significant byte first) or into
// out[bytes - 1 - j] (most significant first).
inline void StoreLe(u8* out, u64 code, unsigned bytes) {
  for (unsigned j = 0; j < bytes; ++j) out[j] = static_cast<u8>(code >> (8 * j));
}
inline void StoreBe(u8* out, u64 code, unsigned bytes) {
  for (unsigned j = 0; j < bytes; ++j) out[bytes - 1 - j] = static_cast<u8>(code >> (8 * j));
}

// ---- Codes over 512-byte sectors ------------------------------------------
// Each writes only the bytes it names and reads 512 bytes unless it says so.

// Standard order (pairs 3 .. 11 then 0 1 2), out[0..2]; complemented on
// request. Returns the 24 code bits.
u32 StdCode512(const u8* data, u8* out, bool complement);
// Standard order complemented, over the 512 bytes at buf + offset. A negative
// offset writes nothing and gives false.
bool Mpc8313Code512(const u8* buf, u8* out, int offset);
// Standard order complemented in out[0..2]; out[3] bits 7..4 = 1, ~P, 1, ~P,
// bits 3..0 = 0.
void PiaCode512(const u8* data, u8* out);
// Pairs 3r 4r 5 .. 11 0 1 2 over n = 512 bytes read as big-endian words, not
// complemented; n = 256 and 128 keep the index pairs that exist, pad with 0
// and end with the column pairs. Any other n writes 00 00 00 and gives false.
bool WordCode(const u8* data, u8* out, u32 n);
// The code of a copy with byte-reversed 32-bit words: pairs 5 .. 11 0 .. 4
// when devWordSize is 1, else 6 .. 11 0 .. 5; complemented; out[0..2].
void AdiCode512(const u8* data, u8* out, u32 devWordSize);
// Big-endian words: 3r 4r 5 .. 11 0 1 2 for width 8, else 4r 5 .. 11 0 1 2 3r;
// complemented; out[0..2].
void GenMCode512(u8* out, const u8* data, u32 width);
// Over 3 spare bytes: 3 4 0 1 2 (width 8) or 4 0 1 2 3, complemented, then six
// 1 bits; out[0..1].
void GenSCode(u8* out, const u8* spare, u32 width);
// Split order over count bytes: bits 0..11 = P(0..11,1), 12..23 = P(0..11,0).
u32 SplitCode(const u8* data, size_t count);
// Split order complemented in out[0..2], over the 512 bytes at buf + offset.
// A negative offset writes nothing and gives false.
bool XilinxCode512(const u8* buf, u8* out, int offset);
// Split halves 16 bits apart: bits 0..11 = P(0..11,1), 16..27 = P(0..11,0).
u32 SplitCode16(const u8* data);
// ~P(n,0), ~P(n,1) in bits 2n, 2n + 1 for n = 0..15, byte index over count.
u32 DclCode(const u8* data, size_t count);
// 256 16-bit word values (word k bit p has address 16k + p): pairs 4 .. 11
// 0 1 2 3 complemented, bits 0..23.
u32 DpsWordCode(const u16* words);
// Pairs 4 5 .. 11 0 1 2 3, complemented, bits 0..23.
u32 ImxCode512(const u8* data);
// Over 3 bytes: pairs 4 0 1 2 3 complemented, bits 0..9.
u32 ImxCode3(const u8* data);
// bits[k] = bit k of c (k = 0..7), bits[8] = parity of c; for the int and
// unsigned long arrays of the i.MX code.
template <typename T>
void ParityCode(u8 c, T* bits) {
  for (unsigned k = 0; k < 8; ++k) bits[k] = static_cast<T>((c >> k) & 1u);
  bits[8] = static_cast<T>(Parity8(c));
}
// 256 16-bit words (type 1: low byte first, type 2: high byte first):
// out[0] = Pw(0..7,0), out[1] = Pw(0..7,1), out[2] = Pw(8..11,0) Pw(8..11,1).
// Any other type writes nothing and gives false.
bool MotorolaCode512(const u8* src, u8* out, u32 type);
// out[0..3] = 0xF000 | ~A and 0xF000 | ~B big-endian, A = sum P(n,1) 2^n,
// B = sum P(n,0) 2^n, over the 512 bytes at buf + offset. A negative offset
// writes nothing and gives false.
bool MeccCode512(const u8* buf, u8* out, int offset);
// Bit 0 = P(11,0), bit 1 = P(11,1).
u32 StmAfmLp1617(const u8* data);
// The 44-bit even/odd stream code of 256 16-bit words (type as for
// MotorolaCode512), out[0..5]. Any other type writes nothing, gives false.
bool MonahansCode512(const u8* src, u8* out, u32 type);
// A0 = sum P(n,0) 2^n and A1 = sum P(n,1) 2^n, 16-bit little-endian, out[0..3].
void MtkCode512(const u8* data, u8* out);
// Check bytes of 6 spare bytes with H = 0, out[0..2].
void HiffsSpareCode(const u8* spare, u8* out);

// ---- Codes over 256-byte units and small fields ---------------------------

// SmartMedia: out[0] = ~LP15..~LP8, out[1] = ~LP7..~LP0, out[2] = ~CP5..~CP0
// then two 1 bits.
void SmartMediaCode256(const u8* data, u8* out);
// out0 = reg3/reg2 bits 7..4 interleaved (reg3 bit 7 first), out1 bits 3..0.
void TransResult(u8 reg2, u8 reg3, u8* out0, u8* out1);
// SmartMedia codes of the two pair-swapped halves of a sector, out[0..5].
void AtmelCode512(const u8* data, u8* out);
// One 16-bit code per whole 256-byte unit inside count, most significant byte
// first at out[2k]. Returns the number of units.
size_t SgBbtCode(const u8* data, u8* out, size_t count);
// MediaTek ECC2 layouts: 3 bytes over 256 and 2 bytes over 8.
void MtkEcc2Code256(u8* out, const u8* data);
void MtkEcc2Code8(u8* out, const u8* data);
// P(n,1) (one) or P(n,0) of a 256-byte unit for mask = 2^n, n = 0..10;
// 0xFFFFFFFF for any other mask.
u32 WspParity(const u8* unit, u32 mask, bool one);
// W1, W2 of eight 256-byte chunks of a 2048-byte main area into the spare.
void WspUpdate(const u8* main, u8* spare);
// Voicemate2 code of len bytes (index pairs 3.. up to 9, or 3 4 for len <= 4,
// column pairs in bits 16..21), and its helpers.
u32 Voicemate2Code(const u8* data, u8 len);
void Voicemate2ParityStep(u8 flag, u8 byte, u8* set, u8* clear);
u8 Voicemate2Fold(u8* acc, u8 x);
u8 Voicemate2Column(u8 xor0);
// The even/odd spare image of 256 16-bit words (EccGen_IMI6B) and its parts.
void StreamSplit(const u8* words, u8* odd, u8* even);
void YaffsCode(const u8* s0, const u8* s1, u8* out);
void Imi6bCode(const u8* words, u8* out);

}  // namespace ecc
