// BBMgr_GBBM2_UPCB: the GBBM2 reservoir layout ("Samsung GBBM2_UPCB") with
// a movable LPCB image, the PCB blocks in the read range and 2048-word
// pages. Settings, checks, the choice of blocks, the translation and the
// page formats are GBBM2's (ReservoirCore, Gbbm2PcbSet); what differs:
//
//   "LPCB location in image file"  0: the LPCB's large page 0 lies over the
//                                  image's page of the LPCB's own logical
//                                  block; 1: over the image's page 0 of the
//                                  device's last block, and a read job
//                                  stores the LPCB's pages there
//   large pages (1024, 2048 words) both UPCBs carry a header over the
//                                  image's page 0 (UPCB#2's names UPCB#1)
//                                  and the unlocked map in page 1
//   512-word pages                 as GBBM2, with the 8-bit spare rule on
//                                  every bus
//   read range                     the user blocks and the three PCB blocks
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "schemes/reservoir/ReservoirCore.h"

inline constexpr char kGbbm2UpcbFile[] = "..\\BBMgr_GBBM2_UPCB.cpp";

class BBMgr_GBBM2_UPCB : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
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
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  // Ends a read pass.
  void NewImageDataNotify() override { m_read_moved_posted = false; }
  ~BBMgr_GBBM2_UPCB() override;
  virtual int PCBBufferGenerate();
  virtual int CalculateReplacementBlks();
  // The image's page of any block for all sockets: from the host's window
  // when it lies wholly inside, else fetched into m_extra_page_p.
  virtual void PageDataGetExtra(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi);

  void SetSpareAreaValues(u8* data, u8* spare, u8 special_block);
  void SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 special_block);

  reservoir::ReservoirCore m_core{*this, reservoir::RESERVOIR_LAYOUT{2, 1}, kGbbm2UpcbFile};
  u32 (&m_UPCB1_blk)[4] = m_core.m_pcb_blk[0];
  u32 (&m_UPCB2_blk)[4] = m_core.m_pcb_blk[1];
  u32 (&m_LPCB_blk)[4] = m_core.m_pcb_blk[2];

  reservoir::Gbbm2PcbSet m_pcb{*this, m_core, kGbbm2UpcbFile,
                               reservoir::GBBM2_PCB_OPTIONS{
                                   false, true, true, nullptr, false, 0, 2, 1, 2, 0, 0, false, 4, nullptr}};
  u32 m_LPCB_Location = 0;
  u8* m_extra_page_p = nullptr;

 private:
  // The page lies wholly inside the host's window.
  bool InWindow(u32 blk, u32 page, const ImagePageInfo& impi) const;
  void BuffersFree();
  // The read-back of the LPCB's pages went to its own block this pass.
  bool m_read_moved_posted = false;
};
