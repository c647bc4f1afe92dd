#include "schemes/bbt/BBMgr_ST_SKIP_BBT.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ecc/bch.h"
#include "ecc/bits.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/bbt/Flexmemcpy.h"

namespace {

const char* const kFile = kStSkipBbtFile;
const char* const kMallocFailed = "Malloc is not successful.";
const char kTarget[] = "STMicroelectronics U-Boot (stm24_0120)";

const u8 kParityA[32] = {0x00, 0x72, 0xDB, 0x19, 0x57, 0xC4, 0x5A, 0xEA, 0x2C, 0x4A, 0x2D, 0x64, 0xF0, 0x28, 0xFA, 0xB5,
                         0x1E, 0x24, 0x90, 0xB6, 0x57, 0x51, 0xF8, 0xDF, 0x42, 0x90, 0x1A, 0xBB, 0x5D, 0x55, 0xAB, 0x59};
const u8 kParityB[32] = {0x71, 0xDF, 0x01, 0x22, 0xB0, 0xE5, 0x80, 0x95, 0x65, 0x7B, 0x4A, 0x5A, 0xA8, 0x9D, 0x02, 0x53,
                         0xDD, 0x5A, 0xAF, 0x70, 0xC3, 0xA5, 0x35, 0x3D, 0x76, 0x12, 0x17, 0x07, 0x28, 0x04, 0xCD, 0x05};
const u8 kParityC[32] = {0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2, 0x8E, 0x2A, 0x3E, 0xE1, 0xBA,
                         0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65, 0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x30};

// After the BCH rewrite table byte u lies at u, or u + 32 behind the first
// kilobyte's parity.
u32 StPosition(u32 u) { return u >= 1024 ? u + 32 : u; }

}  // namespace

BBMgr_ST_SKIP_BBT::BBMgr_ST_SKIP_BBT(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                                     u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                     u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                     u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p, dev_width,
                 die_avail_start, die_data_start, die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_ST_SKIP_BBT: ctor\n");
}

BadBlockMgr* BBMgr_ST_SKIP_BBT::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_ST_SKIP_BBT>(p); }

BBMgr_ST_SKIP_BBT::~BBMgr_ST_SKIP_BBT() {
  dbgprintf("BBMgr_ST_SKIP_BBT: dtor\n");
  m_pTablePage.Free();
  m_pReadBuf.Free();
  m_bBBT_main_sig.Free();
  m_bBBT_mirror_sig.Free();
  m_pBBInfo.Free();
}

void BBMgr_ST_SKIP_BBT::SwapEndianBuff(u8* buf, u32 n) { ecc::SwapEndianBuff(buf, n, 2); }

void BBMgr_ST_SKIP_BBT::Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width) {
  if (!bbt::Flexmemcpy(*this, dst, src, n, width)) Raise(553, __LINE__, kFile, "Flexmemcpy Error\n");
}

void BBMgr_ST_SKIP_BBT::data_expand_to_bit(const u8* src, u8* bits, int bytes) { ecc::ExpandToBits(src, bits, bytes); }

void BBMgr_ST_SKIP_BBT::data_contract_to_byte(const u8* bits, u8* dst, int bytes) {
  ecc::ContractToBytes(bits, dst, bytes);
}

void BBMgr_ST_SKIP_BBT::MakeSpare(u8* page) {
  dbgprintf("BBMgr_ST_SKIP_BBT::MakeSpare\n");
  // The geometry was checked in Initialize, so the codewords fit.
  ecc::StPageCode(page, m_page_sz_bytes, m_mainarea_sz_bytes);
}

void BBMgr_ST_SKIP_BBT::SignatureBuild(u8* page, bool mirror) {
  std::memset(page, 0xFF, m_page_sz_bytes);
  Bbt0Table::MarkerWrite(page, mirror, 3);
  std::memset(page + 8, 0x10, 8);
  std::memset(page + 16, 0x20, 4);
  std::memcpy(page + 20, kTarget, sizeof kTarget);  // with its terminating zero at 58
  std::memcpy(page + 1024, mirror ? kParityB : kParityA, 32);
  std::memcpy(page + 2080, kParityC, 32);
  if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
}

bool BBMgr_ST_SKIP_BBT::Listed(u32 s, u32 b) const {
  for (u32 k = 0; k < m_num_listed[s]; ++k)
    if (m_bad_list_p[s][k].blk == b) return true;
  return false;
}

// ---- Initialize ----

