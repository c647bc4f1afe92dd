#include "schemes/reserved/BBMgr_Datalight_v3.h"

#include <cstdio>
#include <cstring>

#include "ecc/crc.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::FfxBlockMapPage;

namespace {
const char* const kFile = reserved::kDatalightV3File;
// Spare words 0 and 2 compared under 0xFF00, words 1 and 3..5 ignored.
const u16 kSpecialMarks[7] = {BBMARK_CODE_LOW_AND, 0, BBMARK_CODE_LOW_AND, 0,
                              0, 0, BBMARK_CODE_END};
}  // namespace

BadBlockMgr* BBMgrDatalight_v3::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrDatalight_v3>(p);
}

void BBMgrDatalight_v3::BuffersFree() {
  for (auto& socket : m_BmpPage_p) {
    for (u8*& page : socket) {
      delete[] page;
      page = nullptr;
    }
  }
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() {
  dbgprintf("BBMgrDatalight_v3: dtor\n");
  BuffersFree();
  m_SpecialBBMark_p.Free();
  delete[] m_FFPage_p;
  m_FFPage_p = nullptr;
}

void BBMgrDatalight_v3::Initialize() {
  m_blk_bad_max = (u32)((u64)m_dev_blocks * 24 / 1024);
  BadBlockMgr::Initialize();
  for (u32& c : m_num_listed) c = 0;
  m_PageBufBytes = (m_mainarea_sz_words + m_spare_sz_words) * m_dev_word_size;
  BuffersFree();
  for (auto& socket : m_BmpPage_p) {
    for (u8*& page : socket) {
      page = new u8[m_PageBufBytes];
      std::memset(page, 0xFF, m_PageBufBytes);
    }
  }
  delete[] m_FFPage_p;
  m_FFPage_p = new u8[m_PageBufBytes];
  std::memset(m_FFPage_p, 0xFF, m_PageBufBytes);

  m_RBANumBlks = m_blk_bad_max;
  m_RBAStartBlk = m_dev_blocks > m_RBANumBlks ? m_dev_blocks - m_RBANumBlks : 0;
  m_UBAStartBlk = 0;
  if (!FfxBlockMapPage::LayoutCheck(*this, Layout(), kFile)) return;

  m_BmpLogBlk = m_RBAStartBlk > m_UBAStartBlk ? m_img_blocks - (m_RBANumBlks + m_UBAStartBlk)
                                              : m_img_blocks - m_UBAStartBlk;
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_BmpLogBlk, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_BmpLogBlk + 1, true);
  m_flashapi_p->BlockFlagsApply();

  if (!m_SpecialBBMark_p && HasSpecialBBmark()) {
    // Without the table the engine's scan would read through null.
    if (m_SpecialBBMark_p.Alloc(m_flashapi_p, 9, "Allocation of BB mark table Failed.", __LINE__,
                                kFile, 0xFF) == nullptr)
      return;
    std::memcpy(m_SpecialBBMark_p.get(), kSpecialMarks, sizeof kSpecialMarks);
  }

  const u64 bytes = (u64)(m_mainarea_sz_words + (m_prog_spare ? m_spare_sz_words : 0)) *
                    m_dev_word_size * m_BmpLogBlk * m_pages_per_blk;
  char line[64];
  std::snprintf(line, sizeof line, "Max user data size = %llu bytes", (unsigned long long)bytes);
  LogPost(line);
}

void BBMgrDatalight_v3::BlockNumTranslate(u32 logical, u32 phys[4]) {
  FfxBlockMapPage::Translate(*this, Layout(), m_BmpPhyBlk, logical, phys);
}

u32 BBMgrDatalight_v3::NumBlocksProgGet() { return m_BmpLogBlk + 2; }

u32 BBMgrDatalight_v3::NumBlocksReadGet() { return m_BmpLogBlk; }

u32 BBMgrDatalight_v3::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return m_mainarea_sz_words + (m_prog_spare || blk >= m_BmpLogBlk ? m_spare_sz_words : 0);
}

u32 BBMgrDatalight_v3::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_mainarea_sz_words + (m_prog_spare ? m_spare_sz_words : 0);
}

void BBMgrDatalight_v3::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                    ImagePageInfo& impi) {
  FfxBlockMapPage::PageData(*this, m_BmpLogBlk, m_BmpPage_p, m_FFPage_p, blk, page, mode, data,
                            impi, kFile);
}

int BBMgrDatalight_v3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify() == 1) return 1;
  return BMPBufferGenerate();
}

void BBMgrDatalight_v3::NewImageDataNotify() {}

bool BBMgrDatalight_v3::HasSpecialBBmark() { return m_dev_word_size == 2; }

u16* BBMgrDatalight_v3::GetSpecialBBmark() { return m_SpecialBBMark_p.get(); }

