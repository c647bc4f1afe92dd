#include "schemes/bbt/SgBbtTable.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace sgbbt {

namespace {
const u8 kSignature[3] = {0x42, 0x42, 0x54};  // "BBT"
constexpr u32 kCodeUnits = 8;                 // Hamming codes per page, 256 bytes each
}  // namespace

SgBbtTable::SgBbtTable(BadBlockMgr& scheme, const char* file, u32 prefill)
    : m_scheme(scheme),
      m_file(file),
      m_prefill(prefill),
      m_main_bytes(scheme.m_page_size * scheme.m_dev_word_size),
      m_spare_bytes(scheme.m_spare_sz_words * scheme.m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes) {
  if (scheme.m_page_size == 2048) {
    scheme.m_bbmark_offset = 48;
    return;
  }
  scheme.m_flashapi_p->ErrorRaise(553, __LINE__, m_file, "Not supported NAND GEOMETRY ");
}

u8* SgBbtTable::Page(u32 s, u32 p) const {
  if (m_work == nullptr) return nullptr;
  return m_work + (size_t)(kTablePages * s + p) * m_page_bytes;
}

void SgBbtTable::WorkSpaceTake() {
  m_work = nullptr;
  u8* ws = nullptr;
  const u32 size = m_scheme.m_flashapi_p->WorkSpaceGet(&ws);
  const u64 need = (u64)BadBlockMgr::MAX_SOCKET_NUM * kTablePages * m_page_bytes;
  if (ws == nullptr || size < need) {
    m_scheme.m_flashapi_p->ErrorRaise(545, __LINE__, m_file,
                                      "Work Space not large enough, check Database !!!");
    return;
  }
  m_work = ws;
}

void SgBbtTable::MapsAlloc(const char* refusal, u32 code) {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (m_maps[s]) continue;
    if (m_maps[s].Take(m_scheme.m_flashapi_p, m_scheme.m_dev_blocks, 0xFF) == nullptr) {
      m_scheme.m_flashapi_p->ErrorRaise(code, __LINE__, m_file, refusal);
      return;
    }
  }
}

void SgBbtTable::Translate(u32 logical, u32 phys[4]) const {
  qmp::MapTranslate(m_scheme, m_maps, logical, phys, m_file);
}

void SgBbtTable::Blank(u32 s) {
  for (u32 copy = 0; copy < 2; ++copy) {
    u8* header = Page(s, 2 * copy);
    std::memset(header, 0xFF, m_page_bytes);
    std::memset(header, 0x00, m_prefill);
    std::memset(Page(s, 2 * copy + 1), 0xFF, m_page_bytes);
  }
}

void SgBbtTable::PreFill() {
  if (m_work == nullptr) return;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) Blank(s);
}

void SgBbtTable::MapsClear() {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
    if (m_maps[s]) std::memset(m_maps[s].get(), 0xFF, (size_t)m_scheme.m_dev_blocks * 4);
}

void SgBbtTable::Build() {
  const u32 dev = m_scheme.m_dev_blocks;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (m_maps[s]) {
      m_maps[s][dev - 1] = bbm::TopGoodBlock(m_scheme, s, 1);
      m_maps[s][dev - 2] = bbm::TopGoodBlock(m_scheme, s, 2);
    }
    if (m_work == nullptr) continue;
    // Rebuilt from the list every time: a second build keeps no earlier
    // bits or codes.
    Blank(s);
    const u32 listed = m_scheme.m_bad_list_p[s] != nullptr ? m_scheme.m_num_listed[s] : 0;
    for (u32 copy = 0; copy < 2; ++copy) {
      u8* header = Page(s, 2 * copy);
      std::memcpy(header, kSignature, sizeof kSignature);
      header[8] = (u8)copy;
      header[13] = 0x02;
      st_le32(header + 16, listed);
    }
    u8* bitmap = Page(s, 1);
    Bbt0Table::MarkList(bitmap, m_main_bytes, m_scheme.m_bad_list_p[s], listed);
    std::memcpy(Page(s, 3), bitmap, m_main_bytes);
  }
}

bool SgBbtTable::OverlapCheck(u32 s, u32 first, u32 count, bool* reported) {
  if (reported != nullptr) *reported = false;
  if (!m_maps[s]) return true;
  const u32 dev = m_scheme.m_dev_blocks;
  const u32 tables[2] = {m_maps[s][dev - 1], m_maps[s][dev - 2]};
  return bbm::TableOverlapCheck(m_scheme, s, tables, 2, m_maps[s].get(), first, count,
                                reported);
}

void SgBbtTable::HammingSpare(HammingCode code) {
  if (m_work == nullptr || m_main_bytes < kCodeUnits * 256 || m_spare_bytes < 2 * kCodeUnits)
    return;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    for (u32 p = 0; p < kTablePages; ++p) {
      u8* page = Page(s, p);
      u8 codes[2 * kCodeUnits];
      code(page, codes, kCodeUnits * 256);
      // The code comes most significant byte first; the spare keeps it low
      // byte first.
      for (u32 k = 0; k < kCodeUnits; ++k) {
        page[m_main_bytes + 2 * k] = codes[2 * k + 1];
        page[m_main_bytes + 2 * k + 1] = codes[2 * k];
      }
    }
  }
}

void SgBbtTable::BchRewrite(BchCode code) {
  const u32 need = 2 * (kBchUnit + kBchParity);
  if (m_work == nullptr || m_page_bytes < need || m_main_bytes < 2 * kBchUnit) return;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    for (u32 p = 0; p < kTablePages; ++p) {
      u8* page = Page(s, p);
      // Second kilobyte first, so that the move does not overwrite what is
      // still to be coded.
      std::memmove(page + kBchUnit + kBchParity, page + kBchUnit, kBchUnit);
      code(page + kBchUnit + kBchParity, page + 2 * kBchUnit + kBchParity);
      code(page, page + kBchUnit);
    }
  }
}

bool SgBbtTable::PageData(u32 blk, u32 page, u32 pages, BadBlockMgr::DATA_MODE_E& mode,
                          u8* data[4]) const {
  const u32 dev = m_scheme.m_dev_blocks;
  if (m_work == nullptr || page >= pages || (blk != dev - 1 && blk != dev - 2)) return false;
  const u32 copy = blk == dev - 1 ? 0 : 1;
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = Page(s, 2 * copy + (page & 1));
  return true;
}

}  // namespace sgbbt
