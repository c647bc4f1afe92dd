#include "schemes/mediatek/BBMgr_MTK.h"

#include "ecc/hamming.h"
#include "platform/rtos.h"

BadBlockMgr* BBMgr_MTK::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MTK>(p); }

BBMgr_MTK::BBMgr_MTK(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                     u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                     u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                     u32 dev_avail_size, u32 bbmark_offset)
    : MtkPartitionScheme(kMtkFile, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                         spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                         die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_MTK: ctor\n");
}

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("BBMgr_MTK: dtor\n"); }

void BBMgr_MTK::GetECCVal(const unsigned char* data, unsigned char* out) { ecc::MtkCode512(data, out); }
