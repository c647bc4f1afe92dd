#include "bbm/SchemeSupport.h"

#include <cstdio>
#include <cstring>

namespace bbm {

void* HostBlock::Alloc(FlashProgAPI* api, u32 bytes, const char* refusal, u16 line,
                       const char* file, int fill) {
  Free();
  m_api = api;
  m_p = api->MemAlloc(bytes);
  if (m_p == nullptr) {
    api->ErrorRaise(553, line, file, refusal);
    return nullptr;
  }
  if (fill >= 0 && fill <= 0xFF) std::memset(m_p, fill, bytes);
  return m_p;
}

void HostBlock::Free() noexcept {
  if (m_p == nullptr) return;
  void* p = m_p;
  m_p = nullptr;
  try {
    m_api->MemFree(p);
  } catch (HostError&) {
    // A destructor must not throw; the host has recorded what it objected to.
  }
}

void SettingRangeCheck(FlashProgAPI* api, const char* name, u32 value, u32 lo, u32 hi, u16 line,
                       const char* file) {
  if (value >= lo && value <= hi) return;
  char text[160];
  std::snprintf(text, sizeof text, "Parameter out of range: %s", name);
  api->ErrorRaise(553, line, file, text);
}

u32 SettingGet(FlashProgAPI* api, const char* name, u32 def, u32 lo, u32 hi, u16 line,
               const char* file) {
  u32 v = def;
  if (!api->SpecialFeatureGet(name, &v)) v = def;
  SettingRangeCheck(api, name, v, lo, hi, line, file);
  return v;
}

void ProgramMapSet(FlashProgAPI* api, u32 dev_blocks, u32 first, u32 count, bool on) {
  if (first >= dev_blocks) return;
  // In 64 bits, so that first + count cannot wrap below dev_blocks.
  const u64 end64 = (u64)first + count;
  const u32 end = end64 < dev_blocks ? (u32)end64 : dev_blocks;
  for (u32 b = first; b < end; ++b) api->BlockFlagSet(BLOCK_MAP_PROGRAM, b, on);
}

bool BusWordsToBytes(u8* dst, const u8* src, u32 n, u32 width) {
  if (width != 8 && width != 16) return false;
  for (u32 i = 0; i < n; ++i) {
    u16 v;
    std::memcpy(&v, src + 2 * (size_t)i, sizeof v);  // the value, whatever its alignment
    if (width == 16) {
      dst[2 * (size_t)i] = (u8)(v >> 8);
      dst[2 * (size_t)i + 1] = (u8)v;
    } else {
      dst[i] = (u8)v;
    }
  }
  return true;
}

}  // namespace bbm
