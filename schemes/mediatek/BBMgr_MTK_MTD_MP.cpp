// BBMgr_MTK_MTD_MP: settings, program map and translation.
//
// Partition 0 at block 0 with 3 blocks, partition 1 at block 10 with 5, a
// socket with block 1 bad:
//   image   0 1 2 | 3  4  5  6  7
//   phys    0 2 3 | 11 12 13 14 15
#include "schemes/mediatek/BBMgr_MTK_MTD_MP.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kMtkMtdMpFile;
}  // namespace

BadBlockMgr* BBMgr_MTK_MTD_MP::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MTK_MTD_MP>(p);
}

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                   u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                   FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                   u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                   u32 dev_avail_size, u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {
  for (u32 i = 0; i < kPartitions; ++i) m_PhyStartBlock[i] = kAbsent;
  dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

void BBMgr_MTK_MTD_MP::Initialize() {
  dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
  BadBlockMgr::Initialize();

  // Main-area bytes of one block; the settings are in bytes and any
  // remainder below a whole block is dropped.
  const u64 block_bytes = (u64)m_mainarea_sz_bytes * m_pages_per_blk;
  u32 data_start = 0;
  for (u32 i = 0; i < kPartitions; ++i) {
    char name[48] = "";
    u32 v = 0;
    TextAppend(name, sizeof name, "Partition %d Physical Start", (int)i);
    m_PhyStartBlock[i] = m_flashapi_p->SpecialFeatureGet(name, &v) ? (u32)(v / block_bytes)
                                                                   : kAbsent;
    name[0] = '\0';
    v = 0;
    TextAppend(name, sizeof name, "Partition %d Data Size", (int)i);
    m_DataBlocks[i] = m_flashapi_p->SpecialFeatureGet(name, &v) ? (u32)(v / block_bytes) : 0;
    // Each size is below 2^32 / block bytes, so 32 of them add up without
    // wrapping.
    m_DataStartBlock[i] = data_start;
    data_start += m_DataBlocks[i];
  }

  // Two image blocks must never share one device block: the physical
  // ranges of the present partitions stay apart.
  for (u32 i = 1; i < kPartitions; ++i) {
    if (!IsPartitionUsed(i) || m_DataBlocks[i] == 0) continue;
    const u64 lo = m_PhyStartBlock[i], hi = lo + m_DataBlocks[i];
    for (u32 j = 0; j < i; ++j) {
      if (!IsPartitionUsed(j) || m_DataBlocks[j] == 0) continue;
      const u64 lo2 = m_PhyStartBlock[j], hi2 = lo2 + m_DataBlocks[j];
      if (lo < hi2 && lo2 < hi) {
        char text[64] = "";
        TextAppend(text, sizeof text, "Parameter out of range: Partition %d Physical Start",
                   (int)i);
        Raise(553, __LINE__, kFile, text);
        return;
      }
    }
  }

  for (u32 i = 0; i < kPartitions; ++i) {
    if (!IsPartitionUsed(i)) continue;
    char line[96] = "";
    TextAppend(line, sizeof line,
               "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", (int)i,
               (int)m_PhyStartBlock[i], (int)m_DataStartBlock[i], (int)m_DataBlocks[i]);
    LogPost(line);
  }

  const u32 n = NumBlocksProgGet();
  for (u32 b = 0; b < n; ++b)
    if (m_flashapi_p->BlockFlagGet(BLOCK_MAP_PROGRAM, b) && PartitionOf(b) < 0)
      m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, b, false);
  m_flashapi_p->BlockFlagsApply();

  LogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
  LogPost("Please note FW >= 5.35.00 required!!!!\n");
}

int BBMgr_MTK_MTD_MP::PartitionOf(u32 b) const {
  for (u32 i = 0; i < kPartitions; ++i)
    if (IsPartitionUsed(i) && b >= m_DataStartBlock[i] && b - m_DataStartBlock[i] < m_DataBlocks[i])
      return (int)i;
  return -1;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(u32 logical, u32 phys[4]) {
  const int i = PartitionOf(logical);
  if (i < 0) {
    dbgprintf("blk = #%d, doesn't belongs to any partition!\n", (int)logical);
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  // Below 2^32: a start is at most 2^32 / block bytes and the offset lies
  // inside the partition's data.
  const u32 l = m_PhyStartBlock[i] + (logical - m_DataStartBlock[i]);
  BlockNumTranslate_Skip(l, phys, 0);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (phys[s] >= m_dev_blocks) {
      dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                (int)logical, (int)s, (int)phys[s], (int)m_dev_blocks);
      Raise(40, __LINE__, kFile, nullptr);
      return;
    }
  }
}

u32 BBMgr_MTK_MTD_MP::NumBlocksProgGet() {
  return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

u32 BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }
