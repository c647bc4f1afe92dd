#include "schemes/bbt/BBMgr_Skip_MX31.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace {

const u8 kMagic[4] = {0xB1, 0xB1, 0x0D, 0x40};
constexpr u32 kFirstBehindAt = 52;
constexpr u32 kBadCountAt = 68;
constexpr u32 kEntriesAt = 96;
constexpr u32 kEntryBytes = 48;
constexpr u32 kUnusedEntry = 255;
constexpr u32 kSectorBytes = 528;
constexpr u32 kCodedSectors = 12;  // the first three pages
constexpr u32 kTableBlocks = 4;

}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                                 u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                 u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                                 u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p,
                 dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end, dev_avail_size,
                 bbmark_offset),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_sz_words * m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes) {
  u32 offset = 0;
  if (m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &offset) && offset == 1) {
    if (m_page_size == 2048)
      m_bbmark_offset = 48;
    else
      Raise(553, __LINE__, kSkipMx31File, "Invalid setting for \"BB Marker Offset\"");
  }
}

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MX31>(p); }

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() {
  dbgprintf("BBMgr_Skip_MX31: dtor\n");
  m_dwBlockMap.Free();
}

u8* BBMgr_Skip_MX31::Copy(int s) const {
  if (m_work == nullptr) return nullptr;
  return m_work + (size_t)kTableBytes * (size_t)(s + 1);
}

void BBMgr_Skip_MX31::Initialize() {
  BadBlockMgr::Initialize();
  // The copy is eight whole pages of four 512 + 16 sectors.
  if (m_main_bytes != 2048 || m_spare_bytes != 64) {
    Raise(552, __LINE__, kSkipMx31File, "Skip_MX31 needs 2048+64 byte pages");
    return;
  }
  m_work = nullptr;
  u8* ws = nullptr;
  const u32 size = m_flashapi_p->WorkSpaceGet(&ws);
  if (ws == nullptr || size < (MAX_SOCKET_NUM + 1) * kTableBytes) {
    Raise(545, __LINE__, kSkipMx31File, "Work Space not large enough, check Database !!!");
    return;
  }
  const u64 off = (u64)m_page_bytes * m_pages_per_blk * (m_dev_blocks - kTableBlocks);
  u8* dst = ws;
  if (off > 0xFFFFFFFFu || m_flashapi_p->ImageBufGet((u32)off, &dst, kTableBytes) < kTableBytes) {
    Raise(553, __LINE__, kSkipMx31File, "ImageBufGet failed");
    return;
  }
  if (std::memcmp(ws, kMagic, sizeof kMagic) != 0) {
    Raise(40, __LINE__, kSkipMx31File, nullptr);
    return;
  }
  for (u32 j = 0; j < kEntries; ++j) {
    const u32 at = FieldAt(kEntriesAt + kEntryBytes * j);
    m_entry_word[j] = ld_le32(ws + at + 4);
    m_entry_block[j] = ld_le32(ws + at + 8);
    if (m_entry_word[j] != kUnusedEntry && m_entry_block[j] >= m_dev_blocks) {
      char text[80] = "";
      TextAppend(text, sizeof text, "Boot table entry %d names a block outside the device", (int)j);
      Raise(553, __LINE__, kSkipMx31File, text);
      return;
    }
  }
  m_work = ws;
  m_work_size = size;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_dwBlockMap[s] &&
        !m_dwBlockMap[s].Alloc(m_flashapi_p, m_dev_blocks, "Malloc is not successful.", __LINE__, kSkipMx31File, 0xFF))
      return;
  // The image area and the copies; the blocks between are left out.
  const u32 area_end = m_dev_blocks > m_blk_bad_max + kTableBlocks ? m_dev_blocks - m_blk_bad_max - kTableBlocks : 0;
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, area_end, true);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, area_end, m_dev_blocks - kTableBlocks - area_end, false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dev_blocks - kTableBlocks, kTableBlocks, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_Skip_MX31::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (m_work == nullptr) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(Copy((int)s), Copy(-1), kTableBytes);
}

int BBMgr_Skip_MX31::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_dwBlockMap[s]) std::memset(m_dwBlockMap[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
  const u32 skip_end = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (u32 l = 0; l < skip_end; ++l) {
    u32 phys[4] = {0, 0, 0, 0};
    SkipWalk(l, phys, 0, 0xF, kSkipMx31File);
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (m_dwBlockMap[s]) m_dwBlockMap[s][l] = phys[s];
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) continue;
    for (u32 k = 1; k <= kTableBlocks && k <= m_dev_blocks; ++k)
      m_dwBlockMap[s][m_dev_blocks - k] = bbm::TopGoodBlock(*this, s, k);
    Patch(s);
  }
  return 0;
}

void BBMgr_Skip_MX31::Patch(u32 s) {
  u8* copy = Copy((int)s);
  if (copy == nullptr) return;
  const u32* map = m_dwBlockMap[s].get();
  const u32 behind = m_dev_blocks > m_blk_bad_max + kTableBlocks ? m_dev_blocks - m_blk_bad_max - kTableBlocks : 0;
  st_le32(copy + kFirstBehindAt, map[behind]);
  st_le32(copy + kBadCountAt, m_bad_list_p[s] != nullptr ? m_num_listed[s] : 0);
  for (u32 j = 0; j < kEntries; ++j)
    if (m_entry_word[j] != kUnusedEntry)
      st_le32(copy + FieldAt(kEntriesAt + kEntryBytes * j) + 8, map[m_entry_block[j]]);
  for (u32 k = 0; k < kCodedSectors; ++k) {
    u8* sector = copy + kSectorBytes * k;
    const u32 main = make_ecc_512byte(sector);
    const u32 spare = make_ecc_3byte(sector + 512);
    sector[518] = (u8)main;
    sector[519] = (u8)(main >> 8);
    sector[520] = (u8)(main >> 16);
    sector[521] = (u8)spare;
    sector[522] = (u8)(spare >> 8);
  }
}

void BBMgr_Skip_MX31::BlockNumTranslate(u32 logical, u32 phys[4]) {
  qmp::MapTranslate(*this, m_dwBlockMap, logical, phys, kSkipMx31File);
}

void BBMgr_Skip_MX31::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (m_work == nullptr || blk < m_dev_blocks - kTableBlocks || page >= kTablePages) return;
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = Copy((int)s) + (size_t)page * m_page_bytes;
}

u32 BBMgr_Skip_MX31::GetWordOutOfWorkspace(u32 offset) const {
  if (m_work == nullptr || (u64)offset + 4 > m_work_size) return 0;
  return ld_le32(m_work + offset);
}

void BBMgr_Skip_MX31::PutWordIntoWorkspace(u32 value, u32 offset) {
  if (m_work == nullptr || (u64)offset + 4 > m_work_size) return;
  st_le32(m_work + offset, value);
}

void BBMgr_Skip_MX31::CompareWordOutOfWorkspace(u32 value, u32 offset) {
  if (m_work == nullptr || (u64)offset + 4 > m_work_size || ld_le32(m_work + offset) != value)
    Raise(40, __LINE__, kSkipMx31File, nullptr);
}
