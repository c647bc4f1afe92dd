// BBMgr_MTK: the "MTK File Trans format" scheme, the defining member of the
// MediaTek partition family: code partitions skipped past bad blocks, the FS
// area placed region by region by the image's region table, and per socket
// the boot, partition-table, block-map and pattern pages (see
// MtkPartitionScheme for the layout).
#pragma once
#include "schemes/mediatek/MtkPartitionScheme.h"

inline constexpr char kMtkFile[] = "..\\BBMgr_MTK.cpp";

class BBMgr_MTK : public MtkPartitionScheme {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  BBMgr_MTK(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
            u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
            u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
            u32 bbmark_offset);
  ~BBMgr_MTK() override;

  // The first spare layout in form A.
  void SetSpareAreaValues(const unsigned char* data, unsigned char* spare, bool special, int value) {
    SpareLayoutApply(data, spare, special, value);
  }
  // The MTK sector code of 512 bytes into out[0..3].
  void GetECCVal(const unsigned char* data, unsigned char* out);
};
