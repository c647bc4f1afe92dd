// What the pair-mapped partition-table scheme's target expects, written out
// for the rig and the job tests: each socket's pair map with its counts, and
// the table pages built from it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"

namespace partitiontableoracle {

// What the target expects of one socket: the pair map and its counts.
struct Expected {
  std::vector<u32> map;
  u32 extra = 0, lost = 0, good = 0;
};

// Pairs (k, k + 1) go to the next pair (j, j + 1) without a bad block:
// partition 0 from 0 below T, partition 1 from T below dev - free, then the
// extra area on from where partition 1 ended, counting the pairs that stay
// inside the device.
inline Expected PairMap(const std::set<u32>& bad, u32 dev, u32 t = 64, u32 free = 208, u32 len = 3776) {
  Expected e;
  e.map.assign(dev, 0xFFFFFFFFu);  // unused
  auto walk = [&](u32 k, u32 j, u32 end, bool extra) {
    for (; k < end; k += 2, j += 2) {
      while (bad.count(j) || bad.count(j + 1)) j += 2;
      e.map[k] = j;
      if (k + 1 < dev) e.map[k + 1] = j + 1;
      if (extra) {
        if (j + 1 >= dev) break;
        ++e.extra;
      }
    }
    return j;
  };
  walk(0, 0, t, false);
  const u32 next = walk(t, t, dev - free, false);
  if (e.map[t + len - 1] < dev) walk(dev - free, next, dev, true);
  std::set<u32> pairs;
  for (u32 b : bad)
    if (b >= t) pairs.insert(b / 2);
  e.lost = 2 * (u32)pairs.size();
  e.good = dev - t - e.lost;
  return e;
}

inline void Field(std::vector<u8>& page, u32 at, u32 v) {
  page[at] = (u8)v;
  page[at + 1] = (u8)(v >> 8);
  page[at + 2] = 0;
  page[at + 3] = 0;
}

// The table page of logical blk, page p for one socket, from the image page.
// Empty when the page is past the last line and keeps the image.
inline std::vector<u8> TablePage(std::vector<u8> page, const Expected& e, u32 blk, u32 p, u32 pages = 128,
                          u32 main = 4096, u32 t = 64, u32 d = 112, u32 dev = 4096, u32 free = 208) {
  const u32 q = ((blk - t) / 2) * (pages / 2) + p / 2;
  if (q > 235) return {};
  std::vector<u32> sectors;
  if (p % 2) {
    for (u32 i = 0; i < 8; ++i) Field(page, 16 + 4 * i, e.map[d + 16 * q + 2 * i]);
    sectors = {0};
  } else {
    for (u32 i = 0; i < 24; ++i) Field(page, 12 + 4 * i, e.map[64 + 2 * i]);
    for (u32 i = 0; i < 8; ++i) Field(page, 1208 + 4 * i, e.map[d + 16 * q + 2 * i]);
    Field(page, 1804, e.map[2 * (blk / 2)]);
    Field(page, 3284, e.good);
    Field(page, 3288, e.lost);
    sectors = {0, 2, 3, 6};
    if (q == 235) {
      Field(page, 2256, e.extra);
      for (u32 j = 0; j < e.extra; ++j) Field(page, 2260 + 4 * j, e.map[dev - free + 2 * j]);
      sectors = {0, 1, 2, 3, 4, 5, 6, 7};
    }
  }
  for (u32 k : sectors) {
    std::vector<u8> msg(page.begin() + 512 * k, page.begin() + 512 * (k + 1));
    msg.insert(msg.end(), page.begin() + main + 16 * k, page.begin() + main + 16 * k + 3);
    u8 code[13];
    EXPECT_TRUE(ecc::Ecc13bBch(msg.data(), code, 515));
    std::copy(code, code + 13, page.begin() + main + 16 * k + 3);
  }
  return page;
}

}  // namespace partitiontableoracle
