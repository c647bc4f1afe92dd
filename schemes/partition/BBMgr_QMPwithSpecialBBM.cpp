#include "schemes/partition/BBMgr_QMPwithSpecialBBM.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

const qmp::QmpDescriptor BBMgr_QMP_spBBM::kDescriptor =
    BBMgr_QualcommMPF::DescriptorFor(kQmpSpecialBBMFile);

namespace {
const char* const kFile = kQmpSpecialBBMFile;
const char* const kWidthText = "DEVICE WIDTH not supported!\n";

// The setting's value when present and at most max, else def.
u32 SettingUpTo(FlashProgAPI* api, const char* name, u32 def, u32 max) {
  u32 v = def;
  if (!api->SpecialFeatureGet(name, &v) || v > max) v = def;
  return v;
}
}  // namespace

BadBlockMgr* BBMgr_QMP_spBBM::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QMP_spBBM>(p);
}

void BBMgr_QMP_spBBM::Constructed() { dbgprintf("BBMgr_QMP_spBBM construct\n"); }

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
  dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
  delete[] m_BBTable;
  m_BBTable = nullptr;
}

void BBMgr_QMP_spBBM::Initialize() {
  dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
  if (m_BBTable == nullptr) {
    m_BBTable = new (std::nothrow) u8[m_dev_blocks];
    if (m_BBTable == nullptr) {
      Raise(553, __LINE__, kFile, "Not Enough Available Memory., NULL == m_BBTable\n");
      return;
    }
    std::memset(m_BBTable, 0, m_dev_blocks);
  }
  // Each setting is taken only inside its range; otherwise its default
  // stays, without a message.
  const u32 ppb = m_pages_per_blk;
  m_usBBMPage = (u16)SettingUpTo(m_flashapi_p, "BBM location Page within Block", 0, ppb - 1);
  m_usBBMPages = (u16)SettingUpTo(m_flashapi_p, "BBM location Pages", 2, ppb - m_usBBMPage);
  m_usBBMLocation =
      (u16)SettingUpTo(m_flashapi_p, "BBM location in Main Area", 0, m_mainarea_sz_words - 1);
  m_usBBMBytes = (u16)SettingUpTo(m_flashapi_p, "BBM bytes in Main Area", m_dev_word_size,
                                  (m_mainarea_sz_words - m_usBBMLocation) * m_dev_word_size);

  char line[qmp::kLogBufSize];
  LogPost("If use the BBM specified BBM detection, then:\n");
  std::snprintf(line, sizeof line,
                "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes "
                "#%d bytes\n",
                (int)m_usBBMLocation, (int)m_usBBMBytes);
  LogPost(line);
  std::snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n",
                (int)m_usBBMPage, (int)m_usBBMPage + (int)m_usBBMPages - 1);
  LogPost(line);
  LogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
  if (m_BBTable != nullptr) std::memset(m_BBTable, 0, m_dev_blocks);
  return 1;
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int idx, int /*blk*/, int& page, u16* values, u16* masks) {
  page = m_usBBMPage + idx;
  for (u32 k = 0; k < m_page_size; ++k) values[k] = masks[k] = 0xFFFF;
  if (m_dev_word_size == 1) {
    for (u32 k = 0; k < m_usBBMBytes; ++k) masks[m_usBBMLocation + k] = 0xFF00;
  } else if (m_dev_word_size == 2) {
    // Whole words; an odd last byte is the low byte of its word only.
    for (u32 k = 0; k < m_usBBMBytes; k += 2)
      masks[m_usBBMLocation + k / 2] = k + 1 < m_usBBMBytes ? 0x0000 : 0xFF00;
  } else {
    Raise(553, __LINE__, kFile, kWidthText);
  }
  return 1;
}

u16 BBMgr_QMP_spBBM::MarkResult(const u16* status) const {
  u16 r = 0;
  const u32 step = m_dev_word_size == 1 ? 1 : 2;
  for (u32 k = 0; k < m_usBBMBytes; k += step) r |= status[m_usBBMLocation + k / m_dev_word_size];
  return r;
}

int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int /*idx*/, int blk, u16* status) {
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    Raise(553, __LINE__, kFile, kWidthText);
    return 0;
  }
  const u16 r = MarkResult(status) & 0x0F;
  if (m_BBTable != nullptr && blk >= 0 && (u32)blk < m_dev_blocks) m_BBTable[blk] |= (u8)r;
  return r;
}

int BBMgr_QMP_spBBM::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || m_BBTable == nullptr) return 0;
  std::memcpy(info, m_BBTable, m_dev_blocks);
  return 1;
}
