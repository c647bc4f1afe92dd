#include "schemes/skip/BBMgr_Skip_PalmOne.h"

#include <cstring>

#include "ecc/crc.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kSkipPalmOneFile;
const char* const kAllocFailed = "Allocation of PalmOne buffers Failed.";

// Byte-order reversal in 16 and 32 bits, the same on every build: stored with
// the big-endian helpers, a reversed value lands low byte first.
u16 EndianSwap(unsigned short v) { return (u16)((u16)(v << 8) | (u16)(v >> 8)); }

u32 EndianSwap(unsigned long v) {
  const u32 w = (u32)v;
  return (u32)EndianSwap((unsigned short)(w >> 16)) |
         (u32)EndianSwap((unsigned short)w) << 16;
}

void StoreLe32(u8* p, u32 v) { st_be32(p, EndianSwap((unsigned long)v)); }

}  // namespace

BadBlockMgr* BBMgr_Skip_PalmOne::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_PalmOne>(p);
}

BBMgr_Skip_PalmOne::BBMgr_Skip_PalmOne(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                       u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                       FlashProgAPI* flashapi_p, u8 dev_width,
                                       u32 die_avail_start, u32 die_data_start,
                                       u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                       u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {
  // Small-page devices carry the factory mark at spare byte 5.
  m_bbmark_offset = m_page_size == 2048 ? 0 : 5;
}

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() {
  dbgprintf("BBMgr_Skip_PalmOne: dtor\n");
  m_page_buf_p.Free();
  m_bb_list_p.Free();
  m_bb_lo_p.Free();
  m_bb_hi_p.Free();
  for (u32& c : m_bb_count) c = 0;
}

void BBMgr_Skip_PalmOne::Initialize() {
  // The layout counts bus words as bytes: on a 16-bit bus every size and
  // offset would be half of what the target reads.
  if (m_dev_width != 8) {
    Raise(552, __LINE__, kFile, "PalmOne list page needs an 8-bit device");
    return;
  }
  // The longest list the base check lets through (m_blk_bad_max entries)
  // must fit the list buffer and the main area with both magic words, and
  // the spare area must hold the CRC.
  const u32 crc_end = m_page_size == 2048 ? 5 : 4;
  if (m_blk_bad_max > ListEntries() || (u64)12 + 4ull * m_blk_bad_max > m_page_size ||
      m_spare_sz_words < crc_end) {
    Raise(552, __LINE__, kFile, "PalmOne list page does not hold the bad-block list");
    return;
  }

  m_magic_start = 0xCEFAADBAu;
  m_magic_end = 0xAFDEFECAu;
  const u32 page_bytes = m_page_size + m_spare_sz_words;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_bb_count[s] = 0;
    if (!m_page_buf_p[s]) m_page_buf_p[s].Alloc(m_flashapi_p, page_bytes, kAllocFailed, __LINE__, kFile);
    if (!m_bb_list_p[s]) m_bb_list_p[s].Alloc(m_flashapi_p, ListEntries(), kAllocFailed, __LINE__, kFile);
    if (!m_bb_hi_p[s]) m_bb_hi_p[s].Alloc(m_flashapi_p, m_dev_blocks, kAllocFailed, __LINE__, kFile);
    if (!m_bb_lo_p[s]) m_bb_lo_p[s].Alloc(m_flashapi_p, m_dev_blocks, kAllocFailed, __LINE__, kFile);
    // A host whose error call returns leaves an owner empty: stop there.
    if (!m_page_buf_p[s] || !m_bb_list_p[s] || !m_bb_hi_p[s] || !m_bb_lo_p[s]) return;
    std::memset(m_page_buf_p[s].get(), 0xFF, page_bytes);
    std::memset(m_bb_list_p[s].get(), 0xFF, (size_t)ListEntries() * sizeof(u32));
  }
  BadBlockMgr::Initialize();
}

void BBMgr_Skip_PalmOne::BlockNumTranslate(u32 logical, u32 phys[4]) {
  SkipWalk(logical, phys, 0, 0xF, kFile);
}

u32 BBMgr_Skip_PalmOne::NumBlocksProgGet() { return SkipCount(); }

u32 BBMgr_Skip_PalmOne::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  // The list is taken whatever the base check found.
  const int mapped = MapBlocks();
  return result != 0 ? result : mapped;
}

int BBMgr_Skip_PalmOne::MapBlocks() {
  int result = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bb_list_p[s] || !m_bb_lo_p[s] || !m_bb_hi_p[s]) {
      Raise(32, __LINE__, kFile, "not intialized");
      return 0;
    }
    u32 early = 0;
    for (u32 j = 0; j < m_num_listed[s]; ++j) {
      if (m_bad_list_p[s][j].blk >= 4) continue;
      if (++early <= 2) continue;
      // The target's tools name the socket by its index here, 0..3.
      char text[64] = "";
      TextAppend(text, sizeof text, "Too many early bad blocks on Skt%d", (int)s);
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
    }
    // Never more entries than the buffers hold (Initialize makes room for
    // every list the base check lets through).
    u32 n = m_num_listed[s];
    if (n > ListEntries()) n = ListEntries();
    for (u32 j = 0; j < n; ++j) {
      const u32 b = m_bad_list_p[s][j].blk;
      m_bb_lo_p[s][j] = (u8)b;
      m_bb_hi_p[s][j] = (u8)(b >> 8);
    }
    for (u32 j = 0; j < n; ++j)
      m_bb_list_p[s][j] = (u32)m_bb_lo_p[s][j] | (u32)m_bb_hi_p[s][j] << 8;
    m_bb_count[s] = n;
  }
  return result;
}

void BBMgr_Skip_PalmOne::BuildListPage(u32 s) {
  u8* page = m_page_buf_p[s].get();
  std::memset(page, 0xFF, m_page_size + m_spare_sz_words);
  st_be32(page, m_magic_start);
  u32 n = m_bb_count[s];
  const u32 room = (m_page_size - 12) / 4;
  if (n > room) n = room;
  StoreLe32(page + 4, n);
  for (u32 j = 0; j < n; ++j) StoreLe32(page + 8 + 4 * j, m_bb_list_p[s][j]);
  st_be32(page + 8 + 4 * n, m_magic_end);
  crc32_init();
  const u32 crc = calc_crc(page, (int)m_page_size);
  StoreLe32(page + m_page_size + (m_page_size == 2048 ? 1 : 0), crc);
}

void BBMgr_Skip_PalmOne::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  if (blk != 0 || page != kListPage) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf_p[s] || !m_bb_list_p[s]) {
      Raise(32, __LINE__, kFile, "not intialized");
      return;
    }
  }
  // Rebuilt at every request, from the lists of the last scan.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    BuildListPage(s);
    data[s] = m_page_buf_p[s].get();
  }
  mode = DATA_MODE_PER_SOCKET;
}

u32 BBMgr_Skip_PalmOne::calc_crc(unsigned char* data, int n) {
  return ecc::PalmCrc(data, n > 0 ? (size_t)n : 0);
}

const u32* BBMgr_Skip_PalmOne::crctab() { return ecc::Crc32MsbTable(); }
