// BBMgr_GBBM2: settings and areas through the reservoir core, the page
// buffers, the building of each socket's PCB pages and their placement.
#include "schemes/reservoir/BBMgr_GBBM2.h"

#include <cstdio>
#include <cstring>

#include "ecc/free_functions.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

// The large-page composition: four 512-byte sectors, four 16-byte spare
// pieces.
const u32 kSectors = 4;
const u32 kSparePiece = 16;
const u32 kComposedMainBytes = kSectors * reservoir::PCB_SECTOR_BYTES;
const u32 kComposedSpareBytes = kSectors * kSparePiece;
// Bytes of the map page's header that a "map header" sector carries.
const u32 kMapHeaderBytes = 4;
// The block field of a header page.
const u32 kHeaderBlockField = 10;
// The XSR member's marked sector (bytes 4..7) and spare piece (byte 4).
const u8 kMarkedSector[4] = {0x01, 0xF8, 0x00, 0x00};
const u32 kMarkedAt = 4;
// Where a sector's code lies in its spare piece.
const u32 kPieceCode = 8;

}  // namespace

namespace reservoir {

void Gbbm2PcbSet::BuffersFree() {
  for (auto& per_socket : m_pcb_page_p)
    for (u8*& p : per_socket) {
      delete[] p;
      p = nullptr;
    }
  for (u8*& p : m_compose_page_p) {
    delete[] p;
    p = nullptr;
  }
  delete[] m_ff_page_p;
  m_ff_page_p = nullptr;
  delete[] m_empty_map_page_p;
  m_empty_map_page_p = nullptr;
  if (m_options.partition != nullptr) {
    delete[] m_options.partition->m_part_table_p;
    m_options.partition->m_part_table_p = nullptr;
  }
}

void Gbbm2PcbSet::BuffersPrepare() {
  auto page_new = [this](u8*& p) {
    if (p == nullptr) p = new u8[m_pcb_page_bytes];
    memset(p, 0xFF, m_pcb_page_bytes);
  };
  for (auto& per_socket : m_pcb_page_p)
    for (u8*& p : per_socket) page_new(p);
  for (u8*& p : m_compose_page_p) page_new(p);
  page_new(m_ff_page_p);
  if (m_options.empty_map) page_new(m_empty_map_page_p);
  if (m_options.partition != nullptr) {
    u32*& table = m_options.partition->m_part_table_p;
    if (table == nullptr) table = new u32[XSR_PART_MAX * XSR_PART_FIELDS];
    memset(table, 0xFF, XSR_PART_TABLE_BYTES);
  }
}

void Gbbm2PcbSet::XsrPageGet(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                             ImagePageInfo& impi, u32 prog_blocks) {
  if (UserPageServe(blk, page, mode, data, impi, prog_blocks)) return;
  if (blk == 511)
    dbgprintf("block_num = 511, blk_num = %d\n", (int)(blk - m_core.m_usUBABlkAmount));
  Place(blk, page, mode, data, impi, nullptr);
}

void Gbbm2PcbSet::PartitionTableBuild() {
  if (m_options.partition != nullptr) TableBuildScaled(m_mgr, *m_options.partition, m_file);
}

bool Gbbm2PcbSet::Exchanged() const {
  return m_mgr.m_dev_word_size == 2 &&
         m_mgr.m_flashapi_p->OptionFlagGet(OPTION_FLAG_BYTE_ORDER) == 0;
}

PCB_SPARE_RULE_E Gbbm2PcbSet::Rule() const {
  return PcbSpareRule(m_mgr.m_page_size, m_options.small_spare_by_bus ? m_bus_width : 8);
}

void Gbbm2PcbSet::SpareRuleCheck() {
  u32 need_main = 0, need_spare = 0;
  const u32 page_size = m_mgr.m_page_size;
  switch (Rule()) {
    case PCB_SPARE_UNDER_DEVELOPMENT:
      m_core.Raise(552, __LINE__, "Under development.");
      return;
    case PCB_SPARE_UNDEFINED:
      need_spare = ~0u;
      break;
    case PCB_SPARE_SMALL_X8:
      need_spare = PCB_SMALL_SPARE_BYTES;
      break;
    case PCB_SPARE_SMALL_X16:
      if (m_options.partition != nullptr) need_spare = XSR_WIDE_SPARE_BYTES;
      break;
    case PCB_SPARE_SMALL_UNCHANGED:
      // The XSR placement knows 8- and 16-bit buses only.
      if (m_options.partition != nullptr) need_spare = ~0u;
      break;
    case PCB_SPARE_LARGE:
      need_spare = PCB_LARGE_SPARE_BYTES;
      // A composed page takes four whole sectors and spare pieces.
      if (page_size == 1024 || (page_size == 2048 && m_options.large_2048)) {
        need_main = kComposedMainBytes;
        need_spare = kComposedSpareBytes;
        // The XSR compositions fill a main area of exactly four sectors.
        if (m_options.partition != nullptr && m_mgr.m_mainarea_sz_bytes != need_main)
          need_spare = ~0u;
      }
      break;
  }
  if (m_mgr.m_spare_sz_bytes < need_spare || m_mgr.m_mainarea_sz_bytes < need_main) {
    dbgprintf("m_page_size = %d\n", (int)page_size);
    m_core.Raise(552, __LINE__, "Not defined spare area.");
  }
}

bool Gbbm2PcbSet::UserPageServe(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi, u32 prog_blocks) {
  if (blk >= prog_blocks || page >= m_mgr.m_pages_per_blk) {
    m_core.Raise(40, __LINE__, nullptr);
    return true;
  }
  if (m_core.IsPcbBlock(blk)) return false;
  m_mgr.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  return true;
}

void Gbbm2PcbSet::Place(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                        ImagePageInfo& impi, const u8* page0_base) {
  const u32 page_size = m_mgr.m_page_size;
  if ((page_size == 2048 && !m_options.large_2048) || page_size == 256) {
    m_core.Raise(552, __LINE__, "Under development.");
    return;
  }
  SpareRuleCheck();
  if (page_size != 512 && page_size != 1024 && page_size != 2048) return;  // raised above
  if (m_ff_page_p == nullptr) {
    m_core.Raise(32, __LINE__, "not intialized");
    return;
  }
  const u32 k = blk - m_core.m_usUBABlkAmount;
  if (k < m_options.blank_slots) {
    mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) data[d] = m_ff_page_p;
    return;
  }
  if (page_size != 512) {
    PagesCompose(k, page, data, page0_base);
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    return;
  }
  if (m_options.partition != nullptr) {
    const XSR_SMALL_ROLE_E role = k == m_options.header_slot  ? XSR_SMALL_HEADER_BLOCK
                                  : k == m_options.table_slot ? XSR_SMALL_TABLE_BLOCK
                                                              : XSR_SMALL_BLANK_BLOCK;
    XsrSmallPlace(role, page, Rule() == PCB_SPARE_SMALL_X16, m_pcb_page_p, m_compose_page_p,
                  m_ff_page_p, m_pcb_page_bytes, mode, data);
    return;
  }
  // 512 words: which page each socket gets; -1 is the shared 0xFF page.
  int src = -1;
  if (k == m_options.header_slot) {
    src = page < 2 ? PCB_PAGE_UNLOCKED_HEADER : page < 4 ? -1 : PCB_PAGE_UNLOCKED_MAP;
  } else if (k == m_options.table_slot) {
    if (page >= 2 && page < 4) {
      // The LPCB keeps the image's own pages 2 and 3.
      m_mgr.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
      return;
    }
    src = page < 2 ? PCB_PAGE_LOCKED_HEADER : PCB_PAGE_LOCKED_MAP;
  }
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) data[d] = src < 0 ? m_ff_page_p : m_pcb_page_p[src][d];
}

