// BBMgr_GBBM2: the reservoir layout for GBBM2 flash drivers ("Samsung
// GBBM2"). The user blocks are written in place from the UBA start, each bad
// one to its own replacement out of the reserved block area (RBA) at the end
// of the device; three PCB blocks per socket follow the user blocks as
// logical blocks:
//
//   logical U + 0  UPCB#1  lowest good RBA block
//   logical U + 1  UPCB#2  next good block above it
//   logical U + 2  LPCB    highest good block of the device
//   (U = m_usUBABlkAmount, the number of user blocks)
//
// Where the generated pages go, by page size (bus words):
//
//   512 words       UPCB#1  pages 0, 1 "ULOCKPCH"; 2, 3 0xFF; 4.. unlocked map
//                   UPCB#2  0xFF
//                   LPCB    pages 0, 1 "LOCKPCHD"; 2, 3 the image's own
//                           pages of that logical block; 4.. locked map
//   1024 words      each page put together from four 512-byte sectors and
//   (2048 + 64      four 16-byte spare pieces:
//   bytes)          UPCB#1 page 0  header, header, FF, FF
//                   UPCB#1 page 1  map, map, map header, map header
//                   LPCB page 0    header, header, then the image's own
//                                  sectors 2, 3 and spare pieces 2, 3
//                   LPCB page 1    map, map, map header, map header
//                   every other PCB page 0xFF
//   2048, 256       not placed ("Under development.")
//
// A "map header" sector is 0xFF but for the map page's first 4 bytes as
// stored. The page formats are in XsrPcbPages.h.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/reservoir/ReservoirCore.h"
#include "schemes/reservoir/XsrPartitionInfo.h"
#include "schemes/reservoir/XsrPcbPages.h"

inline constexpr char kGbbm2File[] = "..\\BBMgr_GBBM2.cpp";

namespace reservoir {

// What a member changes in the shared pages and their placement.
struct GBBM2_PCB_OPTIONS {
  // Spare rule of 512-word pages: by the bus width, or the 8-bit rule on
  // every bus.
  bool small_spare_by_bus;
  // 2048-word pages are composed like 1024-word ones (else "Under
  // development.").
  bool large_2048;
  // On large pages UPCB#2 carries the header and the unlocked map as UPCB#1
  // does (naming UPCB#1), and both UPCB page 0s lie over the image's page.
  bool both_upcbs;
  // The XSR members: special_block 1 is this list's partition page, the
  // 16-bit 512-word spare is marked at bytes 5 and 21, 512-word pages take
  // the XSR placement, and large page 0 of the table block carries the
  // partition sector. Null for the other members.
  XsrPartitionList* partition;
  // The XSR scheme of three blocks: partition page 0x00-filled, locked map
  // FE FC 00 00, UPCB#1's large page 0 ends in two marked sectors, and every
  // composed sector's code goes into its spare piece.
  bool xsr_marked;
  // PCB slots (the core's) of the header block ("ULOCKPCH", unlocked map)
  // and the table block ("LOCKPCHD", locked map), and the slots the two
  // headers name. Slots below blank_slots are 0xFF for all sockets.
  u8 header_slot, table_slot, upcb_named, lpcb_named, blank_slots;
  // The locked map lists blocks from this one up to the unlocked start.
  u32 locked_low;
  // A shared page of the map header alone (special_block 5) fills sectors 2
  // and 3 of the large map pages.
  bool empty_map;
  // special_block numbers the spare writers accept.
  u8 max_special_block;
  // The large-page spare of special_block sb over its page data, when the
  // member writes its own (null: the family's bytes 0..7).
  void (*large_spare)(BadBlockMgr& mgr, u8* data, u8* spare, u8 sb);
};

// The page buffers of a GBBM2 member and the building and placement of its
// PCB pages, held by the scheme next to its reservoir core.
class Gbbm2PcbSet {
 public:
  enum { PCB_PAGES = 5 };

  Gbbm2PcbSet(BadBlockMgr& mgr, ReservoirCore& core, const char* file,
              const GBBM2_PCB_OPTIONS& options)
      : m_bus_width((u8)mgr.m_dev_width),
        m_pcb_page_bytes(mgr.m_dev_word_size * (mgr.m_page_size + mgr.m_spare_sz_words)),
        m_mgr(mgr),
        m_core(core),
        m_file(file),
        m_options(options) {}
  Gbbm2PcbSet(const Gbbm2PcbSet&) = delete;
  Gbbm2PcbSet& operator=(const Gbbm2PcbSet&) = delete;
  ~Gbbm2PcbSet() { BuffersFree(); }

  // Allocates (once) and fills with 0xFF every page buffer (and the
  // partition list's page-order table).
  void BuffersPrepare();
  void BuffersFree();

