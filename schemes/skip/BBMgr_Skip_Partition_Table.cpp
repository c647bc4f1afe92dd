// BBMgr_Skip_Partition_Table: settings and their ranges, the pair maps of
// partitions 0 and 1 and of the extra area, the per-socket counts, and the
// table pages built on demand from them.
//
// Out-of-range settings are refused before any map edit, so that every
// logical block a table field names lies inside the maps. Devices whose
// pages or block count cannot hold the table layout are refused. A map value
// at or past the device raises 40 only where an active socket would be
// addressed: a socket refused for its partition keeps its values.
#include "schemes/skip/BBMgr_Skip_Partition_Table.h"

#include <cstring>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char kAllocFailed[] = "Allocation of partition table buffers Failed.";

// Extra-area entries the page holds between its list start (2260) and the
// good-block field (3284).
const u32 kExtraListMax = (3284 - 2260) / 4;

}  // namespace

const char* const BBMgr_Skip_Partition_Table::m_sTableStart = "SPWT:Table Partition Start Block";
const char* const BBMgr_Skip_Partition_Table::m_sTableLength = "SPWT:Table Partition Block Number";
const char* const BBMgr_Skip_Partition_Table::m_sDataStart = "SPWT:Data Partition Start Block";
const char* const BBMgr_Skip_Partition_Table::m_sFreeBlocks = "SPWT:Free Block Numer";

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_Partition_Table>(p);
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
  dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_map_p[s].Free();
    m_page_buf_p[s].Free();
  }
}

void BBMgr_Skip_Partition_Table::Initialize() {
  if (m_mainarea_sz_bytes < kNeededMain) {
    Raise(552, __LINE__, kSkipPartitionTableFile,
          "Partition table pages need a main area of 3584 bytes or more");
    return;
  }
  if (m_dev_blocks < kNeededBlocks) {
    Raise(552, __LINE__, kSkipPartitionTableFile, "Partition table layout needs at least 111 blocks");
    return;
  }

  const u32 page_bytes = m_pagebuf_sz_bytes > m_page_sz_bytes ? m_pagebuf_sz_bytes : m_page_sz_bytes;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf_p[s])
      m_page_buf_p[s].Alloc(m_flashapi_p, page_bytes, kAllocFailed, __LINE__,
                            kSkipPartitionTableFile);
    if (!m_map_p[s])
      m_map_p[s].Alloc(m_flashapi_p, m_dev_blocks, kAllocFailed, __LINE__,
                       kSkipPartitionTableFile);
  }

  m_dwDevPartitionSt[0] = 0;
  m_dwDevPartitionLen[0] = 0;
  u32 table_start = 64, table_len = 3776, data_start = 112, free_blocks = 208;
  m_flashapi_p->SpecialFeatureGet(m_sTableStart, &table_start);
  m_flashapi_p->SpecialFeatureGet(m_sTableLength, &table_len);
  m_flashapi_p->SpecialFeatureGet(m_sDataStart, &data_start);
  m_flashapi_p->SpecialFeatureGet(m_sFreeBlocks, &free_blocks);

  // Every block the maps and the table fields reach must lie inside the
  // device (64 bits: nothing wraps).
  const u64 dev = m_dev_blocks;
  // The highest table line that occurs: the last page pair of block T + 7,
  // or the last line.
  const u64 pages = m_pages_per_blk;
  const u64 line_max = pages == 0 ? 0 : 2 * pages - 1 > kLastLine ? (u64)kLastLine : 2 * pages - 1;
  const char* bad_setting = nullptr;
  if ((u64)free_blocks + 8 > dev)
    bad_setting = m_sFreeBlocks;
  else if ((u64)table_start + kTableBlocks > dev - free_blocks)
    bad_setting = m_sTableStart;
  else if ((u64)table_start + table_len > dev)
    bad_setting = m_sTableLength;
  else if ((u64)data_start + 16 * line_max + 14 >= dev)
    bad_setting = m_sDataStart;
  if (bad_setting != nullptr) {
    char text[96] = "";
    TextAppend(text, sizeof text, "Parameter out of range: %s", bad_setting);
    Raise(553, __LINE__, kSkipPartitionTableFile, text);
    return;
  }
  m_dwDevPartitionSt[1] = table_start;
  m_dwDevPartitionLen[1] = table_len;
  m_data_start = data_start;
  m_free_blocks = free_blocks;

  for (u32 i = 0; i < 2; ++i) {
    char line[160] = "";
    TextAppend(line, sizeof line,
               "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data "
               "Start block = 0x%X\n",
               (int)i, (unsigned)m_dwDevPartitionSt[i], (unsigned)m_dwDevPartitionLen[i],
               (unsigned)m_free_blocks, (unsigned)m_data_start);
    LogPost(line);
  }

  // Partition 0 and the gap up to the table partition are not programmed.
  const u32 gap_first = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0];
  if (gap_first < m_dwDevPartitionSt[1])
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, gap_first, m_dwDevPartitionSt[1] - gap_first,
                       false);
  m_flashapi_p->BlockFlagsApply();

  BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(u32 logical, u32 phys[4]) {
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_map_p[s] || logical >= m_dev_blocks) {
      Raise(40, __LINE__, kSkipPartitionTableFile, nullptr);
      return;
    }
    const u32 entry = m_map_p[s][logical];
    if (entry >= m_dev_blocks && (active & (1u << s))) {
      Raise(40, __LINE__, kSkipPartitionTableFile, nullptr);
      return;
    }
    phys[s] = entry;
  }
}

