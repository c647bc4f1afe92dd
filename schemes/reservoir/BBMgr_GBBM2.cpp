// BBMgr_GBBM2: settings and areas through the reservoir core, the page
// buffers, the building of each socket's PCB pages and their placement.
#include "schemes/reservoir/BBMgr_GBBM2.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = kGbbm2File;

// The 1024-word composition: four 512-byte sectors, four 16-byte spare
// pieces, on a page of 2048 + 64 bytes.
const u32 kSectors = 4;
const u32 kSparePiece = 16;
const u32 kComposedMainBytes = kSectors * reservoir::PCB_SECTOR_BYTES;
const u32 kComposedSpareBytes = kSectors * kSparePiece;
// Bytes of the map page's header that a "map header" sector carries.
const u32 kMapHeaderBytes = 4;

}  // namespace

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_GBBM2>(p); }

BBMgr_GBBM2::~BBMgr_GBBM2() {
  dbgprintf("BBMgr_GBBM2: dtor\n");
  BuffersFree();
}

void BBMgr_GBBM2::BuffersFree() {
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
}

void BBMgr_GBBM2::Initialize() {
  m_core.LimitRead();
  BadBlockMgr::Initialize();

  auto page_new = [this](u8*& p) {
    if (p == nullptr) p = new u8[m_pcb_page_bytes];
    memset(p, 0xFF, m_pcb_page_bytes);
  };
  for (auto& per_socket : m_pcb_page_p)
    for (u8*& p : per_socket) page_new(p);
  for (u8*& p : m_compose_page_p) page_new(p);
  page_new(m_ff_page_p);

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

void BBMgr_GBBM2::SpareRuleCheck() {
  u32 need_main = 0, need_spare = 0;
  switch (reservoir::PcbSpareRule(m_page_size, m_bus_width)) {
    case reservoir::PCB_SPARE_UNDER_DEVELOPMENT:
      Raise(552, __LINE__, kFile, "Under development.");
      return;
    case reservoir::PCB_SPARE_UNDEFINED:
      need_spare = ~0u;
      break;
    case reservoir::PCB_SPARE_SMALL_X8:
      need_spare = reservoir::PCB_SMALL_SPARE_BYTES;
      break;
    case reservoir::PCB_SPARE_SMALL_X16:
    case reservoir::PCB_SPARE_SMALL_UNCHANGED:
      break;
    case reservoir::PCB_SPARE_LARGE:
      need_spare = reservoir::PCB_LARGE_SPARE_BYTES;
      // The composition of a 1024-word page takes four whole sectors and
      // spare pieces.
      if (m_page_size == 1024) {
        need_main = kComposedMainBytes;
        need_spare = kComposedSpareBytes;
      }
      break;
  }
  if (m_spare_sz_bytes < need_spare || m_mainarea_sz_bytes < need_main) {
    dbgprintf("m_page_size = %d\n", (int)m_page_size);
    Raise(552, __LINE__, kFile, "Not defined spare area.");
  }
}

void BBMgr_GBBM2::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                              ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  if (!m_core.IsPcbBlock(blk)) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  if (m_page_size == 2048 || m_page_size == 256) {
    Raise(552, __LINE__, kFile, "Under development.");
    return;
  }
  SpareRuleCheck();
  if (m_page_size != 512 && m_page_size != 1024) return;  // raised above
  if (m_ff_page_p == nullptr) {
    Raise(32, __LINE__, kFile, "not intialized");
    return;
  }
  const u32 k = blk - m_core.m_usUBABlkAmount;
  if (m_page_size == 1024) {
    PagesCompose(blk, page, data, impi);
    mode = DATA_MODE_PER_SOCKET;
    return;
  }
  // 512 words: which page each socket gets; -1 is the shared 0xFF page.
  int src = -1;
  if (k == 0) {
    src = page < 2 ? reservoir::PCB_PAGE_UNLOCKED_HEADER
                   : page < 4 ? -1 : reservoir::PCB_PAGE_UNLOCKED_MAP;
  } else if (k == 2) {
    if (page >= 2 && page < 4) {
      // The LPCB keeps the image's own pages 2 and 3.
      BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
      return;
    }
    src = page < 2 ? reservoir::PCB_PAGE_LOCKED_HEADER : reservoir::PCB_PAGE_LOCKED_MAP;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = src < 0 ? m_ff_page_p : m_pcb_page_p[src][d];
}

void BBMgr_GBBM2::PagesCompose(u32 blk, u32 page, u8* data[4], ImagePageInfo& impi) {
  const u32 k = blk - m_core.m_usUBABlkAmount;
  if (k == 1 || page >= 2) {
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = m_ff_page_p;
    return;
  }
  const bool upcb = k == 0;
  const u32 src_page = page == 0 ? (upcb ? reservoir::PCB_PAGE_UNLOCKED_HEADER
                                         : reservoir::PCB_PAGE_LOCKED_HEADER)
                                 : (upcb ? reservoir::PCB_PAGE_UNLOCKED_MAP
                                         : reservoir::PCB_PAGE_LOCKED_MAP);
  // LPCB page 0 is the image's own page with its first two sectors and
  // spare pieces replaced.
  const u8* base = m_ff_page_p;
  if (!upcb && page == 0) {
    DATA_MODE_E image_mode = DATA_MODE_SAME_FOR_ALL;
    u8* image[4] = {nullptr, nullptr, nullptr, nullptr};
    BadBlockMgr::PageDataGet(blk, page, image_mode, image, impi);
    if (image[0] == nullptr) return;
    base = image[0];
  }
  const u32 main = m_mainarea_sz_bytes;
  const u32 sector = reservoir::PCB_SECTOR_BYTES;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    u8* c = m_compose_page_p[d];
    const u8* src = m_pcb_page_p[src_page][d];
    memcpy(c, base, m_pcb_page_bytes);
    for (u32 s = 0; s < 2; ++s) {
      memcpy(c + s * sector, src, sector);
      memcpy(c + main + s * kSparePiece, src + main, kSparePiece);
    }
    if (page == 1) {
      for (u32 s = 2; s < kSectors; ++s) {
        memcpy(c + s * sector, src, kMapHeaderBytes);
        memcpy(c + main + s * kSparePiece, src + main, kSparePiece);
      }
    }
    data[d] = c;
  }
}

