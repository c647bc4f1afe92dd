#include "schemes/bbt/BBMgr_Skip_iMX51_2Kpage.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"

namespace {

const char kMallocFailed[] = "Malloc is not successful.";
constexpr u32 kTablePageBytes = 2112;
constexpr u32 kTablePagesBytes = 0x4200;  // two pages for each of four sockets
constexpr u32 kBodyBytes = 512;           // the bitmap: 2048 blocks
constexpr u32 kSignatureAt = 512;
constexpr u32 kCodedBytes = 520;
constexpr u32 kMaxBlocks = 4 * kBodyBytes;

}  // namespace

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                                 u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                                 FlashProgAPI* flashapi_p, u8 dev_width,
                                                 u32 die_avail_start, u32 die_data_start,
                                                 u32 die_avail_end, u32 die_data_end,
                                                 u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                 flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end,
                 dev_avail_size, bbmark_offset),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_sz_words * m_dev_word_size),
      m_block_bytes(m_pages_per_blk * m_main_bytes) {
  m_bbmark_offset = 0;
  u32 offset = 0;
  if (m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &offset)) m_bbmark_offset = offset;
}

BadBlockMgr* BBMgr_Skip_iMX51_2Kpage::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_iMX51_2Kpage>(p);
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
  dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
  m_dwBlockMap.Free();
  m_pTablePages.Free();
}

u8* BBMgr_Skip_iMX51_2Kpage::TablePage(u32 s, u32 table) const {
  if (!m_pTablePages) return nullptr;
  return m_pTablePages.get() + (size_t)(2 * s + table) * kTablePageBytes;
}

// ---- Initialize ----

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
  BadBlockMgr::Initialize();
  PartitionsRead();
  if (m_main_bytes != 2048) {
    dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
    Raise(40, __LINE__, kSkipImx51_2KFile, nullptr);
    return;
  }
  // The table body holds 2048 blocks, the table pages are 2048 + 64 bytes.
  if (m_dev_blocks > kMaxBlocks || m_spare_bytes != 64) {
    Raise(552, __LINE__, kSkipImx51_2KFile,
          "Skip_iMX51_2Kpage needs 2048+64 byte pages and at most 2048 blocks");
    return;
  }
  m_partitions.Qmp().MapsAlloc(m_dwBlockMap);
  JobMapSet();
  TablesPrepare();
}

void BBMgr_Skip_iMX51_2Kpage::PartitionsRead() {
  smp::SmpPartitionTable<smp::kOmapCapacity>& t = m_partitions;
  t.Read(m_block_bytes, 1);
  const qmp::QmpPartitionTable q = t.Qmp();
  const u32 skip_end = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
  for (u32 i = 0; i < t.Number(); ++i) {
    // End is the partition's last byte: the block that holds it counts
    // only when the partition fills it.
    char name[qmp::SettingNameStore::kNameMax] = "";
    TextAppend(name, sizeof name, "SMP Partition %d End", (int)i + 1);
    u32 end = 0;
    SFValueGetPrivate(name, &end, __LINE__, kSkipImx51_2KFile);
    const char* text = nullptr;
    if (end == 0xFFFFFFFFu) {
      text = "Partition End Address exceeds device size.";
    } else {
      t.m_dwPartitionEnd[i] = (end + 1) / m_block_bytes - 1;
      t.m_dwPartitionSize[i] = t.m_dwPartitionEnd[i] - t.Start(i) + 1;
      if (t.End(i) + 1 <= t.Start(i))
        text = "Partition Start address exceeds end address.";
      else if (t.Length(i) > t.Size(i))
        text = "Partition length exceeds partition size.";
      else if ((u64)t.Start(i) + t.Length(i) > skip_end)
        text = "Partition data exceed the skip area.";
    }
    if (text != nullptr) {
      q.Raise553(text);
      return;
    }
    t.LengthSet(i, t.Length(i));
  }
}

void BBMgr_Skip_iMX51_2Kpage::JobMapSet() {
  const smp::SmpTable& t = m_partitions;
  FlashProgAPI* api = m_flashapi_p;
  u32 next = 0;
  for (u32 i = 0; i < t.Number(); ++i) {
    bbm::ProgramMapSet(api, m_dev_blocks, t.Start(i), t.Length(i), true);
    bbm::ProgramMapSet(api, m_dev_blocks, t.Start(i) + t.Length(i), t.Size(i) - t.Length(i), false);
    next = t.End(i) + 1;
  }
  // Above the last partition: nothing but the two table blocks.
  if (next < m_dev_blocks - 2) bbm::ProgramMapSet(api, m_dev_blocks, next, m_dev_blocks - 2 - next, false);
  bbm::ProgramMapSet(api, m_dev_blocks, m_dev_blocks - 2, 2, true);
  api->BlockFlagsApply();
}

void BBMgr_Skip_iMX51_2Kpage::TablesPrepare() {
  if (!m_pTablePages && !m_pTablePages.Alloc(m_flashapi_p, kTablePagesBytes, kMallocFailed, __LINE__,
                                             kSkipImx51_2KFile))
    return;
  std::memset(m_pTablePages.get(), 0xFF, kTablePagesBytes);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    for (u32 table = 0; table < 2; ++table) {
      u8* page = TablePage(s, table);
      Bbt0Table::MarkerWrite(page + kSignatureAt, table == 0, 3);
      ECC_Skip_iMX51_8BYTE(page, page + kCodedBytes);
    }
}

// ---- power-up ----

int BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_dwBlockMap[s]) std::memset(m_dwBlockMap[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
  const u32 skip_end = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
  for (u32 l = 0; l < skip_end; ++l) {
    u32 phys[4] = {0, 0, 0, 0};
    SkipWalk(l, phys, 0, 0xF, kSkipImx51_2KFile);
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (m_dwBlockMap[s]) m_dwBlockMap[s][l] = phys[s];
  }
  // The partitions' data must not land on the table blocks; blocks below
  // and between them lie lower still.
  const u32 tables[2] = {m_dev_blocks - 2, m_dev_blocks - 1};
  const smp::SmpTable& t = m_partitions;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) continue;
    bool reported = false;
    for (u32 i = 0; i < t.Number() && !reported; ++i)
      if (!bbm::TableOverlapCheck(*this, s, tables, 2, m_dwBlockMap[s].get(), t.Start(i), t.Length(i),
                                  &reported))
        return 1;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32 listed = m_bad_list_p[s] != nullptr ? m_num_listed[s] : 0;
    for (u32 table = 0; table < 2; ++table) {
      u8* page = TablePage(s, table);
      if (page == nullptr) continue;
      // Rebuilt from this power-up's list alone.
      std::memset(page, 0xFF, kBodyBytes);
      Bbt0Table::MarkList(page, kBodyBytes, m_bad_list_p[s], listed);
      ECC_Skip_iMX51_8BYTE(page, page + kCodedBytes);
    }
  }
  return 0;
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(u32 logical, u32 phys[4]) {
  qmp::MapTranslate(*this, m_dwBlockMap, logical, phys, kSkipImx51_2KFile);
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                          ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (page != 0 || blk < m_dev_blocks - 2 || !m_pTablePages) return;
  const u32 table = blk == m_dev_blocks - 2 ? 0 : 1;
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = TablePage(s, table);
}
