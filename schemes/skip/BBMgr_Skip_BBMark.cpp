// BBMgr_Skip_BBMark: mark table of 32 codes, entry 31 the end code.
//
//   8-bit bus:  spare bytes 0, 5 and the offset, low-byte compare.
//   16-bit bus: words 0, 5 and the offset, compared as the masks value says
//               (0 whole word, 1 low byte, 2 high byte, other: none); an
//               offset of 1 to 4 is not compared.
#include "schemes/skip/BBMgr_Skip_BBMark.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kSkipBBMarkFile;
const char* const kOffsetName = "Bad Block Marker Offset";
const u32 kEntries = 32;
}  // namespace

BadBlockMgr* BBMgr_Skip_BBMark::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_BBMark>(p);
}

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() {
  m_pSpecialBBMark.Free();
  dbgprintf("BBMgr_Skip_BBMark: dtor\n");
}

void BBMgr_Skip_BBMark::Initialize() {
  BadBlockMgr::Initialize();
  if (m_pSpecialBBMark.get() != nullptr) return;

  // The settings come first, so that an offset outside the table leaves no
  // table behind.
  u32 offset = 0, masks = 0;
  SFValueGetPrivate(kOffsetName, &offset, __LINE__, kFile);
  bbm::SettingRangeCheck(m_flashapi_p, kOffsetName, offset, 0, kEntries - 1, __LINE__, kFile);
  if (offset >= kEntries) return;
  if (!m_flashapi_p->SpecialFeatureGet("Bad Block Mark Masks", &masks)) masks = 0;

  if (!m_pSpecialBBMark.Create(m_flashapi_p, kEntries, __LINE__, kFile)) return;
  skipfamily::MarkTable& t = m_pSpecialBBMark;
  t[kEntries - 1] = skipfamily::BBMARK_CODE_END;
  if (m_dev_word_size == 1) {
    t[0] = t[5] = t[offset] = skipfamily::BBMARK_CODE_LOW_AND;
  } else if (m_dev_word_size == 2) {
    static const u16 kByMasks[3] = {skipfamily::BBMARK_CODE_WORD_AND,
                                    skipfamily::BBMARK_CODE_LOW_AND,
                                    skipfamily::BBMARK_CODE_HIGH_AND};
    if (masks < 3) t[0] = t[5] = t[offset] = kByMasks[masks];
    for (u32 i = 1; i <= 4; ++i) t[i] = skipfamily::BBMARK_CODE_SKIP;
  } else {
    Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    return;
  }
  // Written last: an offset of 31 does not displace the end code.
  t[kEntries - 1] = skipfamily::BBMARK_CODE_END;
}
