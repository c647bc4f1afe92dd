// The GBBM 2.2 reservoir layout, shared by the "GBBM v2.2 for SMD Image
// Format" and "AMAX GBBM v2.2" schemes. Gbbm22Scheme holds the layout's
// state and work; Gbbm22Slots is the one scheme body both classes take: it
// puts the slots on BadBlockMgr and hands each to the Gbbm22Scheme.
//
// Six PCB blocks per socket follow the user blocks as logical blocks
// (U = m_usUBABlkAmount):
//
//   U + 0  slot 0  blank PCB 1     lowest good RBA block
//   U + 1  slot 1  blank PCB 2     next good block above
//   U + 2  slot 2  first UPCB      next good block above
//   U + 3  slot 3  second UPCB     next good block above
//   U + 4  slot 4  first LPCB      highest good block of the device
//   U + 5  slot 5  second LPCB     next good block below
//
// Seven pages are built per socket, by special_block:
//   0 "ULOCKPCH" naming slot 3    1 the XSR partition page
//   2 "LOCKPCHD" naming slot 5    3 unlocked map, 4 locked map (four
//   5 "ULOCKPCH" naming slot 2      512-byte sectors where the page has them)
//   6 the EPIA page
//
// Where they go (slots 0 and 1 are 0xFF on every page, one buffer for all
// sockets; slot 5 is 0xFF per socket):
//
//   512 words, 8-bit    slot 2: pages 0-1 B0, 2-3 FF, 4.. B3
//                       slot 4: pages 0-1 B2, 2-3 B1, 4.. B4; slot 3 FF
//   512 words, 16-bit   the buffer with its sector 0 twice:
//                       slot 2: page 0 B0, 1 FF, 2-3 B3, 4.. FF
//                       slot 4: page 0 B2, 1 B1, 2-3 B4, 4.. FF; slot 3 FF
//   2048 bytes main     four sectors x.n (sector n of buffer x) and four
//   (1024 words 16-bit, 16-byte spare pieces, each piece the buffer's own
//   2048 words 8-bit)   (B0's for B5, B6) with its bytes 8..10 the inverted
//                       code of its sector:
//                       slot 2 page 0: 0.0 0.0 FF FF (1024) / 0.0 0.0 6.0 6.0
//                       slot 3 page 0: FF (1024) / 5.0 5.0 6.0 6.0
//                       slot 2 page 1, slot 3 page 1 (2048): 3.0 3.0 3.1 3.1
//                       slot 4 page 0: 2.0 2.0 1.0 1.0
//                       slot 4 page 1: 4.0 4.0 4.1 4.1; every other page FF
//
// The 28 page buffers are cut from the host's work space (not owned); the
// compose buffers, the 0xFF page and the partition table come from the
// module heap and are freed with the scheme.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/reservoir/ReservoirCore.h"
#include "schemes/reservoir/XsrPartitionInfo.h"
#include "schemes/reservoir/XsrPcbPages.h"
#include "platform/rtos.h"

namespace reservoir {

enum GBBM22_PAGE_E {
  G22_PAGE_UNLOCKED_HEADER = PCB_PAGE_UNLOCKED_HEADER,  // names slot 3
  G22_PAGE_PARTITION = 1,
  G22_PAGE_LOCKED_HEADER = PCB_PAGE_LOCKED_HEADER,      // names slot 5
  G22_PAGE_UNLOCKED_MAP = PCB_PAGE_UNLOCKED_MAP,
  G22_PAGE_LOCKED_MAP = PCB_PAGE_LOCKED_MAP,
  G22_PAGE_SECOND_HEADER = 5,                           // "ULOCKPCH" naming slot 2
  G22_PAGE_EPIA = 6
};

class Gbbm22Scheme {
 public:
  enum {
    PCB_PAGES = 7,
    PCB_BLOCKS = 6,
    WORK_BUFFERS = PCB_PAGES * BadBlockMgr::MAX_SOCKET_NUM,  // 28
    MAP_SECTORS = 4,
    MAP_LIMIT = 2 * PCB_MAP_ENTRIES  // listed blocks the placed sectors hold
  };

  Gbbm22Scheme(BadBlockMgr& mgr, const char* file);
  ~Gbbm22Scheme();
  Gbbm22Scheme(const Gbbm22Scheme&) = delete;
  Gbbm22Scheme& operator=(const Gbbm22Scheme&) = delete;

