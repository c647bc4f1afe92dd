// BBMgr_Magellan_Nav_Skip: mark table of 64 codes, entry 5 low-byte compare,
// entry 63 the end code. A 16-bit device is refused.
#include "schemes/skip/BBMgr_Magellan_Nav_Skip.h"

#include "platform/rtos.h"

namespace {
const char* const kFile = kMagellanNavSkipFile;
const u32 kEntries = 64;
}  // namespace

BadBlockMgr* BBMgr_Magellan_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Magellan_Nav_Skip>(p);
}

BBMgr_Magellan_Nav_Skip::~BBMgr_Magellan_Nav_Skip() {
  m_pSpecialBBMark.Free();
  dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n");
}

void BBMgr_Magellan_Nav_Skip::Initialize() {
  if (m_pSpecialBBMark.Create(m_flashapi_p, kEntries, __LINE__, kFile)) {
    m_pSpecialBBMark[kEntries - 1] = skipfamily::BBMARK_CODE_END;
    if (m_dev_word_size != 1) {
      Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
      return;
    }
    m_pSpecialBBMark[5] = skipfamily::BBMARK_CODE_LOW_AND;
  }
  BadBlockMgr::Initialize();
}
