#include "schemes/reserved/BBMgr_Datalight_v3.h"

#include <cstdio>
#include <cstring>

#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::FfxBlockMapPage;

namespace {
const char* const kFile = reserved::kDatalightV3File;
}  // namespace

BadBlockMgr* BBMgrDatalight_v3::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrDatalight_v3>(p);
}

reserved::FfxMembers BBMgrDatalight_v3::Members() {
  return {m_RBAStartBlk,   m_RBANumBlks, m_UBAStartBlk, m_BmpLogBlk,
          m_PageBufBytes,  m_BmpPage_p,  m_FFPage_p,    m_BmpPhyBlk};
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() {
  dbgprintf("BBMgrDatalight_v3: dtor\n");
  FfxBlockMapPage::PagesFree(Members());
  m_SpecialBBMark_p.Free();
}

void BBMgrDatalight_v3::Initialize() {
  FfxBlockMapPage::V3Initialize(*this, Members(), m_SpecialBBMark_p, kFile);
}

void BBMgrDatalight_v3::BlockNumTranslate(u32 logical, u32 phys[4]) {
  FfxBlockMapPage::Translate(*this, Layout(), m_BmpPhyBlk, logical, phys);
}

u32 BBMgrDatalight_v3::NumBlocksProgGet() { return m_BmpLogBlk + 2; }

u32 BBMgrDatalight_v3::NumBlocksReadGet() { return m_BmpLogBlk; }

u32 BBMgrDatalight_v3::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return FfxBlockMapPage::ProgWords(*this, m_BmpLogBlk, blk);
}

u32 BBMgrDatalight_v3::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return FfxBlockMapPage::ReadWords(*this);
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
  return FfxBlockMapPage::V3Fields(*this, m_RBANumBlks);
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
  FfxBlockMapPage::Parity16(*this, word, type, bit, kFile);
}

void BBMgrDatalight_v3::InsertParityBit(u32& word, int type, int bit) {
  FfxBlockMapPage::Parity32(*this, word, type, bit, kFile);
}

u32 BBMgrDatalight_v3::DclEccGenerate(const u8* data, size_t count) {
  return ecc::DclCode(data, count);
}
