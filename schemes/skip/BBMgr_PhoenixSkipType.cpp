// BBMgr_PhoenixSkipType: the two partitions, the program map, the block maps.
//
// Socket with bad blocks {2, 9, 10}:
//   partition 0   logical 0 1 2 3        phys 0 1 3 4
//   partition 1   logical 4 5 6 ... 13   phys 8 11 12 ... 19
//
// Partition 0's walk also writes logical 4..7 (with the blocks after its
// four); partition 1's walk, which starts at logical 4, overwrites them.
#include "schemes/skip/BBMgr_PhoenixSkipType.h"

#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kPhoenixSkipTypeFile;
const char* const kLengthSetting = "Phoenix FileSystem Partition Length";

// Partition 0: physical blocks 0..7 carry logical blocks 0..3.
const u32 kPart0Blocks = 8;
const u32 kPart0Logical = 4;
// Below this many spare blocks, partition 1 may hold no more bad blocks
// than it has spare.
const u32 kSpareLimit = 20;

}  // namespace

BBMgr_PhoenixSkipType::BBMgr_PhoenixSkipType(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                             u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                             FlashProgAPI* flashapi_p, u8 dev_width,
                                             u32 die_avail_start, u32 die_data_start,
                                             u32 die_avail_end, u32 die_data_end,
                                             u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                 flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                 die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_PhoenixSkipType: construct\n");
}

BadBlockMgr* BBMgr_PhoenixSkipType::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_PhoenixSkipType>(p);
}

BBMgr_PhoenixSkipType::~BBMgr_PhoenixSkipType() {
  dbgprintf("BBMgr_PhoenixSkipType: dtor\n");
  m_block_map_p.Free();
}

void BBMgr_PhoenixSkipType::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
  BadBlockMgr::Initialize();

  m_part_start[0] = 0;
  m_part_end[0] = kPart0Blocks - 1;
  m_part_length[0] = kPart0Logical;
  m_part_max_bad[0] = kPart0Blocks - kPart0Logical;
  m_part_start[1] = kPart0Blocks;
  m_part_end[1] = m_dev_blocks - 1;
  m_part_length[1] = m_dev_blocks - m_blk_bad_max - kPart0Blocks;
  m_part_max_bad[1] = m_blk_bad_max;

  u32 length = m_part_length[1];
  if (!m_flashapi_p->SpecialFeatureGet(kLengthSetting, &length)) length = m_part_length[1];
  // Partition 1 cannot hold more logical blocks than it has blocks: a longer
  // one would leave no spare count and run the program map past the device.
  // The check comes before any edit of the map.
  const u32 longest = m_dev_blocks >= kPart0Blocks ? m_dev_blocks - kPart0Blocks : 0;
  bbm::SettingRangeCheck(m_flashapi_p, kLengthSetting, length, 0, longest, __LINE__, kFile);
  if (length > longest) return;
  m_part_length[1] = length;
  const u32 spare = longest - length;
  if (spare < kSpareLimit) m_part_max_bad[1] = spare;

  // Logical blocks 0..L + 3 are programmed, L + 4 to the end are not.
  const u32 last = m_part_start[1] + m_part_length[1] - kPart0Logical;
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, last, true);
  if (last <= m_part_end[1] && m_dev_blocks > 0)
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, last, m_part_end[1] - last + 1, false);
  m_flashapi_p->BlockFlagsApply();

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_block_map_p[s]) continue;
    m_block_map_p[s].Alloc(m_flashapi_p, m_dev_blocks, "Allocation of block map Failed.", __LINE__,
                           kFile, 0xFF);
    if (!m_block_map_p[s]) return;
  }

  if (m_dev_word_size == 2)
    LogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
            "remapping function under 16bit mode.\n");
}

void BBMgr_PhoenixSkipType::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32* map = m_block_map_p[s].get();
    phys[s] = map != nullptr && logical < m_dev_blocks ? map[logical] : kNoBlock;
  }
}

u32 BBMgr_PhoenixSkipType::NumBlocksProgGet() {
  return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

u32 BBMgr_PhoenixSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PhoenixSkipType::OnDevice(u32 logical) {
  const u64 end = (u64)m_part_start[1] + m_part_length[1] - kPart0Logical;  // L + 4
  if (logical >= end) return false;
  u32 phys[4];
  BBMgr_PhoenixSkipType::BlockNumTranslate(logical, phys);
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && phys[s] >= m_dev_blocks) return false;
  return true;
}

void BBMgr_PhoenixSkipType::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                        ImagePageInfo& impi) {
  if (!OnDevice(blk)) {
    mode = DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
}

void BBMgr_PhoenixSkipType::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  // A block outside the layout is not read: nothing is stored for it.
  if (!OnDevice(blk)) {
    dst = nullptr;
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}

int BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked != 0) return checked;

  int result = checked;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_block_map_p[s].get();
    if (map != nullptr) std::memset(map, 0xFF, (size_t)m_dev_blocks * sizeof(u32));
    m_part_bad_count[s][0] = m_part_bad_count[s][1] = 0;
    for (u32 i = 0; i < 2; ++i) {
      u32 count = 0;
      for (u32 l = 0; l < m_num_listed[s]; ++l) {
        const u32 b = m_bad_list_p[s][l].blk;
        if (b >= m_part_start[i] && b <= m_part_end[i]) ++count;
      }
      m_part_bad_count[s][i] = count;
      if (count > m_part_max_bad[i]) {
        char text[64] = "";
        TextAppend(text, sizeof text, "Not enough blocks in partition %d on skt %d \n", (int)i,
                   (int)SocketNumChange(s + 1));
        LogPost(text);
        // No socket left: the engine ends the power-up. The map is built all
        // the same.
        if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
      }
      if (m_part_end[i] >= m_dev_blocks) {
        Raise(32, __LINE__, kFile, "assert failed: endPart < m_dev_blocks");
        return result;
      }
      const s64 first_logical = i == 0 ? (s64)m_part_start[i] : (s64)m_part_start[i] - kPart0Logical;
      if (first_logical < 0) {
        Raise(32, __LINE__, kFile, "assert failed: logBlock >= 0");
        return result;
      }
      if (map != nullptr) MapPartition(s, i, map);
    }
  }
  return result;
}

void BBMgr_PhoenixSkipType::MapPartition(u32 s, u32 i, u32* map) {
  const BB_LIST_ENTRY* list = m_bad_list_p[s];
  const u32 listed = m_num_listed[s];
  u32 j = m_part_start[i];  // physical
  u32 k = i == 0 ? m_part_start[i] : m_part_start[i] - kPart0Logical;  // logical
  u32 l = 0;
  // The list is ascending, as the scan reports it. Entries below the
  // partition are passed over; a listed block equal to j moves j on, so a
  // run of adjacent bad blocks is passed in one go. Entries below j are
  // passed over too, so an entry out of order never stops the walk.
  for (; k <= m_part_end[i]; ++k, ++j) {
    while (l < listed && list[l].blk <= j) {
      if (list[l].blk == j) ++j;
      ++l;
    }
    map[k] = j;
  }
}