void Gbbm2PcbSet::PagesCompose(u32 k, u32 page, u8* data[4], const u8* page0_base) {
  // UPCB#2 of the members that place it carries what UPCB#1 does.
  const bool second = m_options.both_upcbs && k == 1;
  const bool upcb = k == m_options.header_slot || second;
  if ((!upcb && k != m_options.table_slot) || page >= 2) {
    for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) data[d] = m_ff_page_p;
    return;
  }
  const u32 src_page = page == 0 ? (upcb ? PCB_PAGE_UNLOCKED_HEADER : PCB_PAGE_LOCKED_HEADER)
                                 : (upcb ? PCB_PAGE_UNLOCKED_MAP : PCB_PAGE_LOCKED_MAP);
  const u8* base = page == 0 && page0_base != nullptr ? page0_base : m_ff_page_p;
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  const u32 sector = PCB_SECTOR_BYTES;
  const bool exchange = second && page == 0 && Exchanged();
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    u8* c = m_compose_page_p[d];
    const u8* src = m_pcb_page_p[src_page][d];
    memcpy(c, base, m_pcb_page_bytes);
    for (u32 s = 0; s < 2; ++s) {
      memcpy(c + s * sector, src, sector);
      memcpy(c + main + s * kSparePiece, src + main, kSparePiece);
      // UPCB#2's header copies name UPCB#1.
      if (second && page == 0) {
        const u32 upcb1 = m_core.m_pcb_blk[0][d];
        u8* field = c + s * sector + kHeaderBlockField;
        field[exchange ? 1 : 0] = (u8)upcb1;
        field[exchange ? 0 : 1] = (u8)(upcb1 >> 8);
      }
    }
    if (page == 1) {
      for (u32 s = 2; s < kSectors; ++s) {
        if (m_options.empty_map) {
          memcpy(c + s * sector, m_empty_map_page_p, sector);
          memcpy(c + main + s * kSparePiece, m_empty_map_page_p + main, kSparePiece);
        } else {
          memcpy(c + s * sector, src, kMapHeaderBytes);
          memcpy(c + main + s * kSparePiece, src + main, kSparePiece);
        }
      }
    }
    if (m_options.partition != nullptr && page == 0) XsrTailCompose(c, upcb, d);
    if (m_options.xsr_marked) XsrSectorCodesWrite(c);
    data[d] = c;
  }
}