  // The rest of PCBBufferGenerate once the blocks are chosen: every
  // socket's pages; result 1 when a socket failed here was the last one.
  int Generate(int result);

  // The first steps of PageDataGet: 40 for a block or page out of range
  // (prog_blocks is the member's NumBlocksProgGet), the image window for a
  // user block. True when the call is served.
  bool UserPageServe(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                     ImagePageInfo& impi, u32 prog_blocks);
  // PageDataGet of the XSR members: the user pages, the trace of logical
  // block 511, the placement of the PCB pages.
  void XsrPageGet(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                  ImagePageInfo& impi, u32 prog_blocks);
  // The partition list's page-order table, with "Partition Table Format
  // start size" (the first step of the XSR members' PCBBufferGenerate).
  void PartitionTableBuild();
  // PageDataGet of PCB logical block blk. page0_base is the image page the
  // large-page page 0 of this block lies over (null: the 0xFF page).
  void Place(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
             ImagePageInfo& impi, const u8* page0_base);

  // The spare of a 512-byte page (16 bytes) and of a large page (bytes
  // 0..7) for special_block 0..4.
  void SmallSpareWrite(u8* data, u8* spare, u8 special_block);
  void LargeSpareWrite(u8* spare, u8 special_block);

  u8 m_bus_width;
  u32 m_pcb_page_bytes;
  // Per special_block and socket; the shared 0xFF page; per socket the
  // page put together for large pages. From the module heap.
  u8* m_pcb_page_p[PCB_PAGES][4] = {};
  u8* m_ff_page_p = nullptr;
  u8* m_compose_page_p[4] = {};
  // The map header page shared by all sockets (empty_map members).
  u8* m_empty_map_page_p = nullptr;

 private:
  bool Exchanged() const;
  PCB_SPARE_RULE_E Rule() const;
  // The spare rule of this device, or the 552 of a page size (or a spare
  // too small for its rule) that has none.
  void SpareRuleCheck();
  // Builds special_block 0..4 of socket d, and the shared map header page.
  void PagesBuild(u32 d, bool exchange);
  // The spare of page p (special_block sb) by the rule, then the exchange.
  void SpareAndOrder(u8* p, u8 sb, bool exchange);
  // The large page of PCB block k into each socket's compose buffer.
  void PagesCompose(u32 k, u32 page, u8* data[4], const u8* page0_base);
  // Sectors 2 and 3 of an XSR page 0: marked (UPCB#1) or socket d's
  // partition sector (LPCB), each with its spare piece.
  void XsrTailCompose(u8* c, bool header_block, u32 d);
  // Each sector's code into its spare piece of a composed XSR page.
  void XsrSectorCodesWrite(u8* c);

  BadBlockMgr& m_mgr;
  ReservoirCore& m_core;
  const char* const m_file;
  const GBBM2_PCB_OPTIONS m_options;
};

}  // namespace reservoir

class BBMgr_GBBM2 : public BadBlockMgr {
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
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_GBBM2() override;
  // Chooses the blocks, then builds every socket's pages; nonzero when no
  // socket is left.
  virtual int PCBBufferGenerate();
  // The PCB and replacement blocks of every socket; 1 when a socket it
  // failed was the last one.
  virtual int CalculateReplacementBlks();

  // The spare of a 512-byte page (16 bytes) and of a large page (bytes
  // 0..7) for special_block 0..4.
  void SetSpareAreaValues(u8* data, u8* spare, u8 special_block);
  void SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 special_block);
  // The four bytes of value reversed; the pairs of the first n bytes of buf
  // exchanged in place. Kept for the target tools; the scheme does not call
  // them.
  u32 SwapEndian(u32 value);
  void SwapEndianBuff(u8* buf, u32 n);

  reservoir::ReservoirCore m_core{*this, reservoir::RESERVOIR_LAYOUT{2, 1}, kGbbm2File};
  // The slots under their names.
  u32 (&m_UPCB1_blk)[4] = m_core.m_pcb_blk[0];
  u32 (&m_UPCB2_blk)[4] = m_core.m_pcb_blk[1];
  u32 (&m_LPCB_blk)[4] = m_core.m_pcb_blk[2];

  reservoir::Gbbm2PcbSet m_pcb{*this, m_core, kGbbm2File,
                               reservoir::GBBM2_PCB_OPTIONS{
                                   true, false, false, nullptr, false, 0, 2, 1, 2, 0, 0, false, 4, nullptr}};
  // The buffers under their names.
  u8& m_bus_width = m_pcb.m_bus_width;
  u32& m_pcb_page_bytes = m_pcb.m_pcb_page_bytes;
  u8* (&m_pcb_page_p)[PCB_PAGES][4] = m_pcb.m_pcb_page_p;
  u8*& m_ff_page_p = m_pcb.m_ff_page_p;
  u8* (&m_compose_page_p)[4] = m_pcb.m_compose_page_p;
};
