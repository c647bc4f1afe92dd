#include "schemes/reserved/FfxBlockMapPage.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "ecc/crc.h"
#include "platform/endian.h"

namespace reserved {

namespace {
const u8 kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
// Spare words 0 and 2 compared under 0xFF00, words 1 and 3..5 ignored.
const u16 kSpecialMarks[7] = {BBMARK_CODE_LOW_AND, 0, BBMARK_CODE_LOW_AND, 0,
                              0, 0, BBMARK_CODE_END};

bool Listed(const BadBlockMgr& m, u32 s, u32 blk) { return FfxBlockMapPage::Listed(m, s, blk); }

enum class WalkEnd { kBuilt, kNoPair, kShort };

// The walk-order table of socket s (entry k: block B - 1 - k); lower gets
// the lower block of the pair. Neither the pair nor a replacement goes
// below the RBA start.
WalkEnd Walk(BadBlockMgr& m, u32 s, const FfxLayout& l, const FfxWalkRule& rule, u32* table,
             u32& lower) {
  const u32 last = m.m_dev_blocks - 1;
  u32 hi = 0;
  bool found = false;
  for (u32 b = last; b > l.rba_start && !found; --b) {
    if (!Listed(m, s, b) && !Listed(m, s, b - 1)) {
      hi = b;
      found = true;
    }
  }
  if (!found) return WalkEnd::kNoPair;
  for (u32 b = hi + 1; b <= last; ++b) table[last - b] = FfxBlockMapPage::kBadInRba;
  table[last - hi] = table[last - hi + 1] = FfxBlockMapPage::kMapBlock;
  lower = hi - 1;
  u32 cand = lower;
  BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  for (u32 i = 0; i < m.m_num_listed[s]; ++i) {
    const u32 b = list[i].blk;
    if (b < rule.first || b >= l.rba_start) continue;
    for (;;) {
      if (cand <= l.rba_start) return WalkEnd::kShort;
      --cand;
      if (!Listed(m, s, cand)) break;
      table[last - cand] = FfxBlockMapPage::kBadInRba;
    }
    list[i].aux = cand;
    u32 entry = b - rule.first;
    if (rule.parity_entry)
      ecc::InsertParityBit32(entry, 1, 31);
    else
      entry += FfxBlockMapPage::kReplaced;
    table[last - cand] = entry;
  }
  return WalkEnd::kBuilt;
}

int RefuseShort(BadBlockMgr& m, u32 s, u32 c) {
  char text[80];
  std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                (int)c, (int)(s + 1));
  return FfxBlockMapPage::Refuse(m, s, text);
}
}  // namespace

bool FfxBlockMapPage::Listed(const BadBlockMgr& m, u32 s, u32 blk) {
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  for (u32 i = 0; list != nullptr && i < m.m_num_listed[s]; ++i)
    if (list[i].blk == blk) return true;
  return false;
}

bool FfxBlockMapPage::V3Initialize(BadBlockMgr& m, FfxMembers f, bbm::HostArray<u16>& marks,
                                   const char* file) {
  m.m_blk_bad_max = (u32)((u64)m.m_dev_blocks * 24 / 1024);
  m.BadBlockMgr::Initialize();
  PagesAlloc(m, f);
  if (!RbaPlace(m, f, file)) return false;
  if (!marks && m.HasSpecialBBmark()) {
    // Without the table the engine's scan would read through null.
    if (marks.Alloc(m.m_flashapi_p, 9, "Allocation of BB mark table Failed.", __LINE__, file,
                    0xFF) == nullptr)
      return false;
    std::memcpy(marks.get(), kSpecialMarks, sizeof kSpecialMarks);
  }
  const u64 bytes = (u64)ReadWords(m) * m.m_dev_word_size * f.bmp_log * m.m_pages_per_blk;
  char line[64];
  std::snprintf(line, sizeof line, "Max user data size = %llu bytes", (unsigned long long)bytes);
  m.m_flashapi_p->EventLogPost(line);
  return true;
}

void FfxBlockMapPage::PagesFree(FfxMembers f) {
  for (auto& socket : f.pages) {
    for (u8*& page : socket) {
      delete[] page;
      page = nullptr;
    }
  }
  delete[] f.ff_page;
  f.ff_page = nullptr;
}

