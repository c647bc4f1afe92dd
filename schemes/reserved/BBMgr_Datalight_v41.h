// BBMgrDatalight_v41: the FlashFX Pro 4.1 layout, the FlashFX Pro 3.0 one
// with a spare area on the two map pages (the target's header pages): the
// block status byte 0x0F and, unless the target's hardware ECC protects
// them, two copies of a 3-byte Hamming code per 512-byte sector.
//
// Settings: "ECC1 store from" (12) and "ECC2 store from" (8), each taken
// when at most spare bytes - 3; the status byte sits one below the second
// copy unless "Hardware ECC" 1 (no codes, status at 3) or "Block Status
// Position" moves it; "FlashFX: Header ECC" 0 leaves the spare 0xFF.
// Sector k gets its code while both copies' 3k + 3 bytes fit between them.
#pragma once
#include "schemes/reserved/BBMgr_Datalight_v3.h"

namespace reserved {
inline constexpr char kDatalightV41File[] = "..\\BBMgr_Datalight_v41.cpp";
}  // namespace reserved

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                     u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                     u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                     u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgrDatalight_v41() override;

  u16 m_ECC1StoreFrom = 12;
  u16 m_ECC2StoreFrom = 8;
  u16 m_BlockStatusPos = 7;
  u8 m_HwECC = 0;
  u8 m_HeaderECC = 1;

 protected:
  // The status byte and the codes on one header page buffer.
  void HeaderSpare(u8* page);
};
