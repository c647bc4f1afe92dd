#include "schemes/skip/BBMgr_1000_Logical_Block_Skip.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using skipfamily::kZoneBlocks;
using skipfamily::kZoneLogical;
using skipfamily::kZoneSpares;

namespace {
const char* const kFile = skipfamily::k1000LogicalBlockSkipFile;
// The most bad blocks a zone may hold.
const u32 kZoneBadMax = 22;
// Spare byte of the moved bad-block mark, on 2048-word pages.
const u32 kMovedMarkOffset = 53;
}  // namespace

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(
    u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
    u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
    u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
    u32 bbmark_offset)
    : ZonedSkip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                die_data_end, dev_avail_size, bbmark_offset) {
  m_num_zones = (u16)(m_dev_blocks / kZoneBlocks);
  u32 offset = 0;
  if (m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &offset) && offset == 1) {
    if (m_mainarea_sz_words != 2048) {
      Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
      return;
    }
    m_bbmark_offset = kMovedMarkOffset;
  }
}

BadBlockMgr* BBMgr_1000_Logical_Block_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_1000_Logical_Block_Skip>(p);
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() {
  dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

void BBMgr_1000_Logical_Block_Skip::Initialize() {
  if (WholeZonesCheck(__LINE__, kFile) == 0) return;
  BadBlockMgr::Initialize();
}

void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(u32 logical, u32 phys[4]) {
  // Zone 0 also holds logical 0, so zone z >= 1 begins at logical 1000z + 1.
  const u32 zone = logical == 0 ? 0 : (logical - 1) / kZoneLogical;
  const u64 start = zone == 0 ? logical : (u64)logical + (u64)kZoneSpares * zone - 1;
  ZonedSkipWalk(start, (u64)zone * kZoneBlocks, phys, kFile);
}

u32 BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
  const u32 room = m_dev_blocks - kZoneSpares * m_num_zones + 1;
  return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_1000_Logical_Block_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return ZoneLimitCheck(m_num_zones, kZoneBadMax);
}
