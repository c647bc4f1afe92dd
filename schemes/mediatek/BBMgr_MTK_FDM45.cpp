#include "schemes/mediatek/BBMgr_MTK_FDM45.h"

#include "ecc/hamming.h"
#include "platform/rtos.h"

BadBlockMgr* BBMgr_MTK_FDM45::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MTK_FDM45>(p);
}

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                 u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                 FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                 u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                 u32 dev_avail_size, u32 bbmark_offset)
    : MtkPartitionScheme(kMtkFdm45File, dev_blocks, img_blocks, pages_per_blk, blk_bad_max,
                         mainarea_sz, spare_sz, flashapi_p, dev_width, die_avail_start,
                         die_data_start, die_avail_end, die_data_end, dev_avail_size,
                         bbmark_offset, kRule) {
  dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

void BBMgr_MTK_FDM45::GetECCVal(const unsigned char* data, unsigned char* out) {
  ecc::MtkCode512(data, out);
}
void BBMgr_MTK_FDM45::make_ecc_256_ECC2(unsigned char* out, const unsigned char* data) {
  ecc::MtkEcc2Code256(out, data);
}
void BBMgr_MTK_FDM45::make_ecc_8_ECC2(unsigned char* out, const unsigned char* data) {
  ecc::MtkEcc2Code8(out, data);
}
