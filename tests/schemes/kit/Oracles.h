// Layout oracles the scheme tests share, written from the layout rules and
// never from module code.
#pragma once
#include <algorithm>
#include <set>
#include <vector>

#include "platform/types.h"

namespace kit {

// The (k + 1)-th block at or after from that is not in bad: where the skip
// from block `from` puts the k-th block.
inline u32 KthGood(const std::set<u32>& bad, u32 k, u32 from = 0) {
  u32 b = from;
  for (u32 good = 0;; ++b) {
    if (bad.count(b)) continue;
    if (good++ == k) return b;
  }
}
inline u32 KthGood(const std::vector<u32>& bad, u32 k, u32 from = 0) {
  return KthGood(std::set<u32>(bad.begin(), bad.end()), k, from);
}

}  // namespace kit
