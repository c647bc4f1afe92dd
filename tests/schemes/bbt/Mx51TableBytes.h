// Byte helpers of the Skip_MX51 tests: little-endian words, the copy offset
// of a boot-table entry (the first unit's extra and code bytes lie at
// 512..537) and the stored 14 bytes of a unit's BCH code.
#pragma once
#include <cstddef>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"

namespace mx51test {

inline u32 Le32(const u8* v) { return (u32)v[0] | (u32)v[1] << 8 | (u32)v[2] << 16 | (u32)v[3] << 24; }
inline void PutLe32(u8* v, u32 x) {
  for (u32 k = 0; k < 4; ++k) v[k] = (u8)(x >> (8 * k));
}
inline size_t EntryAt(u32 j) {
  const size_t o = 96 + 48 * j;
  return o > 512 ? o + 26 : o;
}
inline std::vector<u8> Code14(const u8* data) {
  u8 out[16];
  ecc::Mx51Code14(data, out);
  return std::vector<u8>(out, out + 14);
}

}  // namespace mx51test
