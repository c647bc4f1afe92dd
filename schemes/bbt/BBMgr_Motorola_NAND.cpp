#include "schemes/bbt/BBMgr_Motorola_NAND.h"

#include <algorithm>
#include <cstring>

#include "ecc/bits.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace {

const char* const kFile = kMotorolaNandFile;

}  // namespace

const char* const BBMgr_Motorola_NAND::NFI_MARKER = "fN0i";
const char* const BBMgr_Motorola_NAND::BBT0_MARKER = "bB0t";
const char* const BBMgr_Motorola_NAND::BBT1_MARKER = "t1Bb";
const char* const BBMgr_Motorola_NAND::BBM0_MARKER = "bB0m";
const char* const BBMgr_Motorola_NAND::BBM1_MARKER = "m1Bb";

BBMgr_Motorola_NAND::BBMgr_Motorola_NAND(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                         u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                         FlashProgAPI* flashapi_p, u8 dev_width,
                                         u32 die_avail_start, u32 die_data_start,
                                         u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                         u32 /*bbmark_offset*/)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, 0),
      m_dwReserveLimit(dev_blocks - blk_bad_max - 1),
      m_wMarkerLen((u16)std::strlen(BBM1_MARKER)) {
  dbgprintf("BBMgr_Motorola_NAND: ctor\n");
}

BadBlockMgr* BBMgr_Motorola_NAND::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Motorola_NAND>(p);
}

BBMgr_Motorola_NAND::~BBMgr_Motorola_NAND() {
  dbgprintf("BBMgr_Motorola_NAND: dtor\n");
  m_pBlankPage.Free();
  m_pBbmBuf.Free();
  m_pBbtBuf.Free();
  m_pSpecialBBMark.Free();
}

BadBlockMgr::BB_LIST_ENTRY* BBMgr_Motorola_NAND::Entry(u32 s, u32 b) const {
  for (u32 k = 0; k < m_num_listed[s]; ++k)
    if (m_bad_list_p[s][k].blk == b) return &m_bad_list_p[s][k];
  return nullptr;
}

// ---- Initialize ----

void BBMgr_Motorola_NAND::Initialize() {
  BadBlockMgr::Initialize();
  dbgprintf("BBMgr_Motorola_NAND: Initialize\n");
  const u32 main = m_mainarea_sz_bytes;
  if (main == 0) {
    Raise(552, __LINE__, kFile, "Spare area too small for Motorola NAND tables");
    return;
  }
  m_dwBbtPages = (u32)(((u64)m_dev_blocks + 4ull * main - 1) / (4ull * main));
  // Two bytes per block: the target's count (one more page on large pages),
  // never fewer pages than the entries need.
  u32 bbm = 2 * m_dev_blocks / main;
  if (bbm < 1024 && m_mainarea_sz_words > 512) ++bbm;
  m_dwBbmPages = std::max(bbm, (2 * m_dev_blocks + main - 1) / main);

  if (!m_pBlankPage && !m_pBlankPage.Alloc(m_flashapi_p, m_page_sz_bytes,
                                           "Unable to allocate Blank Page memory", __LINE__,
                                           kFile, 0xFF))
    return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBbmBuf[s] &&
        !m_pBbmBuf[s].Alloc(m_flashapi_p, m_dwBbmPages * m_page_sz_bytes,
                            "Unable to allocate BBM table memory", __LINE__, kFile, 0xFF))
      return;
    if (!m_pBbtBuf[s] &&
        !m_pBbtBuf[s].Alloc(m_flashapi_p, m_dwBbtPages * m_page_sz_bytes,
                            "Unable to allocate BBT table memory", __LINE__, kFile, 0xFF))
      return;
  }

  if (m_dev_blocks < m_img_blocks) {
    Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    return;
  }
  // E - 5 must be a block of the image, and the reserve must lie in the device.
  if (m_img_blocks < m_blk_bad_max + kTables) {
    Raise(552, __LINE__, kFile, "Image too small for Motorola NAND tables");
    return;
  }
  // The unit codes and the marker must fit the spare area; on a 16-bit bus
  // the codes are swapped in whole byte pairs.
  u32 codes_end = kCodeAt + 3 * (main / kUnitBytes);
  if (m_dev_word_size == 2) codes_end += codes_end & 1;
  if (codes_end + m_wMarkerLen > m_spare_sz_bytes) {
    Raise(552, __LINE__, kFile, "Spare area too small for Motorola NAND tables");
    return;
  }

  // The mark table follows the partition family's rules on 64 codes.
  qmp::QmpPartitionTable marks(*this, nullptr, nullptr, nullptr, nullptr, kFile, 0);
  marks.MarkTableBuild(m_pSpecialBBMark, kMarkCodes, "Unable to allocate BB mark table memory");
}

u32 BBMgr_Motorola_NAND::NumBlocksProgGet() {
  return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max);
}

// ---- the scan: job maps, tables and replacements ----

int BBMgr_Motorola_NAND::BadBlocksReadNotify() {
  dbgprintf("BBMgr_Motorola_NAND: BadBlocksReadNotify\n");
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r == 0) {
    const u32 first = TableFirst(), end = first + kTables;
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, first, kTables, true);
    for (u32 b = m_dwReserveLimit + 1; b < m_dev_blocks; ++b) {
      m_flashapi_p->BlockFlagSet(BLOCK_MAP_ERASE, b, true);
      m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, b, false);
    }
    // Image blocks above the tables have nowhere to go on the target.
    const u32 count = NumBlocksProgGet();
    if (count > end) bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, end, count - end, false);
    MapTableGenerate();
  }
  m_flashapi_p->BlockFlagsApply();
  return r;
}

