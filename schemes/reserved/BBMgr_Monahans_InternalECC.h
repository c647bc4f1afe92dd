// BBMgr_Monahans_InternalECC: the reserved pool and table of BBMgr_Monahans
// for devices that program every block with their on-chip ECC. No code is
// computed: with "Spare area" set, spare bytes 16s + 8 .. 16s + 15 of the
// table page (the on-chip ECC's fields of main sector s) are 0xFF.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/MonahansTable.h"

namespace reserved {
inline constexpr char kMonahansInternalEccFile[] = "..\\BBMgr_Monahans_InternalECC.cpp";
}  // namespace reserved

class BBMgr_Monahans_InternalECC : public BadBlockMgr {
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
  // All four sockets, every block.
  u8 QueryExpOnChipECCState(int blk) override;
  ~BBMgr_Monahans_InternalECC() override;

  // The listed bad block's replacement or the block itself; start unused.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  u32 m_reserved_blocks = 16;        // n
  u32 m_reserve_top = m_dev_blocks;  // candidates are the blocks below it
  u8 m_table_ecc = 0;                // FF fields on the table page
  u8 m_force_ff = 0;                 // pages before the table page stay erased
  bbm::HostArraySet<u32> m_repl_blk_p;
  bbm::HostArraySet<u8> m_table_page_p;
  u8 m_mapped_mask = 0;  // sockets whose replacements are current

 private:
  reserved::MonahansBuffers Buffers() { return {m_repl_blk_p, m_table_page_p, m_mapped_mask}; }
  reserved::MonahansPool Pool() const { return {m_reserved_blocks, m_reserve_top, 0, true}; }
};
