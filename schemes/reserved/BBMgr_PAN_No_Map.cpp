#include "schemes/reserved/BBMgr_PAN_No_Map.h"

#include "platform/rtos.h"

using reserved::PanBootMap;

namespace {
const char* const kFile = reserved::kPanNoMapFile;
}  // namespace

BBMgrPAN_No_Map::BBMgrPAN_No_Map(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                 u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                 FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                 u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                 u32 dev_avail_size, u32 bbmark_offset)
    : BBMgrPAN_No_Map(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                      spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                      die_avail_end, die_data_end, dev_avail_size, bbmark_offset, kFile) {}

BBMgrPAN_No_Map::BBMgrPAN_No_Map(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                 u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                 FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                 u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                 u32 dev_avail_size, u32 bbmark_offset, const char* file)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset),
      m_file(file) {
  PanBootMap::Setup(*this, Area(), m_file);
}

BadBlockMgr* BBMgrPAN_No_Map::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrPAN_No_Map>(p);
}

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() {
  PanBootMap::Release(Area());
  // A derived scheme traces its own line alone.
  if (m_file == kFile) dbgprintf("BBMgrPAN_No_Map: dtor\n");
}

void BBMgrPAN_No_Map::Initialize() {
  BadBlockMgr::Initialize();
  PanBootMap::Deselect(*this, Area(), m_file);
}

void BBMgrPAN_No_Map::BlockNumTranslate(u32 logical, u32 phys[4]) {
  PanBootMap::Translate(*this, Area(), logical, phys, m_file);
}

u32 BBMgrPAN_No_Map::NumBlocksProgGet() { return PanBootMap::ProgCount(*this, Area()); }

u32 BBMgrPAN_No_Map::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgrPAN_No_Map::BadBlocksReadNotify() {
  return PanBootMap::ReadNotify(*this, Area(), {false, m_BootReserveBlocks}, m_file);
}
