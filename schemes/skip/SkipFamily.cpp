#include "schemes/skip/SkipFamily.h"

namespace skipfamily {

bool MarkTable::Create(FlashProgAPI* api, u32 entries, u16 line, const char* file) {
  if (m_codes) return false;
  return m_codes.Alloc(api, entries, "Allocation of BB mark table Failed.", line, file, 0) != nullptr;
}

}  // namespace skipfamily

namespace skipfamily {

void SkipBlock0Pinned::BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
  if (logical == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return;
  }
  BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

}  // namespace skipfamily