reserved::FfxPageFields BBMgrDatalight_v3::PageFields() {
  u32 outside = m_dev_blocks - m_RBANumBlks;
  InsertParityBit(outside, 1, 31);
  u32 size_code = FfxBlockMapPage::BlockSizeCode(m_mainarea_sz_bytes * m_pages_per_blk);
  InsertParityBit(size_code, 1, 15);
  u16 reserved = (u16)m_RBANumBlks;
  InsertParityBit(reserved, 1, 15);
  return {outside, (u16)size_code, reserved};
}

int BBMgrDatalight_v3::BMPBufferGenerate() {
  const u32 entries = FfxBlockMapPage::TableEntries(m_mainarea_sz_bytes);
  bbm::HostArray<u32> table;
  if (table.Alloc(m_flashapi_p, entries, "Malloc is not successful.", __LINE__, kFile) == nullptr)
    return 1;
  const reserved::FfxPageFields fields = PageFields();
  const bool wide = m_dev_word_size == 2;
  int none_left = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(table.get(), 0xFF, (size_t)entries * 4);
    const u32 c = m_num_listed[s];
    // Unassigned entries translate to themselves.
    for (u32 i = 0; i < c; ++i) m_bad_list_p[s][i].aux = m_bad_list_p[s][i].blk;
    bool refused = false;
    none_left |= FfxBlockMapPage::CountCheck(*this, s, c, m_blk_bad_max, m_RBANumBlks, refused);
    u32 upper = 0;
    if (!refused) {
      upper = BlockMapGenerate(s, table.get(), true);
      if (upper == 0) none_left |= FfxBlockMapPage::RefuseNoPair(*this, s);
    }
    if (upper == 0) {
      // A failed socket is not programmed: no map, 0xFF pages.
      m_BmpPhyBlk[s] = m_dev_blocks - 2;
      for (u8* page : m_BmpPage_p[s]) std::memset(page, 0xFF, m_PageBufBytes);
      continue;
    }
    m_BmpPhyBlk[s] = upper - 1;
    for (u32 copy = 0; copy < 2; ++copy)
      FfxBlockMapPage::Write(m_BmpPage_p[s][copy], m_PageBufBytes, m_mainarea_sz_bytes, fields,
                             copy == 1, table.get(), entries, wide);
    MapPagesBuilt(s);
  }
  return none_left;
}

u32 BBMgrDatalight_v3::BlockMapGenerate(u32 s, u32* table, bool from_top) {
  const u32 b_end = m_dev_blocks;
  const u32 entries = FfxBlockMapPage::TableEntries(m_mainarea_sz_bytes);
  std::memset(table, 0xFF, (size_t)entries * 4);
  BB_LIST_ENTRY* list = m_bad_list_p[s];
  const u32 c = m_num_listed[s];
  for (u32 i = c; i-- > 0 && list[i].blk >= m_RBAStartBlk;) {
    const u32 k = b_end - 1 - list[i].blk;
    table[k] = FfxBlockMapPage::kBadInRba;
    char line[64];
    std::snprintf(line, sizeof line, "RBA area bad blocks - Skt:%X Index:%X", (unsigned)s,
                  (unsigned)k);
    LogPost(line);
  }
  u32 upper = 0;
  for (u32 k = 0; k + 3 <= m_RBANumBlks; ++k) {
    if (table[k] == FfxBlockMapPage::kFree && table[k + 1] == FfxBlockMapPage::kFree) {
      table[k] = table[k + 1] = FfxBlockMapPage::kMapBlock;
      upper = b_end - 1 - k;
      break;
    }
  }
  if (upper == 0) return 0;
  u32 cand = from_top ? b_end - 1 : upper - 2;
  for (u32 i = 0; i < c; ++i) {
    const u32 b = list[i].blk;
    if (b >= m_RBAStartBlk) continue;
    while (cand >= m_RBAStartBlk && table[b_end - 1 - cand] != FfxBlockMapPage::kFree) --cand;
    if (cand < m_RBAStartBlk) {
      Raise(553, __LINE__, kFile, "BlockMapGenerate found too many blocks!\n");
      return upper;
    }
    list[i].aux = cand;
    table[b_end - 1 - cand] = b + FfxBlockMapPage::kReplaced;
    --cand;
  }
  return upper;
}

void BBMgrDatalight_v3::InsertParityBit(u16& word, int type, int bit) {
  if (!ecc::InsertParityBit16(word, type, bit))
    Raise(553, __LINE__, kFile, "parity bit location invalid");
}

void BBMgrDatalight_v3::InsertParityBit(u32& word, int type, int bit) {
  if (!ecc::InsertParityBit32(word, type, bit))
    Raise(553, __LINE__, kFile, "parity bit location invalid");
}

u32 BBMgrDatalight_v3::DclEccGenerate(const u8* data, size_t count) {
  return ecc::DclCode(data, count);
}
