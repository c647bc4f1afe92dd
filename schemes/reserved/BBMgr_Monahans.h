// BBMgr_Monahans: every logical block keeps its own number unless it is bad
// on a socket; a bad block moves into the reserved pool below the pool top
// (by default the device end), used from the top downward. The last page of
// block 0 carries each socket's reserved bad block table (MonahansTable.h)
// and, with "Spare area" set, the 6-byte code of each main sector.
//
// Settings: "MON: Number of Reserved blocks" (n, mandatory; the last n
// blocks of the device leave the program map), "MON: Next Block of Reserved
// Area" (the pool top), "MON: Force filling FF to reserved bad block tables"
// (1: the 24 pages before the table page stay erased) and "Spare area".
// Large-page devices (64 spare bytes) only.
//
// Sockets are refused when the pool cannot take their bad blocks, and when a
// replacement would land on a block that receives image data of its own
// (a pool top below the device end over selected image blocks).
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/MonahansTable.h"

namespace reserved {
inline constexpr char kMonahansFile[] = "..\\BBMgr_Monahans.cpp";
}  // namespace reserved

class BBMgr_Monahans : public BadBlockMgr {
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
  ~BBMgr_Monahans() override;

  // Each socket's logical block, or its replacement when the block is a
  // listed bad block of that socket; start is not used.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  u32 m_reserved_blocks = 16;       // n
  u32 m_reserve_top = m_dev_blocks;  // candidates are the blocks below it
  u8 m_table_ecc = 0;               // sector codes on the table page
  u8 m_force_ff = 0;                // pages before the table page stay erased
  bbm::HostArraySet<u32> m_repl_blk_p;  // per socket: replacement of list entry j
  bbm::HostArraySet<u8> m_table_page_p;  // per socket: the table page, main + spare
  // Sockets whose replacements belong to the current lists; every other
  // socket translates each block to itself.
  u8 m_mapped_mask = 0;

 private:
  reserved::MonahansBuffers Buffers() { return {m_repl_blk_p, m_table_page_p, m_mapped_mask}; }
  reserved::MonahansPool Pool() const { return {m_reserved_blocks, m_reserve_top, 0, true}; }
};
