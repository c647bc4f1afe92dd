// Page oracles shared by the MediaTek whole-job tests: little-endian field
// writes into an expected page and the spare of a normal page as the
// MediaTek schemes write it on this build's 2048-byte-page device.
#pragma once
#include <vector>

#include "ecc/hamming.h"
#include "platform/types.h"

namespace enginetest {
namespace mtkoracle {

constexpr u32 kMain = 2048;

inline void Le32(std::vector<u8>& b, u32 at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (u8)(v >> (8 * i));
}
inline void Le16(std::vector<u8>& b, u32 at, u32 v) {
  b[at] = (u8)v;
  b[at + 1] = (u8)(v >> 8);
}
// Normal page: the four sector codes at spare 44..59, the checksum of the
// little-endian words of spare 0..61 at 62..63.
inline void NormalSpare(std::vector<u8>& b) {
  for (u32 i = 0; i < 4; ++i) ecc::MtkCode512(b.data() + 512 * i, b.data() + kMain + 44 + 4 * i);
  u32 sum = 0;
  for (u32 k = 0; k < 62; k += 2) sum += b[kMain + k] | b[kMain + k + 1] << 8;
  Le16(b, kMain + 62, sum);
}

inline u32 Ld32(const std::vector<u8>& b, u32 at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

}  // namespace mtkoracle
}  // namespace enginetest