void Gbbm2PcbSet::XsrTailCompose(u8* c, bool header_block, u32 d) {
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  const u8* part = m_pcb_page_p[PCB_PAGE_PARTITION][d];
  for (u32 s = 2; s < kSectors; ++s) {
    u8* sector = c + s * PCB_SECTOR_BYTES;
    u8* piece = c + main + s * kSparePiece;
    if (header_block) {
      // 0xFF (from the base page) unless marked.
      if (!m_options.xsr_marked) continue;
      memset(sector, 0xFF, PCB_SECTOR_BYTES);
      memcpy(sector + kMarkedAt, kMarkedSector, sizeof kMarkedSector);
      memset(piece, 0xFF, kSparePiece);
      piece[kMarkedAt] = 0xFE;
    } else {
      memcpy(sector, part, PCB_SECTOR_BYTES);
      memcpy(piece, part + main, kSparePiece);
    }
  }
}

void Gbbm2PcbSet::XsrSectorCodesWrite(u8* c) {
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  u8 halves[PCB_SECTOR_BYTES];
  for (u32 s = 0; s < kSectors; ++s) {
    // The code is taken over the sector with the 16-bit halves of every
    // 32-bit word exchanged (a b c d -> c d a b), 16-bit bit placement.
    const u8* sector = c + s * PCB_SECTOR_BYTES;
    for (u32 i = 0; i < PCB_SECTOR_BYTES; i += 4) {
      halves[i] = sector[i + 2];
      halves[i + 1] = sector[i + 3];
      halves[i + 2] = sector[i];
      halves[i + 3] = sector[i + 1];
    }
    u8 e[3];
    ECC_GenM(e, halves, 16);
    u8* piece = c + main + s * kSparePiece + kPieceCode;
    const u8 old11 = piece[3];
    piece[0] = e[1];
    piece[1] = e[0];
    piece[2] = old11;
    piece[3] = e[2];
  }
}

