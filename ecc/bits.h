// Bit helpers and byte tables shared by the codecs.
//
// Everything here is compile-time data or a small inline function over
// values; nothing depends on the host's byte order or word size. Bit 0 is the
// least significant bit of a value.
#pragma once
#include <cstddef>
#include <cstring>

#include "platform/types.h"

// The steps of the table engines' inner loops: always inlined, whatever the
// optimiser's size estimate, so that the lookups of one step stay in the loop
// body where they can overlap.
#define ECC_ALWAYS_INLINE inline __attribute__((always_inline))

namespace ecc {

// A 256-entry table indexed by a byte, built by a rule at compile time.
template <typename T>
struct ByteTable {
  T v[256];
  constexpr T operator[](unsigned i) const { return v[i & 0xFF]; }
};

template <typename T, typename Rule>
constexpr ByteTable<T> MakeByteTable(Rule rule) {
  ByteTable<T> t{};
  for (unsigned i = 0; i < 256; ++i) t.v[i] = static_cast<T>(rule(i));
  return t;
}

// Parity (XOR of all bits) of a value: 1 when it holds an odd number of ones.
constexpr u32 Parity32(u32 x) {
  x ^= x >> 16;
  x ^= x >> 8;
  x ^= x >> 4;
  return (0x6996u >> (x & 0xF)) & 1u;
}
constexpr u32 Parity64(u64 x) { return Parity32(static_cast<u32>(x ^ (x >> 32))); }
constexpr u32 Parity8(u8 x) { return Parity32(x); }

// Number of one bits of a byte.
constexpr u32 Ones8(u8 x) {
  u32 n = 0;
  for (u32 v = x; v; v &= v - 1) ++n;
  return n;
}

// Bit order of a byte reversed (bit 0 becomes bit 7).
constexpr u8 BitRev8(u8 x) {
  u32 v = x;
  v = ((v & 0x55u) << 1) | ((v >> 1) & 0x55u);
  v = ((v & 0x33u) << 2) | ((v >> 2) & 0x33u);
  v = ((v & 0x0Fu) << 4) | (v >> 4);
  return static_cast<u8>(v);
}

// Byte order of a 32-bit value reversed (0x11223344 gives 0x44332211).
constexpr u32 ByteRev32(u32 x) {
  return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

// Column-parity masks of a byte: CP0 .. CP5 cover bits 0,2,4,6 / 1,3,5,7 /
// 0,1,4,5 / 2,3,6,7 / 0..3 / 4..7.
inline constexpr u8 kColumnMask[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};

// Column parities of a byte: bit k = CPk (k = 0..5).
constexpr u32 ColumnParities(u8 x) {
  u32 c = 0;
  for (u32 k = 0; k < 6; ++k) c |= Parity8(static_cast<u8>(x & kColumnMask[k])) << k;
  return c;
}

// Spreads the low 16 bits of x to the even bit positions (bit k to bit 2k).
constexpr u32 SpreadEven16(u32 x) {
  x &= 0xFFFFu;
  x = (x | (x << 8)) & 0x00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0Fu;
  x = (x | (x << 2)) & 0x33333333u;
  x = (x | (x << 1)) & 0x55555555u;
  return x;
}

inline constexpr ByteTable<u8> kParityTable = MakeByteTable<u8>([](unsigned v) { return Parity8(static_cast<u8>(v)); });
inline constexpr ByteTable<u8> kZeroBitsTable = MakeByteTable<u8>([](unsigned v) { return 8 - Ones8(static_cast<u8>(v)); });
inline constexpr ByteTable<u8> kBitRevTable = MakeByteTable<u8>([](unsigned v) { return BitRev8(static_cast<u8>(v)); });
// Entry v: bits 0..5 = CP0 .. CP5 of v, bit 6 = parity of v.
inline constexpr ByteTable<u8> kColumnTable =
    MakeByteTable<u8>([](unsigned v) { return ColumnParities(static_cast<u8>(v)) | Parity8(static_cast<u8>(v)) << 6; });

// Copies n bytes (src may equal dst) exchanging the two bytes of every 16-bit pair; an odd last
// byte is copied unchanged. Each pair goes through a local copy, so the loop's bound is the
// plain pair count.
inline void SwapPairsCopy(const u8* src, u8* dst, size_t n) {
  const size_t pairs = n / 2;
  for (size_t g = 0; g < pairs; ++g) {
    u8 p[2];
    std::memcpy(p, src + 2 * g, 2);
    const u8 q[2] = {p[1], p[0]};
    std::memcpy(dst + 2 * g, q, 2);
  }
  if (n % 2 && src != dst) dst[n - 1] = src[n - 1];
}

// Copies n bytes (src may equal dst) reversing the byte order of every 4-byte group; a partial
// last group is copied unchanged.
inline void ReverseWordsCopy(const u8* src, u8* dst, size_t n) {
  const size_t groups = n / 4;
  for (size_t g = 0; g < groups; ++g) {
    u8 w[4];
    std::memcpy(w, src + 4 * g, 4);
    const u8 r[4] = {w[3], w[2], w[1], w[0]};
    std::memcpy(dst + 4 * g, r, 4);
  }
  // At most three bytes left over; in place they are already where they belong.
  const size_t tail = n % 4;
  if (tail && src != dst) std::memmove(dst + 4 * groups, src + 4 * groups, tail);
}

// In place: type 2 exchanges the bytes of each 16-bit pair, type 4 reverses
// each 4-byte group; only whole groups below count change, and any other type
// changes nothing.
inline void SwapEndianBuff(u8* buf, size_t count, u32 type) {
  if (type == 2) SwapPairsCopy(buf, buf, count & ~static_cast<size_t>(1));
  if (type == 4) ReverseWordsCopy(buf, buf, count & ~static_cast<size_t>(3));
}

}  // namespace ecc
