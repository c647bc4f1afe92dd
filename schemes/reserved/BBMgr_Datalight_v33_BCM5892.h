// BBMgrDatalight_v33_BCM5892: the FlashFX Pro 3.3 layout for BCM5892
// targets. The header pages also carry, in the target's byte order, a spare
// tag, the Hamming code of every main sector from "ECC store from" (32; 8
// on 512-byte pages) and a code of the tag after the sector codes.
#pragma once
#include "schemes/reserved/BBMgr_Datalight_v33.h"

namespace reserved {
inline constexpr char kDatalightV33Bcm5892File[] = "..\\BBMgr_Datalight_v33_BCM5892.cpp";
}  // namespace reserved

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
 public:
  BBMgrDatalight_v33_BCM5892(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                             u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p,
                             u8 dev_width, u32 die_avail_start, u32 die_data_start,
                             u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                             u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgrDatalight_v33_BCM5892() override;

  u16 m_ECCStoreFrom_Byte = 32;
};
