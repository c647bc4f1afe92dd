// BBMgr_TD_HIFFS: user blocks in place; a reserve of m_blk_bad_max + 2
// blocks at the device end whose two lowest good blocks carry the "BBM map
// blocks" and whose good blocks from the top replace the socket's bad user
// blocks. Page 0 of each map block is the socket's map sector (HiffsMapSector);
// every other page is the image's. Image blocks that would fall into the
// reserve other than the two map blocks are not programmed.
#pragma once
#include "bbm/BadBlockMgr.h"

namespace reserved {
inline constexpr char kTdHiffsFile[] = "..\\BBMgr_TD_HIFFS.cpp";
}  // namespace reserved

class BBMgr_TD_HIFFS : public BadBlockMgr {
 public:
  BBMgr_TD_HIFFS(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                 u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                 u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                 u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_TD_HIFFS() override;

  u32 m_MapLogBlk_1 = 0;      // logical block of map block 1
  u32 m_MapLogBlk_2 = 0;      // logical block of map block 2
  u32 m_MapAreaStartBlk = 0;  // first physical block of the map-and-reserve area
  u32 m_Map_PhyBlk_1[4] = {0, 0, 0, 0};
  u32 m_Map_PhyBlk_2[4] = {0, 0, 0, 0};
  u8* m_MapSector1_p[4] = {nullptr, nullptr, nullptr, nullptr};
  u8* m_MapSector2_p[4] = {nullptr, nullptr, nullptr, nullptr};

 private:
  // A logical block of the image that lies in the reserve and is no map block.
  bool InReserve(u32 blk) const;
  void SectorsBuild(u32 s);
};
