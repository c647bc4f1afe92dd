#include "schemes/skip/BBMgr_1000_Logical_Block_Skip_2.h"

#include "platform/rtos.h"

using skipfamily::kZoneBlocks;
using skipfamily::kZoneLogical;
using skipfamily::kZoneSpares;

namespace {
const char* const kFile = skipfamily::k1000LogicalBlockSkip2File;
}  // namespace

BadBlockMgr* BBMgr_2_1000_LogBlock_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_2_1000_LogBlock_Skip>(p);
}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() {
  dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n");
}

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
  m_num_zones = (u16)(m_dev_blocks / kZoneBlocks);
  if (WholeZonesCheck(__LINE__, kFile) == 0) return;
  BadBlockMgr::Initialize();
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(u32 logical, u32 phys[4]) {
  const u32 zone = logical / kZoneLogical;
  ZonedSkipWalk((u64)logical + (u64)kZoneSpares * zone, (u64)zone * kZoneBlocks, phys, kFile);
}

u32 BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
  const u32 room = m_dev_blocks - kZoneSpares * m_num_zones;
  return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_2_1000_LogBlock_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

// A zone holds 24 spares: with more bad blocks its last logical blocks would
// land on the first blocks of the next zone, where that zone's own logical
// blocks go, and one of the two would be overwritten.
int BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return ZoneLimitCheck(m_num_zones, kZoneSpares);
}
