// BBMgr_Skip_MTK8636: the plain skip from block 0, with the target's own
// bad-block rule for the engine's page-check scan. A block is bad on a
// socket when main byte 1024 or 1025 of page 0 or page 1 reads 0x00 (the
// middle of a 2048-byte page); the device's factory mark is not looked at.
// Byte-wide devices with 2048 + 64-byte pages only.
//
// Scan protocol, per block: two pages; for each, compare bus words M1 =
// main bytes / 2 and M2 = M1 + 1 with 0x00 in their low byte, ignore every
// other word. A socket whose word matches (status bit clear) gets its bit
// in the block's information byte, which replaces the engine's own result.
#pragma once
#include "bbm/BBMgr_Skip.h"

inline constexpr char kSkipMtk8636File[] = "..\\BBMgr_Skip_MTK8636.cpp";

class BBMgr_Skip_MTK8636 : public BBMgr_Skip {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  BBMgr_Skip_MTK8636(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                     u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                     u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                     u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  void Initialize() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int idx, int blk, int& page, u16* values, u16* masks) override;
  int BB_MarkAnalyzePageResult(int idx, int blk, u16* status) override;
  int BB_MarkGetNumPages(int blk) override;
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_Skip_MTK8636() override;
  using BBMgr_Skip::BlockNumTranslate;

  // One byte per device block, bit n set when the block is bad on socket n;
  // module heap, null until Initialize.
  u8* m_BBInfo = nullptr;

 private:
  // The two compared bus words.
  u32 MarkWord1() const { return m_mainarea_sz_bytes / 2; }
  u32 MarkWord2() const { return MarkWord1() + 1; }
};
