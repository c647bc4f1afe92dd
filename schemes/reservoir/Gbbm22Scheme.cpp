// The GBBM 2.2 layout: settings and areas through the reservoir core, the
// page buffers, the building of each socket's seven pages and their
// placement by page size.
#include "schemes/reservoir/Gbbm22Scheme.h"

#include <cstdio>
#include <cstring>

#include "ecc/free_functions.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace reservoir {

namespace {

const u32 kSector = PCB_SECTOR_BYTES;
const u32 kSectors = 4;
const u32 kSparePiece = 16;
// A composed page: four sectors and four spare pieces.
const u32 kComposedMainBytes = kSectors * kSector;
const u32 kComposedSpareBytes = kSectors * kSparePiece;
// Bytes of a spare piece that carry the sector's code.
const u32 kPieceCode = 8;

}  // namespace

Gbbm22Scheme::Gbbm22Scheme(BadBlockMgr& mgr, const char* file)
    : m_core(mgr, RESERVOIR_LAYOUT{4, 2}, file),
      m_bus_width((u8)mgr.m_dev_width),
      m_mgr(mgr),
      m_file(file) {}

Gbbm22Scheme::~Gbbm22Scheme() {
  // The page buffers belong to the host's work space.
  for (u8*& p : m_compose_page_p) {
    delete[] p;
    p = nullptr;
  }
  delete[] m_ff_page_p;
  m_ff_page_p = nullptr;
  delete[] m_part.m_part_table_p;
  m_part.m_part_table_p = nullptr;
}

void Gbbm22Scheme::InitializePartInfo() { PartitionListRead(m_mgr, m_part, m_file); }

void Gbbm22Scheme::Initialize() {
  InitializePartInfo();
  m_core.LimitRead();
  m_mgr.BadBlockMgr::Initialize();
  BuffersTake();
  m_core.AreasRead();
  m_core.UnlockedStartPost();
  EpiaRead(m_mgr, m_epia, m_file);
  m_core.AreasCheck();
  // The PCB blocks are always erased and programmed, whatever the user chose.
  m_core.PcbMapsSelect(NumBlocksReadGet(), NumBlocksProgGet());
}

void Gbbm22Scheme::BuffersTake() {
  m_pcb_page_bytes = m_mgr.m_dev_word_size * (m_mgr.m_page_size + m_mgr.m_spare_sz_words);
  u8* ws = nullptr;
  const u32 ws_bytes = m_mgr.m_flashapi_p->WorkSpaceGet(&ws);
  if (ws == nullptr || (u64)ws_bytes < (u64)WORK_BUFFERS * m_pcb_page_bytes) {
    m_core.Raise(545, __LINE__, "Work Space not large enough, check Database !!!");
    return;
  }
  for (u32 sb = 0; sb < PCB_PAGES; ++sb)
    for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
      u8* p = ws + (sb * BadBlockMgr::MAX_SOCKET_NUM + d) * m_pcb_page_bytes;
      memset(p, 0xFF, m_pcb_page_bytes);
      m_pcb_page_p[sb][d] = p;
    }
  auto page_new = [this](u8*& p) {
    if (p == nullptr) p = new u8[m_pcb_page_bytes];
    memset(p, 0xFF, m_pcb_page_bytes);
  };
  if (m_part.m_part_table_p == nullptr)
    m_part.m_part_table_p = new u32[XSR_PART_MAX * XSR_PART_FIELDS];
  memset(m_part.m_part_table_p, 0xFF, XSR_PART_TABLE_BYTES);
  for (u8*& p : m_compose_page_p) page_new(p);
  page_new(m_ff_page_p);
}

void Gbbm22Scheme::BlockNumTranslate(u32 logical, u32 phys[4]) {
  m_core.Translate(logical, phys, NumBlocksProgGet());
}

Gbbm22Scheme::LAYOUT_E Gbbm22Scheme::LayoutCheck() {
  const PCB_SPARE_RULE_E rule = PcbSpareRule(m_mgr.m_page_size, m_bus_width);
  if (rule == PCB_SPARE_UNDER_DEVELOPMENT) {
    m_core.Raise(552, __LINE__, "Under development.");
    return LAYOUT_SMALL_X8;
  }
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  const u32 spare = m_mgr.m_spare_sz_bytes;
  // The large layout is four sectors and four pieces: a main area of
  // exactly 2048 bytes (1024 words on a 16-bit bus, 2048 on an 8-bit one).
  if (rule == PCB_SPARE_SMALL_X8 && main >= kSector && spare >= PCB_SMALL_SPARE_BYTES)
    return LAYOUT_SMALL_X8;
  if (rule == PCB_SPARE_SMALL_X16 && main >= 2 * kSector && spare >= XSR_WIDE_SPARE_BYTES)
    return LAYOUT_SMALL_X16;
  if (rule == PCB_SPARE_LARGE && main == kComposedMainBytes && spare >= kComposedSpareBytes)
    return LAYOUT_LARGE;
  dbgprintf("m_page_size = %d\n", (int)m_mgr.m_page_size);
  m_core.Raise(552, __LINE__, "Not defined spare area.");
  return LAYOUT_SMALL_X8;
}

