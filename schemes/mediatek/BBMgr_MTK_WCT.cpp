// BBMgr_MTK_WCT: the first WCT variant.
#include "schemes/mediatek/BBMgr_MTK_WCT.h"

#include "platform/rtos.h"

const MtkWctVariant BBMgr_MTK_WCT::kVariant = {kMtkWctFile, true, false, false, false, false,
                                              false};

BadBlockMgr* BBMgr_MTK_WCT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MTK_WCT>(p);
}

BBMgr_MTK_WCT::BBMgr_MTK_WCT(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                             u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                             u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                             u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : MtkWctLayout(kVariant, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                   spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                   die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_MTK_WCT: ctor\n");
}

BBMgr_MTK_WCT::~BBMgr_MTK_WCT() { dbgprintf("BBMgr_MTK_WCT: dtor\n"); }