int Gbbm2PcbSet::Generate(int result) {
  if (result != 0) return result;
  if (m_ff_page_p == nullptr) {
    m_core.Raise(32, __LINE__, "not intialized");
    return 0;
  }
  const bool exchange = Exchanged();
  bool rule_checked = false;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    memset(m_pcb_page_p[PCB_PAGE_UNLOCKED_MAP][d], 0xFF, m_pcb_page_bytes);
    memset(m_pcb_page_p[PCB_PAGE_LOCKED_MAP][d], 0xFF, m_pcb_page_bytes);
    if (m_options.partition != nullptr)
      memset(m_pcb_page_p[PCB_PAGE_PARTITION][d], 0xFF, m_pcb_page_bytes);
    if (!m_core.MapFits(d, PCB_MAP_ENTRIES, result)) continue;
    // No page byte is written before the device is known to have a rule.
    if (!rule_checked) {
      SpareRuleCheck();
      rule_checked = true;
    }
    PagesBuild(d, exchange);
  }
  return result;
}

void Gbbm2PcbSet::PagesBuild(u32 d, bool exchange) {
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  const BadBlockMgr::BB_LIST_ENTRY* list = m_mgr.m_bad_list_p[d];
  const u32 listed = m_mgr.m_num_listed[d];
  const u32 unlocked = m_core.m_UnlockedAreaStartBlk;
  const u32 rba = m_core.m_usRBAStartNo;
  const u8 locked_code = m_options.xsr_marked ? 0x00 : (u8)PCB_MAP_CODE;
  for (u8 sb = 0; sb < PCB_PAGES; ++sb) {
    u8* p = m_pcb_page_p[sb][d];
    switch (sb) {
      case PCB_PAGE_UNLOCKED_HEADER:
        PcbHeaderPageWrite(p, "ULOCKPCH", m_core.m_pcb_blk[m_options.upcb_named][d]);
        break;
      case PCB_PAGE_LOCKED_HEADER:
        PcbHeaderPageWrite(p, "LOCKPCHD", m_core.m_pcb_blk[m_options.lpcb_named][d]);
        break;
      case PCB_PAGE_UNLOCKED_MAP:
        XsrBlockMapPageWrite(p, main, list, listed, unlocked, rba, rba);
        break;
      case PCB_PAGE_LOCKED_MAP:
        XsrBlockMapPageWrite(p, main, list, listed, m_options.locked_low, unlocked, rba,
                             locked_code);
        break;
      default:
        if (m_options.partition != nullptr) {
          memset(p + main, 0xFF, m_mgr.m_spare_sz_bytes);
          XsrPartitionPageWrite(p, main, *m_options.partition,
                                m_options.xsr_marked ? 0x00 : 0xFF);
        }
        break;
    }
    SpareAndOrder(p, sb, exchange);
  }
  if (m_options.empty_map) {
    // The map header alone, with its spare, rebuilt in every socket's pass.
    u8* p = m_empty_map_page_p;
    memset(p, 0xFF, m_pcb_page_bytes);
    XsrBlockMapPageWrite(p, main, list, 0, 0, 0, rba);
    SpareAndOrder(p, PCB_PAGE_EMPTY_MAP, exchange);
  }
}

void Gbbm2PcbSet::SpareAndOrder(u8* p, u8 sb, bool exchange) {
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  switch (Rule()) {
    case PCB_SPARE_SMALL_X8:
      SmallSpareWrite(p, p + main, sb);
      break;
    case PCB_SPARE_SMALL_X16:
      memset(p + main, 0xFF, m_mgr.m_spare_sz_bytes);
      if (m_options.partition != nullptr) XsrWideSpareWrite(p + main);
      break;
    case PCB_SPARE_LARGE:
      if (m_options.large_spare != nullptr)
        m_options.large_spare(m_mgr, p, p + main, sb);
      else
        LargeSpareWrite(p + main, sb);
      break;
    default:
      break;
  }
  if (exchange) m_mgr.BBMgr_SwapEndian(p, m_pcb_page_bytes, nullptr, 16);
}

