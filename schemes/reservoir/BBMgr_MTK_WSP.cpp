// BBMgr_MTK_WSP: the training tables; areas, checks and the choice of
// blocks through the reservoir core.
#include "schemes/reservoir/BBMgr_MTK_WSP.h"

#include <cstring>

#include "bbm/SchemeSupport.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/reservoir/XsrPcbPages.h"

namespace {

const char* const kFile = kMtkWspFile;
const char* const kBbtSize = "Bad Block Table Size";
const char* const kBitMaskSize = "Bit Mask Table Size";
// The patched pages.
const u32 kHeaderPage = 0;
const u32 kNextReplAt = 12;
const u32 kBitMaskPage = 3;
const u32 kFirstTablePage = 4;
// The page code covers a 2048-byte main area and spare bytes up to 63.
const u32 kCodeMainBytes = 2048;
const u32 kCodeSpareBytes = 64;

}  // namespace

BadBlockMgr* BBMgr_MTK_WSP::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MTK_WSP>(p);
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() {
  dbgprintf("BBMgr_MTK_WSP: dtor\n");
  BuffersFree();
}

void BBMgr_MTK_WSP::BuffersFree() {
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    delete[] m_bbt_p[d];
    delete[] m_bitmask_p[d];
    delete[] m_page_p[d];
    m_bbt_p[d] = m_bitmask_p[d] = m_page_p[d] = nullptr;
  }
}

void BBMgr_MTK_WSP::SettingsCheck() {
  // The reserve must leave a user area, and the table's pages must lie in
  // the block.
  const u64 half_page = m_mainarea_sz_bytes / 2;
  const u64 table_pages = half_page == 0 ? ~0ull : (m_usBBTSize + half_page - 1) / half_page;
  if ((u64)m_usBBTSize + TABLE_BLOCKS >= m_dev_blocks ||
      kFirstTablePage + table_pages > m_pages_per_blk) {
    Raise(553, __LINE__, kFile, "Parameter out of range: Bad Block Table Size");
    return;
  }
  // The bit mask covers every user block and fits the page copy.
  const u32 rba = m_dev_blocks - m_usBBTSize - TABLE_BLOCKS;
  if (m_usBitMaskSize < (rba + 7) / 8 || m_usBitMaskSize > m_mainarea_sz_bytes) {
    Raise(553, __LINE__, kFile, "Parameter out of range: Bit Mask Table Size");
    return;
  }
  // The page code reads 2048 main bytes and writes spare bytes up to 63.
  if (m_page_size > 512 &&
      (m_mainarea_sz_bytes != kCodeMainBytes || m_spare_sz_bytes < kCodeSpareBytes)) {
    dbgprintf("m_page_size = %d\n", (int)m_page_size);
    Raise(552, __LINE__, kFile, "Not defined spare area.");
  }
}

void BBMgr_MTK_WSP::Initialize() {
  using Core = reservoir::ReservoirCore;
  SFValueGetPrivate(kBbtSize, &m_usBBTSize, __LINE__, kFile);
  SFValueGetPrivate(kBitMaskSize, &m_usBitMaskSize, __LINE__, kFile);
  dbgprintf("m_usBBTSize = %d\n", (int)m_usBBTSize);
  dbgprintf("m_usBitMaskSize = %d\n", (int)m_usBitMaskSize);
  SettingsCheck();

  m_core.m_usRBABlkAmount = m_usBBTSize + TABLE_BLOCKS;
  m_core.m_usRBAStartNo = m_dev_blocks - m_core.m_usRBABlkAmount;
  m_core.m_usUBAStartNo = 0;
  // No locked area: every bad user block is replaced from the bottom.
  m_core.m_UnlockedAreaStartBlk = 0;
  m_blk_bad_max = m_usBBTSize;
  BadBlockMgr::Initialize();
  const u32 page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (m_bbt_p[d] == nullptr) m_bbt_p[d] = new u8[m_usBBTSize];
    if (m_bitmask_p[d] == nullptr) m_bitmask_p[d] = new u8[m_usBitMaskSize];
    if (m_page_p[d] == nullptr) m_page_p[d] = new u8[page_bytes];
    memset(m_bbt_p[d], 0xFF, m_usBBTSize);
    memset(m_bitmask_p[d], 0xFF, m_usBitMaskSize);
    memset(m_page_p[d], 0xFF, page_bytes);
  }

  static const Core::AREA_CHECK_E kChecks[] = {
      Core::AREA_IMAGE_FITS, Core::AREA_UBA_IN_DEVICE, Core::AREA_RBA_IN_DEVICE,
      Core::AREA_RBA_AT_END, Core::AREA_UBA_OUTSIDE_RBA, Core::AREA_IMAGE_HOLDS_AREAS};
  m_core.AreasChecked(kChecks, sizeof kChecks / sizeof kChecks[0]);
  m_core.m_usUBABlkAmount = m_img_blocks - m_core.m_usRBABlkAmount;

  // Program map only: the logical blocks past the user area that are no
  // table block are left out, the two table blocks taken.
  const u32 user = m_core.m_usUBABlkAmount;
  const u32 first_table = m_dev_blocks - TABLE_BLOCKS;
  if (user < first_table)
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, user, first_table - user, false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, first_table, TABLE_BLOCKS, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_MTK_WSP::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical >= NumBlocksProgGet()) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  if (logical < m_core.m_usUBABlkAmount) {
    m_core.Translate(logical, phys, NumBlocksProgGet());
    return;
  }
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (logical == m_dev_blocks - 1)
      phys[d] = m_first_table_blk[d];
    else if (logical == m_dev_blocks - 2)
      phys[d] = m_second_table_blk[d];
    else
      phys[d] = logical;  // no block of its own: deselected in Initialize
  }
}