void BBMgr_ST_SKIP_BBT::Initialize() {
  BadBlockMgr::Initialize();
  dbgprintf("BBMgr_ST_SKIP_BBT: Initialize\n");
  // The pages below are laid out for this one geometry.
  if (m_page_sz_bytes != kPageBytes || m_mainarea_sz_bytes != kMainBytes || m_dev_blocks > kMaxBlocks ||
      m_blk_bad_max + 2 > m_dev_blocks) {
    Raise(552, __LINE__, kFile, "ST BB-table needs 2048+64 byte pages and at most 8192 blocks");
    return;
  }
  if (!m_bBBT_main_sig) {
    dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_main_sig\n");
    if (!m_bBBT_main_sig.Alloc(m_flashapi_p, m_page_sz_bytes, kMallocFailed, __LINE__, kFile)) return;
    SignatureBuild(m_bBBT_main_sig.get(), false);
  }
  if (!m_bBBT_mirror_sig) {
    dbgprintf("BBMgr_ST_SKIP_BBT::Initialize->m_bBBT_mirror_sig\n");
    if (!m_bBBT_mirror_sig.Alloc(m_flashapi_p, m_page_sz_bytes, kMallocFailed, __LINE__, kFile)) return;
    SignatureBuild(m_bBBT_mirror_sig.get(), true);
  }
  if (!m_pBBInfo && !m_pBBInfo.Alloc(m_flashapi_p, m_dev_blocks, kMallocFailed, __LINE__, kFile, 0)) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pTablePage[s] && !m_pTablePage[s].Alloc(m_flashapi_p, m_page_sz_bytes, kMallocFailed, __LINE__, kFile, 0xFF))
      return;
    if (!m_pReadBuf[s] && !m_pReadBuf[s].Alloc(m_flashapi_p, m_page_sz_bytes, kMallocFailed, __LINE__, kFile)) return;
    m_FoundTableInDevice[s] = false;
  }
  L1 = m_dev_blocks - m_blk_bad_max;
  L2 = L1 + 1;
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, L1, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, L2, true);
  m_flashapi_p->BlockFlagsApply();
}

u32 BBMgr_ST_SKIP_BBT::NumBlocksProgGet() {
  return std::min<u32>(m_img_blocks, m_dev_blocks - m_blk_bad_max + 2);
}

// ---- maps ----

bool BBMgr_ST_SKIP_BBT::MapBlocks() {
  dbgprintf("BBMgr_ST_SKIP_BBT::MapBlocks\n");
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_pTablePage[s].get();
    if (page == nullptr) continue;
    std::memset(page, 0xFF, m_page_sz_bytes);
    for (u32 k = 0; k < m_num_listed[s]; ++k) {
      const u32 b = m_bad_list_p[s][k].blk;
      dbgprintf("MapBlocks::Make BBT::Find bad block #%d on socket %d***\n", (int)b, (int)SocketNumChange(s + 1));
      Bbt0Table::MarkBad(page, m_dev_blocks / 4, b);
    }
    MakeSpare(page);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
    m_location_main[s] = bbm::TopGoodBlock(*this, s, 1);
    dbgprintf("Find mainBBT == true,m_location_main:%d\n", (int)m_location_main[s]);
    m_location_mirror[s] = bbm::TopGoodBlock(*this, s, 2);
    dbgprintf("Find mirrorBBT == true,m_location_mirror:%d\n", (int)m_location_mirror[s]);
    // The image blocks must not land on a table block.
    std::vector<u32> map(L1);
    for (u32 l = 0; l < L1; ++l) {
      u32 phys[4] = {0, 0, 0, 0};
      SkipWalk(l, phys, 0, 0, kFile);
      map[l] = phys[s];
    }
    const u32 tables[2] = {m_location_main[s], m_location_mirror[s]};
    if (!bbm::TableOverlapCheck(*this, s, tables, 2, map.data(), 0, L1)) left = false;
  }
  return left;
}

int BBMgr_ST_SKIP_BBT::BadBlocksReadNotify() {
  dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify\n");
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32 bad = 0;
    for (u32 b = m_dev_blocks - 4; b < m_dev_blocks; ++b) bad += Listed(s, b);
    if (bad < 3) continue;
    snprintf(m_szLogBuf, sizeof m_szLogBuf,
             "Can't find the block for bad block table in the last 4 blocks on SKT %d. \n",
             (int)SocketNumChange(s + 1));
    LogPost(m_szLogBuf);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return 1;
  }
  dbgprintf("BBMgr_ST_SKIP_BBT: BadBlocksReadNotify::MapBlocks\n");
  return MapBlocks() ? 0 : 1;
}

