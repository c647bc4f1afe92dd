// BBMgr_None_IgnoreBB: block for block like BBMgr_None, but a block that is
// bad on a socket is left out on that socket (the socket sits its pages out).
#pragma once
#include "bbm/BBMgr_None.h"

class BBMgr_None_IgnoreBB : public BBMgr_None {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  BBMgr_None_IgnoreBB(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                      u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                      u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                      u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_None_IgnoreBB() override;

  // Fills each socket's map: entry b is b, or 0 for a listed bad block.
  void MapBlocks();

  // Per socket, m_dev_blocks entries from the host's MemAlloc; null until
  // Initialize.
  u32* m_block_map_p[4];
};
