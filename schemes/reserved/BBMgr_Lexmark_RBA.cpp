#include "schemes/reserved/BBMgr_Lexmark_RBA.h"

#include <cstdio>
#include <cstring>

#include "ecc/free_functions.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = reserved::kLexmarkRbaFile;
const char kNoMemory[] = "No Enough memory allocated\n";
const char kOverRange[] = "the value of 'Lex: Number of Reserved blocks' is over range!";
const u32 kEntriesAt = 176;   // the entries in the table image
const u32 kWindowBytes = 256;  // the read-back window of the list page
}  // namespace

BBMgrLexmarkRBA::BBMgrLexmarkRBA(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                 u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                 FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                 u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                 u32 dev_avail_size, u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset),
      m_ReservedBlks(blk_bad_max),
      m_NextReservedBlk(dev_blocks) {
  dbgprintf("BBMgrLexmarkRBA: ctor\n");
}

BadBlockMgr* BBMgrLexmarkRBA::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrLexmarkRBA>(p);
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_TablePage_p[s].Free();
    m_ReplBlk_p[s].Free();
    m_OutPage_p[s].Free();
  }
  m_BadBlockInfo_p.Free();
  dbgprintf("BBMgrLexmarkRBA: dtor\n");
}

void BBMgrLexmarkRBA::Put32(u8* at, u32 v) const {
  const u8 b[4] = {(u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)};
  static const u8 kOrder[3][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {0, 1, 2, 3}};
  const u8* order = kOrder[m_DataSwapMode == 2 ? 2 : m_DataSwapMode == 1 ? 1 : 0];
  for (u32 i = 0; i < 4; ++i) at[i] = b[order[i]];
}

u32 BBMgrLexmarkRBA::SlotBlock(const u8* slot) const {
  // The value's high 16 bits, wherever the swap mode put them.
  u32 lo, hi;
  if (m_DataSwapMode == 2) {
    lo = slot[2];
    hi = slot[3];
  } else if (m_DataSwapMode == 1) {
    lo = slot[0];
    hi = slot[1];
  } else {
    lo = slot[1];
    hi = slot[0];
  }
  return lo | hi << 8;
}

void BBMgrLexmarkRBA::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* api = m_flashapi_p;
  // Only these page sizes have a list page.
  if ((m_mainarea_sz_bytes != 512 && m_mainarea_sz_bytes != 2048) ||
      m_pages_per_blk <= (m_mainarea_sz_bytes == 512 ? 30u : 63u)) {
    Raise(552, __LINE__, kFile, "Only 512 and 2048 byte pages supported by this BBM");
    return;
  }
  u32* const required[3] = {&m_ManufactoryID, &m_DeviceID, &m_ReservedBlks};
  const char* const names[3] = {"Lex: Manufactory ID", "Lex: Device ID",
                                "Lex: Number of Reserved blocks"};
  char text[96];
  for (u32 i = 0; i < 3; ++i) {
    if (!api->SpecialFeatureGet(names[i], required[i])) {
      std::snprintf(text, sizeof text, "Missed Special Feature '%s'", names[i]);
      Raise(553, __LINE__, kFile, text);
      return;
    }
  }
  // The list page holds the entries at its offset and the table image from
  // 176: 256 entries on 2048-byte pages, 88 on 512-byte pages.
  const u32 room = m_mainarea_sz_bytes == 512 ? 88 : 256;
  if (m_ReservedBlks > m_dev_blocks || m_ReservedBlks > room) {
    Raise(553, __LINE__, kFile, kOverRange);
    return;
  }
  u32 v = 0;
  m_NextReservedBlk = api->SpecialFeatureGet("Lex: Next Block of Reserved Area", &v) ? v : m_dev_blocks;
  v = 0;
  m_DataSwapMode = api->SpecialFeatureGet("Lex: Data Swap Mode", &v) ? v : 2;
  v = 0;
  m_MaxErrBitsPerBlock = api->SpecialFeatureGet("Max Error Bits Per Block", &v) ? (s32)v : -1;
  std::snprintf(text, sizeof text, "Only #%d error-bits allowed at maximum per block\n",
                (int)m_MaxErrBitsPerBlock);
  MgrLogMsg(text, (int)std::strlen(text));
  v = 0;
  m_NoErrBitsStart = api->SpecialFeatureGet("No Error Bits Area: Start Block", &v) ? (s32)v : 0;
  v = 0;
  m_NoErrBitsNum = api->SpecialFeatureGet("No Error Bits Area: Num Blocks", &v) ? (s32)v : 0;
  std::snprintf(text, sizeof text, "#%d Block(s) from #%d DO NOT allow error-bits\n",
                (int)m_NoErrBitsNum, (int)m_NoErrBitsStart);
  MgrLogMsg(text, (int)std::strlen(text));
  m_TableAddr = m_mainarea_sz_bytes == 512 ? 30 * 512 : 63 * 2048 + 1024;

  bbm::ProgramMapSet(api, m_dev_blocks, m_dev_blocks - m_ReservedBlks, m_ReservedBlks, false);
  api->BlockFlagsApply();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    // One word at least, so that no host is asked for 0 bytes.
    const u32 words = m_ReservedBlks > 0 ? m_ReservedBlks : 1;
    if (m_ReplBlk_p[s].Alloc(api, words, kNoMemory, __LINE__, kFile) == nullptr) return;
    if (m_TablePage_p[s].Alloc(api, m_page_sz_bytes, kNoMemory, __LINE__, kFile, 0xFF) == nullptr)
      return;
    m_Entries[s] = 0;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_OutPage_p[s] &&
        m_OutPage_p[s].Alloc(api, m_page_sz_bytes, kNoMemory, __LINE__, kFile) == nullptr)
      return;
  }
  if (!m_BadBlockInfo_p && m_BadBlockInfo_p.Take(api, m_dev_blocks, 0) == nullptr)
    Raise(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
}

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BB_LIST_ENTRY* list = m_bad_list_p[s];
    const u32* repl = m_ReplBlk_p[s].get();
    // A refused socket has no table: every block stays itself.
    const u32 c = m_Entries[s];
    u32 b = logical;
    for (u32 steps = 0; list != nullptr && repl != nullptr; ++steps) {
      u32 i = 0;
      while (i < c && list[i].blk != b) ++i;
      if (i == c) break;
      if (steps == c) {  // the chain returned to a block it had passed
        m_flashapi_p->ErrorRaise(40, __LINE__, kFile, nullptr);
        return;
      }
      b = repl[i];
    }
    if (b >= m_dev_blocks) {
      m_flashapi_p->ErrorRaise(40, __LINE__, kFile, nullptr);
      return;
    }
    phys[s] = b;
  }
}

