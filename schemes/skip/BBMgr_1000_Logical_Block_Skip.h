// BBMgr_1000_Logical_Block_Skip: 1024-block zones of 1000 logical blocks,
// bad blocks skipped inside the zone only. Logical block 0 has a place of
// its own at physical block 0, so zone 0 holds logical blocks 0 to 1000 and
// zone z >= 1 holds logical blocks 1000z + 1 to 1000z + 1000 from block
// 1024z on:
//
//   logical 0 .. 1000       -> from block 0 (1 .. 1000 -> 1 .. 1000 when good)
//   logical 1001 .. 2000    -> from block 1024 (1024 .. 2023 when good)
//
// A socket with more than 22 bad blocks in a zone is refused. The setting
// "Bad Block Marker Offset" 1 moves the engine's bad-block mark to spare
// byte 53 (2048-word pages only).
#pragma once
#include "schemes/skip/SkipFamily.h"

namespace skipfamily {
inline constexpr char k1000LogicalBlockSkipFile[] = "..\\BBMgr_1000_Logical_Block_Skip";
}  // namespace skipfamily

class BBMgr_1000_Logical_Block_Skip : public skipfamily::ZonedSkip {
 public:
  // Counts the zones and reads "Bad Block Marker Offset"; the value 1 on a
  // page whose main area is not 2048 bus words raises 553 "Invalid setting
  // for "BB Marker Offset"".
  BBMgr_1000_Logical_Block_Skip(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                u32 dev_avail_size, u32 bbmark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_1000_Logical_Block_Skip() override;

  u16 m_num_zones = 0;  // whole 1024-block zones of the device
};
