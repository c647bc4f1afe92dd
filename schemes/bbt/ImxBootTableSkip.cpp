/*
 * Skip-maps a device whose top blocks hold a boot table, and gives each socket its own copy of
 * that table with block numbers that fit its bad blocks. Initialize loads the image's table into
 * the workspace, checks it and remembers the blocks its entries name. For new devices that table
 * is copied once per socket; after the bad blocks are read, the maps are rebuilt and each copy is
 * patched from its socket's map. PageDataGet then serves table pages from the copies and leaves
 * other pages to the base class. The workspace pointer m_work, null until the table is accepted,
 * ties these steps together.
 */
#include "schemes/bbt/ImxBootTableSkip.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace {

constexpr u32 kMagic = 0x400DB1B1;  // B1 B1 0D 40
constexpr u32 kFirstBehindAt = 52;
constexpr u32 kBadCountAt = 68;
// In an entry, the word at +4 tells whether it is used and the word at +8 is its block number.
// Entry 2 starts at 96 + 2 * 48 = 192, before FieldAt is applied.
constexpr u32 kEntriesAt = 96;
constexpr u32 kEntryBytes = 48;
constexpr u32 kUnusedEntry = 255;

bool WordMatches(const u8* ws, u32 size, u32 value, u32 offset) {
  // The sum is taken in 64 bits, so an offset near the top of the u32 range can't wrap and pass
  // the size test.
  return ws != nullptr && (u64)offset + 4 <= size && ld_le32(ws + offset) == value;
}

}  // namespace

// The base class is built first, so its word-based sizes can be turned into bytes here.
// m_page_bytes reads the two members before it and must stay declared after them.
ImxBootTableSkip::ImxBootTableSkip(const Layout& layout, u32 dev_blocks, u32 img_blocks,
                                   u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                   FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                   u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                   u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p,
                 dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end, dev_avail_size,
                 bbmark_offset),
      m_layout(layout),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_sz_words * m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes) {}

ImxBootTableSkip::~ImxBootTableSkip() { m_dwBlockMap.Free(); }

// Slot 0 of the workspace is the image's table, reached with s = -1; socket s has slot s + 1, so
// socket 2 starts three table sizes in.
u8* ImxBootTableSkip::Copy(int s) const {
  if (m_work == nullptr) return nullptr;
  return m_work + (size_t)TableBytes() * (size_t)(s + 1);
}

u32 ImxBootTableSkip::FirstBehind() const {
  return m_dev_blocks > m_blk_bad_max + kTableBlocks ? m_dev_blocks - m_blk_bad_max - kTableBlocks : 0;
}

// Adds to blk instead of subtracting from m_dev_blocks, which could wrap on a tiny device.
bool ImxBootTableSkip::IsTablePage(u32 blk, u32 page) const {
  return m_work != nullptr && blk + kTableBlocks >= m_dev_blocks && blk < m_dev_blocks &&
         page < m_layout.table_pages;
}

void ImxBootTableSkip::SignatureRefused() {
  if (m_layout.signature_post != nullptr) m_flashapi_p->EventLogPost(m_layout.signature_post);
  if (m_layout.signature_trace != nullptr) dbgprintf("%s", m_layout.signature_trace);
  Raise(40, __LINE__, m_layout.file, nullptr);
}

void ImxBootTableSkip::Initialize() {
  BadBlockMgr::Initialize();
  // The copies are whole pages of the one geometry the target reads.
  if (m_main_bytes != m_layout.main_bytes || m_spare_bytes != m_layout.spare_bytes) {
    if (m_layout.page_trace != nullptr) dbgprintf("%s", m_layout.page_trace);
    Raise(m_layout.page_code, __LINE__, m_layout.file, m_layout.page_text);
    return;
  }
  // Stays null through the checks below, so after a refusal here no page is taken for a table
  // page.
  m_work = nullptr;
  u8* ws = nullptr;
  const u32 size = m_flashapi_p->WorkSpaceGet(&ws);
  const u32 table = TableBytes();
  // Room for the image's table plus one copy per socket.
  if (ws == nullptr || size < (MAX_SOCKET_NUM + 1) * table) {
    Raise(545, __LINE__, m_layout.file, "Work Space not large enough, check Database !!!");
    return;
  }
  // Computed in 64 bits because ImageBufGet takes a 32-bit offset; a larger one is refused, not
  // cut. With fewer blocks than the table needs the subtraction wraps, but the next test refuses
  // that case first.
  const u64 off = (u64)m_page_bytes * m_pages_per_blk * (m_dev_blocks - kTableBlocks);
  u8* dst = ws;
  if (m_dev_blocks < kTableBlocks || off > 0xFFFFFFFFu ||
      m_flashapi_p->ImageBufGet((u32)off, &dst, table) < table) {
    Raise(553, __LINE__, m_layout.file, "ImageBufGet failed");
    return;
  }
  if (!WordMatches(ws, size, kMagic, 0)) {
    SignatureRefused();
    return;
  }
  // Patch uses these block numbers as map indexes without another check, so a used entry must name
  // a block below m_dev_blocks. Unused entries may hold anything.
  for (u32 j = 0; j < kEntries; ++j) {
    const u32 at = FieldAt(kEntriesAt + kEntryBytes * j);
    m_entry_word[j] = ld_le32(ws + at + 4);
    m_entry_block[j] = ld_le32(ws + at + 8);
    if (m_entry_word[j] != kUnusedEntry && m_entry_block[j] >= m_dev_blocks) {
      char text[80] = "";
      TextAppend(text, sizeof text, "Boot table entry %d names a block outside the device", (int)j);
      Raise(553, __LINE__, m_layout.file, text);
      return;
    }
  }
  m_work = ws;
  m_work_size = size;
  // Maps that already exist are kept, so a repeated Initialize allocates only those not there yet.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_dwBlockMap[s] &&
        !m_dwBlockMap[s].Alloc(m_flashapi_p, m_dev_blocks, m_layout.map_refusal, __LINE__, m_layout.file, 0xFF))
      return;
  if (!Prepare()) return;
  JobMapSet();
}

