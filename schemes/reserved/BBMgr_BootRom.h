// BBMgr_BootRom: the reserved bad block table of BBMgr_Monahans for targets
// whose boot ROM reads it. The pool comes from the RBA settings ("RBA area:
// Number of blocks", "RBA area: Start block") and is used downward from its
// top or, with "Reserved block direction" other than 1, upward from its
// start. Spare bytes 32..61 of the table page always carry the boot-ROM BCH
// code of the page's first 2080 bytes as they are sent, in reversed order
// (reversed by pairs on a 16-bit bus). No page is left erased.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/MonahansTable.h"

namespace reserved {
inline constexpr char kBootRomFile[] = "..\\BBMgr_BootRom.cpp";
}  // namespace reserved

class BBMgr_BootRom : public BadBlockMgr {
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
  ~BBMgr_BootRom() override;

  // The listed bad block's replacement or the block itself; start unused.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  u32 m_reserved_blocks = 2 * m_dev_blocks / 100;       // n
  u32 m_reserve_top = m_dev_blocks;                      // downward: candidates below it
  u32 m_reserve_start = m_dev_blocks - m_reserved_blocks;  // upward: first candidate
  u8 m_table_ecc = 1;         // the table page always carries the code
  u8 m_reserve_downward = 1;  // 0: the pool is used upward from its start
  bbm::HostArraySet<u32> m_repl_blk_p;
  bbm::HostArraySet<u8> m_table_page_p;
  u8 m_mapped_mask = 0;  // sockets whose replacements are current

 private:
  reserved::MonahansBuffers Buffers() { return {m_repl_blk_p, m_table_page_p, m_mapped_mask}; }
  reserved::MonahansPool Pool() const {
    return {m_reserved_blocks, m_reserve_top, m_reserve_start, m_reserve_downward != 0};
  }
};
