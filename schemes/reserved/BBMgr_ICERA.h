// BBMgr_ICERA: the ICERA modem layout (header copies, boot-code copies,
// file-system partitions with bad-block room; see IceraLayout.h) whose table
// pages carry a 2-byte code per 528-byte piece.
#pragma once
#include "schemes/reserved/IceraScheme.h"

namespace reserved {
inline constexpr char kIceraFile[] = "..\\BBMgr_ICERA.cpp";
}  // namespace reserved

class BBMgr_ICERA : public reserved::IceraScheme {
 public:
  BBMgr_ICERA(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
              u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
              u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
              u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_ICERA() override;

  static u32 CalculateChecksumI4(const u8* data, int len);
  // The code of one 528-byte piece.
  static u16 mphalnand_ECCCalculate(const u8* data);

 private:
  static void SpareCode(BadBlockMgr& m, u8* page);
  static bool SpareCheck(BadBlockMgr& m, u8* page, int idx, u32 s);
  static const reserved::IceraCodec kCodec;
};
