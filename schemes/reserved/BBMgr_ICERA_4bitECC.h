// BBMgr_ICERA_4bitECC: the ICERA modem layout (see IceraLayout.h) whose
// table pages carry an 8-byte parity per 528-byte unit, and whose header
// also records the last block of boot-code copy 3.
#pragma once
#include "schemes/reserved/IceraScheme.h"

namespace reserved {
inline constexpr char kIcera4bitFile[] = "..\\BBMgr_ICERA_4bitECC.cpp";
}  // namespace reserved

class BBMgr_ICERA_4bitECC : public reserved::IceraScheme {
 public:
  BBMgr_ICERA_4bitECC(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                      u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                      u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                      u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_ICERA_4bitECC() override;

  static u32 CalculateChecksumI4(const u8* data, int len);
  // The parities of every unit of a page, in place.
  int Calculate4bitECC(u8* page);

 private:
  static void SpareCode(BadBlockMgr& m, u8* page);
  static bool SpareCheck(BadBlockMgr& m, u8* page, int idx, u32 s);
  static const reserved::IceraCodec kCodec;
};
