// Where a UBI image job puts each block, from the image header's partitions
// and a socket's bad blocks: each partition's data blocks (logical
// lstart + 1 + k) on its k-th good block from pstart, and in a UBI
// partition the fill blocks after them (logical fill_first + j) up to the
// partition's end; a fill block with no room left is not placed.
#pragma once
#include <vector>

#include "platform/types.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/partition/UbiHeaderImage.h"

namespace ubitest {

struct Placed {
  u32 logical, phys, part;
  bool fill;
};

inline std::vector<Placed> Placement(const std::vector<Part>& parts, const std::vector<u32>& fill_first,
                                     const std::vector<u32>& bad) {
  std::vector<Placed> out;
  for (u32 i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    for (u32 k = 0; k < p.lsize; ++k) out.push_back({p.lstart + 1 + k, kit::KthGood(bad, k, p.pstart), i, false});
    if (!p.ubi) continue;
    for (u32 j = 0; j < p.psize - p.lsize; ++j) {
      const u32 phys = kit::KthGood(bad, p.lsize + j, p.pstart);
      if (phys >= p.pstart + p.psize) continue;  // no room: unmapped
      out.push_back({fill_first[i] + j, phys, i, true});
    }
  }
  return out;
}

// The header of the small-device jobs: a plain partition {0, 10, 1, 12} and
// two UBI partitions {10, 10, 13, 20} and {20, 5, 33, 31}: data logical
// 1..25, fills 26..35 and 36..61.
inline const std::vector<Part>& SmallJobParts() {
  static const std::vector<Part> parts = {{0, 10, 1, 12, false}, {10, 10, 13, 20, true}, {20, 5, 33, 31, true}};
  return parts;
}
inline const std::vector<u32>& SmallJobFills() {
  static const std::vector<u32> first = {0, 26, 36};
  return first;
}

// The header of the boot-record job on this build's device (maps narrowed
// to blocks 0..23): a plain partition {0, 4, 1, 6} and UBI partitions
// {4, 6, 8, 10} and {10, 3, 20, 6}: data 1..13, fills 14..17 and 18..20.
inline const std::vector<Part>& BootRecordJobParts() {
  static const std::vector<Part> parts = {{0, 4, 1, 6, false}, {4, 6, 8, 10, true}, {10, 3, 20, 6, true}};
  return parts;
}
inline const std::vector<u32>& BootRecordJobFills() {
  static const std::vector<u32> first = {0, 14, 18};
  return first;
}

}  // namespace ubitest
