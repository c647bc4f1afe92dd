// BBMgr_Monahans_with_BCH_ECC: the reserved pool and table of
// BBMgr_Monahans; with "Spare area" set, spare bytes 32..61 of the table
// page carry the boot-ROM BCH code of the page's first 2080 bytes (main area
// and spare 0..31 on a 2048-byte page) in reversed order. On a 16-bit bus the
// code is taken over a pair-exchanged copy of the page and stored reversed
// by pairs. Spare bytes 62 and 63 stay the image's.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/MonahansTable.h"

namespace reserved {
inline constexpr char kMonahansBchEccFile[] = "..\\BBMgr_Monahans_with_BCH_ECC.cpp";
}  // namespace reserved

class BBMgr_Monahans_with_BCH_ECC : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Monahans_with_BCH_ECC() override;

  // The listed bad block's replacement or the block itself; start unused.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  u32 m_reserved_blocks = 16;        // n
  u32 m_reserve_top = m_dev_blocks;  // candidates are the blocks below it
  u8 m_table_ecc = 0;                // the code on the table page
  u8 m_force_ff = 0;                 // pages before the table page stay erased
  bbm::HostArraySet<u32> m_repl_blk_p;
  bbm::HostArraySet<u8> m_table_page_p;
  u8 m_mapped_mask = 0;  // sockets whose replacements are current

 private:
  reserved::MonahansBuffers Buffers() { return {m_repl_blk_p, m_table_page_p, m_mapped_mask}; }
  reserved::MonahansPool Pool() const { return {m_reserved_blocks, m_reserve_top, 0, true}; }
  void TableCode(u8* table);
};