void Gbbm2PcbSet::SmallSpareWrite(u8* data, u8* spare, u8 special_block) {
  if (special_block > m_options.max_special_block) {
    dbgprintf("special_block = %d\n", (int)special_block);
    m_core.Raise(552, __LINE__, "Not a special block.");
    return;
  }
  // The address names where the page belongs by the settings, even when the
  // block moved away from there.
  XsrSmallSpareWrite(data, spare, special_block,
                     PcbPageAddress(special_block, m_core.m_usRBAStartNo, m_mgr.m_dev_blocks,
                                    m_mgr.m_pages_per_blk));
}

void Gbbm2PcbSet::LargeSpareWrite(u8* spare, u8 special_block) {
  if (special_block > m_options.max_special_block) {
    dbgprintf("special_block = %d\n", (int)special_block);
    m_core.Raise(552, __LINE__, "Not a special block.");
    return;
  }
  XsrLargeSpareWrite(spare);
}

}  // namespace reservoir

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_GBBM2>(p); }

BBMgr_GBBM2::~BBMgr_GBBM2() {
  dbgprintf("BBMgr_GBBM2: dtor\n");
  m_pcb.BuffersFree();
}

void BBMgr_GBBM2::Initialize() {
  m_core.LimitRead();
  BadBlockMgr::Initialize();
  m_pcb.BuffersPrepare();
  m_core.AreasRead();
  m_core.OsSettingsRead();
  m_core.UnlockedStartPost();
  m_core.AreasCheck();
  // The PCB blocks are always erased and programmed, whatever the user chose.
  m_core.PcbMapsSelect(NumBlocksReadGet(), NumBlocksProgGet());
}

void BBMgr_GBBM2::BlockNumTranslate(u32 logical, u32 phys[4]) {
  m_core.Translate(logical, phys, NumBlocksProgGet());
}

u32 BBMgr_GBBM2::NumBlocksProgGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_GBBM2::NumBlocksReadGet() { return m_core.m_usUBABlkAmount; }

u32 BBMgr_GBBM2::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return m_core.WordsProgPerPage(blk);
}

u32 BBMgr_GBBM2::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_core.WordsReadPerPage();
}

void BBMgr_GBBM2::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                              ImagePageInfo& impi) {
  if (m_pcb.UserPageServe(blk, page, mode, data, impi, NumBlocksProgGet())) return;
  // LPCB page 0 on large pages lies over the image's own page.
  const u8* base = nullptr;
  if (blk - m_core.m_usUBABlkAmount == 2 && page == 0 && m_page_size == 1024) {
    DATA_MODE_E image_mode = DATA_MODE_SAME_FOR_ALL;
    u8* image[4] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(blk, page, image_mode, image, impi);
    if (image[0] == nullptr) return;
    base = image[0];
  }
  m_pcb.Place(blk, page, mode, data, impi, base);
}

int BBMgr_GBBM2::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return PCBBufferGenerate();
}

int BBMgr_GBBM2::CalculateReplacementBlks() { return m_core.ReplacementsCalculate(); }

int BBMgr_GBBM2::PCBBufferGenerate() { return m_pcb.Generate(CalculateReplacementBlks()); }

void BBMgr_GBBM2::SetSpareAreaValues(u8* data, u8* spare, u8 special_block) {
  m_pcb.SmallSpareWrite(data, spare, special_block);
}

void BBMgr_GBBM2::SetSpareAreaValuesLargeDW(u8* /*data*/, u8* spare, u8 special_block) {
  m_pcb.LargeSpareWrite(spare, special_block);
}

u32 BBMgr_GBBM2::SwapEndian(u32 value) { return reservoir::PcbSwap32(value); }

void BBMgr_GBBM2::SwapEndianBuff(u8* buf, u32 n) { reservoir::PcbPairsExchange(buf, n); }