u32 BBMgrLexmarkRBA::NumBlocksProgGet() {
  const u32 room = m_dev_blocks > m_ReservedBlks ? m_dev_blocks - m_ReservedBlks : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrLexmarkRBA::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                  ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    m_flashapi_p->ErrorRaise(40, __LINE__, kFile, nullptr);
    return;
  }
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  const u32 list_page = ListPage();
  if (blk != 0 || (page != 0 && page != list_page)) return;
  const u8* image = data[0];
  const u32 main = m_mainarea_sz_bytes;
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* out = m_OutPage_p[s].get();
    const u8* table = m_TablePage_p[s].get();
    if (out == nullptr || table == nullptr) {
      Raise(553, __LINE__, kFile, kNoMemory);
      return;
    }
    if (image != nullptr)
      std::memcpy(out, image, m_page_sz_bytes);
    else
      std::memset(out, 0xFF, m_page_sz_bytes);
    u32 sector = 0, spare_at = 0;
    if (page == 0) {
      std::memcpy(out + 68, table + 68, 12);
      std::memcpy(out + 104, table + 104, 8);
      std::memcpy(out + 132, table + 132, 4);
    } else {
      sector = ListOffset();
      spare_at = main == 512 ? 0 : 32;
      std::memcpy(out + sector, table + kEntriesAt, 4 * (size_t)m_Entries[s]);
    }
    // The code covers the sector with every 4-byte group reversed.
    u8 copy[512];
    for (u32 j = 0; j < 512; ++j) copy[j] = out[sector + (j & ~3u) + 3 - (j & 3u)];
    unsigned int ecc = 0;
    unsigned char crc = 0;
    GenerateECCandCRC_512(copy, &ecc, &crc);
    u8* spare = out + main + spare_at;
    spare[0] = 0x00;
    for (u32 i = 1; i < 4; ++i) spare[i] = crc;
    for (u32 r = 0; r < 3; ++r)
      for (u32 i = 0; i < 4; ++i) spare[4 + 4 * r + i] = (u8)(ecc >> (8 * i));
    data[s] = out;
  }
}

void BBMgrLexmarkRBA::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}

