// BBMgr_MTK_WCT: "MTK WCT/SE2/CS5 Style", the WCT layout (MtkWctLayout.h)
// as first built: a last U-Image only in the space page's slot, both
// ex-header copies given block m_ex_header0's bytes patched after each
// mapping, debug-channel traces.
#pragma once
#include "schemes/mediatek/MtkWctLayout.h"

inline constexpr char kMtkWctFile[] = "..\\BBMgr_MTK_WCT.cpp";

class BBMgr_MTK_WCT : public MtkWctLayout {
 public:
  BBMgr_MTK_WCT(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

  ~BBMgr_MTK_WCT() override;

  static const MtkWctVariant kVariant;
};
