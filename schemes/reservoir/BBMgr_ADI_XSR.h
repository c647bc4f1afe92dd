// BBMgr_ADI_XSR: the six-slot reservoir layout for targets that boot from
// the first 8 blocks ("XSR with ADI solution"). Pages, placement and the
// partition list are those of the PIA-file member, with these differences:
//
//   blocks 0..7      the boot loader ("BootCode SizeBlock" blocks, 0..7) is
//                    written past bad blocks from block 0 (block 0 itself
//                    not counted); the rest of the 8 blocks is not
//                    programmed and absorbs bad blocks, which take no
//                    replacement and are in no map
//   user area        from block 8, in place; 8 <= bad < unlocked start is
//                    replaced from the top and listed in the locked map
//   "LOCKPCHD"       names slot 5
//   large map pages  sectors 2 and 3 are a shared map header page
//                    (special_block 5) with its own spare piece
//   large spare      the 3-byte code at 8..10
//   partitions       the page lists the partitions read
//
// The PCB slots are the logical blocks from the RBA start for the
// translation and from the user-block count for the pages: the layout
// must make them one (the RBA at the device end, an image as large as the
// device).
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/rtos.h"
#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "schemes/reservoir/ReservoirCore.h"
#include "schemes/reservoir/XsrPartitionInfo.h"

inline constexpr char kAdiXsrFile[] = "..\\BBMgr_ADI_XSR.cpp";

class BBMgr_ADI_XSR : public BadBlockMgr {
 public:
  template <class... A>
  explicit BBMgr_ADI_XSR(A... a) : BadBlockMgr(a...) {
    m_core.m_replace_from = BOOT_AREA_BLOCKS;
    m_core.m_unlocked_min = BOOT_AREA_BLOCKS;
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum {
    PCB_PAGES = reservoir::Gbbm2PcbSet::PCB_PAGES,
    PCB_BLOCKS = 6,
    BOOT_AREA_BLOCKS = 8  // the boot loader's area; the user area follows
  };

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
  ~BBMgr_ADI_XSR() override;
  virtual int PCBBufferGenerate();
  virtual int CalculateReplacementBlks();

  void InitializePartInfo();
  void SetSpareAreaValues(u8* data, u8* spare, u8 special_block);
  // Bytes 0..7 the family's, 8..10 the code of data 0..511, 11..15 0xFF;
  // every special_block.
  void SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 special_block);
  void GetECC(const u8* data, u8* out);
  // Type 2 exchanges 16-bit pairs, type 4 reverses 32-bit words.
  void SwapEndianBuff(u8* buf, u32 bytes, u32 type);
  // Kept for the target tools; the scheme does not call them.
  void SwapEndianBuff(u8* buf, u32 n);
  u32 SwapEndian(u32 value);

  reservoir::ReservoirCore m_core{*this, reservoir::RESERVOIR_LAYOUT{4, 2}, kAdiXsrFile};
  u32 m_dwBootLoaderBlks = 0;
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
      *this, m_core, kAdiXsrFile,
      reservoir::GBBM2_PCB_OPTIONS{true, true, false, &m_part, false, 2, 4, 3, 5, 2,
                                   BOOT_AREA_BLOCKS, true, 5, &LargeSpare}};
  u8* (&m_pcb_page_p)[PCB_PAGES][4] = m_pcb.m_pcb_page_p;
  u8*& m_empty_map_page_p = m_pcb.m_empty_map_page_p;
  u8*& m_ff_page_p = m_pcb.m_ff_page_p;
  u8* (&m_compose_page_p)[4] = m_pcb.m_compose_page_p;
};