  // The slots, in the schemes' order.
  void Initialize();
  void BlockNumTranslate(u32 logical, u32 phys[4]);
  u32 NumBlocksProgGet() const { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }
  u32 NumBlocksReadGet() const { return m_core.m_usUBABlkAmount; }
  u32 NumWordsProgPerPageGet(u32 blk) const { return m_core.WordsProgPerPage(blk); }
  u32 NumWordsReadPerPageGet() const { return m_core.WordsReadPerPage(); }
  // rebuild_at_start: all pages are built again when the engine asks for
  // logical block 0, page 0.
  void PageDataGet(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi, bool rebuild_at_start);
  int BadBlocksReadNotify();
  int PCBBufferGenerate();
  int CalculateReplacementBlks();

  void InitializePartInfo();
  // The spare of a 512-byte page (16 bytes) and of a large page (bytes
  // 0..7) for special_block 0..6.
  void SetSpareAreaValues(u8* data, u8* spare, u8 special_block);
  void SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 special_block);
  // Kept for the target tools; the scheme does not call them.
  u32 SwapEndian(u32 value) { return PcbSwap32(value); }
  void SwapEndianBuff(u8* buf, u32 n) { PcbPairsExchange(buf, n); }
  void ECC_GenM() {}
  void TransferByteToDWord() {}

  ReservoirCore m_core;
  u32 (&m_blank_PCB1_blk)[4] = m_core.m_pcb_blk[0];
  u32 (&m_blank_PCB2_blk)[4] = m_core.m_pcb_blk[1];
  u32 (&m_first_UPCB_blk)[4] = m_core.m_pcb_blk[2];
  u32 (&m_second_UPCB_blk)[4] = m_core.m_pcb_blk[3];
  u32 (&m_first_LPCB_blk)[4] = m_core.m_pcb_blk[4];
  u32 (&m_second_LPCB_blk)[4] = m_core.m_pcb_blk[5];

  XsrPartitionList m_part;
  EpiaRecord m_epia;

  u8 m_bus_width;
  u32 m_pcb_page_bytes = 0;
  // Per special_block and socket, in the host's work space.
  u8* m_pcb_page_p[PCB_PAGES][4] = {};
  // From the module heap.
  u8* m_compose_page_p[4] = {};
  u8* m_ff_page_p = nullptr;

 private:
  // How PCB pages are laid out on this device.
  enum LAYOUT_E { LAYOUT_SMALL_X8, LAYOUT_SMALL_X16, LAYOUT_LARGE };
  // One sector of a composed page: sector `sector` of buffer `buf`, or
  // 0xFF when buf is negative.
  struct SECTOR_SRC {
    int buf;
    u32 sector;
  };

  // The layout of this device, or the 552 of a geometry without one.
  LAYOUT_E LayoutCheck();
  void BuffersTake();
  void PagesBuild(u32 d, LAYOUT_E layout, bool exchange);
  // 0xFF for every socket: one buffer for all, or per socket.
  void FfPage(BadBlockMgr::DATA_MODE_E& mode, u8* data[4], bool same_for_all);
  // Four sectors and their spare pieces (2048-byte main areas).
  void SectorsPage(const SECTOR_SRC (&src)[4], u8* data[4]);

  BadBlockMgr& m_mgr;
  const char* const m_file;
};

// The scheme body: the slots in the schemes' order, each handed to the
// Gbbm22Scheme. File is the member's source file name (errors carry it);
// Rebuild builds the pages again at logical block 0, page 0.
template <const char* File, bool Rebuild>
class Gbbm22Slots : public BadBlockMgr {
 public:
  template <class... A>
  explicit Gbbm22Slots(A... a) : BadBlockMgr(a...) {}

  void Initialize() override { m_g22.Initialize(); }
  void BlockNumTranslate(u32 logical, u32 phys[4]) override {
    m_g22.BlockNumTranslate(logical, phys);
  }
  u32 NumBlocksProgGet() override { return m_g22.NumBlocksProgGet(); }
  u32 NumBlocksReadGet() override { return m_g22.NumBlocksReadGet(); }
  u32 NumWordsProgPerPageGet(u32 blk, u32 /*page*/) override {
    return m_g22.NumWordsProgPerPageGet(blk);
  }
  u32 NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) override {
    return m_g22.NumWordsReadPerPageGet();
  }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override {
    m_g22.PageDataGet(blk, page, mode, data, impi, Rebuild);
  }
  int BadBlocksReadNotify() override { return m_g22.BadBlocksReadNotify(); }
  void NewImageDataNotify() override {}
  ~Gbbm22Slots() override = default;
  // Chooses the blocks, then builds every socket's pages; nonzero when no
  // socket is left.
  virtual int PCBBufferGenerate() { return m_g22.PCBBufferGenerate(); }
  // The PCB and replacement blocks of every socket; 1 when a socket it
  // failed was the last one.
  virtual int CalculateReplacementBlks() { return m_g22.CalculateReplacementBlks(); }

  Gbbm22Scheme m_g22{*this, File};
};

}  // namespace reservoir
