// BBMgr_Monahans_InternalECC_V2: the reserved pool and table of
// BBMgr_Monahans, where only the blocks from "OMAP ECC Block Cnt" on (1 by
// default, compared signed) are programmed with the devices' on-chip ECC.
// With "Spare area" set the table page carries the Monahans 6-byte codes at
// spare 40 + 6s when block 0 lies below that count, else the on-chip ECC's
// fields 16s + 8 .. 16s + 15 set to 0xFF.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/MonahansTable.h"

namespace reserved {
inline constexpr char kMonahansInternalEccV2File[] = "..\\BBMgr_Monahans_InternalECC_V2.cpp";
}  // namespace reserved

class BBMgr_Monahans_InternalECC_V2 : public BadBlockMgr {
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
  // 0 below m_omap_ecc_blocks, all four sockets from there on.
  u8 QueryExpOnChipECCState(int blk) override;
  ~BBMgr_Monahans_InternalECC_V2() override;

  // The listed bad block's replacement or the block itself; start unused.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  // The Monahans 6-byte code of 512 bytes.
  static bool ECC_Monahans_6BYTE(const unsigned char* src, unsigned char* out,
                                 unsigned char type);

  u32 m_reserved_blocks = 16;        // n
  u32 m_reserve_top = m_dev_blocks;  // candidates are the blocks below it
  u8 m_table_ecc = 0;                // a spare code on the table page
  u8 m_force_ff = 0;                 // pages before the table page stay erased
  bbm::HostArraySet<u32> m_repl_blk_p;
  bbm::HostArraySet<u8> m_table_page_p;
  s32 m_omap_ecc_blocks = 1;  // leading blocks without on-chip ECC
  u8 m_mapped_mask = 0;       // sockets whose replacements are current

 private:
  reserved::MonahansBuffers Buffers() { return {m_repl_blk_p, m_table_page_p, m_mapped_mask}; }
  reserved::MonahansPool Pool() const { return {m_reserved_blocks, m_reserve_top, 0, true}; }
};
