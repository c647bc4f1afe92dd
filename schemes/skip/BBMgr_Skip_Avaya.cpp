// BBMgr_Skip_Avaya: partition settings, program map, headers, header page.
//
// Partitions 1..9 at 10 (N - 1) .. 10 (N - 1) + 9, Length 8 for partition 1
// and 10 for the others: the program map leaves out 8, 9 and 90 to the device
// end, block 0 stays selected. Socket with block 3 bad, bs = main bytes per
// block:
//   entry 0  start 0      length 8 bs   extent 11 bs  (phys 0..10)
//   entry 1  start 11 bs  length 10 bs  extent 10 bs  (phys 11..20)
#include "schemes/skip/BBMgr_Skip_Avaya.h"

#include <cstring>

#include "ecc/bch.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kSkipAvayaFile;
const char* const kAllocFailed = "Allocation of Avaya buffers Failed.";

const char* const kEntryNames[BBMgr_Skip_Avaya::NUM_ENTRIES] = {
    "boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};

// The header page's quarters need 512 main bytes and 16 spare bytes each.
const u32 kNeededMain = 4 * BBMgr_Skip_Avaya::SECTOR_BYTES;
const u32 kNeededSpare = 64;

}  // namespace

BadBlockMgr* BBMgr_Skip_Avaya::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_Avaya>(p);
}

BBMgr_Skip_Avaya::~BBMgr_Skip_Avaya() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) m_page_buf_p[s] = nullptr;
  m_head_p = nullptr;
  m_page_mem.Free();
  m_head_mem.Free();
  dbgprintf("BBMgr_Skip: dtor\n");
}

bool BBMgr_Skip_Avaya::PartitionsCheck(const bool (&start_set)[NUM_PARTITIONS],
                                       const bool (&end_set)[NUM_PARTITIONS]) {
  // The header describes partitions 1..9, so they must all be given; the
  // set slots form one run from slot 1, each with an End, and a Length that
  // fits its partition.
  char text[64] = "";
  int first_unset = 0;  // 1-based; 0 = none yet
  for (u32 i = 0; i < NUM_PARTITIONS; ++i) {
    const int n = (int)i + 1;
    if (!start_set[i]) {
      if (i < NUM_ENTRIES) {
        TextAppend(text, sizeof text, "Missing parameter: QMP Partition %d Start", n);
        Raise(553, __LINE__, kFile, text);
        return false;
      }
      if (first_unset == 0) first_unset = n;
      continue;
    }
    if (first_unset != 0) {
      TextAppend(text, sizeof text, "Missing parameter: QMP Partition %d Start", first_unset);
      Raise(553, __LINE__, kFile, text);
      return false;
    }
    if (!end_set[i]) {
      TextAppend(text, sizeof text, "Missing parameter: QMP Partition %d End", n);
      Raise(553, __LINE__, kFile, text);
      return false;
    }
    if (m_part_end[i] < m_part_start[i]) {
      TextAppend(text, sizeof text, "Parameter out of range: QMP Partition %d End", n);
      Raise(553, __LINE__, kFile, text);
      return false;
    }
    if ((u64)m_part_length[i] > (u64)m_part_end[i] - m_part_start[i] + 1) {
      TextAppend(text, sizeof text, "Parameter out of range: QMP Partition %d Length", n);
      Raise(553, __LINE__, kFile, text);
      return false;
    }
  }
  return true;
}

void BBMgr_Skip_Avaya::LeaveOut(u64 first, u64 end) {
  if (end > m_dev_blocks) end = m_dev_blocks;
  if (first >= end) return;
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, (u32)first, (u32)(end - first), false);
}

void BBMgr_Skip_Avaya::Initialize() {
  BadBlockMgr::Initialize();

  // The header page's codes cover 512 bytes of each main-area quarter and
  // sit in 13 bytes of each spare quarter: smaller pages cannot hold them.
  if (m_mainarea_sz_bytes < kNeededMain || m_spare_sz_bytes < kNeededSpare) {
    Raise(552, __LINE__, kFile, "Avaya header page needs 2048 main and 64 spare bytes");
    return;
  }

  bool start_set[NUM_PARTITIONS] = {};
  bool end_set[NUM_PARTITIONS] = {};
  for (u32 i = 0; i < NUM_PARTITIONS; ++i) {
    char name[48] = "";
    u32 v = 0;
    TextAppend(name, sizeof name, "QMP Partition %d Start", (int)i + 1);
    start_set[i] = m_flashapi_p->SpecialFeatureGet(name, &v);
    m_part_start[i] = start_set[i] ? v : kUnset;
    name[0] = '\0';
    TextAppend(name, sizeof name, "QMP Partition %d End", (int)i + 1);
    end_set[i] = m_flashapi_p->SpecialFeatureGet(name, &v);
    m_part_end[i] = end_set[i] ? v : kUnset;
    name[0] = '\0';
    TextAppend(name, sizeof name, "QMP Partition %d Length", (int)i + 1);
    m_part_length[i] = m_flashapi_p->SpecialFeatureGet(name, &v) ? v : 0;
  }
  if (!PartitionsCheck(start_set, end_set)) return;

  // Program map, slot 16 down to slot 1: the blocks before partition 1, the
  // unprogrammed rest of each partition, and the tail after the last one.
  for (u32 k = NUM_PARTITIONS; k-- > 0;) {
    const bool set = start_set[k];
    const bool prev_set = k > 0 && start_set[k - 1];
    if (set && k == NUM_PARTITIONS - 1)
      LeaveOut((u64)m_part_start[k] + m_part_length[k], m_dev_blocks);
    if (set && k == 0) LeaveOut(0, m_part_start[0]);
    if (set && prev_set)
      LeaveOut((u64)m_part_start[k - 1] + m_part_length[k - 1], m_part_start[k]);
    if (!set && prev_set)
      LeaveOut((u64)m_part_start[k - 1] + m_part_length[k - 1], m_dev_blocks);
    m_flashapi_p->BlockFlagsApply();
  }

  m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
  dbgprintf("m_blocksize = 0x%X\n", (unsigned)m_blocksize);

  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, 1, true);
  m_flashapi_p->BlockFlagsApply();

  for (u32 k = 0; k + 1 < NUM_PARTITIONS; ++k) {
    if (!start_set[k] || !start_set[k + 1]) continue;
    if ((u64)m_part_start[k + 1] == (u64)m_part_end[k] + 1) continue;
    LogPost("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
    char line[96] = "";
    TextAppend(line, sizeof line, "Partition %d start %d not contiguous with Parition %d end %d\n",
               (int)k + 1, (int)m_part_start[k + 1], (int)k, (int)m_part_end[k]);
    LogPost(line);
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }

  if (m_head_p == nullptr) {
    m_head_p = m_head_mem.Alloc(m_flashapi_p, HEAD_ALLOC, kAllocFailed, __LINE__, kFile, 0);
    if (m_head_p == nullptr) return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_page_buf_p[s] != nullptr) continue;
    m_page_buf_p[s] = m_page_mem[s].Alloc(m_flashapi_p, m_pagebuf_sz_bytes + PAGE_EXTRA,
                                          kAllocFailed, __LINE__, kFile, 0xFF);
    if (m_page_buf_p[s] == nullptr) return;
  }
}

