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
