/*
 * Gives two boot partitions their own bad-block skipping through a per-socket table and leaves the
 * area above them to the FfxBlockMapPage routines. Initialize reads the layout, checks it,
 * allocates the tables and pages and has the reserved area placed. After the bad blocks are read,
 * BadBlocksReadNotify first refuses sockets whose bad blocks exceed the padding, then fills the
 * tables and builds the map pages. BlockNumTranslate picks the table or the FFX layout by
 * comparing the logical block with m_FSStartBlk.
 */
#include "schemes/reserved/BBMgr_TI_XL_FFX3.h"

#include <cstdio>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::FfxBlockMapPage;

namespace {
const char* const kFile = reserved::kTiXlFfx3File;

// Every entry of map[first, first + count) takes the next block from phys
// upward that socket s does not list.
void MapRegion(const BadBlockMgr& m, u32 s, u32* map, u32 first, u32 count, u32 phys) {
  // With first and phys at 53 and block 54 bad, logical blocks 53, 54 and 55 get 53, 55 and 56.
  // The bound ends the search at the device's last block.
  for (u32 l = first; l < first + count; ++l) {
    while (phys + 1 < m.m_dev_blocks && FfxBlockMapPage::Listed(m, s, phys)) ++phys;
    map[l] = phys++;
  }
}
}  // namespace

BadBlockMgr* BBMgr_TI_XL_FFX3::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_TI_XL_FFX3>(p);
}

reserved::FfxMembers BBMgr_TI_XL_FFX3::Members() {
  return {m_RBAStartBlk,  m_RBANumBlks, m_UBAStartBlk, m_BmpLogBlk,
          m_PageBufBytes, m_BmpPage_p,  m_FFPage_p,    m_BmpPhyBlk};
}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
  dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
  FfxBlockMapPage::PagesFree(Members());
  for (bbm::HostArray<u32>& map : m_BlockMap_p) map.Free();
}

void BBMgr_TI_XL_FFX3::Initialize() {
  BadBlockMgr::Initialize();
  // The defaults are set again here, so that a setting absent this time does not keep the value of
  // an earlier Initialize.
  m_Img1StartBlk = 0;
  m_Img2StartBlk = 53;
  m_FSStartBlk = 165;
  m_Img1NumBlks = 52;
  m_Img2NumBlks = 56;
  // Same order as m_SettingNames: index i pairs a name with its member, so the two arrays must
  // change together.
  u32* const values[5] = {&m_Img1StartBlk, &m_Img2StartBlk, &m_FSStartBlk, &m_Img1NumBlks,
                          &m_Img2NumBlks};
  for (u32 i = 0; i < 5; ++i) {
    u32 v = 0;
    if (m_flashapi_p->SpecialFeatureGet(m_SettingNames[i], &v)) *values[i] = v;
  }
  char line[96];
  std::snprintf(line, sizeof line, "1st ptn, start at blk #%d, total #%d blks\n",
                (int)m_Img1StartBlk, (int)m_Img1NumBlks);
  LogPost(line);
  std::snprintf(line, sizeof line, "2nd ptn, start at blk #%d, total #%d blks\n",
                (int)m_Img2StartBlk, (int)m_Img2NumBlks);
  LogPost(line);
  std::snprintf(line, sizeof line, "FFX ptn, start at blk #%d\n", (int)m_FSStartBlk);
  LogPost(line);

  if (!(m_Img1StartBlk < m_Img2StartBlk && m_Img2StartBlk < m_FSStartBlk)) {
    Raise(553, __LINE__, kFile, "Image 1 followed by 2 then File System");
    return;
  }
  // An image larger than its partition would make the pad count wrap and
  // the partitions overlap.
  if ((u64)m_Img1StartBlk + m_Img1NumBlks > m_Img2StartBlk) {
    Raise(553, __LINE__, kFile,
          "Parameter out of range: TI Partition: 1st Image Code Size (blocks)");
    return;
  }
  if ((u64)m_Img2StartBlk + m_Img2NumBlks > m_FSStartBlk) {
    Raise(553, __LINE__, kFile,
          "Parameter out of range: TI Partition: 2nd Image Code Size (blocks)");
    return;
  }
  // The checks above keep both differences from wrapping below zero. With the defaults, image 1
  // has 53 - 0 - 52 = 1 pad block (block 52) and image 2 has 165 - 53 - 56 = 56 (blocks 109 to
  // 164).
  m_Img1PadBlks = m_Img2StartBlk - m_Img1StartBlk - m_Img1NumBlks;
  m_Img2PadBlks = m_FSStartBlk - m_Img2StartBlk - m_Img2NumBlks;

  for (bbm::HostArray<u32>& map : m_BlockMap_p) {
    if (!map &&
        map.Alloc(m_flashapi_p, m_dev_blocks, "Malloc is not successful.", __LINE__, kFile, 0) ==
            nullptr)
      return;
  }
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_Img1StartBlk + m_Img1NumBlks, m_Img1PadBlks,
                     false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_Img2StartBlk + m_Img2NumBlks, m_Img2PadBlks,
                     false);

  FfxBlockMapPage::PagesAlloc(*this, Members());
  if (!FfxBlockMapPage::RbaPlace(*this, Members(), kFile)) return;
  // The file system needs blocks of its own below the map blocks.
  if (m_FSStartBlk >= m_BmpLogBlk)
    Raise(553, __LINE__, kFile, "Parameter out of range: TI Partition: FS Image Start Block");
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical < m_FSStartBlk) {
    // A pad block gives 0 here, its table entry; a socket without a table gets the logical number
    // unchanged.
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      phys[s] = m_BlockMap_p[s] ? m_BlockMap_p[s][logical] : logical;
    return;
  }
  FfxBlockMapPage::Translate(*this, Members().Layout(), m_BmpPhyBlk, logical, phys);
}