void FfxBlockMapPage::PagesAlloc(BadBlockMgr& m, FfxMembers f) {
  for (u32& c : m.m_num_listed) c = 0;
  f.page_buf_bytes = (m.m_mainarea_sz_words + m.m_spare_sz_words) * m.m_dev_word_size;
  PagesFree(f);
  for (auto& socket : f.pages) {
    for (u8*& page : socket) {
      page = new u8[f.page_buf_bytes];
      std::memset(page, 0xFF, f.page_buf_bytes);
    }
  }
  f.ff_page = new u8[f.page_buf_bytes];
  std::memset(f.ff_page, 0xFF, f.page_buf_bytes);
}

bool FfxBlockMapPage::RbaPlace(BadBlockMgr& m, FfxMembers f, const char* file) {
  f.rba_blocks = m.m_blk_bad_max;
  f.rba_start = m.m_dev_blocks > f.rba_blocks ? m.m_dev_blocks - f.rba_blocks : 0;
  f.uba_start = 0;
  if (!LayoutCheck(m, f.Layout(), file)) return false;
  f.bmp_log = f.rba_start > f.uba_start ? m.m_img_blocks - (f.rba_blocks + f.uba_start)
                                        : m.m_img_blocks - f.uba_start;
  m.m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, f.bmp_log, true);
  m.m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, f.bmp_log + 1, true);
  m.m_flashapi_p->BlockFlagsApply();
  return true;
}

void FfxBlockMapPage::Parity16(BadBlockMgr& m, u16& word, int type, int bit, const char* file) {
  if (!ecc::InsertParityBit16(word, type, bit))
    m.m_flashapi_p->ErrorRaise(553, __LINE__, file, "parity bit location invalid");
}

void FfxBlockMapPage::Parity32(BadBlockMgr& m, u32& word, int type, int bit, const char* file) {
  if (!ecc::InsertParityBit32(word, type, bit))
    m.m_flashapi_p->ErrorRaise(553, __LINE__, file, "parity bit location invalid");
}

int FfxBlockMapPage::WalkBuild(BadBlockMgr& m, FfxMembers f, const FfxWalkRule& rule,
                               const FfxPageFields& fields) {
  const u32 entries = TableEntries(m.m_mainarea_sz_bytes);
  const u32 size = rule.table_entries > entries ? rule.table_entries : entries;
  std::unique_ptr<u32[]> table(new u32[size]);
  const FfxLayout l = f.Layout();
  const bool wide = m.m_dev_word_size == 2;
  int none_left = 0;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    for (u32 k = 0; k < size; ++k) table[k] = kFree;
    const u32 c = m.m_num_listed[s];
    // Unassigned entries translate to themselves.
    for (u32 i = 0; i < c; ++i) m.m_bad_list_p[s][i].aux = m.m_bad_list_p[s][i].blk;
    u32 lower = 0;
    bool refused = true;
    switch (Walk(m, s, l, rule, table.get(), lower)) {
      case WalkEnd::kNoPair:
        none_left |= RefuseNoPair(m, s);
        break;
      case WalkEnd::kShort:
        none_left |= RefuseShort(m, s, c);
        break;
      case WalkEnd::kBuilt:
        none_left |= CountCheck(m, s, c, m.m_blk_bad_max, l.rba_blocks, refused);
        break;
    }
    if (refused) {
      // A failed socket is not programmed: no map, 0xFF pages.
      f.bmp_phy[s] = m.m_dev_blocks - 2;
      for (u8* page : f.pages[s]) std::memset(page, 0xFF, f.page_buf_bytes);
      continue;
    }
    f.bmp_phy[s] = lower;
    for (u32 copy = 0; copy < 2; ++copy) {
      u8* page = f.pages[s][copy];
      Write(page, f.page_buf_bytes, m.m_mainarea_sz_bytes, fields, copy == 1, table.get(), entries,
            wide);
      if (rule.spare != nullptr) rule.spare(m, page);
    }
  }
  return none_left;
}

u32 FfxBlockMapPage::BlockSizeCode(u32 block_bytes) {
  for (u32 log2 = 15; log2 <= 21; ++log2)
    if (block_bytes == (1u << log2)) return log2;
  return block_bytes;
}

