// BBMgr_Reserve_BBT: the reserved pool, table and Monahans 6-byte codes of
// BBMgr_Monahans for a target whose block 4015 must be good: a socket with
// that block bad is refused. The pool holds 80 blocks until "MON: Number of
// Reserved blocks" (still mandatory) gives the count.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/MonahansTable.h"

namespace reserved {
inline constexpr char kReserveBbtFile[] = "..\\BBMgr_Reserve_BBT.cpp";
}  // namespace reserved

class BBMgr_Reserve_BBT : public BadBlockMgr {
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
  ~BBMgr_Reserve_BBT() override;

  // The listed bad block's replacement or the block itself; start unused.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  // The Monahans 6-byte code of 512 bytes.
  static bool ECC_Monahans_6BYTE_2(const unsigned char* src, unsigned char* out,
                                   unsigned char type);

  u32 m_reserved_blocks = 80;        // n
  u32 m_reserve_top = m_dev_blocks;  // candidates are the blocks below it
  u8 m_table_ecc = 0;                // codes on the table page
  u8 m_force_ff = 0;                 // pages before the table page stay erased
  bbm::HostArraySet<u32> m_repl_blk_p;
  bbm::HostArraySet<u8> m_table_page_p;
  u8 m_mapped_mask = 0;  // sockets whose replacements are current

 private:
  reserved::MonahansBuffers Buffers() { return {m_repl_blk_p, m_table_page_p, m_mapped_mask}; }
  reserved::MonahansPool Pool() const { return {m_reserved_blocks, m_reserve_top, 0, true}; }
};
