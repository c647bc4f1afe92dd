#include "schemes/skip/BBMgr_Block0Only.h"

#include "bbm/SchemeSupport.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                           u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                           FlashProgAPI* flashapi_p, u8 dev_width,
                                           u32 die_avail_start, u32 die_data_start,
                                           u32 die_avail_end, u32 die_data_end,
                                           u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                 flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                 die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BadBlockMgr* BBMgr_Block0OnlyType::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Block0OnlyType>(p);
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

void BBMgr_Block0OnlyType::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
  BadBlockMgr::Initialize();
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, 1, true);
  // Blocks 1 to m_dev_blocks - 2: the last block keeps the host's selection.
  if (m_dev_blocks > 2) bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 1, m_dev_blocks - 2, false);
  m_flashapi_p->BlockFlagsApply();
}

u32 BBMgr_Block0OnlyType::NumBlocksProgGet() {
  return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

int BBMgr_Block0OnlyType::BadBlocksReadNotify() { return BBMgr_Skip::BadBlocksReadNotify(); }
