#include "schemes/bbt/BBMgr_BBM_ZIMG.h"

#include <cstdio>
#include <cstring>

#include "ecc/bits.h"
#include "ecc/crc.h"
#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/bbt/Flexmemcpy.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace {

const char* const kFile = kBbmZimgFile;
const char kBuffersRefused[] = "Allocation of ZIMG buffers Failed.";
const char kHeadPartitionSetting[] = "ZIMG: BlockHeadStartPartition";
const char kTotalBlocksSetting[] = "ZIMG: TotalBlocks";
const u32 kUnit = 512;                   // main bytes per spare chunk
const u32 kSignatureAt = 8;              // spare byte of the table signature
const u8 kAfm[3] = {0x41, 0x46, 0x4D};  // "AFM"

}  // namespace

BBMgr_BBM_ZIMG::BBMgr_BBM_ZIMG(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                               u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                               u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                               u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p,
                     dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end, dev_avail_size,
                     bbmark_offset) {}

BadBlockMgr* BBMgr_BBM_ZIMG::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_BBM_ZIMG>(p); }

BBMgr_BBM_ZIMG::~BBMgr_BBM_ZIMG() {
  dbgprintf("BBMgr_BBM_ZIMG: dtor\n");
  m_dwBlockMap.Free();
  m_pTablePage.Free();
  m_pPageBuf.Free();
  m_KFS0.Free();
  m_KFS1.Free();
  m_pReadBuf.Free();
  m_pBBInfo.Free();
}

// ---- codec members ----

void BBMgr_BBM_ZIMG::stm_ecc_gen(const u8* data, u8* out, u32 n) { ecc::WordCode(data, out, n); }

u8 BBMgr_BBM_ZIMG::stm_afm_lp1617(const u8* data) { return (u8)ecc::StmAfmLp1617(data); }

u32 BBMgr_BBM_ZIMG::crc32word(const u8* data, u32 n) { return ecc::ZimgCrc(data, n); }

void BBMgr_BBM_ZIMG::SwapEndianBuff(u8* buf, u32 n) { ecc::SwapEndianBuff(buf, n, 2); }

void BBMgr_BBM_ZIMG::Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width) {
  if (!bbt::Flexmemcpy(*this, dst, src, n, width)) Raise(553, __LINE__, kFile, "Flexmemcpy Error\n");
}

// ---- Initialize ----

void BBMgr_BBM_ZIMG::Initialize() {
  dbgprintf("Build ALGO data and time : %s  %s\n", __DATE__, __TIME__);
  BadBlockMgr::Initialize();
  // The table page, the heads and the spare chunks are laid out for this
  // one geometry.
  if (m_page_sz_bytes != kPageBytes || m_mainarea_sz_bytes != kMainBytes || m_pages_per_blk != kPagesPerBlock ||
      m_dev_blocks > kMaxBlocks || m_dev_blocks < 4) {
    Raise(552, __LINE__, kFile, "ZIMG needs 2048+64 byte pages, 64 pages per block and at most 8192 blocks");
    return;
  }
  m_partitions.Read(sgbbt::SgPartitionTable::ASCENDING, false);
  m_partitions.GapsDeselect();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_dwBlockMap[s] &&
        !m_dwBlockMap[s].Alloc(m_flashapi_p, m_dev_blocks, kBuffersRefused, __LINE__, kFile, 0xFF))
      return;
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_dev_blocks - 1, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_dev_blocks - 2, true);

  m_SwVersion = 0;
  m_TotalBlocks = 0;
  m_BlockHeadStartPartition = 2;
  m_flashapi_p->SpecialFeatureGet("ZIMG: SwVersion", &m_SwVersion);
  m_flashapi_p->SpecialFeatureGet(kTotalBlocksSetting, &m_TotalBlocks);
  m_flashapi_p->SpecialFeatureGet(kHeadPartitionSetting, &m_BlockHeadStartPartition);
  dbgprintf("ZIMG: SwVersion = 0x%X\n", (unsigned)m_SwVersion);
  dbgprintf("ZIMG: TotalBlocks = 0x%X\n", (unsigned)m_TotalBlocks);
  dbgprintf("ZIMG: BlockHeadStartPartition = 0x%X\n", (unsigned)m_BlockHeadStartPartition);
  const qmp::QmpPartitionTable& t = m_partitions.View();
  const u32 h = HeadPartition();
  dbgprintf("m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition] = 0x%X\n",
            (unsigned)(h < qmp::kPartitions ? t.Start(h) : qmp::kUnused));
  dbgprintf("BLOCKHEADTOTAL = 0x%X\n", (unsigned)BLOCKHEADTOTAL);
  if (!HeadSettingsCheck()) return;

  for (u32 n = h; n <= h + 1; ++n) bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, t.Start(n), BLOCKHEADTOTAL, true);
  m_flashapi_p->BlockFlagsApply();

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pTablePage[s] && !m_pTablePage[s].Alloc(m_flashapi_p, kMainBytes, kBuffersRefused, __LINE__, kFile, 0xFF))
      return;
    if (!m_pPageBuf[s] &&
        !m_pPageBuf[s].Alloc(m_flashapi_p, m_page_sz_bytes + 100, kBuffersRefused, __LINE__, kFile, 0xFF))
      return;
    if (!m_KFS0[s] && !m_KFS0[s].Alloc(m_flashapi_p, kHeadBytes, kBuffersRefused, __LINE__, kFile, 0)) return;
    if (!m_KFS1[s] && !m_KFS1[s].Alloc(m_flashapi_p, kHeadBytes, kBuffersRefused, __LINE__, kFile, 0)) return;
    if (!m_pReadBuf[s] && !m_pReadBuf[s].Alloc(m_flashapi_p, m_page_sz_bytes, kBuffersRefused, __LINE__, kFile))
      return;
  }
  if (!m_pBBInfo) m_pBBInfo.Alloc(m_flashapi_p, m_dev_blocks, kBuffersRefused, __LINE__, kFile, 0);
}

