// BBMgr_Skip_BBT: the plain skip from block 0 (BBMgr_Skip), with a table of
// logical blocks in logical block 0 for targets that look their blocks up
// there. Image block 0 is a placeholder: its pages are replaced, per socket,
// by that socket's table pages and then 0xFF pages.
//
// Table (per socket, n = m_dev_blocks - m_blk_bad_max entries in the map,
// E = m_mainarea_sz_bytes / 2 entries per page): entry i is the low 16 bits
// of the physical block of logical block i, high byte first. A socket with L
// listed bad blocks writes entries 0 .. n - L - 1 in order, E to a page, from
// page 0; every other position and the rest of each page, spare area
// included, is 0xFF. The image blocks n - L .. n - 1 are programmed but not
// listed: the target's tables end L entries short of n.
//
// "Special partition end block" (low 16 bits; default m_dev_blocks) leaves
// logical blocks from that block to the device end out of the program map;
// logical block 0 is always selected.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"

namespace skipfamily {
inline constexpr char kSkipBbtFile[] = "..\\BBMgr_Skip_BBT";
}  // namespace skipfamily

class BBMgr_Skip_BBT : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_BBT() override;

  u16 m_end_block = 0;  // first logical block left out of programming
  // Per socket, n + 1 entries (host memory, 0xFF at allocation): entry i is
  // the physical block of logical block i after the last scan.
  bbm::HostArraySet<u16> m_map_p;
  // Per socket, one page (m_pagebuf_sz_bytes + 100 bytes, host memory) that
  // carries the socket's page of block 0.
  bbm::HostArraySet<u8> m_page_buf_p;
  u32 m_num_entries = 0;  // n, set by Initialize

 private:
  // n for this geometry; 0 when the allowed bad blocks take the whole device.
  u32 EntriesOnDevice() const;
  // Builds socket s's page of logical block 0 in its page buffer.
  void TablePageBuild(u32 s, u32 page);
};