int Gbbm22Scheme::BadBlocksReadNotify() {
  const int result = m_mgr.BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return PCBBufferGenerate();
}

int Gbbm22Scheme::CalculateReplacementBlks() {
  const int result = m_core.ReplacementsCalculate();
  m_core.SlotsTrace();
  return result;
}

int Gbbm22Scheme::PCBBufferGenerate() {
  m_part.TableBuild();
  int result = CalculateReplacementBlks();
  if (result != 0) return result;
  if (m_ff_page_p == nullptr) {
    m_core.Raise(32, __LINE__, "not intialized");
    return 0;
  }
  const bool exchange = m_mgr.m_dev_word_size == 2 &&
                        m_mgr.m_flashapi_p->OptionFlagGet(OPTION_FLAG_BYTE_ORDER) == 0;
  bool checked = false;
  LAYOUT_E layout = LAYOUT_SMALL_X8;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    for (u32 sb : {G22_PAGE_UNLOCKED_MAP, G22_PAGE_LOCKED_MAP, G22_PAGE_PARTITION, G22_PAGE_EPIA})
      memset(m_pcb_page_p[sb][d], 0xFF, m_pcb_page_bytes);
    if (!m_core.MapFits(d, MAP_LIMIT, result)) continue;
    // No page byte is written before the device is known to have a layout.
    if (!checked) {
      layout = LayoutCheck();
      checked = true;
    }
    PagesBuild(d, layout, exchange);
  }
  return result;
}

void Gbbm22Scheme::PagesBuild(u32 d, LAYOUT_E layout, bool exchange) {
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  const BadBlockMgr::BB_LIST_ENTRY* list = m_mgr.m_bad_list_p[d];
  const u32 listed = m_mgr.m_num_listed[d];
  const u32 unlocked = m_core.m_UnlockedAreaStartBlk;
  const u32 rba = m_core.m_usRBAStartNo;
  for (u8 sb = 0; sb < PCB_PAGES; ++sb) {
    u8* p = m_pcb_page_p[sb][d];
    switch (sb) {
      case G22_PAGE_UNLOCKED_HEADER:
        PcbHeaderPageWrite(p, "ULOCKPCH", m_second_UPCB_blk[d]);
        break;
      case G22_PAGE_PARTITION:
        XsrPartitionPageWrite(p, main, m_part, 0xFF);
        break;
      case G22_PAGE_LOCKED_HEADER:
        PcbHeaderPageWrite(p, "LOCKPCHD", m_second_LPCB_blk[d]);
        break;
      case G22_PAGE_UNLOCKED_MAP:
        XsrBlockMapSectorsWrite(p, main, list, listed, unlocked, rba, rba, MAP_SECTORS);
        break;
      case G22_PAGE_LOCKED_MAP:
        XsrBlockMapSectorsWrite(p, main, list, listed, 0, unlocked, rba, MAP_SECTORS);
        break;
      case G22_PAGE_SECOND_HEADER:
        PcbHeaderPageWrite(p, "ULOCKPCH", m_first_UPCB_blk[d]);
        break;
      default:
        EpiaPageWrite(p, main, m_epia, 0xFF);
        break;
    }
    switch (layout) {
      case LAYOUT_SMALL_X8:
        SetSpareAreaValues(p, p + main, sb);
        break;
      case LAYOUT_SMALL_X16:
        XsrWideSpareWrite(p + main);
        break;
      case LAYOUT_LARGE:
        SetSpareAreaValuesLargeDW(p, p + main, sb);
        break;
    }
    if (exchange) PcbPairsExchange(p, m_pcb_page_bytes);
  }
}