void BBMgr_Motorola_NAND::MapTableGenerate() {
  if (m_dev_blocks > kMaxBlocks) {
    Raise(553, __LINE__, kFile, "BBM table is larger than one block");
    return;
  }
  const u32 reserve = ReserveStart();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* bbm = m_pBbmBuf[s].get();
    u8* bbt = m_pBbtBuf[s].get();
    if (bbm == nullptr || bbt == nullptr) continue;
    std::memset(bbm, 0xFF, m_dwBbmPages * m_page_sz_bytes);
    std::memset(bbt, 0xFF, m_dwBbtPages * m_page_sz_bytes);
    for (u32 j = 0; j < m_num_listed[s]; ++j) {
      BB_LIST_ENTRY& e = m_bad_list_p[s][j];
      e.aux = kNone;
      UPDATE_BBT(e.blk, bbt);
      if (e.blk >= reserve) continue;
      const u32 repl = FindReplacement(e.blk, (u16)j, s);
      if (repl == kNone) return;
      e.aux = repl;
      dbgprintf("MapTableGenerate: SKT:%d block %d -> %d\n", (int)SocketNumChange(s + 1),
                (int)e.blk, (int)repl);
      UPDATE_BBM(e.blk, bbm, repl);
    }
  }
}

u32 BBMgr_Motorola_NAND::FindReplacement(u32 /*blk*/, u16 j, u32 s) {
  u32 good = 0;
  for (u32 b = ReserveStart(); b < m_dev_blocks; ++b) {
    if (Entry(s, b) != nullptr) continue;
    if (good++ == j) return b;
  }
  Raise(32, __LINE__, kFile, "assert failed: replacement<m_dev_blocks");
  return kNone;
}

void BBMgr_Motorola_NAND::UPDATE_BBT(u32 blk, u8* buf) {
  const u32 per_page = 4 * m_mainarea_sz_bytes;
  const u32 page = blk / per_page;
  if (page >= m_dwBbtPages) {
    Raise(553, __LINE__, kFile, "Bad BBT table");
    return;
  }
  u8* at = buf + page * m_page_sz_bytes;
  const u32 b = blk % per_page;
  if (m_dev_word_size != 2) {
    Bbt0Table::MarkBad(at, m_mainarea_sz_bytes, b);
    return;
  }
  // Eight blocks per bus word.
  u8* word = at + 2 * (b / 8);
  st_be16(word, (u16)(ld_be16(word) & ~(0x3u << (2 * (b % 8)))));
}

void BBMgr_Motorola_NAND::UPDATE_BBM(u32 blk, u8* buf, u32 repl) {
  const u32 offset = 2 * blk;
  const u32 page = offset / m_mainarea_sz_bytes;
  if (page >= m_dwBbmPages) return;  // the buffer holds every block of the device
  u8* at = buf + page * m_page_sz_bytes + offset % m_mainarea_sz_bytes;
  const u16 index = (u16)(repl - ReserveStart());
  if (m_dev_word_size == 2)
    st_be16(at, index);
  else
    st_le16(at, index);
}

void BBMgr_Motorola_NAND::InsertTableMarker(u32 l, u8* page) {
  static const char* const* const kMarkers[kTables] = {&NFI_MARKER, &BBT0_MARKER, &BBT1_MARKER,
                                                       &BBM0_MARKER, &BBM1_MARKER};
  const u32 first = TableFirst();
  if (l < first || l - first >= kTables) return;
  page[m_mainarea_sz_bytes + 1] = 0x00;
  std::memcpy(page + m_page_sz_bytes - m_wMarkerLen, *kMarkers[l - first], m_wMarkerLen);
}

// ---- translation and page data ----

void BBMgr_Motorola_NAND::BlockNumTranslate(u32 logical, u32 phys[4]) {
  const u32 first = TableFirst();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (logical >= first && logical - first < kTables) {
      phys[s] = bbm::TopGoodBlock(*this, s, logical - first + 1);
      continue;
    }
    // Blocks above the tables stay in place so that reads are defined.
    phys[s] = logical;
    if (logical >= first) continue;
    const BB_LIST_ENTRY* e = Entry(s, logical);
    if (e != nullptr && e->aux != kNone) phys[s] = e->aux;
  }
}

void BBMgr_Motorola_NAND::UnitCodesWrite(u8* page) {
  u8* spare = page + m_mainarea_sz_bytes;
  std::memset(spare, 0xFF, m_spare_sz_bytes);
  const u32 units = m_mainarea_sz_bytes / kUnitBytes;
  for (u32 u = 0; u < units; ++u)
    ECC_Hamming_3BYTE(page + kUnitBytes * u, spare + kCodeAt + 3 * u, m_dev_word_size);
  // A 16-bit target reads the code bytes as bus words.
  if (m_dev_word_size == 2) ecc::SwapEndianBuff(spare + kCodeAt, (3 * units + 1) & ~1u, 2);
}

void BBMgr_Motorola_NAND::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                      ImagePageInfo& impi) {
  const u32 first = TableFirst();
  if (blk < first || blk - first >= kTables) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  const bool map = blk - first >= 3;  // BBM0, BBM1
  const u32 pages = map ? m_dwBbmPages : m_dwBbtPages;
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* buf = map ? m_pBbmBuf[s].get() : m_pBbtBuf[s].get();
    if (buf == nullptr || page >= pages) {
      data[s] = m_pBlankPage.get();
      continue;
    }
    u8* at = buf + page * m_page_sz_bytes;
    UnitCodesWrite(at);
    if (page == 0) InsertTableMarker(blk, at);
    data[s] = at;
  }
}