bool BBMgr_BBM_ZIMG::HeadSettingsCheck() {
  const qmp::QmpPartitionTable& t = m_partitions.View();
  const u32 n = m_BlockHeadStartPartition;
  // Both head partitions in use and long enough for their three head blocks.
  if (n < 1 || n > qmp::kPartitions - 1 || !IsPartitionUsed(n - 1) || !IsPartitionUsed(n) ||
      t.Length(n - 1) < BLOCKHEADTOTAL || t.Length(n) < BLOCKHEADTOTAL) {
    Raise(553, __LINE__, kFile, "Parameter out of range: ZIMG: BlockHeadStartPartition");
    return false;
  }
  if (m_TotalBlocks > kMaxTotalBlocks || (u64)t.Start(n - 1) + BLOCKHEADTOTAL + m_TotalBlocks > m_dev_blocks) {
    Raise(553, __LINE__, kFile, "Parameter out of range: ZIMG: TotalBlocks");
    return false;
  }
  return true;
}

// ---- maps, tables and heads ----

void BBMgr_BBM_ZIMG::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (u32& b : m_found_block) b = 0;
  m_no_socket_left = false;
}

int BBMgr_BBM_ZIMG::BadBlocksReadNotify() {
  if (m_no_socket_left) return 1;
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  if (!MapBlocks()) return 1;
  if (!mapBBT()) dbgprintf("BBMgr_BBM_ZIMG::mapBBT() failed!\n");
  if (!GenerateBlockHead()) dbgprintf("BBMgr_BBM_ZIMG::GenerateBlockHead() failed!\n");
  return result;
}

bool BBMgr_BBM_ZIMG::MapBlocks() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_dwBlockMap[s].get();
    if (map == nullptr) return false;
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = qmp::kUnmapped;
    if (!m_partitions.MapSocket(s, map, qmp::kNotEnoughSkt)) return false;
    map[m_dev_blocks - 1] = GETBBTBLOCK(s, m_dev_blocks - 1);
    map[m_dev_blocks - 2] = GETBBTBLOCK(s, m_dev_blocks - 2);
    if (m_no_socket_left) return false;
  }
  // No partition's data, head blocks included, may land on a table block.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_partitions.OverlapCheck(s, m_dwBlockMap[s].get())) return false;
  return true;
}

u32 BBMgr_BBM_ZIMG::GETBBTBLOCK(u32 s, u32 logical) {
  u32 k = 0;
  if (logical == m_dev_blocks - 1) k = 1;
  if (logical == m_dev_blocks - 2) k = 2;
  if (k == 0) {
    Raise(553, __LINE__, kFile, "Paremeter Out of range only could be 2 choices");
    return qmp::kUnmapped;
  }
  const u32 blk = bbm::TopGoodBlock(*this, s, k);
  if (blk == qmp::kUnmapped || blk < m_dev_blocks - 4) {
    snprintf(m_szLogBuf, sizeof m_szLogBuf, "Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n", (int)s,
             (int)blk);
    LogPost(m_szLogBuf);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::PROGRAM, (u8)(1u << s), m_dev_blocks - 1,
                                  (u16)(m_dev_blocks - 5)) == 0)
      m_no_socket_left = true;
  }
  return blk;
}

