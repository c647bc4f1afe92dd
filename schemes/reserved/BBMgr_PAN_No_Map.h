// BBMgrPAN_No_Map: programs only the boot storage area at the start of the
// device (size and reserve from the page geometry, see PanBootMap) and
// keeps no map on the flash. Every bad data block of the area goes to a good
// block counted down from the area's top. A socket with more listed bad
// blocks than the reserve holds is failed (its map is still built).
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/reserved/PanBootMap.h"

class BBMgrPAN_No_Map : public BadBlockMgr {
 public:
  BBMgrPAN_No_Map(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgrPAN_No_Map() override;

  u32 m_BootAreaBlocks = 0;     // N: blocks 0 .. N - 1 form the boot area
  u32 m_BootReserveBlocks = 0;  // R: the area's top R blocks are the reserve
  u32* m_BootMap[4] = {nullptr, nullptr, nullptr, nullptr};

 protected:
  // The same, with the source file that errors name.
  BBMgrPAN_No_Map(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset, const char* file);
  reserved::PanArea Area() { return {m_BootAreaBlocks, m_BootReserveBlocks, m_BootMap}; }
  const char* const m_file;
};
