// BBMgrDatalight_v41_OMAP: the FlashFX Pro 3.0 layout for OMAP targets. The
// map pages carry 0x00 at spare byte 3 (in the target's byte order), and the
// device's on-chip ECC is used from block "OMAP ECC Block Cnt" (4) on.
// "ECC store from" (2) is checked against the spare room of the target's
// codes and reported; no page depends on it.
#pragma once
#include "schemes/reserved/BBMgr_Datalight_v3.h"

namespace reserved {
inline constexpr char kDatalightV41OmapFile[] = "..\\BBMgr_Datalight_v41_OMAP.cpp";
}  // namespace reserved

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41_OMAP(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                          u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                          u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                          u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  u8 QueryExpOnChipECCState(int blk) override;
  ~BBMgrDatalight_v41_OMAP() override;

  u16 m_ECCStoreFrom = 2;
  s32 m_OmapECCBlockCnt = 4;
};
