#include "ecc/crc.h"

#include "ecc/bits.h"
#include "platform/endian.h"

namespace ecc {

namespace {

inline u32 LdLe32(const u8* p) {
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}

// Slicing tables: t[0] is the one-byte table, t[j][i] the register after
// byte i followed by j zero bytes. The CRC-32s go sixteen bytes a step, the
// others eight.
template <int N>
struct Slices {
  u32 t[N][256];
};

// Reflected CRC of width <= 32; poly is the reflected polynomial.
template <int N>
constexpr Slices<N> MakeReflected(u32 poly) {
  Slices<N> s{};
  for (u32 i = 0; i < 256; ++i) {
    u32 r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ poly : r >> 1;
    s.t[0][i] = r;
  }
  for (int j = 1; j < N; ++j)
    for (u32 i = 0; i < 256; ++i) s.t[j][i] = (s.t[j - 1][i] >> 8) ^ s.t[0][s.t[j - 1][i] & 0xFF];
  return s;
}

// MSB-first CRC; the register is kept left-aligned in 32 bits, so poly is
// the polynomial shifted left by 32 - width.
template <int N>
constexpr Slices<N> MakeMsb(u32 poly) {
  Slices<N> s{};
  for (u32 i = 0; i < 256; ++i) {
    u32 r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ poly : r << 1;
    s.t[0][i] = r;
  }
  for (int j = 1; j < N; ++j)
    for (u32 i = 0; i < 256; ++i) s.t[j][i] = (s.t[j - 1][i] << 8) ^ s.t[0][s.t[j - 1][i] >> 24];
  return s;
}

constexpr Slices<16> kCrc32 = MakeReflected<16>(0xEDB88320u);
constexpr Slices<8> kHcc = MakeReflected<8>(0x84088000u);
constexpr Slices<8> kCrc16R = MakeReflected<8>(0x8408u);
constexpr Slices<16> kMsb32 = MakeMsb<16>(0x04C11DB7u);
constexpr Slices<8> kMsb16 = MakeMsb<8>(0x8005u << 16);

// The four lookups of one 32-bit group: bytes b0 (first in the stream) ..
// b3 through the tables that append j + 3, j + 2, j + 1 and j zero bytes.
template <int N>
inline u32 Group(const Slices<N>& s, int j, u32 b0, u32 b1, u32 b2, u32 b3) {
  return (s.t[j + 3][b0 & 0xFF] ^ s.t[j + 2][b1 & 0xFF]) ^ (s.t[j + 1][b2 & 0xFF] ^ s.t[j][b3 & 0xFF]);
}

// Byte order of the two register directions: a reflected register holds
// stream byte k of a group in bits 8k, an MSB-first one in bits 24 - 8k.
template <bool kReflected>
inline u32 Load(const u8* p) {
  return kReflected ? LdLe32(p) : ld_be32(p);
}
template <bool kReflected, int N>
inline u32 Lookups(const Slices<N>& s, int j, u32 v) {
  return kReflected ? Group(s, j, v, v >> 8, v >> 16, v >> 24) : Group(s, j, v >> 24, v >> 16, v >> 8, v);
}
// The lookups of bytes 4..15 of a sixteen-byte step, which do not depend on
// the register.
template <bool kReflected, int N>
ECC_ALWAYS_INLINE u32 Ahead(const Slices<N>& s, const u8* p) {
  return Lookups<kReflected>(s, 8, Load<kReflected>(p + 4)) ^ Lookups<kReflected>(s, 4, Load<kReflected>(p + 8)) ^
         Lookups<kReflected>(s, 0, Load<kReflected>(p + 12));
}

// One byte through the one-byte table.
template <bool kReflected, int N>
inline u32 Byte(const Slices<N>& s, u32 r, u8 b) {
  return kReflected ? s.t[0][(r ^ b) & 0xFF] ^ (r >> 8) : (r << 8) ^ s.t[0][(r >> 24) ^ b];
}

// Sixteen bytes a step (the CRC-32s) while they last, then eight, then one
// at a time. Only the first group of a step depends on the register: the
// other lookups are made a step ahead, so that a step waits for one lookup
// and a few XORs, not for a chain of sixteen.
template <bool kReflected, int N>
u32 Run(const Slices<N>& s, u32 r, const u8* p, size_t n) {
  if constexpr (N == 16) {
    if (n >= 16) {
      u32 ahead = Ahead<kReflected>(s, p);
      for (; n >= 32; n -= 16, p += 16) {
        const u32 next = Ahead<kReflected>(s, p + 16);
        r = ahead ^ Lookups<kReflected>(s, 12, Load<kReflected>(p) ^ r);
        ahead = next;
      }
      r = ahead ^ Lookups<kReflected>(s, 12, Load<kReflected>(p) ^ r);
      n -= 16;
      p += 16;
    }
  }
  for (; n >= 8; n -= 8, p += 8)
    r = Lookups<kReflected>(s, 4, Load<kReflected>(p) ^ r) ^ Lookups<kReflected>(s, 0, Load<kReflected>(p + 4));
  for (; n > 0; --n) r = Byte<kReflected>(s, r, *p++);
  return r;
}

template <int N>
u32 Reflected(const Slices<N>& s, u32 r, const u8* p, size_t n) {
  return Run<true>(s, r, p, n);
}
template <int N>
u32 Msb(const Slices<N>& s, u32 r, const u8* p, size_t n) {
  return Run<false>(s, r, p, n);
}
template <int N>
u32 ReflectedBytes(const Slices<N>& s, u32 r, const u8* p, size_t n) {
  for (size_t i = 0; i < n; ++i) r = Byte<true>(s, r, p[i]);
  return r;
}
template <int N>
u32 MsbBytes(const Slices<N>& s, u32 r, const u8* p, size_t n) {
  for (size_t i = 0; i < n; ++i) r = Byte<false>(s, r, p[i]);
  return r;
}

// The ZIMG word step, four times R = T[R & 0xFF] ^ (R >> 8) with the MSB-first
// table, is linear in R: z[k][b] is the result for R = b << 8k.
struct ZimgTables {
  u32 z[4][256];
};
constexpr ZimgTables MakeZimg() {
  ZimgTables t{};
  for (u32 k = 0; k < 4; ++k)
    for (u32 b = 0; b < 256; ++b) {
      u32 r = b << (8 * k);
      for (int i = 0; i < 4; ++i) r = kMsb32.t[0][r & 0xFF] ^ (r >> 8);
      t.z[k][b] = r;
    }
  return t;
}
constexpr ZimgTables kZimg = MakeZimg();

}  // namespace

u32 Crc32Update(u32 reg, const u8* data, size_t len) { return Reflected(kCrc32, reg, data, len); }
u32 Crc32UpdateBytewise(u32 reg, const u8* data, size_t len) { return ReflectedBytes(kCrc32, reg, data, len); }
const u32* Crc32Table() { return kCrc32.t[0]; }

u32 Crc32MsbUpdate(u32 reg, const u8* data, size_t len) { return Msb(kMsb32, reg, data, len); }
u32 Crc32MsbUpdateBytewise(u32 reg, const u8* data, size_t len) { return MsbBytes(kMsb32, reg, data, len); }
const u32* Crc32MsbTable() { return kMsb32.t[0]; }

u32 PalmCrc(const u8* data, size_t n) {
  if (n < 4) return 0xFFFFFFFFu;
  // The augmented register after all bytes equals the direct register of
  // the bytes before the last four, XOR the last four.
  return ~(Crc32MsbUpdate(0xFFFFFFFFu, data, n - 4) ^ ld_be32(data + n - 4));
}

u32 ZimgCrc(const u8* data, size_t n) {
  if (n == 0 || n % 4 != 0) return 0xFFFFFFFFu;
  u32 r = ~ld_be32(data);
  for (size_t i = 4; i < n; i += 4) {
    r = kZimg.z[0][r & 0xFF] ^ kZimg.z[1][(r >> 8) & 0xFF] ^ kZimg.z[2][(r >> 16) & 0xFF] ^ kZimg.z[3][r >> 24];
    r ^= ld_be32(data + i);
  }
  return ~r;
}

u32 HccCrc(u8* out, const u8* data, size_t len) {
  const u32 r = data ? Reflected(kHcc, 1u, data, len) : 1u;
  out[0] = static_cast<u8>(r);
  out[1] = static_cast<u8>(r >> 8);
  out[2] = static_cast<u8>(r >> 16);
  out[3] = static_cast<u8>(r >> 24);
  return r;
}

u32 HccCrcStep(u32 reg, u8 b) { return ReflectedBytes(kHcc, reg, &b, 1); }

void HccSpareCode(u8* out, const u8* data, size_t len) {
  u32 a = 0;
  const size_t words = len / 4;
  for (size_t i = 0; i < words; ++i) {
    u32 w = LdLe32(data + 4 * i);
    const u32 base = static_cast<u32>(32 * i) + 1;
    while (w) {
      const u32 j = static_cast<u32>(__builtin_ctz(w));
      a ^= (base + j) * 0xFFFFu;
      w &= w - 1;
    }
  }
  out[0] = static_cast<u8>(a);
  out[1] = static_cast<u8>(a >> 8);
  out[2] = static_cast<u8>(a >> 16);
  out[3] = static_cast<u8>(a >> 24);
}

u16 Crc16Mcrf4xxUpdate(u16 reg, const u8* data, size_t len) {
  return static_cast<u16>(Reflected(kCrc16R, reg, data, len));
}

u16 Crc16MsbUpdate(u16 reg, const u8* data, size_t len) {
  return static_cast<u16>(Msb(kMsb16, static_cast<u32>(reg) << 16, data, len) >> 16);
}

u16 BttsCrc(const u8* data, size_t len) {
  const u16 r = Crc16MsbUpdate(0x4F4E, data, len);
  return static_cast<u16>(r << 8 | r >> 8);
}

u32 IceraChecksum(const u8* data, int len) {
  u32 s = 0;
  const int groups = len > 0 ? len / 4 : 0;
  for (int i = 0; i < groups; ++i) {
    const u8* g = data + 4 * i;
    s += static_cast<u32>(g[1]) << 16 | static_cast<u32>(g[0]) << 8 | g[2];
  }
  while (s >> 16) s = (s & 0xFFFFu) | (s >> 16);
  return ~s;
}

u32 IceraCode(const u8* data, size_t len) {
  const size_t n = len / 4 * 4;
  u32 x = 0, l = 0;
  for (size_t o = 0; o < n; ++o) {
    x ^= data[o];
    l ^= static_cast<u32>(o) & (0u - kParityTable[data[o]]);
  }
  const u32 b0 = Parity32(x & 0xE3), b1 = Parity32(x & 0x9A), b2 = Parity32(x & 0x57), b3 = Parity32(x & 0x2D);
  return l << 4 | b3 << 3 | b2 << 2 | b1 << 1 | b0;
}

u32 HiffsChecksum(const u8* data, int count) {
  u32 s = 0;
  const int words = count > 0 ? count / 4 : 0;
  for (int i = 0; i < words; ++i) s += LdLe32(data + 4 * i);
  return s;
}

u32 Imx28Checksum(const u8* buf, u8* out, int pos, int count) {
  u32 s = 0;
  for (int i = 0; i < count; ++i) s += buf[pos + i];
  const u32 c = ~s;
  out[0] = static_cast<u8>(c);
  out[1] = static_cast<u8>(c >> 8);
  out[2] = static_cast<u8>(c >> 16);
  out[3] = static_cast<u8>(c >> 24);
  return c;
}

u32 Imx28ParityValue(u8 v) {
  return Parity32(v & 0x6Cu) | Parity32(v & 0xB6u) << 1 | Parity32(v & 0xE3u) << 2 | Parity32(v & 0x99u) << 3 |
         Parity32(v & 0x5Fu) << 4;
}

namespace {
// One parity line for each 16 bytes of the range.
int ParityLines(int count) { return count > 0 ? (count - 1) / 16 + 1 : 0; }
}  // namespace

int Imx28LineCount(int level, int count) {
  if (level < 2) return 0;
  return level < 3 ? 1 : 1 + ParityLines(count);
}

namespace {

// Appends to a bounded text; remembers an overflow.
struct Text {
  char* p;
  size_t cap;
  size_t n = 0;
  bool full = false;
  void Put(char c) {
    if (n + 1 < cap)
      p[n++] = c;
    else
      full = true;
  }
  void Str(const char* s) {
    while (*s) Put(*s++);
  }
  // printf "%<width>x": lowercase hex, right-aligned with blanks.
  void Hex(u32 v, int width) {
    char d[8];
    int k = 0;
    do {
      d[k++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v);
    for (int i = k; i < width; ++i) Put(' ');
    while (k) Put(d[--k]);
  }
  size_t End() {
    if (cap == 0 || full) return 0;
    p[n] = '\0';
    return n;
  }
};

}  // namespace

size_t Imx28Line(char* text, size_t cap, int line, const u8* buf, size_t buflen, int pos, int count, const u8* out) {
  Text t{text, cap};
  if (line < 0 || (line > 0 && line > ParityLines(count))) return 0;
  if (line == 0) {
    const u32 c = static_cast<u32>(out[0]) | static_cast<u32>(out[1]) << 8 | static_cast<u32>(out[2]) << 16 |
                  static_cast<u32>(out[3]) << 24;
    t.Str("CheckSum32 : ");
    t.Hex(c, 4);
    for (int j = 0; j < 4; ++j) {
      t.Put(' ');
      t.Hex(out[j], 2);
    }
    t.Put(' ');
    return t.End();
  }
  t.Str("Partity : ");
  t.Hex(0, 4);
  const s64 first = static_cast<s64>(pos) + 16 * static_cast<s64>(line - 1);
  for (int j = 0; j < 16; ++j) {
    const s64 at = first + j;
    if (at < 0 || at >= static_cast<s64>(buflen)) break;
    t.Str(j > 0 && j % 4 == 0 ? "  " : " ");
    t.Hex(Imx28ParityValue(buf[at]), 2);
  }
  return t.End();
}

bool InsertParityBit16(u16& word, int type, int bit) {
  if (bit < 0 || bit > 15) return false;
  u32 w = word;
  if (!InsertParityBit32(w, type, bit)) return false;
  word = static_cast<u16>(w);
  return true;
}

bool InsertParityBit32(u32& word, int type, int bit) {
  if (bit < 0 || bit > 31) return false;
  const u32 m = 1u << bit;
  const u32 rest = Parity32(word & ~m);
  // Type 1 wants an odd total: set the bit when the others are even.
  const u32 set = (type == 1) ? (rest ^ 1u) : rest;
  word = (word & ~m) | (set ? m : 0u);
  return true;
}

}  // namespace ecc
