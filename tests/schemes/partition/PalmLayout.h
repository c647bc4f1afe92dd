// The layout of the Palm multi-partition jobs: boot code from block 0 with
// its reserve 6 and 7, tokens from block 8 with the reserve 36..39, the OS
// image from block 40. Each image block lies on its partition's good blocks
// counted from the partition's start; the reserve blocks are written
// nowhere.
#pragma once
#include <vector>

#include "platform/types.h"
#include "tests/schemes/kit/Oracles.h"

namespace palmtest {

inline bool Reserve(u32 l) { return l == 6 || l == 7 || (l >= 36 && l <= 39); }

// The physical block of image block l (not a reserve block) on a socket
// with these bad blocks.
inline u32 Placed(u32 l, const std::vector<u32>& bad) {
  const u32 lo = l < 8 ? 0 : l < 40 ? 8 : 40;
  return kit::KthGood(bad, l - lo, lo);
}

}  // namespace palmtest
