// ImxNfcHammingBbt: settings, job map, maps, the table page and the table
// read-back of the first-generation i.MX NFC schemes.
//
// Example, 64 blocks, in-image table, partitions {0, 29, 27}, {30, 63, 34},
// a socket with bad blocks 40 and 63:
//
//   program map   0..26, 30..63
//   map           0..29 skip-mapped; 30..62 in place; 63 -> 62 (table)
//   no data       40 (bad) and 62 (the table's block) on that socket
#include "schemes/bbt/ImxNfcHammingBbt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ecc/bits.h"
#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"

namespace {

const char* const kMallocFailed = "Malloc is not successful.";

}  // namespace

void ImxNfcHammingBbt::Post(const char* fmt, ...) {
  // The partition rules' bounded writer, on this scheme's own buffer.
  va_list ap;
  va_start(ap, fmt);
  Rules().PostV(fmt, ap);
  va_end(ap);
}

qmp::QmpPartitionTable ImxNfcHammingBbt::Table() {
  return qmp::QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                                m_dwPartitionSize, Member().file);
}

gmpf::PartitionRules ImxNfcHammingBbt::Rules() {
  return gmpf::PartitionRules(Table(), m_dwBadBlocksInPartition, m_dwBlockMap, max_partitions,
                              m_szLogBuf);
}

void ImxNfcHammingBbt::SwapEndianBuff(u8* buf, u32 n) { ecc::SwapEndianBuff(buf, n, 2); }

void ImxNfcHammingBbt::Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width) {
  if (width == 0) width = m_dev_word_size * 8;
  if (n == 0) n = m_page_sz_words;
  if (!bbm::BusWordsToBytes(dst, reinterpret_cast<const u8*>(src), n, width))
    Raise(553, __LINE__, Member().file, "Flexmemcpy Error\n");
}

// ---- Initialize ----

void ImxNfcHammingBbt::Initialize() {
  const char* file = Member().file;
  Post(Member().banner, __DATE__, __TIME__);
  BadBlockMgr::Initialize();
  // Everything the settings can refuse is checked before the job map moves.
  if (m_dev_blocks > 4 * TableBytes()) {
    Raise(552, __LINE__, file, "Device has more blocks than the BB-table page holds.");
    return;
  }
  gmpf::PartitionRules rules = Rules();
  gmpf::MarkSettings marks;
  if (!m_pSpecialBBMark && !rules.MarkSettingsRead(marks)) return;

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_pTableBuf[s] &&
        !m_pTableBuf[s].Alloc(m_flashapi_p, m_page_sz_bytes, kMallocFailed, __LINE__, file, 0xFF))
      return;
  if (!m_pTableBBInfo &&
      !m_pTableBBInfo.Alloc(m_flashapi_p, m_dev_blocks, kMallocFailed, __LINE__, file, 0))
    return;

  qmp::SettingNamesFill(m_SettingNames, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF,
                        m_pszLengthSF);
  if (!rules.PartitionsRead(m_pszStartSF, m_pszEndSF, m_pszLengthSF)) return;
  // The generated tables take the top four blocks.
  if (Member().generated && m_dwPartitionEnd[max_partitions - 1] > m_dev_blocks - 5) {
    Raise(553, __LINE__, file, "There are no enough blocks for BBTs.");
    return;
  }

  rules.JobMapSelect(gmpf::PartitionRules::kNone);
  if (Member().generated)
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dev_blocks - 2, 2, true);
  m_flashapi_p->BlockFlagsApply();

  Table().MapsAlloc(m_dwBlockMap);
  if (!m_pSpecialBBMark) rules.MarkTableBuild(m_pSpecialBBMark, marks);
}

// ---- maps ----

bool ImxNfcHammingBbt::Listed(u32 s, u32 b) const {
  for (u32 k = 0; k < m_num_listed[s]; ++k)
    if (m_bad_list_p[s][k].blk == b) return true;
  return false;
}

int ImxNfcHammingBbt::TablePartition() const {
  return Member().generated || max_partitions <= 0 ? -1 : max_partitions - 1;
}

