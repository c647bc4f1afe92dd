// BBMgr_MTK_WSP: the reduced reservoir layout of the WSP NAND training
// tables ("WSP NAND Training"). The user area starts at block 0; the top
// "Bad Block Table Size" + 2 blocks are the reserve. Bad user blocks are
// replaced from the reserve's bottom upward; the two highest good blocks
// (logical m_dev_blocks - 1 and - 2) carry the image's own pages of those
// blocks with three patches per socket:
//
//   page 0              bytes 12..13: the next free replacement block (LE)
//   page 3              the bit-mask table (1 bit per block, LSB first,
//                       0 = a bad user block)
//   pages 4 .. 3 + P    the bad-block table (the bad user blocks in list
//                       order, 16-bit LE, then 0xFF) in chunks of half a
//                       page's main area
//
// On a 16-bit bus the patch is made in the pair-exchanged copy; pages above
// 512 words then get their code in the spare. The replacement of the n-th
// table entry is the n-th good block upward from the reserve's start.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/rtos.h"
#include "schemes/reservoir/ReservoirCore.h"

inline constexpr char kMtkWspFile[] = "..\\BBMgr_MTK_WSP.cpp";

class BBMgr_MTK_WSP : public BadBlockMgr {
 public:
  template <class... A>
  explicit BBMgr_MTK_WSP(A... a) : BadBlockMgr(a...) {
    dbgprintf("BBMgr_MTK_WSP::ctor\n");
    m_core.m_overflow_line = "Bad block Table overflow : %d bad blocks on DUT%d \n";
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { TABLE_BLOCKS = 2 };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  u32 NumWordsProgPerPageGet(u32 blk, u32 page) override;
  u32 NumWordsReadPerPageGet(u32 blk, u32 page) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_MTK_WSP() override;
  // The table blocks, the replacements and both tables of every socket; 1
  // when a socket it failed was the last one.
  virtual int CalculateReplacementBlks();

  // The page's code into its spare (2048 main bytes, spare 8..63).
  void UpdateECCLargeBlk(u8* data, u8* spare);
  // Kept for the target tools; the scheme does not call them.
  u32 SwapEndian(u32 value);
  u16 SwapWord(u16 value);
  void SwapEndianBuff(u8* buf, u32 n);
  void UpdateECC() {}

  reservoir::ReservoirCore m_core{*this, reservoir::RESERVOIR_LAYOUT{0, TABLE_BLOCKS},
                                  kMtkWspFile};
  u32 m_usBBTSize = 0;
  u32 m_usBitMaskSize = 0;
  // Per socket: the table blocks (the highest good block, the next below).
  u32 (&m_first_table_blk)[4] = m_core.m_pcb_blk[0];
  u32 (&m_second_table_blk)[4] = m_core.m_pcb_blk[1];
  u32 (&m_next_repl_blk)[4] = m_core.m_bottom_next;
  // Per socket, from the module heap.
  u8* m_bbt_p[4] = {};
  u8* m_bitmask_p[4] = {};
  u8* m_page_p[4] = {};

 private:
  // The settings refused before anything is taken.
  void SettingsCheck();
  void BuffersFree();
  // Socket d's copy of the image page with the patch of page `page`.
  u8* PagePatch(u32 d, u32 page, const u8* image);
};