bool BBMgr_BBM_ZIMG::mapBBT() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_pTablePage[s].get();
    if (page == nullptr) return false;
    std::memset(page, 0xFF, kMainBytes);
    Bbt0Table::MarkList(page, kMainBytes, m_bad_list_p[s], m_num_listed[s]);
    ecc::SwapEndianBuff(page, kMainBytes, 4);
  }
  return true;
}

bool BBMgr_BBM_ZIMG::GenerateBlockHead() {
  dbgprintf("m_TotalBlocks = %d\n", (int)m_TotalBlocks);
  const u32 p = m_partitions.View().Start(HeadPartition());
  for (bool second : {false, true}) {
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      u8* head = (second ? m_KFS1 : m_KFS0)[s].get();
      const u32* map = m_dwBlockMap[s].get();
      if (head == nullptr || map == nullptr) return false;
      std::memset(head, 0, kHeadBytes);
      st_le32(head, m_SwVersion);
      for (u32 i = 0; i < m_TotalBlocks; ++i) st_le32(head + 4 + 4 * i, map[p + BLOCKHEADTOTAL + i] - map[p]);
      bbm::HostArray<u8> tmp;
      if (!tmp.Alloc(m_flashapi_p, kHeadBytes, "Error while malloc for tmp_buff: no memory\n", __LINE__, kFile))
        return false;
      ecc::ReverseWordsCopy(head, tmp.get(), kCrcAt);
      const u32 crc = crc32word(tmp.get(), kCrcAt);
      dbgprintf(second ? "KFS1 tmp_CRC = 0x%X\n" : "KFS0 tmp_CRC = 0x%X\n", (unsigned)crc);
      tmp.Free();
      st_le32(head + kCrcAt, crc);
    }
  }
  return true;
}

// ---- translation and page data ----

void BBMgr_BBM_ZIMG::BlockNumTranslate(u32 logical, u32 phys[4]) {
  qmp::MapTranslate(*this, m_dwBlockMap, logical, phys, kFile);
}

u32 BBMgr_BBM_ZIMG::GetPreProgBlock(u32 idx, u32 phys[4]) {
  if (idx > 1) {
    Raise(553, __LINE__, kFile, "GetPreProgBlock =>Paremeter Out of range");
    return 0xFFFFFFFFu;
  }
  const u32 blk = m_dev_blocks - 1 - idx;
  BlockNumTranslate(blk, phys);
  snprintf(m_szLogBuf, sizeof m_szLogBuf, "BBMgr_BBM_ZIMG- PreProgram (BB-table) Block # %d ", (int)blk);
  LogPost(m_szLogBuf);
  return blk;
}

void BBMgr_BBM_ZIMG::SetSpareECC(u8* page) {
  const u32 chunk = m_spare_sz_bytes / 4;
  u8 unit[kUnit];
  for (u32 i = 0; i < kMainBytes / kUnit; ++i) {
    ecc::ReverseWordsCopy(page + kUnit * i, unit, kUnit);
    u8* spare = page + m_mainarea_sz_bytes + chunk * i;
    stm_ecc_gen(unit, spare, kUnit);
    std::memcpy(spare + 3, kAfm, sizeof kAfm);
    spare[6] = stm_afm_lp1617(unit);
  }
}

void BBMgr_BBM_ZIMG::SetSpareBBTSignature(u8* page, u32 blk) {
  if (blk != m_dev_blocks - 1 && blk != m_dev_blocks - 2) {
    Raise(553, __LINE__, kFile, "Paremeter Out of range int SetSpareBBTSignature :only could be 2 choices");
    return;
  }
  u8* at = page + m_mainarea_sz_bytes + kSignatureAt;
  std::memcpy(at, blk == m_dev_blocks - 1 ? Bbt0Table::kMainSignature : Bbt0Table::kMirrorSignature,
              Bbt0Table::kSignatureBytes);
  at[Bbt0Table::kSignatureBytes] = Bbt0Table::kVersion;
}