u32 BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
  const u32 room = m_dev_blocks > m_free_blocks ? m_dev_blocks - m_free_blocks : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_Partition_Table::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                             ImagePageInfo& impi) {
  const u32 t = m_dwDevPartitionSt[1];
  if (blk < t || blk >= t + kTableBlocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  // Lines past the last one (the ends of blocks T + 6 and T + 7) carry the
  // image.
  const u32 line = ((blk - t) / 2) * (m_pages_per_blk / 2) + page / 2;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (line > kLastLine || data[0] == nullptr) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf_p[s] || !m_map_p[s]) {
      Raise(40, __LINE__, kSkipPartitionTableFile, nullptr);
      return;
    }
  }
  const u8* src = data[0];
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    BuildTablePage(s, blk, page, src);
    data[s] = m_page_buf_p[s].get();
  }
}

void BBMgr_Skip_Partition_Table::PageDataGetRead(u32 blk, u32 page, u8*& dst,
                                                 ImagePageInfo& impi) {
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}

int BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base != 0) return base;
  const int result = MapBlocks();
  const u32 t = m_dwDevPartitionSt[1];
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Two blocks per bad pair at or above the table partition, a pair with
    // both blocks bad counting once.
    u32 lost = 0;
    for (u32 i = 0; i < m_num_listed[s]; ++i) {
      const u32 b = m_bad_list_p[s][i].blk;
      if (b < t) continue;
      bool seen = false;
      for (u32 e = 0; e < i && !seen; ++e) {
        const u32 o = m_bad_list_p[s][e].blk;
        seen = o >= t && o / 2 == b / 2;
      }
      if (!seen) lost += 2;
    }
    m_lost_blocks[s] = lost;
    const u32 room = m_dev_blocks - t;
    m_good_blocks[s] = room > lost ? room - lost : 0;
  }
  return result;
}

bool BBMgr_Skip_Partition_Table::Listed(u32 s, u32 block) const {
  for (u32 i = 0; i < m_num_listed[s]; ++i)
    if (m_bad_list_p[s][i].blk == block) return true;
  return false;
}

u32 BBMgr_Skip_Partition_Table::MapPairs(u32 s, u32 k, u32 j, u32 end, bool stop_at_device_end,
                                         u32* next_j) {
  u32* map = m_map_p[s].get();
  u32 counted = 0;
  for (; k < end; k += 2, j += 2) {
    while (Listed(s, j) || Listed(s, j + 1)) j += 2;
    map[k] = j;
    if (k + 1 < m_dev_blocks) map[k + 1] = j + 1;
    if (stop_at_device_end && (u64)j + 1 >= m_dev_blocks) {
      j += 2;
      break;
    }
    ++counted;
  }
  *next_j = j;
  return counted;
}