// The two extra blocks are the map-page copies, which are programmed but left out of the read
// count.
u32 BBMgr_TI_XL_FFX3::NumBlocksProgGet() { return m_BmpLogBlk + 2; }

u32 BBMgr_TI_XL_FFX3::NumBlocksReadGet() { return m_BmpLogBlk; }

u32 BBMgr_TI_XL_FFX3::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return FfxBlockMapPage::ProgWords(*this, m_BmpLogBlk, blk);
}

u32 BBMgr_TI_XL_FFX3::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return FfxBlockMapPage::ReadWords(*this);
}

void BBMgr_TI_XL_FFX3::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                   ImagePageInfo& impi) {
  FfxBlockMapPage::PageData(*this, m_BmpLogBlk, m_BmpPage_p, m_FFPage_p, blk, page, mode, data,
                            impi, kFile);
}

int BBMgr_TI_XL_FFX3::PartitionCheck(u32 s) {
  const BB_LIST_ENTRY* list = m_bad_list_p[s];
  const u32 c = m_num_listed[s];
  u32 count1 = 0, count2 = 0;
  // Bad blocks among the pads count as well: by default partition 1 spans blocks 0 to 52 and needs
  // 52 good ones, so one bad block anywhere in it fits and two do not.
  for (u32 i = 0; i < c; ++i) {
    if (list[i].blk < m_Img2StartBlk)
      ++count1;
    else if (list[i].blk < m_FSStartBlk)
      ++count2;
  }
  char text[128];
  const int dut = (int)SocketNumChange(s + 1);
  // The blocks in front of partition 1 are mapped from block 0 on: a bad one
  // there pushes their last block onto partition 1's first.
  if (m_Img1StartBlk > 0 && c > 0 && list[0].blk < m_Img1StartBlk)
    std::snprintf(text, sizeof text, "Bad block %d in front of Image 1 on DUT%d \n",
                  (int)list[0].blk, dut);
  else if (count1 > m_Img1PadBlks)
    std::snprintf(text, sizeof text,
                  "There are too many bad blocks in Image 1 on the device need:%d blocks of "
                  "padding on DUT%d \n",
                  (int)count1, dut);
  else if (count2 > m_Img2PadBlks)
    std::snprintf(text, sizeof text,
                  "There are too many bad blocks in Image 2 on the device need:%d blocks of "
                  "padding on DUT%d \n",
                  (int)count2, dut);
  else
    return 0;
  return FfxBlockMapPage::Refuse(*this, s, text);
}

int BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify() == 1) return 1;
  int none_left = 0;
  // There is no early exit, so every socket is checked and each misfit gets its own message, even
  // after one refusal has returned 1.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) none_left |= PartitionCheck(s);
  if (none_left) return 1;
  MapBlocks();
  return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::NewImageDataNotify() {}

int BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
  const u32 fs_blocks = m_dev_blocks - m_FSStartBlk;
  // Multiplying before dividing keeps the fraction: with 2048 blocks and the file system at 165,
  // fs_blocks is 1883, 3 * 1883 / 128 gives 44 and outside becomes 1839. The parity calls change
  // their argument in place, so outside has to be derived from the plain count, and reserved16 is
  // a separate copy.
  const u32 reserved = 3 * fs_blocks / 128;
  u32 outside = fs_blocks - reserved;
  InsertParityBit(outside, 1, 31);
  u16 size_code = (u16)(m_mainarea_sz_words * m_pages_per_blk);
  InsertParityBit(size_code, 1, 15);
  u16 reserved16 = (u16)reserved;
  InsertParityBit(reserved16, 1, 15);
  const reserved::FfxWalkRule rule = {m_FSStartBlk, true, 1024, nullptr};
  return FfxBlockMapPage::WalkBuild(*this, Members(), rule, {outside, size_code, reserved16});
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_BlockMap_p[s].get();
    if (map == nullptr) continue;
    for (u32 l = 0; l < m_FSStartBlk; ++l) map[l] = 0;  // pad blocks stay 0
    MapRegion(*this, s, map, 0, m_Img1StartBlk, 0);
    // Each partition starts again at its own physical block, so bad blocks in partition 1 do not
    // shift partition 2. PartitionCheck has to run first: with more bad blocks than pads, the
    // entries would run on into the next partition.
    MapRegion(*this, s, map, m_Img1StartBlk, m_Img1NumBlks, m_Img1StartBlk);
    MapRegion(*this, s, map, m_Img2StartBlk, m_Img2NumBlks, m_Img2StartBlk);
  }
}

void BBMgr_TI_XL_FFX3::InsertParityBit(u16& word, int type, int bit) {
  FfxBlockMapPage::Parity16(*this, word, type, bit, kFile);
}

void BBMgr_TI_XL_FFX3::InsertParityBit(u32& word, int type, int bit) {
  FfxBlockMapPage::Parity32(*this, word, type, bit, kFile);
}
