// MtkPlacement: fixed-span code partitions and the FS region walk.
#include "schemes/mediatek/MtkPlacement.h"

#include <cstdio>

#include "platform/endian.h"
#include "platform/rtos.h"

namespace mtkplace {

u32 ListedIn(const BadBlockMgr& m, u32 s, u64 first, u64 end) {
  u32 count = 0;
  for (u32 i = 0; i < m.m_num_listed[s]; ++i)
    if (m.m_bad_list_p[s][i].blk >= first && m.m_bad_list_p[s][i].blk < end) ++count;
  return count;
}

namespace {
void Reach(u32 s, char* why, size_t why_len) {
  snprintf(why, why_len, "Code partitions reach the FS area on DUT%d \n",
           (int)BadBlockMgr::SocketNumChange(s + 1));
}
}  // namespace

bool FixedSpansPlace(BadBlockMgr& m, u32 s, const FixedSpans& f, u32* map, GoodBlockFn good,
                     char* why, size_t why_len) {
  for (u32 i = f.first; i < f.count; ++i) {
    // An empty partition before ends where it starts.
    const u32 prev_start = f.start[i - 1];
    const u32 prev_first = map[prev_start];
    const u32 prev_last = map[f.size[i - 1] > 0 ? prev_start + f.size[i - 1] - 1 : prev_start];
    if (prev_first == kUnmapped || prev_last == kUnmapped || prev_last >= f.limit) {
      Reach(s, why, why_len);
      return false;
    }
    const u64 base = f.max_blocks[i - 1] != 0 ? (u64)prev_first + f.max_blocks[i - 1]
                                              : (u64)prev_last + 1;
    if (prev_last >= base) {
      snprintf(why, why_len, "Partition %d exceeds its Max blocks on DUT%d \n",
               (int)(i - 1 + f.number_base),
               (int)BadBlockMgr::SocketNumChange(s + 1));
      return false;
    }
    for (u32 n = 0; n < f.size[i]; ++n) {
      const u64 b = base < f.limit ? good(m, s, (u32)base, n) : f.limit;
      if (b >= f.limit || b < base) {
        Reach(s, why, why_len);
        return false;
      }
      map[f.start[i] + n] = (u32)b;
    }
  }
  return true;
}

namespace {
// Logical FS blocks a region with bad listed bad blocks takes.
u32 RegionRoom(u32 bad) { return bad < kRegionCapacity ? kRegionCapacity - bad : 0; }

void PatternPlace(BadBlockMgr& m, u32 s, const Regions& r, u32 region, u32* map,
                  GoodBlockFn good) {
  const u32 phys = good(m, s, (u32)(r.phys_first + (u64)kRegionBlocks * region), 0);
  map[r.pattern_logical + region] = phys;
  if (r.traces) dbgprintf("Make Pattern blk %d ==> %d\n", (int)(r.pattern_logical + region), (int)phys);
}
}  // namespace

bool RegionsMap(BadBlockMgr& m, u32 s, const Regions& r, const u8* table, u32* map, u32* bad,
                GoodBlockFn good, char* why, size_t why_len) {
  for (u32 j = 0; j < r.regions; ++j) {
    const u64 first = r.phys_first + (u64)kRegionBlocks * j;
    bad[j] = ListedIn(m, s, first, first + kRegionBlocks);
    if (r.traces) dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", (int)s, (int)j, (int)bad[j]);
  }
  u32 k = 0, n = 0;
  u32 patterned = 0;  // regions below this one have their pattern block
  for (u32 l = 0; l < r.count; ++l) {
    const u32 v = ld_le32(table + 4 * l);
    u32 j = 0;
    u64 cum = 0;
    for (; j < r.regions; ++j) {
      cum += RegionRoom(bad[j]);
      if (cum > v) break;
    }
    // A region past the last, a region below the current one, or one more
    // block than the region takes: the image does not fit this socket.
    bool fits = j < r.regions && j >= k;
    if (fits) {
      const u32 placed = j > k ? 1 : n + 1;
      fits = placed <= RegionRoom(bad[j]);
    }
    if (!fits) {
      snprintf(why, why_len, "Region table value %u of FS block %u does not fit on DUT%d \n",
               (unsigned)v, (unsigned)l, (int)BadBlockMgr::SocketNumChange(s + 1));
      return false;
    }
    if (j > k) {
      n = 0;
      k = j;
    }
    for (; patterned <= j; ++patterned) PatternPlace(m, s, r, patterned, map, good);
    ++n;
    map[r.data_logical + l] = good(m, s, (u32)(r.phys_first + (u64)kRegionBlocks * j), n);
  }
  for (; patterned < r.regions; ++patterned) PatternPlace(m, s, r, patterned, map, good);
  return true;
}

}  // namespace mtkplace
