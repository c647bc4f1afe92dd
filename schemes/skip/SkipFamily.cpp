#include "schemes/skip/SkipFamily.h"

namespace skipfamily {

bool MarkTable::Create(FlashProgAPI* api, u32 entries, u16 line, const char* file) {
  if (m_codes) return false;
  return m_codes.Alloc(api, entries, "Allocation of BB mark table Failed.", line, file, 0) != nullptr;
}

void SkipBlock0Pinned::BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
  if (logical == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return;
  }
  BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

}  // namespace skipfamily

namespace skipfamily {

namespace {
u32 Within32(u64 v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)v; }
}  // namespace

void ZonedSkip::ZonedSkipWalk(u64 start, u64 zone_first, u32 phys[4], const char* file) {
  SkipWalk(Within32(start), phys, Within32(zone_first), 0xF, file);
}

u16 ZonedSkip::WholeZonesCheck(u16 line, const char* file) {
  const u32 zones = m_dev_blocks / kZoneBlocks;
  if (zones == 0 || zones > 0xFFFF) {
    Raise(553, line, file, "Device does not contain the correct number of blocks for this method");
    return 0;
  }
  return (u16)zones;
}

int ZonedSkip::ZoneLimitCheck(u32 zones, u32 limit) {
  int result = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (u32 z = 0; z < zones; ++z) {
      const u64 lo = (u64)z * kZoneBlocks, hi = lo + kZoneBlocks;
      u32 count = 0;
      for (u32 i = 0; i < m_num_listed[s]; ++i) {
        const u32 b = m_bad_list_p[s][i].blk;
        if (b >= lo && b < hi) ++count;
      }
      if (count <= limit) continue;
      char text[80] = "";
      TextAppend(text, sizeof text, "Too many bad blocks in DUT%d (Zone %d: %d blks)", (int)(s + 1),
                 (int)z, (int)count);
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
      break;
    }
  }
  return result;
}

}  // namespace skipfamily
