/*
 * Swaps each socket's bad user blocks for good blocks at the top of the device and records the
 * swaps in two map sectors per socket. Initialize fixes the logical map blocks and the start of
 * the reserve. BadBlocksReadNotify then finds the physical map blocks and has SectorsBuild write
 * the replacements, into the aux field of the bad list, and the sectors. BlockNumTranslate and
 * PageDataGet only read those results, so both steps must have run for the current devices.
 */
#include "schemes/reserved/BBMgr_TD_HIFFS.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/reserved/HiffsMapSector.h"

using reserved::HiffsMapSector;

namespace {
const char* const kFile = reserved::kTdHiffsFile;
const u32 kMaxBadBlocks = 120;  // the slots of one map sector
}  // namespace

BBMgr_TD_HIFFS::BBMgr_TD_HIFFS(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                               u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                               FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                               u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                               u32 dev_avail_size, u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_TD_HIFFS: ctor\n");
}

BadBlockMgr* BBMgr_TD_HIFFS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_TD_HIFFS>(p);
}

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_MapSector1_p[s];
    delete[] m_MapSector2_p[s];
  }
  dbgprintf("BBMgr_TD_HIFFS: dtor\n");
}

void BBMgr_TD_HIFFS::Initialize() {
  dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
  BadBlockMgr::Initialize();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Buffers are kept over a repeated Initialize but refilled with 0xFF, so no sector of an
    // earlier run survives.
    if (m_MapSector1_p[s] == nullptr) m_MapSector1_p[s] = new u8[m_pagebuf_sz_bytes];
    if (m_MapSector2_p[s] == nullptr) m_MapSector2_p[s] = new u8[m_pagebuf_sz_bytes];
    std::memset(m_MapSector1_p[s], 0xFF, m_pagebuf_sz_bytes);
    std::memset(m_MapSector2_p[s], 0xFF, m_pagebuf_sz_bytes);
  }
  char line[160] = "";
  if (m_blk_bad_max > kMaxBadBlocks) {
    TextAppend(line, sizeof line,
               "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = "
               "#%d\n",
               (int)m_blk_bad_max);
    LogPost(line);
    Raise(553, __LINE__, kFile, "Too many bad block allowed");
    return;
  }
  const u32 n = NumBlocksProgGet();
  // The map blocks are counted down from the image's end: an image smaller
  // than the reserve would wrap them far past the job map.
  if (n < m_blk_bad_max + 2) {
    Raise(553, __LINE__, kFile, "Image blks too few for the BBM map blocks");
    return;
  }
  // With a limit of 20, an image of 1024 blocks gives 1003 and 1002, and one of 500 blocks gives
  // 479 and 478. These follow the image size, whereas m_MapAreaStartBlk follows the device size:
  // 1002 for 1024 device blocks in both cases.
  m_MapLogBlk_1 = n - m_blk_bad_max - 1;
  m_MapLogBlk_2 = n - m_blk_bad_max - 2;
  TextAppend(line, sizeof line,
             "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and "
             "there should be empty in your data file\n",
             (int)m_MapLogBlk_1, (int)m_MapLogBlk_2);
  LogPost(line);
  m_MapAreaStartBlk = m_dev_blocks - m_blk_bad_max - 2;
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogBlk_1, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogBlk_2, true);
  m_flashapi_p->BlockFlagsApply();

  // Image blocks inside the reserve would meet its replacements and map
  // blocks there, or a bad reserve block: they are left out.
  const u32 first = m_MapLogBlk_2 == m_MapAreaStartBlk ? m_MapAreaStartBlk + 2 : m_MapAreaStartBlk;
  if (first < n) {
    line[0] = '\0';
    TextAppend(line, sizeof line,
               "Blocks #%d to #%d of the image lie in the reserve area and are not programmed\n",
               (int)first, (int)(n - 1));
    LogPost(line);
  }
}

bool BBMgr_TD_HIFFS::InReserve(u32 blk) const {
  // With 1024 device blocks, a limit of 20 and an image of 1010 blocks, the map blocks are 989 and
  // 988, so image blocks 1002 to 1009 count as reserve. With a full image, 1002 and 1003 are the
  // map blocks and the answer is true from 1004 on.
  return blk >= m_MapAreaStartBlk && blk != m_MapLogBlk_1 && blk != m_MapLogBlk_2;
}