void Gbbm22Scheme::SetSpareAreaValues(u8* data, u8* spare, u8 special_block) {
  if (special_block >= PCB_PAGES) {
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

void Gbbm22Scheme::SetSpareAreaValuesLargeDW(u8* /*data*/, u8* spare, u8 special_block) {
  if (special_block >= PCB_PAGES) {
    dbgprintf("special_block = %d\n", (int)special_block);
    m_core.Raise(552, __LINE__, "Not a special block.");
    return;
  }
  XsrLargeSpareWrite(spare);
}

void Gbbm22Scheme::PageDataGet(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                               ImagePageInfo& impi, bool rebuild_at_start) {
  if (blk >= NumBlocksProgGet() || page >= m_mgr.m_pages_per_blk) {
    m_core.Raise(40, __LINE__, nullptr);
    return;
  }
  // The result is left: the power-up with the same lists already ended the
  // job when no socket was left.
  if (rebuild_at_start && blk == 0 && page == 0) (void)PCBBufferGenerate();
  if (!m_core.IsPcbBlock(blk)) {
    m_mgr.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  const u32 k = blk - m_core.m_usUBABlkAmount;
  if (k >= PCB_BLOCKS) {
    m_core.Raise(40, __LINE__, nullptr);
    return;
  }
  if (blk == 511) dbgprintf("block_num = 511, blk_num = %d\n", (int)k);
  const LAYOUT_E layout = LayoutCheck();
  if (m_ff_page_p == nullptr) {
    m_core.Raise(32, __LINE__, "not intialized");
    return;
  }
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  if (k < 2) {
    FfPage(mode, data, true);
    return;
  }
  const bool upcb = k == 2;
  if (k == 5 || (k == 3 && layout != LAYOUT_LARGE)) {
    FfPage(mode, data, false);
    return;
  }
  if (layout != LAYOUT_LARGE) {
    XsrSmallPlace(upcb ? XSR_SMALL_HEADER_BLOCK : XSR_SMALL_TABLE_BLOCK, page,
                  layout == LAYOUT_SMALL_X16, m_pcb_page_p, m_compose_page_p, m_ff_page_p,
                  m_pcb_page_bytes, mode, data);
    return;
  }
  const bool words_1024 = m_mgr.m_page_size == 1024;
  const int kFf = -1;
  const SECTOR_SRC map_u[4] = {{G22_PAGE_UNLOCKED_MAP, 0}, {G22_PAGE_UNLOCKED_MAP, 0},
                               {G22_PAGE_UNLOCKED_MAP, 1}, {G22_PAGE_UNLOCKED_MAP, 1}};
  if (page >= 2 || (k == 3 && words_1024)) {
    FfPage(mode, data, false);
  } else if (k == 4) {
    const SECTOR_SRC hdr[4] = {{G22_PAGE_LOCKED_HEADER, 0}, {G22_PAGE_LOCKED_HEADER, 0},
                               {G22_PAGE_PARTITION, 0}, {G22_PAGE_PARTITION, 0}};
    const SECTOR_SRC map[4] = {{G22_PAGE_LOCKED_MAP, 0}, {G22_PAGE_LOCKED_MAP, 0},
                               {G22_PAGE_LOCKED_MAP, 1}, {G22_PAGE_LOCKED_MAP, 1}};
    SectorsPage(page == 0 ? hdr : map, data);
  } else if (page == 1) {
    SectorsPage(map_u, data);
  } else if (upcb) {
    const int tail = words_1024 ? kFf : (int)G22_PAGE_EPIA;
    const SECTOR_SRC hdr[4] = {{G22_PAGE_UNLOCKED_HEADER, 0}, {G22_PAGE_UNLOCKED_HEADER, 0},
                               {tail, 0}, {tail, 0}};
    SectorsPage(hdr, data);
  } else {
    const SECTOR_SRC hdr[4] = {{G22_PAGE_SECOND_HEADER, 0}, {G22_PAGE_SECOND_HEADER, 0},
                               {G22_PAGE_EPIA, 0}, {G22_PAGE_EPIA, 0}};
    SectorsPage(hdr, data);
  }
}

void Gbbm22Scheme::FfPage(BadBlockMgr::DATA_MODE_E& mode, u8* data[4], bool same_for_all) {
  mode = same_for_all ? BadBlockMgr::DATA_MODE_SAME_FOR_ALL : BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) data[d] = m_ff_page_p;
}

void Gbbm22Scheme::SectorsPage(const SECTOR_SRC (&src)[4], u8* data[4]) {
  const u32 main = m_mgr.m_mainarea_sz_bytes;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    u8* c = m_compose_page_p[d];
    memset(c, 0xFF, m_pcb_page_bytes);
    for (u32 s = 0; s < kSectors; ++s) {
      if (src[s].buf < 0) continue;
      const u32 x = (u32)src[s].buf;
      u8* sector = c + s * kSector;
      u8* piece = c + main + s * kSparePiece;
      memcpy(sector, m_pcb_page_p[x][d] + src[s].sector * kSector, kSector);
      // The second header and the EPIA page carry the first header's piece.
      const u32 piece_from = x >= G22_PAGE_SECOND_HEADER ? (u32)G22_PAGE_UNLOCKED_HEADER : x;
      memcpy(piece, m_pcb_page_p[piece_from][d] + main, kSparePiece);
      // The code of the sector as it is stored, inserted unexchanged.
      EccGen3(sector, true);
      piece[kPieceCode] = ecc_gen[0];
      piece[kPieceCode + 1] = ecc_gen[1];
      piece[kPieceCode + 2] = ecc_gen[2];
    }
    data[d] = c;
  }
}

}  // namespace reservoir
