#include "schemes/reserved/BBMgr_PAN_No_Map_Config.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::PanBootMap;

namespace {
const char* const kFile = reserved::kPanNoMapConfigFile;
}  // namespace

BBMgrPAN_No_Map_Config::BBMgrPAN_No_Map_Config(u32 dev_blocks, u32 img_blocks,
                                               u32 pages_per_blk, u32 blk_bad_max,
                                               u32 mainarea_sz, u32 spare_sz,
                                               FlashProgAPI* flashapi_p, u8 dev_width,
                                               u32 die_avail_start, u32 die_data_start,
                                               u32 die_avail_end, u32 die_data_end,
                                               u32 dev_avail_size, u32 bbmark_offset)
    : BBMgrPAN_No_Map(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                      spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                      die_avail_end, die_data_end, dev_avail_size, bbmark_offset, kFile) {}

BadBlockMgr* BBMgrPAN_No_Map_Config::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrPAN_No_Map_Config>(p);
}

BBMgrPAN_No_Map_Config::~BBMgrPAN_No_Map_Config() {
  dbgprintf("BBMgrPAN_No_Map_Config: dtor\n");
}

void BBMgrPAN_No_Map_Config::Initialize() {
  BadBlockMgr::Initialize();
  // Any value is taken: the map walk itself stops at an exhausted reserve.
  u32 value = 0;
  if (m_flashapi_p->SpecialFeatureGet("# of Allowable Bad Blocks in Boot Area", &value))
    m_AllowedBootBadBlocks = value;
  PanBootMap::Deselect(*this, Area(), kFile);
}

int BBMgrPAN_No_Map_Config::BadBlocksReadNotify() {
  return PanBootMap::ReadNotify(*this, Area(), {true, m_AllowedBootBadBlocks}, kFile);
}
