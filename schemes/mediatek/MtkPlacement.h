// MtkPlacement: the block placements the MediaTek partition schemes share,
// as functions over one socket's block map.
//
// Fixed spans (the firmware-update layout): code partition p from a base set
// by the partition before it,
//   base = phys(Start(p-1)) + Max blocks(p-1), or, without a maximum, the
//          block after phys of p-1's last block;
// its blocks take the good blocks from the base upward. A partition that
// runs into the next base or up to the limit fails the socket.
//
// FS regions of 256 blocks from phys_first: region j's first good block
// takes pattern block j, then at most 244 - (bad blocks in the region) FS
// blocks; FS block l goes to the region its table value v names (the
// number of regions whose cumulative capacity is <= v), regions ascending.
#pragma once
#include <cstddef>

#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace mtkplace {

// The nth good block (from 0) at or above first on socket s of scheme m; a
// result at or past the device is possible.
typedef u32 (*GoodBlockFn)(BadBlockMgr& m, u32 s, u32 first, u32 nth);

inline constexpr u32 kRegionBlocks = 256;
inline constexpr u32 kRegionCapacity = 244;  // logical FS blocks a clean region takes
inline constexpr u32 kUnmapped = 0xFFFFFFFFu;

// Listed bad blocks of socket s in [first, end).
u32 ListedIn(const BadBlockMgr& m, u32 s, u64 first, u64 end);

struct FixedSpans {
  const u32* start;       // per partition
  const u32* size;
  const u32* max_blocks;  // 0: no span of its own
  u32 first;              // first placed partition (>= 1)
  u32 count;              // partitions first .. count - 1 are placed
  u64 limit;              // first physical block the code may not reach
  u32 number_base;        // the number lines give partition 0
};
// Places the partitions of f into map; false, with the refusal's line in
// why, when one runs into the next base or the limit.
bool FixedSpansPlace(BadBlockMgr& m, u32 s, const FixedSpans& f, u32* map, GoodBlockFn good,
                     char* why, size_t why_len);

struct Regions {
  u64 phys_first;       // first block of region 0
  u32 regions;          // R
  u32 data_logical;     // logical block of FS block 0
  u32 pattern_logical;  // logical block of pattern block 0
  u32 count;            // L, the FS blocks
  bool traces;
};
// Counts the socket's bad blocks per region into bad (r.regions entries),
// then places the FS blocks by the L little-endian table values and every
// region's pattern block; false, with the refusal's line in why, when a
// value does not fit the socket.
bool RegionsMap(BadBlockMgr& m, u32 s, const Regions& r, const u8* table, u32* map, u32* bad,
                GoodBlockFn good, char* why, size_t why_len);

}  // namespace mtkplace
