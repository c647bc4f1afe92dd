/*
 * Adds a bad-block table to the sixteen-partition layout and keeps it in the last logical block.
 * Initialize prepares the signature page and one table page per socket and reserves that block.
 * After each bad-block scan BadBlocksReadNotify rejects sockets with long bad runs, then MapBlocks
 * rebuilds each table page and points the last logical block at a good physical one. PageDataGet
 * finally serves those buffers in place of the image data.
 */
#include "schemes/bbt/BBMgr_L5000_MPF_BBT.h"

#include <cstdio>
#include <cstring>

#include "ecc/bch.h"
#include "ecc/bits.h"
#include "platform/rtos.h"

namespace {
constexpr qmp::SettingFormats kSmpFormats = {"SMP Partition %d Start", "SMP Partition %d End",
                                             "SMP Partition %d Length"};
const char* const kMallocFailed = "Malloc is not successful.";
const u8 kMarker[4] = {0xBB, 0xBB, 0xAC, 0xAC};
const u32 kMarkerAt = BBMgr_L5000_MPF_BBT::kTailAt + 8;
const u32 kTailBytes = 29;
// 2076 + 29 = 2105, so the 7 parity bytes end at 2111, the last byte of the page.
const u32 kTailParityAt = BBMgr_L5000_MPF_BBT::kTailAt + kTailBytes;
// The parity of the erased table page's tail, written before the first scan.
const u8 kErasedTailParity[7] = {0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90};

// Only the first count entries of bytes are copied to offset at.
struct Run {
  u32 at;
  u8 bytes[7];
  u32 count;
};
// The signature page: FF but these bytes.
const Run kSignature[] = {
    {3, {0x00}, 1},
    {28, {0xBB, 0xBB, 0xAC, 0xAC}, 4},
    {512, {0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}, 7},
    {1031, {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}, 7},
    {1550, {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}, 7},
    {2069, {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}, 7},
    {2105, {0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}, 7},
};
}  // namespace

const qmp::QmpDescriptor BBMgr_L5000_MPF_BBT::kDescriptor =
    qmp::PlainQmpDescriptor(kL5000MpfBbtFile, "BBMgr_L5000_MPF_BBT: dtor\n", qmp::kNotEnoughSkt,
                            qmp::MARK_BY_SPARE, kSmpFormats);

BadBlockMgr* BBMgr_L5000_MPF_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_L5000_MPF_BBT>(p);
}

bool BBMgr_L5000_MPF_BBT::CalculateECC(u8* out, const u8* data, int len) {
  return ecc::L5000Code(out, data, len);
}

void BBMgr_L5000_MPF_BBT::SwapEndianBuff(u8* buf, u32 count) { ecc::SwapEndianBuff(buf, count, 2); }

// Unit 1 has its data at 519 .. 1030 and its parity at 1031 .. 1037. The marker lies inside the
// tail, so both the entries and the marker must be in place before this runs.
void BBMgr_L5000_MPF_BBT::MakeSpare(u8* page) {
  for (u32 k = 0; k < 4; ++k) CalculateECC(page + kUnitStride * k + 512, page + kUnitStride * k, 512);
  CalculateECC(page + kTailParityAt, page + kTailAt, (int)kTailBytes);
}

bool BBMgr_L5000_MPF_BBT::PagesTake() {
  if (!m_pSignaturePage) {
    u8* sig = m_pSignaturePage.Alloc(m_flashapi_p, m_pagebuf_sz_bytes, kMallocFailed, __LINE__,
                                     kL5000MpfBbtFile, 0xFF);
    if (sig == nullptr) return false;
    for (const Run& r : kSignature) std::memcpy(sig + r.at, r.bytes, r.count);
    // Swapped once, when built: a second Initialize keeps it as it is.
    if (m_dev_word_size == 2) SwapEndianBuff(sig, m_pagebuf_sz_bytes);
    dbgprintf("Write the signature in the 1st page of the last block.\n");
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Pages from an earlier Initialize are kept, so only missing ones are allocated and filled.
    if (m_pTablePage[s]) continue;
    u8* page = m_pTablePage[s].Alloc(m_flashapi_p, m_pagebuf_sz_bytes, kMallocFailed, __LINE__,
                                     kL5000MpfBbtFile, 0xFF);
    if (page == nullptr) return false;
    std::memcpy(page + kMarkerAt, kMarker, sizeof kMarker);
    std::memcpy(page + kTailParityAt, kErasedTailParity, sizeof kErasedTailParity);
    dbgprintf("Write the signature in the 2nd page of the last block.\n");
  }
  return true;
}