void BBMgr_TD_HIFFS::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = logical;
    for (u32 i = m_num_listed[s]; i-- > 0;)
      if (m_bad_list_p[s][i].blk == logical) phys[s] = m_bad_list_p[s][i].aux;
  }
  // The map blocks come after the list lookup and override it: one that lies among the user blocks
  // goes to its place in the reserve even if its own number is listed bad.
  if (logical == m_MapLogBlk_1) std::memcpy(phys, m_Map_PhyBlk_1, sizeof m_Map_PhyBlk_1);
  if (logical == m_MapLogBlk_2) std::memcpy(phys, m_Map_PhyBlk_2, sizeof m_Map_PhyBlk_2);
}

u32 BBMgr_TD_HIFFS::NumBlocksProgGet() {
  return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

u32 BBMgr_TD_HIFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_TD_HIFFS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (InReserve(blk)) {
    mode = DATA_MODE_SAME_FOR_ALL;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    return;
  }
  if (page != 0 || (blk != m_MapLogBlk_1 && blk != m_MapLogBlk_2)) return;
  u8* const* sectors = blk == m_MapLogBlk_1 ? m_MapSector1_p : m_MapSector2_p;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = sectors[s];
  mode = DATA_MODE_PER_SOCKET;
}

int BBMgr_TD_HIFFS::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  // Both places must be known before SectorsBuild, which marks them in the slots. Map block 2
  // takes the first good block of the area and map block 1 the second: with 1002 bad, they go to
  // 1003 and 1004.
  BlockNumTranslate_Skip(m_MapAreaStartBlk + 1, m_Map_PhyBlk_1, m_MapAreaStartBlk);
  BlockNumTranslate_Skip(m_MapAreaStartBlk, m_Map_PhyBlk_2, m_MapAreaStartBlk);
  dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", (unsigned)m_Map_PhyBlk_1[0],
            (unsigned)m_Map_PhyBlk_1[1], (unsigned)m_Map_PhyBlk_1[2], (unsigned)m_Map_PhyBlk_1[3]);
  dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", (unsigned)m_Map_PhyBlk_2[0],
            (unsigned)m_Map_PhyBlk_2[1], (unsigned)m_Map_PhyBlk_2[2], (unsigned)m_Map_PhyBlk_2[3]);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) SectorsBuild(s);
  return result;
}

void BBMgr_TD_HIFFS::SectorsBuild(u32 s) {
  if (m_MapSector1_p[s] == nullptr || m_MapSector2_p[s] == nullptr) return;
  // Slots past the sector (a limit of 119 or 120) are dropped: the sector
  // clears those bytes.
  u32 slots[HiffsMapSector::kSlots];
  auto slot = [&](u32 blk, u32 value) {
    if (blk >= m_MapAreaStartBlk && blk - m_MapAreaStartBlk < HiffsMapSector::kSlots)
      slots[blk - m_MapAreaStartBlk] = value;
  };
  // Slot k stands for block m_MapAreaStartBlk + k. With a limit of 20, slots 0 to 21 start as free
  // and the rest as no block.
  for (u32 k = 0; k < HiffsMapSector::kSlots; ++k)
    slots[k] = k < m_blk_bad_max + 2 ? (u32)HiffsMapSector::kFree : (u32)HiffsMapSector::kNoBlock;
  slot(m_Map_PhyBlk_1[s], HiffsMapSector::kMapBlock);
  slot(m_Map_PhyBlk_2[s], HiffsMapSector::kMapBlock);
  BB_LIST_ENTRY* list = m_bad_list_p[s];
  const u32 listed = list ? m_num_listed[s] : 0;
  for (u32 i = 0; i < listed; ++i) {
    const u32 b = list[i].blk;
    if (b >= m_MapAreaStartBlk) {
      // A bad reserve block gets no replacement; it maps to itself and its slot is marked bad.
      list[i].aux = b;
      slot(b, HiffsMapSector::kBad);
      continue;
    }
    // The socket's good area blocks, counted down from the device's last.
    u32 c = i == 0 ? m_dev_blocks - 1 : list[i - 1].aux - 1;
    // The list has to be in ascending order: user blocks then come before reserve blocks, so
    // list[i - 1].aux is the previous replacement, and one pass from the end steps over a whole
    // run of bad blocks. With 1024 blocks and 5, 70 and 1022 bad, block 5 gets 1023, while block
    // 70 starts at 1022, finds it listed and gets 1021.
    for (u32 j = listed; j-- > 0;)
      if (list[j].blk == c) --c;
    list[i].aux = c;
    slot(c, b & 0x00FFFFFFu);
  }
  HiffsMapSector::Build(m_MapSector2_p[s], 1, 0, slots);
  HiffsMapSector::Build(m_MapSector1_p[s], 0, 0, slots);
}
