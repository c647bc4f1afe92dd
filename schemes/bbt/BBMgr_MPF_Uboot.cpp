#include "schemes/bbt/BBMgr_MPF_Uboot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/SchemeSupport.h"
#include "ecc/rs.h"
#include "platform/FlashProgAPI.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/bbt/NfcInterleavedPage.h"

namespace {

const char* const kFile = kMpfUbootFile;
const char* const kNoMemory = "Not Enough Available memory.";
// The words of page 0 the page check compares whole.
const u32 kCheckWords[3] = {512, 517, 2048};

}  // namespace

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                                 u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                 u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                 u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_GenericMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p,
                       dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end, dev_avail_size,
                       bbmark_offset) {
  const u32 bytes = m_page_sz_bytes;
  m_pBlankPage.reset(new (std::nothrow) u8[bytes]);
  for (auto& p : m_pTablePage) p.reset(new (std::nothrow) u8[bytes]);
  m_pMarkValues.reset(new (std::nothrow) u16[bytes]);
  m_pMarkMasks.reset(new (std::nothrow) u16[bytes]);
  m_pTableBBInfo.reset(new (std::nothrow) u8[m_dev_blocks]());
  bool held = m_pBlankPage && m_pMarkValues && m_pMarkMasks && m_pTableBBInfo;
  for (const auto& p : m_pTablePage) held = held && p;
  if (!held) {
    Raise(553, __LINE__, kFile, kNoMemory);
    return;
  }
  std::memset(m_pBlankPage.get(), 0xFF, bytes);
  for (u32 i = 0; i < bytes; ++i) {
    m_pMarkValues[i] = 0x00FF;
    m_pMarkMasks[i] = 0x00FF;
  }
  for (u32 w : kCheckWords)
    if (w < bytes) m_pMarkMasks[w] = 0;
}

BadBlockMgr* BBMgr_MPF_Uboot::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MPF_Uboot>(p); }

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() = default;

void BBMgr_MPF_Uboot::Initialize() {
  BBMgr_GenericMPF::Initialize();
  if (m_mainarea_sz_bytes < m_dev_blocks / 4) {
    Raise(553, __LINE__, kFile, "Bad block manager does not support creating tables larger than 1 page.");
    return;
  }
  // The page layout and the page check exist for this one geometry.
  if (m_dev_word_size != 1 || m_mainarea_sz_bytes != NfcInterleavedPage::kMainBytes ||
      m_spare_sz_bytes != NfcInterleavedPage::kSpareBytes) {
    Raise(552, __LINE__, kFile, "U-Boot BB-table needs 8-bit 2048+64 byte pages");
    return;
  }
  for (u32 b : {m_dev_blocks - 2, m_dev_blocks - 1}) {
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, b, true);
    m_flashapi_p->BlockFlagsApply();
  }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical < m_dev_blocks - 2) {
    BBMgr_GenericMPF::BlockNumTranslate(logical, phys);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
}

// ---- the table pages ----

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, u8* data[4]) {
  mode = DATA_MODE_SAME_FOR_ALL;
  data[0] = m_pBlankPage.get();
}

void BBMgr_MPF_Uboot::GenerateBBTable(u32 type, u8* page, const BB_LIST_ENTRY* list, u32 count) {
  std::memset(page, 0xFF, m_page_sz_bytes);
  if (type == 1 || type == 2) {
    Bbt0Table::MarkerWrite(page + m_mainarea_sz_bytes, type == 2, 2);
    page[m_mainarea_sz_bytes + 7] = 0;  // the text's end; the code overwrites it
  }
  Bbt0Table::MarkList(page, m_mainarea_sz_bytes, list, count);
}

void BBMgr_MPF_Uboot::GetBBTable(u32 type, DATA_MODE_E& mode, u8* data[4]) {
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    GenerateBBTable(type, m_pTablePage[s].get(), m_bad_list_p[s], m_num_listed[s]);
    data[s] = m_pTablePage[s].get();
  }
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(u32 i, const u8* page, u8* message) {
  std::memcpy(message, page + 512 * i, 512);
  std::memcpy(message + 512, page + m_mainarea_sz_bytes + 16 * i, 7);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(u32 i, u8* page, const u8* spare) {
  std::memcpy(page + m_mainarea_sz_bytes + 16 * i + 7, spare + 7, 9);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(u8* page) {
  u8 view[NfcInterleavedPage::kPageBytes];
  std::memcpy(view, page, sizeof view);
  NfcInterleavedPage::Interleave(view, page);
}

void BBMgr_MPF_Uboot::InsertECCInPage(u8* page) {
  u8 message[NfcInterleavedPage::kCodedBytes];
  u8 spare[NfcInterleavedPage::kUnitSpare];
  for (u32 i = 0; i < m_mainarea_sz_bytes / 512; ++i) {
    PopulateSubPageBuffer(i, page, message);
    std::memset(spare, 0xFF, sizeof spare);
    ::calc_ecc(message, spare);
    CopyECCToPageBuffer(i, page, spare);
  }
  RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  if (blk < m_dev_blocks - 2 || blk >= m_dev_blocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  if (page > 0) {
    GetBlankPage(mode, data);
    return;
  }
  GetBBTable(m_dev_blocks - blk, mode, data);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) InsertECCInPage(data[s]);
}

// ---- checks after the mapping ----

int BBMgr_MPF_Uboot::BadBlocksReadNotify() {
  int result = BBMgr_GenericMPF::BadBlocksReadNotify();
  const u32 tables[2] = {m_dev_blocks - 2, m_dev_blocks - 1};
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    bool failed = false;
    for (u32 k = 0; k < m_num_listed[s] && !failed; ++k) {
      const u32 b = m_bad_list_p[s][k].blk;
      if (b < m_dev_blocks - 4) continue;
      char line[100];
      snprintf(line, sizeof line, "Device failed due to bad block in table area: skt:%d blkNum:%d", (int)s, (int)b);
      LogPost(line);
      failed = true;
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::BB_DETECT, (u8)(1u << s), 0, 0) == 0) result = 1;
    }
    if (failed || !m_pdwBlockMap[s]) continue;
    // Data of the selected blocks must not land on the table blocks.
    for (u32 p = 0; p < qmp::kPartitions && !failed; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const u32 first = m_dwPartitionStart[p];
      if (first >= m_dev_blocks - 2) continue;
      const u32 count = std::min<u32>(m_dwPartitionLength[p], m_dev_blocks - 2 - first);
      if (!bbm::TableOverlapCheck(*this, s, tables, 2, m_pdwBlockMap[s].get(), first, count, &failed)) result = 1;
    }
  }
  return result;
}

// ---- the page check ----

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
  std::memset(m_pTableBBInfo.get(), 0, m_dev_blocks);
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int idx, int /*blk*/, int& page, u16* values, u16* masks) {
  page = idx;
  std::memcpy(values, m_pMarkValues.get(), m_page_sz_bytes * sizeof(u16));
  std::memcpy(masks, m_pMarkMasks.get(), m_page_sz_bytes * sizeof(u16));
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int /*idx*/, int blk, u16* status) {
  if (blk < 0 || (u32)blk >= m_dev_blocks || m_page_sz_bytes <= kCheckWords[2]) return 0;
  const u16 r = status[kCheckWords[0]] & status[kCheckWords[1]] & status[kCheckWords[2]];
  if (r != 0) m_pTableBBInfo[(u32)blk] = (u8)r;
  return 0;
}

int BBMgr_MPF_Uboot::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr) return 0;
  std::memcpy(info, m_pTableBBInfo.get(), m_dev_blocks);
  return 1;
}
