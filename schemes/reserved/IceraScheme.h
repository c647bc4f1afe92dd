// The scheme side both ICERA schemes share: the engine's operations, each
// handed to the one layout. A scheme class adds its codec (given here at
// construction), its Construct and its destructor's trace.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/reserved/IceraLayout.h"

namespace reserved {

class IceraScheme : public BadBlockMgr {
 public:
  IceraScheme(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
              u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
              u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
              u32 bbmark_offset, const IceraCodec& codec);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override;
  int BB_GetBadBlockInfo(u8* info) override;

  int FindFSPartition(u32 blk) const { return m_Icera.FindFSPartition(blk); }

  IceraLayout m_Icera;
};

}  // namespace reserved
