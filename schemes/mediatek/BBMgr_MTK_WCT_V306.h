// BBMgr_MTK_WCT_V306: "MTK WCT/SE2/CS5 Style V306", the WCT layout
// (MtkWctLayout.h) with a final B-Image (attribute 0x80) that a U-Image may
// precede, both described in the space page's slot and left out of the FOTA
// pages' entries; the FMD 5 rotation of attribute 0x40 partitions; each
// ex-header copy patched in its own block's pages. It writes no traces.
#pragma once
#include "schemes/mediatek/MtkWctLayout.h"

inline constexpr char kMtkWctV306File[] = "..\\BBMgr_MTK_WCT_V306.cpp";

class BBMgr_MTK_WCT_V306 : public MtkWctLayout {
 public:
  BBMgr_MTK_WCT_V306(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                     u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                     u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                     u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

  // The replacement records of the previous device set are dropped here,
  // not by the mapping.
  void NewDevicesNotify() override;
  ~BBMgr_MTK_WCT_V306() override;

  static const MtkWctVariant kVariant;
};