u32 BBMgr_Skip_Avaya::NumBlocksProgGet() { return SkipCount(); }

u32 BBMgr_Skip_Avaya::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_Avaya::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked != 0) return checked;
  GenerateHead();
  return 0;
}

void BBMgr_Skip_Avaya::GenerateHead() {
  if (m_head_p == nullptr) {
    Raise(32, __LINE__, kFile, "not intialized");
    return;
  }
  std::memset(m_head_p, 0, HEAD_CLEARED);

  // Physical blocks of partition 1's Start and of each entry's End, for all
  // sockets; a translation past the device raises 40 and ends the build.
  u32 first[4];
  BBMgr_Skip::BlockNumTranslate(m_part_start[0], first);
  u32 last[NUM_ENTRIES][4];
  for (u32 j = 0; j < NUM_ENTRIES; ++j) BBMgr_Skip::BlockNumTranslate(m_part_end[j], last[j]);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (first[s] >= m_dev_blocks) return;
    for (u32 j = 0; j < NUM_ENTRIES; ++j)
      if (last[j][s] >= m_dev_blocks) return;
  }

  const u32 bs = m_blocksize;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* head = m_head_p + (size_t)s * HEAD_BYTES;
    st_le32(head + 0, MAGIC);
    st_le32(head + 4, NUM_ENTRIES);
    // In blocks: entry j starts right after entry j - 1's extent and runs
    // to the block of its partition's End (Initialize made the partitions
    // contiguous, so that block is never below the start).
    u32 start_blk = first[s];
    for (u32 j = 0; j < NUM_ENTRIES; ++j) {
      const u32 extent_blk = last[j][s] - start_blk + 1;
      u8* entry = head + 8 + (size_t)j * ENTRY_BYTES;
      st_le32(entry + 0, start_blk * bs);
      st_le32(entry + 4, m_part_length[j] * bs);
      st_le32(entry + 8, extent_blk * bs);
      start_blk += extent_blk;
      std::memcpy(entry + 12, kEntryNames[j], std::strlen(kEntryNames[j]));
    }
  }
}

int BBMgr_Skip_Avaya::bch_ecc(const u8* data, int len, u8* out, int out_len, int t) {
  return ecc::AvayaBchEcc(data, len, out, out_len, t);
}

void BBMgr_Skip_Avaya::BuildHeadPage(u32 s) {
  u8* page = m_page_buf_p[s];
  std::memset(page, 0xFF, m_pagebuf_sz_bytes);
  std::memcpy(page, m_head_p + (size_t)s * HEAD_BYTES, HEAD_BYTES);
  u8* spare = page + m_mainarea_sz_bytes;
  spare[1] = 0x85;
  spare[2] = 0x19;
  const u32 main_q = m_mainarea_sz_bytes / 4;
  const u32 spare_q = m_spare_sz_bytes / 4;
  for (u32 q = 0; q < 4; ++q)
    bch_ecc(page + (size_t)q * main_q, SECTOR_BYTES, spare + (size_t)q * spare_q + 3, CODE_BYTES,
            CODE_T);
}

void BBMgr_Skip_Avaya::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                   ImagePageInfo& impi) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  mode = DATA_MODE_SAME_FOR_ALL;
  if (data[0] == nullptr || blk != 0 || page != 0) return;

  if (m_head_p == nullptr || m_page_buf_p[0] == nullptr || m_page_buf_p[1] == nullptr ||
      m_page_buf_p[2] == nullptr || m_page_buf_p[3] == nullptr) {
    Raise(32, __LINE__, kFile, "not intialized");
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    BuildHeadPage(s);
    data[s] = m_page_buf_p[s];
  }
}