void ImxBootTableSkip::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (m_work == nullptr) return;
  // Starting again from the image's table drops what was patched in for the previous devices.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(Copy((int)s), Copy(-1), TableBytes());
}

int ImxBootTableSkip::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  // Logical blocks that neither step below maps keep 0xFFFFFFFF.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_dwBlockMap[s]) std::memset(m_dwBlockMap[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
  // With 1024 blocks and a bad-block maximum of 20, logical blocks 0 .. 1003 are skip-mapped.
  const u32 skip_end = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (u32 l = 0; l < skip_end; ++l) {
    u32 phys[4] = {0, 0, 0, 0};
    SkipWalk(l, phys, 0, 0xF, m_layout.file);
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (m_dwBlockMap[s]) m_dwBlockMap[s][l] = phys[s];
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) continue;
    // Runs after the walk, so the table blocks win where both ranges meet, and before Patch, which
    // reads the finished map. The last logical block is k = 1.
    for (u32 k = 1; k <= kTableBlocks && k <= m_dev_blocks; ++k)
      m_dwBlockMap[s][m_dev_blocks - k] = bbm::TopGoodBlock(*this, s, k);
    Patch(s);
  }
  return 0;
}

void ImxBootTableSkip::Patch(u32 s) {
  u8* copy = Copy((int)s);
  if (copy == nullptr) return;
  const u32* map = m_dwBlockMap[s].get();
  st_le32(copy + kFirstBehindAt, map[FirstBehind()]);
  st_le32(copy + kBadCountAt, m_bad_list_p[s] != nullptr ? m_num_listed[s] : 0);
  // Translates the numbers saved by Initialize, not those in the copy, so patching twice doesn't
  // map a block twice. Seal must follow the last store to take in the final bytes.
  for (u32 j = 0; j < kEntries; ++j)
    if (m_entry_word[j] != kUnusedEntry)
      st_le32(copy + FieldAt(kEntriesAt + kEntryBytes * j) + 8, map[m_entry_block[j]]);
  Seal(copy);
}

void ImxBootTableSkip::BlockNumTranslate(u32 logical, u32 phys[4]) {
  qmp::MapTranslate(*this, m_dwBlockMap, logical, phys, m_layout.file);
}

void ImxBootTableSkip::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  // The base call comes first because the mode and pointers it sets are replaced for table pages.
  // The block plays no part in the address: each table block gets the same pages.
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (!IsTablePage(blk, page)) return;
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = Copy((int)s) + (size_t)page * m_page_bytes;
}

u32 ImxBootTableSkip::GetWordOutOfWorkspace(u32 offset) const {
  if (m_work == nullptr || (u64)offset + 4 > m_work_size) return 0;
  return ld_le32(m_work + offset);
}

// Offsets count from the image's table, not from a socket's copy. A change there reaches the
// sockets with the next NewDevicesNotify. A word that doesn't fit is dropped silently, while the
// compare below treats it as a mismatch.
void ImxBootTableSkip::PutWordIntoWorkspace(u32 value, u32 offset) {
  if (m_work == nullptr || (u64)offset + 4 > m_work_size) return;
  st_le32(m_work + offset, value);
}

void ImxBootTableSkip::CompareWordOutOfWorkspace(u32 value, u32 offset) {
  if (!WordMatches(m_work, m_work_size, value, offset)) SignatureRefused();
}
