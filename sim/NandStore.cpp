#include "sim/NandStore.h"

#include <cstring>

namespace sim {

NandStore::NandStore(u32 pages, u32 page_bytes) : m_page_bytes(page_bytes), m_pages(pages) {}

u8* NandStore::PageForWrite(u32 p) {
  std::unique_ptr<u8[]>& slot = m_pages[p];
  if (!slot) {
    slot.reset(new u8[m_page_bytes]);
    std::memset(slot.get(), 0xFF, m_page_bytes);
  }
  return slot.get();
}

void NandStore::Program(u32 p, const u8* src) {
  std::unique_ptr<u8[]>& slot = m_pages[p];
  if (!slot) {
    slot.reset(new u8[m_page_bytes]);
    std::memcpy(slot.get(), src, m_page_bytes);
    return;
  }
  u8* dst = slot.get();
  u32 i = 0;
  for (; i + 8 <= m_page_bytes; i += 8) {
    u64 a, b;
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    a &= b;
    std::memcpy(dst + i, &a, 8);
  }
  for (; i < m_page_bytes; ++i) dst[i] &= src[i];
}

void NandStore::Read(u32 p, u8* dst) const {
  const u8* src = m_pages[p].get();
  if (src)
    std::memcpy(dst, src, m_page_bytes);
  else
    std::memset(dst, 0xFF, m_page_bytes);
}

void NandStore::EraseRange(u32 first, u32 count) {
  for (u32 p = first; p < first + count; ++p) m_pages[p].reset();
}

u32 NandStore::ProgrammedPages() const {
  u32 n = 0;
  for (const auto& p : m_pages) n += p ? 1 : 0;
  return n;
}

}  // namespace sim