int BBMgrLexmarkRBA::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base == 1) return base;
  int result = 0;
  char text[128];
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BB_LIST_ENTRY* list = m_bad_list_p[s];
    const u32 c = m_num_listed[s];
    u8* table = m_TablePage_p[s].get();
    u32* repl = m_ReplBlk_p[s].get();
    m_Entries[s] = 0;
    if (table == nullptr || repl == nullptr) continue;
    std::memset(table, 0xFF, m_page_sz_bytes);
    const int dut = (int)SocketNumChange(s + 1);
    bool refused = false;
    if (c > m_ReservedBlks) {
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    (int)c, dut, (int)m_ReservedBlks);
      refused = true;
    }
    for (u32 k = 0; k < c && !refused; ++k) {
      // The pool is used strictly downward; it must not reach image blocks.
      const u32 r = m_NextReservedBlk >= k + 1 ? m_NextReservedBlk - (k + 1) : 0xFFFFFFFFu;
      repl[k] = r;
      if (r < NumBlocksProgGet() && m_flashapi_p->BlockFlagGet(BLOCK_MAP_PROGRAM, r)) {
        std::snprintf(text, sizeof text,
                      "Replacement block %d of block %d is an image block on DUT%d \n", (int)r,
                      (int)list[k].blk, dut);
        refused = true;
      }
    }
    if (refused) {
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
      continue;
    }
    const u32 block_size = m_mainarea_sz_words * m_pages_per_blk;
    Put32(table + 68, (m_ManufactoryID & 0xFF) + 256 * (m_DeviceID & 0xFF));
    Put32(table + 72, block_size);
    Put32(table + 76, m_dev_blocks * block_size);
    Put32(table + 104, m_blk_bad_max);
    Put32(table + 108, m_TableAddr & 0x00FFFFFF);
    Put32(table + 132, m_mainarea_sz_bytes);
    for (u32 k = 0; k < c; ++k) Put32(table + kEntriesAt + 4 * k, list[k].blk * 65536 + repl[k]);
    m_Entries[s] = c;
  }
  return result;
}

int BBMgrLexmarkRBA::BB_QueryStyle() { return 2; }

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
  for (s32& st : m_TableReadState) st = -1;
  m_WindowFull = 0;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p.get(), 0, m_dev_blocks);
  return 1;
}

int BBMgrLexmarkRBA::BB_TableQueryPage(int idx, int& blk, int& page) {
  if (idx != 0) return 0;
  blk = 0;
  if (m_mainarea_sz_bytes == 512 || m_mainarea_sz_bytes == 2048) page = (int)ListPage();
  return 1;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int idx, u16** data) {
  if (idx != 0) return 0;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  u8* info = m_BadBlockInfo_p.get();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || data == nullptr || data[s] == nullptr) continue;
    u8* table = m_TablePage_p[s].get();
    if (table == nullptr || info == nullptr) continue;
    std::memset(table, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(table, reinterpret_cast<u8*>(data[s]), 0, 0);
    BBMgr_SwapEndian(table, 0, nullptr, 0);
    // Each slot is read from the page as it came from the device, before
    // any copy into the table image lands on the window.
    u8 window[kWindowBytes];
    std::memcpy(window, table + ListOffset(), kWindowBytes);
    u32 found = 0;
    for (u32 off = 0; off < kWindowBytes; off += 4) {
      const u32 b = SlotBlock(window + off);
      if (b == 0xFFFF) continue;
      ++found;
      std::memcpy(table + kEntriesAt + off, window + off, 4);
      if (b < m_dev_blocks) info[b] |= (u8)(1u << s);
    }
    if (found == kWindowBytes / 4) m_WindowFull |= (u8)(1u << s);
    m_TableReadState[s] = 0;
  }
  return 1;
}

int BBMgrLexmarkRBA::BB_TableGetNumPages() { return 1; }

int BBMgrLexmarkRBA::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || !m_BadBlockInfo_p) return 0;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_TableReadState[s] != 0) return 0;
  // A full window may have left entries unread.
  if (m_ReservedBlks > kWindowBytes / 4 && m_WindowFull != 0) return 0;
  std::memcpy(info, m_BadBlockInfo_p.get(), m_dev_blocks);
  return 1;
}

u32 BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int blk) {
  if (m_NoErrBitsStart <= blk && (s64)blk < (s64)m_NoErrBitsStart + m_NoErrBitsNum) return 0;
  return ErrorBitsAllowedPerPage(blk);
}

u32 BBMgrLexmarkRBA::TotallyErrorBitsAllowedInBlock(int /*blk*/) {
  return (u32)m_MaxErrBitsPerBlock;
}