// ---- translation and page data ----

void BBMgr_ST_SKIP_BBT::BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
  if (logical == L2 || logical == L1) {
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical == L2 ? m_location_main[s] : m_location_mirror[s];
    return;
  }
  SkipWalk(logical, phys, start, 0, kFile);
}

u32 BBMgr_ST_SKIP_BBT::GetPreProgBlock(u32 /*idx*/, u32 phys[4]) {
  BlockNumTranslate(L2, phys, 0);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) dbgprintf("AFTER chipblocks[%d]=%d \t", (int)s, (int)phys[s]);
  snprintf(m_szLogBuf, sizeof m_szLogBuf, "PreProgram (BB-table) Block # %d ", (int)(m_dev_blocks - 1));
  LogPost(m_szLogBuf);
  return L2;
}

void BBMgr_ST_SKIP_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk != L1 && blk != L2) return;
  if (page == 0) {
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pTablePage[s].get();
  } else if (page == m_pages_per_blk - 1) {
    mode = DATA_MODE_PER_SOCKET;
    u8* sig = blk == L1 ? m_bBBT_mirror_sig.get() : m_bBBT_main_sig.get();
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = sig;
  } else {
    mode = DATA_MODE_SAME_FOR_ALL;
    data[0] = nullptr;
  }
}

// ---- the table read-back ----

int BBMgr_ST_SKIP_BBT::BB_InitialHandleBBMark() {
  for (bool& f : m_FoundTableInDevice) f = false;
  if (m_pBBInfo) std::memset(m_pBBInfo.get(), 0, m_dev_blocks);
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableQueryPage(int idx, int& blk, int& page) {
  if (idx < 0 || idx >= kTablePages) return 0;
  blk = (int)(m_dev_blocks - 1 - (u32)idx / 2);
  page = idx % 2 == 0 ? 0 : (int)(m_pages_per_blk - 1);
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableAnalyzeResult(int idx, u16** data) {
  if (idx == 0) BB_InitialHandleBBMark();
  if (!m_pBBInfo) return 1;
  u8* info = m_pBBInfo.get();
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || m_FoundTableInDevice[s] || data[s] == nullptr || !m_pReadBuf[s]) continue;
    u8* page = m_pReadBuf[s].get();
    std::memset(page, 0xFF, m_page_sz_bytes);
    Flexmemcpy(page, data[s], 0, 0);
    if (idx % 2 == 0) {
      Bbt0Table::Decode(page, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_blocks, StPosition,
                        [&](u32 b) { info[b] |= (u8)(1u << s); });
      continue;
    }
    if (Bbt0Table::IsMainMarker(page)) {
      m_FoundTableInDevice[s] = true;
      continue;
    }
    // Not a main table: the bitmap read just before is dropped.
    for (u32 b = 0; b < m_dev_blocks; ++b) info[b] &= (u8) ~(1u << s);
  }
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo(u8* info) {
  dbgprintf("BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo\n");
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  u8 reprogram = 0;
  bool fresh = false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s))) {
      dbgprintf("Socket %d is not active !\n", (int)SocketNumChange(s + 1));
    } else if (!m_FoundTableInDevice[s]) {
      dbgprintf("m_FoundTableInDevice[%d] == false -- Dut#%d doesn't have the signature, it's NEW.\n", (int)s,
                (int)SocketNumChange(s + 1));
      fresh = true;
    } else {
      dbgprintf("m_FoundTableInDevice[%d] == true -- Dut#%d has the signature, it's Re-PROGRAM.\n", (int)s,
                (int)SocketNumChange(s + 1));
      reprogram |= (u8)(1u << s);
    }
  }
  if (!fresh && info != nullptr && m_pBBInfo) std::memcpy(info, m_pBBInfo.get(), m_dev_blocks);
  if (fresh && reprogram != 0) {
    dbgprintf("The devices are mixed.\n");
    snprintf(m_szLogBuf, sizeof m_szLogBuf, "BYTE %d will to disable re-program ones\n", (int)reprogram);
    LogPost(m_szLogBuf);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::PROGRAM, reprogram, 0, 1) == 0) dbgprintf("Exception\n ");
  }
  return fresh ? 0 : 1;
}
