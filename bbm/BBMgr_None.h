// BBMgr_None: the image goes onto every socket block for block; bad blocks
// are ignored and no socket is ever failed for them.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  BBMgr_None(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
             u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
             u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
             u32 dev_avail_size, u32 bbmark_offset);

  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_None() override;
};