void BBMgr_L5000_MPF_BBT::Initialize() {
  if (m_pagebuf_sz_bytes != kPageBytes || m_mainarea_sz_bytes != 2048 ||
      m_dev_blocks > kMaxBlocks) {
    Raise(552, __LINE__, kL5000MpfBbtFile,
          "L5000 BB-table needs 2048+64 byte pages and at most 1024 blocks");
    return;
  }
  dbgprintf("BBMgr_L5000_MPF_BBT: Initialize\n");
  if (!PagesTake()) return;
  if (!TableRead()) return;
  // The last logical block carries the table: no partition's data may reach it.
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    if (!IsPartitionUsed(i) || m_dwPartitionLength[i] == 0) continue;
    // The sum is 64-bit so that it cannot wrap. With 1024 blocks, start 1000 and length 23 pass
    // (1023), while length 24 would reach the last block and is refused.
    if ((u64)m_dwPartitionStart[i] + m_dwPartitionLength[i] < m_dev_blocks) continue;
    Raise(553, __LINE__, kL5000MpfBbtFile, "Partition data overlap the BB-table block.");
    return;
  }
  JobSet();
  // The table block lies outside the partitions, so it is selected for programming here.
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_dev_blocks - 1, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_L5000_MPF_BBT::TablePageBuild(u32 s) {
  u8* page = m_pTablePage[s].get();
  if (page == nullptr) return;
  // Starting from FF drops the entries of an earlier scan and the byte order left by its swap.
  std::memset(page, 0xFF, m_pagebuf_sz_bytes);
  const BB_LIST_ENTRY* list = m_bad_list_p[s];
  for (u32 k = 0; list != nullptr && k < m_num_listed[s]; ++k) {
    const u32 b = list[k].blk;
    // Each unit holds 256 two-byte entries, and 7 parity bytes are skipped per full unit. Block
    // 300 is entry 44 of unit 1: 2 * 300 + 1 + 7 = 608, which is 519 + 89.
    if (b < kMaxBlocks) page[2 * b + 1 + 7 * (b / 256)] = 0x3F;
  }
  std::memcpy(page + kMarkerAt, kMarker, sizeof kMarker);
  MakeSpare(page);
  // The parity is computed in unswapped order, so the swap has to follow MakeSpare.
  if (m_dev_word_size == 2) SwapEndianBuff(page, m_pagebuf_sz_bytes);
}

bool BBMgr_L5000_MPF_BBT::StraightCheck(u32 s) {
  const BB_LIST_ENTRY* list = m_bad_list_p[s];
  if (list == nullptr) return true;
  u32 run = 1;
  for (u32 k = 1; k < m_num_listed[s]; ++k) {
    // Counting neighbours relies on a list in ascending order. Blocks 10, 11, 12, 13 bring run to
    // 4, whereas a gap sets it back to 1.
    run = list[k].blk - list[k - 1].blk == 1 ? run + 1 : 1;
    if (run < 4) continue;
    char line[qmp::kLogBufSize] = "";
    std::snprintf(line, sizeof line, "There are 4 bad blocks straight on SKT %d \n",
                  (int)SocketNumChange(s + 1));
    LogPost(line);
    return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) != 0;
  }
  return true;
}

int BBMgr_L5000_MPF_BBT::BadBlocksReadNotify() {
  dbgprintf("BBMgr_L5000_MPF_BBT: BadBlocksReadNotify\n");
  int result = BadBlockMgr::BadBlocksReadNotify();
  // The run check comes before mapping, and the first nonzero result ends the loop and skips
  // MapBlocks.
  for (u32 s = 0; s < MAX_SOCKET_NUM && result == 0; ++s)
    if (!StraightCheck(s)) result = 1;
  if (result == 0 && !MapBlocks()) result = 1;
  return result;
}

bool BBMgr_L5000_MPF_BBT::MapBlocks() {
  const qmp::QmpPartitionTable t = Table();
  const u32 last = m_dev_blocks - 1;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    dbgprintf("BBMgr_L5000_MPF_BBT: MapBlocks\n");
    u32* map = m_pdwBlockMap[s].get();
    if (map == nullptr) continue;
    TablePageBuild(s);
    if (!t.MapSocket(s, map, m_dwBadBlocksInPartition[s], m_desc.wording)) return false;
    const u32 table = bbm::TopGoodBlock(*this, s, 1);
    // With 1024 blocks the lowest table block accepted is 1020, since 1020 + 4 is not below 1024;
    // 1019 is refused. The 64-bit sum keeps kUnmapped plus 4 from wrapping.
    if (table == qmp::kUnmapped || (u64)table + 4 < m_dev_blocks) {
      char line[qmp::kLogBufSize] = "";
      std::snprintf(line, sizeof line, "There is no block for the bad block table on SKT %d. \n",
                    (int)SocketNumChange(s + 1));
      LogPost(line);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return false;
      // This socket has been failed, but others remain, so the loop goes on without a table block
      // for it.
      continue;
    }
    // If block 1023 is bad and 1022 good, logical block 1023 leads to physical block 1022.
    map[last] = table;
    bool reported = false;
    for (u32 i = 0; i < qmp::kPartitions && !reported; ++i) {
      if (!t.Used(i)) continue;
      if (!bbm::TableOverlapCheck(*this, s, &table, 1, map, t.Start(i), t.Length(i), &reported))
        return false;
    }
  }
  return true;
}

void BBMgr_L5000_MPF_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                      ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  // The base class has already filled in the data. It stays as it is for other blocks, for pages
  // from 2 up and while there is no signature page.
  if (blk != m_dev_blocks - 1 || page > 1 || !m_pSignaturePage) return;
  if (page == 0) {
    dbgprintf("BBMgr_L5000_MPF_BBT: PageDataGet : 1st page\n");
    mode = DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pSignaturePage.get();
    return;
  }
  dbgprintf("BBMgr_L5000_MPF_BBT: PageDataGet : 2nd page\n");
  // The mode has to change with the pointers, as each socket gets a table of its own bad blocks.
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pTablePage[s].get();
}