void BBMgr_BBM_ZIMG::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if ((blk == m_dev_blocks - 1 || blk == m_dev_blocks - 2) && page == 0) {
    const u16 active = theLM_Phapi.ActiveDUTMaskGet();
    dbgprintf("%d ActiveDUTMaskGet = 0x%X\n", (int)blk, (unsigned)active);
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      u8* buf = m_pPageBuf[s].get();
      data[s] = nullptr;
      if (!(active & (1u << s)) || buf == nullptr) continue;
      std::memset(buf, 0xFF, m_page_sz_bytes);
      std::memcpy(buf, m_pTablePage[s].get(), kMainBytes);
      SetSpareECC(buf);
      SetSpareBBTSignature(buf, blk);
      ecc::SwapEndianBuff(buf, kMainBytes, 4);
      data[s] = buf;
    }
    return;
  }
  const qmp::QmpPartitionTable& t = m_partitions.View();
  const u32 h = HeadPartition();
  if (h >= qmp::kPartitions - 1 || page >= kPagesPerBlock) return;
  bool second = false;
  if (blk - t.Start(h) < BLOCKHEADTOTAL) {
    second = false;
  } else if (blk - t.Start(h + 1) < BLOCKHEADTOTAL) {
    second = true;
  } else {
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* buf = m_pPageBuf[s].get();
    const u8* head = Head(s, second);
    data[s] = nullptr;
    if (buf == nullptr || head == nullptr) continue;
    std::memset(buf, 0xFF, m_page_sz_bytes);
    std::memcpy(buf, head + kMainBytes * page, kMainBytes);
    SetSpareECC(buf);
    data[s] = buf;
  }
}

// ---- the table read-back ----

int BBMgr_BBM_ZIMG::BB_InitialHandleBBMark() {
  m_found_page = qmp::kUnmapped;
  m_no_socket_left = false;
  if (m_pBBInfo) std::memset(m_pBBInfo.get(), 0, m_dev_blocks);
  return 1;
}

int BBMgr_BBM_ZIMG::BB_TableQueryPage(int idx, int& blk, int& page) {
  if (idx < 0 || idx > 1) return 0;
  blk = (int)(m_dev_blocks - 1 - (u32)idx);
  page = 0;
  return 1;
}

int BBMgr_BBM_ZIMG::BB_TableAnalyzeResult(int idx, u16** data) {
  m_flashapi_p->SpecialFeatureGet("Debug Messages in Eventlog", &m_debug);
  if (idx < 0 || idx > 1) return 0;
  const u32 own = m_dev_blocks - 1 - (u32)idx;  // the block the page was read from
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  u8* info = m_pBBInfo.get();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_pReadBuf[s].get();
    if (!(active & (1u << s)) || data[s] == nullptr || page == nullptr || info == nullptr) continue;
    Flexmemcpy(page, data[s], m_page_sz_words, 0);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    const u8* sig = page + m_mainarea_sz_bytes + kSignatureAt;
    const bool version = sig[Bbt0Table::kSignatureBytes] == Bbt0Table::kVersion;
    const bool main = std::memcmp(sig, Bbt0Table::kMainSignature, Bbt0Table::kSignatureBytes) == 0;
    const bool mirror = std::memcmp(sig, Bbt0Table::kMirrorSignature, Bbt0Table::kSignatureBytes) == 0;
    if (!version || !(main || (mirror && m_found_block[s] == 0))) continue;
    const int dut = (int)SocketNumChange(s + 1);
    if (m_debug >= 2) {
      snprintf(m_szLogBuf, sizeof m_szLogBuf, "BB-Signature found in device: %d  block: %d  index: %d", dut,
               (int)own, idx);
      LogPost(m_szLogBuf);
    }
    Bbt0Table::Decode(page, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_blocks, Bbt0Table::PlainPosition,
                      [&](u32 b) {
                        if (b != own) {
                          info[b] |= (u8)(1u << s);
                          return;
                        }
                        if (m_debug == 0) return;
                        const bool on = m_debug >= 2;
                        snprintf(m_szLogBuf, sizeof m_szLogBuf,
                                 on ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                                    : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
                                 dut, (int)b, idx);
                        LogPost(m_szLogBuf);
                        m_flashapi_p->BlockFlagSet(BLOCK_MAP_ERASE, b, on);
                        m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, b, on);
                        m_flashapi_p->BlockFlagsApply();
                      });
    m_found_block[s] = own;
    m_found_page = (u32)idx;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_found_block[s] == 0) return 1;
  return 0;
}

int BBMgr_BBM_ZIMG::BB_GetBadBlockInfo(u8* info) {
  return sgbbt::MixedTablesInfo(*this, info, m_pBBInfo.get(), m_found_page, m_found_block, &m_no_socket_left);
}
