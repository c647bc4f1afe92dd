// BBMgr_Monahans_AtmelECC: the reserved pool and table of BBMgr_Monahans;
// with "Spare area" set, the table page carries the two 3-byte Hamming-256
// codes of each main sector at spare 40 + 6s. On a 16-bit bus they go in
// exchanged in pairs unless "ECC Byte Swap Enable" is set; the codec reads
// the page as it is sent.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/MonahansTable.h"

namespace reserved {
inline constexpr char kMonahansAtmelEccFile[] = "..\\BBMgr_Monahans_AtmelECC.cpp";
}  // namespace reserved

class BBMgr_Monahans_AtmelECC : public BadBlockMgr {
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
  ~BBMgr_Monahans_AtmelECC() override;

  // The listed bad block's replacement or the block itself; start unused.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  u32 m_reserved_blocks = 16;        // n
  u32 m_reserve_top = m_dev_blocks;  // candidates are the blocks below it
  u8 m_table_ecc = 0;                // codes on the table page
  u8 m_ecc_byte_swap = 0;            // 16-bit: codes in order, not exchanged
  u8 m_force_ff = 0;                 // pages before the table page stay erased
  bbm::HostArraySet<u32> m_repl_blk_p;
  bbm::HostArraySet<u8> m_table_page_p;
  u8 m_mapped_mask = 0;  // sockets whose replacements are current

 private:
  reserved::MonahansBuffers Buffers() { return {m_repl_blk_p, m_table_page_p, m_mapped_mask}; }
  reserved::MonahansPool Pool() const { return {m_reserved_blocks, m_reserve_top, 0, true}; }
};
