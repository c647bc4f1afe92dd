// BBMgr_ReadBack: for read jobs and master loading. Reads a window of chip
// blocks into the image, at the same block positions or moved down to image
// block 0, and normally leaves bad blocks out (their pages deliver nothing).
// No bad-block limits, no skipping, no socket is ever refused; an optional
// special bad-block mark table of one compared spare word.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/skip/SkipFamily.h"

namespace skipfamily {
inline constexpr char kReadBackFile[] = "..\\BBMgr_ReadBack";
}  // namespace skipfamily

class BBMgr_ReadBack : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return !m_default_mark; }
  u16* GetSpecialBBmark() override { return m_bbmark_tbl_p.get(); }
  ~BBMgr_ReadBack() override;

  // "BBM RB: Read Bad Blocks": bad blocks are read like good ones.
  bool m_read_bad = false;
  // "BBM RB: Move Read Blocks": chip block m_from + i goes to image block i.
  bool m_move = false;
  // First chip block read, and the number of blocks read.
  u32 m_from = 0;
  u32 m_total = 0;
  // True: the engine's own mark reading; false: the table below.
  bool m_default_mark = true;
  // The special bad-block mark table (spare words + 1 codes), or none.
  skipfamily::MarkTable m_bbmark_tbl_p;

 private:
  // min(device blocks, image blocks).
  u32 Span() const { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
  // The chip block that image block blk is read from.
  u32 ChipBlock(u32 blk) const { return m_move ? blk + m_from : blk; }
  // The first socket whose list holds chip block b, or -1.
  int ListedOn(u32 b) const;
  void ReadSettings();
  void MarkTableBuild(u32 style);
};