int BBMgr_Skip_Partition_Table::MapBlocks() {
  int result = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_map_p[s].get();
    if (map == nullptr) continue;
    for (u32 l = 0; l < m_dev_blocks; ++l) map[l] = kUnused;
    m_extra_pairs[s] = 0;

    bool fits[2] = {true, true};
    u32 next = 0;
    for (u32 i = 0; i < 2; ++i) {
      const u32 start = m_dwDevPartitionSt[i];
      const u32 end = i == 0 ? m_dwDevPartitionSt[1] : m_dev_blocks - m_free_blocks;
      MapPairs(s, start, start, end, false, &next);

      const u32 len = m_dwDevPartitionLen[i];
      if (len == 0) continue;
      const u32 limit = i == 0 ? m_dwDevPartitionSt[1] : m_dev_blocks;
      const u32 end_block = start + len - 1;
      if (map[end_block] < limit) continue;
      fits[i] = false;
      dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", (int)end_block, (int)m_dev_blocks,
                (int)map[end_block]);
      dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", (int)(start + len));
      char line[64] = "";
      TextAppend(line, sizeof line, "Not enough blocks in partition %d on DUT%d \n", (int)i,
                 (int)SocketNumChange(s + 1));
      LogPost(line);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
    }
    // The extra area follows partition 1 on the device.
    if (fits[1])
      m_extra_pairs[s] =
          MapPairs(s, m_dev_blocks - m_free_blocks, next, m_dev_blocks, true, &next);
  }
  return result;
}

void BBMgr_Skip_Partition_Table::UpdateInfo(u8* buf, u32 at, u32 value) {
  // The low 16 bits, little-endian, in a 4-byte field.
  st_le32(buf + at, value & 0xFFFFu);
}

bool BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const u8* data, u8* out, int len) {
  return ecc::Ecc13bBch(data, out, len);
}

void BBMgr_Skip_Partition_Table::SectorCode(u8* buf, u32 k) {
  const u32 spare = m_mainarea_sz_bytes + kSectorSpare * k;
  // A sector or spare the page does not hold keeps its bytes.
  if (kSectorBytes * (k + 1) > m_mainarea_sz_bytes || spare + kSectorSpare > m_page_sz_bytes) return;
  u8 msg[kSectorBytes + 3];
  memcpy(msg, buf + kSectorBytes * k, kSectorBytes);
  memcpy(msg + kSectorBytes, buf + spare, 3);
  u8 code[13];
  if (!Ecc_13B_BCH(msg, code, (int)sizeof msg)) return;
  memcpy(buf + spare + 3, code, sizeof code);
}

void BBMgr_Skip_Partition_Table::BuildTablePage(u32 s, u32 blk, u32 page, const u8* src) {
  u8* buf = m_page_buf_p[s].get();
  const u32* map = m_map_p[s].get();
  memcpy(buf, src, m_page_sz_bytes);
  const u32 t = m_dwDevPartitionSt[1];
  const u32 line = ((blk - t) / 2) * (m_pages_per_blk / 2) + page / 2;
  const u32 data = m_data_start + 16 * line;

  if (page % 2 != 0) {
    for (u32 i = 0; i < 8; ++i) UpdateInfo(buf, 16 + 4 * i, map[data + 2 * i]);
    SectorCode(buf, 0);
    return;
  }
  for (u32 i = 0; i < 24; ++i) UpdateInfo(buf, 12 + 4 * i, map[64 + 2 * i]);
  for (u32 i = 0; i < 8; ++i) UpdateInfo(buf, 1208 + 4 * i, map[data + 2 * i]);
  UpdateInfo(buf, 1804, map[2 * (blk / 2)]);
  UpdateInfo(buf, 3284, m_good_blocks[s]);
  UpdateInfo(buf, 3288, m_lost_blocks[s]);
  if (line == kLastLine) {
    UpdateInfo(buf, 2256, m_extra_pairs[s]);
    const u32 first_extra = m_dev_blocks - m_free_blocks;
    for (u32 j = 0; j < m_extra_pairs[s] && j < kExtraListMax; ++j)
      UpdateInfo(buf, 2260 + 4 * j, map[first_extra + 2 * j]);
    for (u32 k = 0; k < 8; ++k) SectorCode(buf, k);
    return;
  }
  for (u32 k : {0u, 2u, 3u, 6u}) SectorCode(buf, k);
}
