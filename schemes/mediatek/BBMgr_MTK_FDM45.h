// BBMgr_MTK_FDM45: the "MTK NAND FDM 4.5" scheme, the MediaTek partition
// layout (see MtkPartitionScheme) for targets whose flash driver reads
// MRFlag marks and a four-byte partition count:
//
//   per partition  "Start", "Size", "CodeFlag", "MRFlag", "Max blocks"
//                  MRFlag 1: "ENFB" in the partition page and block-map
//                  pages; 2: "RESB"; Max blocks of the FS partition is L
//   "Version"      2: generated pages take the second spare layout
//   "Feature set"  bit 0: the file-transfer layout; clear: the FOTA layout
//
// File transfer: the partition page (last page of logical Start of
// partition 2) has the family's entries with the MRFlag marks, and
// m_Codepart_num - 1 as u32 at 160..163.
// FOTA: code partitions from the first one after partition 2 with a
// nonzero Max blocks start at the physical start of the partition before
// plus its Max blocks (or right after its last block when that is 0), bad
// blocks skipped; logical Start of partition 2 carries the FOTA header,
// space and list pages on pages 0..2 (see MtkPartitionScheme).
#pragma once
#include "schemes/mediatek/MtkPartitionScheme.h"

inline constexpr char kMtkFdm45File[] = "..\\BBMgr_MTK_FDM45.cpp";

class BBMgr_MTK_FDM45 : public MtkPartitionScheme {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static constexpr MtkFamilyRule kRule = {"MRFlag", "Max blocks", true, 4, true, false};

  BBMgr_MTK_FDM45(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);

  ~BBMgr_MTK_FDM45() override;

  // The first and second spare layouts in form A.
  void SetSpareAreaValues(const unsigned char* data, unsigned char* spare, bool special,
                          int value) {
    mtkspare::FirstLayout(SpareGeometryGet(), data, spare, special, value);
  }
  void SetSpareAreaValues_Ver2(const unsigned char* data, unsigned char* spare, bool special) {
    mtkspare::SecondLayout(SpareGeometryGet(), data, spare, special);
  }
  // The codecs of the two layouts.
  void GetECCVal(const unsigned char* data, unsigned char* out);
  void make_ecc_256_ECC2(unsigned char* out, const unsigned char* data);
  void make_ecc_8_ECC2(unsigned char* out, const unsigned char* data);
};
