// BBMgr_MTK_WCT_V306: the B-Image variant of the WCT layout.
#include "schemes/mediatek/BBMgr_MTK_WCT_V306.h"

const MtkWctVariant BBMgr_MTK_WCT_V306::kVariant = {kMtkWctV306File, false, true, true, true,
                                                   true, true};

BadBlockMgr* BBMgr_MTK_WCT_V306::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MTK_WCT_V306>(p);
}

BBMgr_MTK_WCT_V306::BBMgr_MTK_WCT_V306(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                       u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                       FlashProgAPI* flashapi_p, u8 dev_width,
                                       u32 die_avail_start, u32 die_data_start,
                                       u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                       u32 bbmark_offset)
    : MtkWctLayout(kVariant, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                   spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                   die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {}

BBMgr_MTK_WCT_V306::~BBMgr_MTK_WCT_V306() = default;

void BBMgr_MTK_WCT_V306::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  RecordsClear();
}