u32 BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return m_core.WordsProgPerPage(blk);
}

u32 BBMgr_MTK_WSP::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_core.WordsReadPerPage();
}

void BBMgr_MTK_WSP::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk < m_dev_blocks - TABLE_BLOCKS || data[0] == nullptr) return;
  const u32 half_page = m_mainarea_sz_bytes / 2;
  const u32 table_pages = (m_usBBTSize + half_page - 1) / half_page;
  const bool patched = page == kHeaderPage || page == kBitMaskPage ||
                       (page >= kFirstTablePage && page < kFirstTablePage + table_pages);
  if (!patched) return;
  if (page == kBitMaskPage)
    dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", (int)blk, (int)page);
  else if (page != kHeaderPage)
    dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", (int)blk, (int)page);
  const u8* image = data[0];
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = PagePatch(d, page, image);
  mode = DATA_MODE_PER_SOCKET;
}

u8* BBMgr_MTK_WSP::PagePatch(u32 d, u32 page, const u8* image) {
  const u32 page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  u8* p = m_page_p[d];
  memcpy(p, image, page_bytes);
  const bool wide = m_dev_word_size == 2;
  if (wide) reservoir::PcbPairsExchange(p, page_bytes);
  if (page == kHeaderPage) {
    st_le16(p + kNextReplAt, (u16)m_next_repl_blk[d]);
  } else if (page == kBitMaskPage) {
    memcpy(p, m_bitmask_p[d], m_usBitMaskSize);
  } else {
    const u32 half_page = m_mainarea_sz_bytes / 2;
    const u32 at = (page - kFirstTablePage) * half_page;
    const u32 n = m_usBBTSize - at < half_page ? m_usBBTSize - at : half_page;
    memcpy(p, m_bbt_p[d] + at, n);
  }
  if (wide) reservoir::PcbPairsExchange(p, page_bytes);
  if (m_page_size > 512) UpdateECCLargeBlk(p, p + m_mainarea_sz_bytes);
  return p;
}

int BBMgr_MTK_WSP::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return CalculateReplacementBlks();
}

int BBMgr_MTK_WSP::CalculateReplacementBlks() {
  int result = m_core.ReplacementsCalculate();
  const u32 rba = m_core.m_usRBAStartNo;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (m_core.m_socket_failed[d]) continue;
    const BB_LIST_ENTRY* list = m_bad_list_p[d];
    const u32 n = m_num_listed[d];
    u32 entries = 0;
    for (u32 i = 0; i < n; ++i)
      if (list[i].blk < rba) ++entries;
    // The table holds two bytes per bad user block.
    if (entries > m_usBBTSize / 2) {
      m_core.SocketFail(d, "Bad block Table overflow : %d bad blocks on DUT%d \n", n, result);
      continue;
    }
    memset(m_bitmask_p[d], 0xFF, m_usBitMaskSize);
    memset(m_bbt_p[d], 0xFF, m_usBBTSize);
    u32 at = 0;
    for (u32 i = 0; i < n; ++i) {
      const u32 x = list[i].blk;
      if (x >= rba) continue;
      m_bitmask_p[d][x / 8] &= (u8)~(1u << (x % 8));
      st_le16(m_bbt_p[d] + at, (u16)x);
      at += 2;
    }
  }
  return result;
}

void BBMgr_MTK_WSP::UpdateECCLargeBlk(u8* data, u8* spare) { ecc::WspUpdate(data, spare); }

u32 BBMgr_MTK_WSP::SwapEndian(u32 value) { return reservoir::PcbSwap32(value); }

u16 BBMgr_MTK_WSP::SwapWord(u16 value) {
  u8 b[2];
  st_le16(b, value);
  return ld_be16(b);
}

void BBMgr_MTK_WSP::SwapEndianBuff(u8* buf, u32 n) { reservoir::PcbPairsExchange(buf, n); }
