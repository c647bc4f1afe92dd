// BBMgr_Samsung_GBBM2_XSR: the GBBM2 reservoir layout ("Samsung GBBM2 XSR")
// with an XSR partition page in the LPCB and its own code in large pages.
// Settings (without the "OS: ..." pair), checks, the choice of blocks, the
// translation and the header and map pages are GBBM2's (ReservoirCore,
// Gbbm2PcbSet); what differs:
//
//   partition list   partitions 1..31 read without a count, ended by the
//                    first absent setting; the page lists 1 + (entries with
//                    a nonzero Start) entries, at most the entries read
//   special_block 1  the partition page, 0x00 past its records, spare 0xFF
//   locked map       begins FE FC 00 00
//   512 words        8-bit: UPCB#1 pages 0-1 header, 2-3 0xFF, 4.. unlocked
//                    map; LPCB pages 0-1 header, 2-3 partition page, 4..
//                    locked map. 16-bit: each page its first 512 bytes
//                    twice: UPCB#1 0 header, 1 0xFF, 2-3 map; LPCB 0 header,
//                    1 partition page, 2-3 map; 4.. 0xFF. UPCB#2 0xFF.
//   1024 words       sectors UPCB#1 p0: header, header, marked, marked;
//                    p1 map, map, map header x2; LPCB p0: header, header,
//                    partition, partition; p1 as UPCB#1's. Each sector's
//                    code in bytes 8..11 of its spare piece.
//   2048, 256 words  "Under development." at the first PCB page
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/rtos.h"
#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "schemes/reservoir/ReservoirCore.h"
#include "schemes/reservoir/XsrPartitionInfo.h"

inline constexpr char kSamsungGbbm2XsrFile[] = "..\\BBMgr_Samsung_GBBM2_XSR.cpp";

class BBMgr_Samsung_GBBM2_XSR : public BadBlockMgr {
 public:
  template <class... A>
  explicit BBMgr_Samsung_GBBM2_XSR(A... a) : BadBlockMgr(a...) {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { PCB_PAGES = reservoir::Gbbm2PcbSet::PCB_PAGES, PCB_BLOCKS = 3 };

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
  ~BBMgr_Samsung_GBBM2_XSR() override;
  // The page-order entries, then the blocks, then every socket's pages;
  // nonzero when no socket is left.
  virtual int PCBBufferGenerate();
  virtual int CalculateReplacementBlks();

  // Reads the partition list and counts the page's entries.
  void InitializePartInfo();
  void SetSpareAreaValues(u8* data, u8* spare, u8 special_block);
  void SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 special_block);
  // Kept for the target tools; the scheme does not call them: the four
  // bytes of value reversed, the pairs of the first n bytes exchanged, the
  // bytes of each whole 4-byte group of the first n bytes reversed.
  u32 SwapEndian(u32 value);
  void SwapEndianBuff(u8* buf, u32 n);
  void SwapEndianBuff_4BYTE(u8* buf, u32 n);

  reservoir::ReservoirCore m_core{*this, reservoir::RESERVOIR_LAYOUT{2, 1},
                                  kSamsungGbbm2XsrFile};
  u32 (&m_UPCB1_blk)[4] = m_core.m_pcb_blk[0];
  u32 (&m_UPCB2_blk)[4] = m_core.m_pcb_blk[1];
  u32 (&m_LPCB_blk)[4] = m_core.m_pcb_blk[2];

  reservoir::XsrPartitionList m_part;
  // Entries on the partition page.
  u8 m_partition_num = 0;

  reservoir::Gbbm2PcbSet m_pcb{*this, m_core, kSamsungGbbm2XsrFile,
                               reservoir::GBBM2_PCB_OPTIONS{
                                   true, false, false, &m_part, true, 0, 2, 1, 2, 0, 0, false, 4, nullptr}};
  u8* (&m_pcb_page_p)[PCB_PAGES][4] = m_pcb.m_pcb_page_p;
  u8*& m_ff_page_p = m_pcb.m_ff_page_p;
  u8* (&m_compose_page_p)[4] = m_pcb.m_compose_page_p;
};