bool ImxNfcHammingBbt::TableMap(u32 s) {
  u32* map = m_dwBlockMap[s].get();
  const u32 last = m_dev_blocks - 1;
  if (Member().generated) {
    u32 found = 0;
    for (u32 c = last; c + kTablePages > last && found < 2; --c)
      if (!Listed(s, c)) map[last - found++] = c;
    if (found < 2) {
      Post("Too many bad (%d) blocks in BBTs reserved blocks on DUT%d", (int)(4 - found),
           (int)SocketNumChange(s + 1));
      return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 4 - found, 0x5555) != 0;
    }
    Post("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", (int)(4 - s), (int)last,
         (int)map[last], (int)(last - 1), (int)map[last - 1]);
    return true;
  }
  const int tp = TablePartition();
  const u32 start = m_dwPartitionStart[tp], end = m_dwPartitionEnd[tp];
  if ((s32)end <= (s32)start) {
    const u32 count = m_dwBadBlocksInPartition[s][tp];
    Post("Too many bad (%d) blocks in partition %d on DUT%d", (int)count, tp,
         (int)SocketNumChange(s + 1));
    return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), count, 0x4444) != 0;
  }
  // The highest good block of the partition; a partition without one has
  // failed its count check, and the socket keeps the identity map.
  u32 c = end;
  while (c > start && Listed(s, c)) --c;
  if (Listed(s, c)) return true;
  map[last] = c;
  if (c != last) Post("Mapped socket: %d  BB/PP-table blocks to: %d ", (int)(4 - s), (int)c);
  return true;
}

bool ImxNfcHammingBbt::MapBlocks() {
  DebugRead();
  gmpf::PartitionRules rules = Rules();
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) continue;
    if (!rules.MapSocket(s, TablePartition())) left = false;
    if (!TableMap(s)) left = false;
  }
  return left;
}

bool ImxNfcHammingBbt::LeftOut(u32 s, u32 l) const {
  const int tp = TablePartition();
  if (tp < 0 || !m_dwBlockMap[s] || l == m_dev_blocks - 1) return false;
  const u32 start = m_dwPartitionStart[tp];
  if (l < start || l - start >= m_dwPartitionLength[tp]) return false;
  return Listed(s, l) || m_dwBlockMap[s][m_dev_blocks - 1] == l;
}

int ImxNfcHammingBbt::BadBlocksReadNotify() {
  if (m_bNoSocketLeft) return 1;
  if (BadBlockMgr::BadBlocksReadNotify() != 0) return 1;
  if (!MapBlocks()) return 1;
  DebugRead();
  if (alg_debug != 0) {
    gmpf::PartitionRules rules = Rules();
    const u16 active = theLM_Phapi.ActiveDUTMaskGet();
    for (u32 s = MAX_SOCKET_NUM; s-- > 0;) {
      if (!(active & (1u << s))) continue;
      for (s32 p = 0; p < max_partitions; ++p) rules.PartitionLine(s, (u32)p);
    }
    if (!Member().generated)
      for (u32 s = MAX_SOCKET_NUM; s-- > 0;) rules.MappedLines(s, true);
  }
  const int tp = TablePartition();
  if (tp < 0) return 0;
  const u32 start = m_dwPartitionStart[tp], len = m_dwPartitionLength[tp];
  for (u32 s = MAX_SOCKET_NUM; s-- > 0;)
    for (u32 l = start; l - start < len && l < m_dev_blocks; ++l)
      if (LeftOut(s, l))
        Post("BB-table partition block %d left out on DUT%d", (int)l, (int)SocketNumChange(s + 1));
  return 0;
}

// ---- translation and page data ----

void ImxNfcHammingBbt::BlockNumTranslate(u32 logical, u32 phys[4]) { Rules().Translate(logical, phys); }

u32 ImxNfcHammingBbt::GetPreProgBlock(u32 idx, u32 phys[4]) {
  const u32 blk = m_dev_blocks - 1 - (Member().generated ? idx : 0);
  BlockNumTranslate(blk, phys);
  Post("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", (int)blk);
  return blk;
}

void ImxNfcHammingBbt::TablePageBuild(u32 s, u32 blk) {
  u8* buf = m_pTableBuf[s].get();
  const u32 n = TableBytes();
  std::memset(buf, 0xFF, n);
  Bbt0Table::MarkerWrite(buf + n, blk != m_dev_blocks - 1, 1);
  Bbt0Table::MarkList(buf, n, m_bad_list_p[s], m_num_listed[s]);
  if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
  const u32 sector = ecc::ImxCode512(buf);
  const u32 marker = ecc::ImxCode3(buf + n);
  buf[n + 6] = (u8)sector;
  buf[n + 7] = (u8)(sector >> 8);
  buf[n + 8] = (u8)(sector >> 16);
  buf[n + 9] = (u8)marker;
  buf[n + 10] = (u8)(marker >> 8);
}

