// BBMgr_Block0OnlyType: the plain skip (BBMgr_Skip) with the host's program
// map cut down to block 0: Initialize deselects blocks 1 to m_dev_blocks - 2
// there. The last block keeps the host's selection, and the erase map is
// left alone, so a full erase still erases the whole device.
//
// The block count is not reduced by the allowed bad blocks: when the host
// keeps the last block selected and the image reaches it, a socket with a
// bad block runs that block past the device (error 40). A user who wants
// block 0 alone deselects the last block in the host.
#pragma once
#include "bbm/BBMgr_Skip.h"

namespace skipfamily {
inline constexpr char kBlock0OnlyFile[] = "..\\BBMgr_Block0Only";
}  // namespace skipfamily

class BBMgr_Block0OnlyType : public BBMgr_Skip {
 public:
  BBMgr_Block0OnlyType(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                       u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                       u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                       u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  u32 NumBlocksProgGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Block0OnlyType() override;
};
