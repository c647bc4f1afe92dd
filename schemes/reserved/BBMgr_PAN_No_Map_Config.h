// BBMgrPAN_No_Map_Config: the boot-area layout of BBMgrPAN_No_Map, with the
// socket check limited to the boot area: a socket fails when more of its bad
// blocks lie below the area's end than "# of Allowable Bad Blocks in Boot
// Area" allows (default: the reserve).
#pragma once
#include "schemes/reserved/BBMgr_PAN_No_Map.h"

class BBMgrPAN_No_Map_Config : public BBMgrPAN_No_Map {
 public:
  BBMgrPAN_No_Map_Config(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                         u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                         u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                         u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BadBlocksReadNotify() override;
  ~BBMgrPAN_No_Map_Config() override;

  u32 m_AllowedBootBadBlocks = m_BootReserveBlocks;
};