bool FfxBlockMapPage::LayoutCheck(BadBlockMgr& m, const FfxLayout& l, const char* file) {
  const u64 rba_end = (u64)l.rba_start + l.rba_blocks;
  const char* text = nullptr;
  if (m.m_img_blocks > m.m_dev_blocks)
    text = "Image blks exceed device blks";
  else if (l.uba_start >= m.m_dev_blocks)
    text = "UBA area exceeds device size.";
  else if (rba_end > m.m_dev_blocks)
    text = "RBA area exceeds device size.";
  else if (l.rba_start <= l.uba_start && l.uba_start <= rba_end)
    text = "UBA start block is in RBA area.";
  // The pair search needs three blocks, the table one entry per RBA block,
  // and the map blocks' logical numbers lie inside the image.
  else if (l.rba_blocks < 3)
    text = "Too few blocks for the reserved block area";
  else if (m.m_mainarea_sz_bytes < kHeaderBytes ||
           l.rba_blocks > TableEntries(m.m_mainarea_sz_bytes))
    text = "Reserved block area too large for the block map page";
  else if (m.m_img_blocks < (u64)l.rba_blocks + l.uba_start)
    text = "Image blks too few for the RBA area";
  if (text == nullptr) return true;
  m.m_flashapi_p->ErrorRaise(553, __LINE__, file, text);
  return false;
}

void FfxBlockMapPage::Write(u8* page, u32 page_bytes, u32 main_bytes, const FfxPageFields& f,
                            bool copy1, const u32* table, u32 entries, bool wide) {
  std::memset(page, 0xFF, page_bytes);
  if (main_bytes > page_bytes || main_bytes < kHeaderBytes) return;
  std::memcpy(page, kSignature, sizeof kSignature);
  st_le32(page + 8, f.outside);
  st_le16(page + 12, f.size_code);
  st_le16(page + 14, copy1 ? 0xFFFF : 0x0000);
  st_le32(page + 16, f.outside);
  st_le16(page + 20, f.size_code);
  st_le16(page + 22, main_bytes <= 512 ? 0x0200 : 0x0800);
  st_le16(page + 26, f.reserved);
  st_le16(page + 28, f.reserved);
  const u32 room = TableEntries(main_bytes);
  if (entries > room) entries = room;
  for (u32 k = 0; k < entries; ++k) st_le32(page + kHeaderBytes + 4 * k, table[k]);
  if (!wide) return;
  for (u32 i = 0; i + 1 < main_bytes; i += 2) {
    const u8 low = page[i];
    page[i] = page[i + 1];
    page[i + 1] = low;
  }
}

int FfxBlockMapPage::Refuse(BadBlockMgr& m, u32 s, const char* text) {
  m.m_flashapi_p->EventLogPost(text);
  return m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0 ? 1 : 0;
}

int FfxBlockMapPage::RefuseNoPair(BadBlockMgr& m, u32 s) {
  char text[80];
  std::snprintf(text, sizeof text, "No free block pair for the block map on DUT%d \n", (int)(s + 1));
  return Refuse(m, s, text);
}

int FfxBlockMapPage::CountCheck(BadBlockMgr& m, u32 s, u32 c, u32 n, u32 rba_blocks,
                                bool& refused) {
  int none_left = 0;
  char text[80];
  refused = false;
  if (c > n || c + 2 > rba_blocks) {
    none_left |= RefuseShort(m, s, c);
    refused = true;
  }
  if (c + 2 > TableEntries(m.m_mainarea_sz_bytes)) {
    std::snprintf(text, sizeof text, "Map table is too small for %d blocks on DUT%d \n", (int)c,
                  (int)(s + 1));
    none_left |= Refuse(m, s, text);
    refused = true;
  }
  return none_left;
}

void FfxBlockMapPage::Translate(BadBlockMgr& m, const FfxLayout& l, const u32 bmp_phy[4],
                                u32 logical, u32 phys[4]) {
  if (logical == l.bmp_log || logical == l.bmp_log + 1) {
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) phys[s] = bmp_phy[s] + (logical - l.bmp_log);
    return;
  }
  u32 p = logical + l.uba_start;
  if (l.uba_start <= l.rba_start && l.rba_start <= p) p += l.rba_blocks;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    phys[s] = p;
    const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
    if (list == nullptr) continue;
    for (u32 i = 0; i < m.m_num_listed[s]; ++i) {
      if (list[i].blk == p) {
        phys[s] = list[i].aux;
        break;
      }
    }
  }
}

void FfxBlockMapPage::PageData(BadBlockMgr& m, u32 bmp_log, u8* const pages[4][2], u8* ff_page,
                               u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                               ImagePageInfo& impi, const char* file) {
  if (blk < bmp_log) {
    m.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  if (page != 0) {
    mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = ff_page;
    return;
  }
  const u32 copy = blk - bmp_log;
  if (copy >= 2) {
    ExcErrorMsg(32, __LINE__, file, "assert failed: bmp_copy<2 && bmp_copy>=0");
    return;
  }
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = pages[s][copy];
}

}  // namespace reserved