int BBMgr_GBBM2::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return PCBBufferGenerate();
}

int BBMgr_GBBM2::CalculateReplacementBlks() { return m_core.ReplacementsCalculate(); }

int BBMgr_GBBM2::PCBBufferGenerate() {
  int result = CalculateReplacementBlks();
  if (result != 0) return result;
  if (m_ff_page_p == nullptr) {
    Raise(32, __LINE__, kFile, "not intialized");
    return 0;
  }
  const bool exchange =
      m_dev_word_size == 2 && m_flashapi_p->OptionFlagGet(OPTION_FLAG_BYTE_ORDER) == 0;
  bool rule_checked = false;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    memset(m_pcb_page_p[reservoir::PCB_PAGE_UNLOCKED_MAP][d], 0xFF, m_pcb_page_bytes);
    memset(m_pcb_page_p[reservoir::PCB_PAGE_LOCKED_MAP][d], 0xFF, m_pcb_page_bytes);
    if (m_num_listed[d] > reservoir::PCB_MAP_ENTRIES) {
      char line[96];
      snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n",
               (int)m_num_listed[d], (int)(d + 1));
      LogPost(line);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << d), 0, 1) == 0) result = 1;
      continue;
    }
    // No page byte is written before the device is known to have a rule.
    if (!rule_checked) {
      SpareRuleCheck();
      rule_checked = true;
    }
    PagesBuild(d, exchange);
  }
  return result;
}

void BBMgr_GBBM2::PagesBuild(u32 d, bool exchange) {
  const u32 main = m_mainarea_sz_bytes;
  const reservoir::PCB_SPARE_RULE_E rule = reservoir::PcbSpareRule(m_page_size, m_bus_width);
  const BB_LIST_ENTRY* list = m_bad_list_p[d];
  const u32 listed = m_num_listed[d];
  const u32 unlocked = m_core.m_UnlockedAreaStartBlk;
  const u32 rba = m_core.m_usRBAStartNo;
  for (u8 sb = 0; sb < PCB_PAGES; ++sb) {
    u8* p = m_pcb_page_p[sb][d];
    switch (sb) {
      case reservoir::PCB_PAGE_UNLOCKED_HEADER:
        reservoir::PcbHeaderPageWrite(p, "ULOCKPCH", m_UPCB2_blk[d]);
        break;
      case reservoir::PCB_PAGE_LOCKED_HEADER:
        reservoir::PcbHeaderPageWrite(p, "LOCKPCHD", m_LPCB_blk[d]);
        break;
      case reservoir::PCB_PAGE_UNLOCKED_MAP:
        reservoir::XsrBlockMapPageWrite(p, main, list, listed, unlocked, rba, rba);
        break;
      case reservoir::PCB_PAGE_LOCKED_MAP:
        reservoir::XsrBlockMapPageWrite(p, main, list, listed, 0, unlocked, rba);
        break;
      default:
        break;
    }
    switch (rule) {
      case reservoir::PCB_SPARE_SMALL_X8:
        SetSpareAreaValues(p, p + main, sb);
        break;
      case reservoir::PCB_SPARE_SMALL_X16:
        memset(p + main, 0xFF, m_spare_sz_bytes);
        break;
      case reservoir::PCB_SPARE_LARGE:
        SetSpareAreaValuesLargeDW(p, p + main, sb);
        break;
      default:
        break;
    }
    if (exchange) BBMgr_SwapEndian(p, m_pcb_page_bytes, nullptr, 16);
  }
}

void BBMgr_GBBM2::SetSpareAreaValues(u8* data, u8* spare, u8 special_block) {
  if (special_block > reservoir::PCB_PAGE_LOCKED_MAP) {
    dbgprintf("special_block = %d\n", (int)special_block);
    Raise(552, __LINE__, kFile, "Not a special block.");
    return;
  }
  // The address names where the page belongs by the settings, even when the
  // block moved away from there.
  reservoir::XsrSmallSpareWrite(
      data, spare, special_block,
      reservoir::PcbPageAddress(special_block, m_core.m_usRBAStartNo, m_dev_blocks,
                                m_pages_per_blk));
}

void BBMgr_GBBM2::SetSpareAreaValuesLargeDW(u8* /*data*/, u8* spare, u8 special_block) {
  if (special_block > reservoir::PCB_PAGE_LOCKED_MAP) {
    dbgprintf("special_block = %d\n", (int)special_block);
    Raise(552, __LINE__, kFile, "Not a special block.");
    return;
  }
  reservoir::XsrLargeSpareWrite(spare);
}

u32 BBMgr_GBBM2::SwapEndian(u32 value) { return reservoir::PcbSwap32(value); }

void BBMgr_GBBM2::SwapEndianBuff(u8* buf, u32 n) { reservoir::PcbPairsExchange(buf, n); }