void ImxNfcHammingBbt::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                   ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  const u32 last = m_dev_blocks - 1;
  if (Member().generated) {
    if (blk < last - 1) return;
    // Pages 1.. of the table blocks stay unprogrammed.
    data[0] = nullptr;
    if (page != 0) return;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!m_pTableBuf[s]) continue;
      std::memset(m_pTableBuf[s].get(), 0xFF, m_page_sz_bytes);
      TablePageBuild(s, blk);
      data[s] = m_pTableBuf[s].get();
    }
    return;
  }

  const u8* image = data[0];
  bool left_out = false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!LeftOut(s, blk)) continue;
    data[s] = nullptr;
    left_out = true;
  }
  if (left_out) mode = DATA_MODE_PER_SOCKET;
  if (blk < last || page != 0) return;

  mode = DATA_MODE_PER_SOCKET;
  static const u8 kMarker[6] = {0x42, 0x62, 0x74, 0x30, Bbt0Table::kVersion, 0xFF};
  if (image == nullptr || std::memcmp(image, kMarker, sizeof kMarker) != 0) {
    Post("BB-TABLE not found in image.bin - %d", (int)page);
    Raise(552, __LINE__, Member().file, "Bbt0 Signature not found in image.bin");
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pTableBuf[s]) continue;
    std::memcpy(m_pTableBuf[s].get(), image, m_page_sz_bytes);
    TablePageBuild(s, blk);
    data[s] = m_pTableBuf[s].get();
  }
}

// ---- the table read-back ----

int ImxNfcHammingBbt::BB_InitialHandleBBMark() {
  m_iTablePageFound = -1;
  if (m_pTableBBInfo) std::memset(m_pTableBBInfo.get(), 0, m_dev_blocks);
  // Every scan starts without found tables: a device swapped in since the
  // last scan must show its own.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) m_dwTableBlockFound[s] = 0;
  m_bNoSocketLeft = false;
  return 1;
}

void ImxNfcHammingBbt::JobBlockSet(u32 blk, bool on) {
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_ERASE, blk, on);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, blk, on);
  m_flashapi_p->BlockFlagsApply();
}

int ImxNfcHammingBbt::BB_TableAnalyzeResult(int idx, u16** data) {
  if (idx == 0)
    Post("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", idx, (unsigned)m_page_size);
  DebugRead();
  if (idx < 0 || idx >= kTablePages) return 0;
  const u32 own = m_dev_blocks - kTablePages + (u32)idx;
  const u32 n = TableBytes();
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  gmpf::TableScan scan{m_pTableBuf, m_pTableBBInfo, m_dwTableBlockFound, m_iTablePageFound,
                       m_bNoSocketLeft};
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!scan.Usable(active, data, s)) continue;
    u8* page = m_pTableBuf[s].get();
    Flexmemcpy(page, data[s], 0, 0);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    static const u8 kMirror[6] = {0x31, 0x74, 0x62, 0x42, Bbt0Table::kVersion, 0xFF};
    const bool table = Bbt0Table::IsMainMarker(page + n) ||
                       (Member().generated && m_dwTableBlockFound[s] == 0 &&
                        std::memcmp(page + n, kMirror, sizeof kMirror) == 0);
    if (!table) continue;
    if (alg_debug > 1)
      Post("BB-Signature found in device: %d  block: %d  index: %d", (int)(4 - s), (int)own, idx);
    scan.Take(s, own, idx, page, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_blocks,
              Bbt0Table::PlainPosition, [&](u32 b) {
                if (alg_debug == 0) return;
                const bool on = alg_debug > 1;
                Post("BBmark found: s:%d b:%d i:%d, %s Erase & Program for BBTABLE block.",
                     (int)(4 - s), (int)b, idx, on ? "Enabling" : "Disabling");
                JobBlockSet(m_dev_blocks - 1, on);
              });
  }
  if (!Member().generated) return 1;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_dwTableBlockFound[s] == 0) return 1;
  return 0;
}

int ImxNfcHammingBbt::BB_GetBadBlockInfo(u8* info) {
  return Rules().BadBlockInfoGet(
      {m_pTableBuf, m_pTableBBInfo, m_dwTableBlockFound, m_iTablePageFound, m_bNoSocketLeft}, info);
}
