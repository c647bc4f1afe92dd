// BBMgr_Skip_MTK8636: block information, geometry checks, the page-check
// answers.
#include "schemes/mediatek/BBMgr_Skip_MTK8636.h"

#include <cstring>
#include <new>

#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kSkipMtk8636File;
const u16 kIgnore = 0xFFFF;
const u16 kLowByte = 0xFF00;  // compare the low byte of the word
const int kPages = 2;         // pages 0 and 1 of each block
}  // namespace

BadBlockMgr* BBMgr_Skip_MTK8636::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MTK8636>(p);
}

BBMgr_Skip_MTK8636::BBMgr_Skip_MTK8636(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                       u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                       FlashProgAPI* flashapi_p, u8 dev_width,
                                       u32 die_avail_start, u32 die_data_start,
                                       u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                       u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                 flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                 die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_Skip_MTK8636: Ctor\n");
}

BBMgr_Skip_MTK8636::~BBMgr_Skip_MTK8636() {
  delete[] m_BBInfo;
  m_BBInfo = nullptr;
  dbgprintf("BBMgr_Skip_MTK8636: dtor\n");
}

void BBMgr_Skip_MTK8636::Initialize() {
  BadBlockMgr::Initialize();
  if (m_BBInfo == nullptr) {
    m_BBInfo = new (std::nothrow) u8[m_dev_blocks];
    if (m_BBInfo == nullptr) {
      Raise(553, __LINE__, kFile, "Not Enough Available Memory.");
      return;
    }
    std::memset(m_BBInfo, 0, m_dev_blocks);
  }
  dbgprintf("BBMARKPOS1 = 0x%d\n", (int)MarkWord1());
  dbgprintf("BBMARKPOS2 = 0x%d\n", (int)MarkWord2());
  if (m_dev_word_size != 1) {
    Raise(553, __LINE__, kFile, "Current only support 8 bit device.");
    return;
  }
  if (m_page_size != 2048 || m_spare_sz_words != 64) {
    Raise(553, __LINE__, kFile, "Current only support 2048+64 8bit.");
    return;
  }
}

int BBMgr_Skip_MTK8636::BB_QueryStyle() { return 1; }  // the page-check scan

int BBMgr_Skip_MTK8636::BB_InitialHandleBBMark() {
  if (m_BBInfo != nullptr) std::memset(m_BBInfo, 0, m_dev_blocks);
  return 1;
}

int BBMgr_Skip_MTK8636::BB_MarkGetNumPages(int /*blk*/) { return kPages; }

int BBMgr_Skip_MTK8636::BB_MarkQueryPage(int idx, int /*blk*/, int& page, u16* values,
                                         u16* masks) {
  page = idx;
  for (u32 k = 0; k < m_page_sz_words; ++k) masks[k] = kIgnore;
  // Initialize refused every page the two words do not fit.
  if (MarkWord2() < m_page_sz_words) {
    values[MarkWord1()] = values[MarkWord2()] = 0;
    masks[MarkWord1()] = masks[MarkWord2()] = kLowByte;
  }
  return 1;
}

int BBMgr_Skip_MTK8636::BB_MarkAnalyzePageResult(int /*idx*/, int blk, u16* status) {
  if (m_BBInfo == nullptr || blk < 0 || (u32)blk >= m_dev_blocks ||
      MarkWord2() >= m_page_sz_words)
    return 0;
  // A set status bit: that socket's word differs from 0x00.
  const u16 same = (u16)~(status[MarkWord1()] & status[MarkWord2()]);
  const u8 bad = (u8)(same & theLM_Phapi.ActiveDUTMaskGet() & 0x0F);
  if (bad != 0) m_BBInfo[blk] |= bad;
  return 0;
}

int BBMgr_Skip_MTK8636::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || m_BBInfo == nullptr) return 0;
  std::memcpy(info, m_BBInfo, m_dev_blocks);
  return 1;
}
