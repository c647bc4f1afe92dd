// BBMgr_GBBM2_PIA_RFS121: the six-slot reservoir layout for targets that
// take their partitions from the XSR partition page ("Samsung GBBM2.2 For
// PIA File"). Blocks, replacements and translation as GBBM 2.2
// (ReservoirCore, four slots from the RBA bottom, two from the top); the
// pages are the family's (Gbbm2PcbSet) with one-sector maps and no EPIA:
//
//   special_block 0 "ULOCKPCH" naming slot 3   1 the partition page (0xFF)
//   special_block 2 "LOCKPCHD" naming slot 4   3, 4 the unlocked and locked
//                   (its own block)               maps, 127 entries each
//
//   slots 0, 1   0xFF for all sockets          slots 3, 5   0xFF per socket
//   512 words    slot 2: header, 0xFF, unlocked map; slot 4: header,
//                partition page, locked map (the XSR placement)
//   2048 bytes   slot 2 page 0: header x2, 0xFF x2; slot 4 page 0: header
//   main area    x2, partition x2; page 1 of both: map x2, map header x2;
//                each spare piece whole from its page (code at 8..11)
//
// The partition list has no count: partitions 1..31 up to the first absent
// setting; the page lists 1 + (entries with a nonzero Start), at most the
// entries read. Every buffer is the scheme's own, from the module heap.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/rtos.h"
#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "schemes/reservoir/ReservoirCore.h"
#include "schemes/reservoir/XsrPartitionInfo.h"

inline constexpr char kGbbm2PiaFile[] = "..\\BBMgr_GBBM2_PIA_RFS121.cpp";

class BBMgr_GBBM2_PIA_RFS121 : public BadBlockMgr {
 public:
  template <class... A>
  explicit BBMgr_GBBM2_PIA_RFS121(A... a) : BadBlockMgr(a...) {
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { PCB_PAGES = reservoir::Gbbm2PcbSet::PCB_PAGES, PCB_BLOCKS = 6 };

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
  ~BBMgr_GBBM2_PIA_RFS121() override;
  virtual int PCBBufferGenerate();
  virtual int CalculateReplacementBlks();

  void InitializePartInfo();
  void SetSpareAreaValues(u8* data, u8* spare, u8 special_block);
  // Bytes 0..7 the family's, 8..11 the code of data 0..511, 12..15 0xFF.
  void SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 special_block);
  void GetECC(const u8* data, u8* out);
  // Kept for the target tools; the scheme does not call them.
  u32 SwapEndian(u32 value);
  void SwapEndianBuff(u8* buf, u32 n);

  reservoir::ReservoirCore m_core{*this, reservoir::RESERVOIR_LAYOUT{4, 2}, kGbbm2PiaFile};
  u32 (&m_blank_PCB1_blk)[4] = m_core.m_pcb_blk[0];
  u32 (&m_blank_PCB2_blk)[4] = m_core.m_pcb_blk[1];
  u32 (&m_first_UPCB_blk)[4] = m_core.m_pcb_blk[2];
  u32 (&m_second_UPCB_blk)[4] = m_core.m_pcb_blk[3];
  u32 (&m_first_LPCB_blk)[4] = m_core.m_pcb_blk[4];
  u32 (&m_second_LPCB_blk)[4] = m_core.m_pcb_blk[5];

  reservoir::XsrPartitionList m_part;
  u8 m_partition_num = 0;

  static void LargeSpare(BadBlockMgr& mgr, u8* data, u8* spare, u8 sb);
  reservoir::Gbbm2PcbSet m_pcb{
      *this, m_core, kGbbm2PiaFile,
      reservoir::GBBM2_PCB_OPTIONS{true, true, false, &m_part, false, 2, 4, 3, 4, 2, 0, false, 4,
                                   &LargeSpare}};
  u8* (&m_pcb_page_p)[PCB_PAGES][4] = m_pcb.m_pcb_page_p;
  u8*& m_ff_page_p = m_pcb.m_ff_page_p;
  u8* (&m_compose_page_p)[4] = m_pcb.m_compose_page_p;
};
