// BBMgr_Skip: lays the image out by skipping bad blocks. Logical block n goes
// to the (n + 1)-th usable block of each socket.
//
// Also the base of the skip-style and partition schemes: it appends the
// three-argument BlockNumTranslate after the destructor, so every class
// derived from it finds that operation in the same slot.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  BBMgr_Skip(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
             u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
             u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
             u32 dev_avail_size, u32 bbmark_offset);

  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  ~BBMgr_Skip() override;

  // Skips the listed bad blocks at or above start; a block below start maps
  // to itself. Past the device on any socket, active or not: error 40.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);
};
