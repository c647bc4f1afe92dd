/*
 * Hands out page slots from chunks and applies NAND rules to them: programming clears bits,
 * erasing drops the page. m_pages and m_free hold plain pointers into memory that m_chunks owns,
 * so slots move between those two lists and memory is released only with the store.
 */
#include "sim/NandStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sim {

namespace {
constexpr u32 kChunkBytes = 2u << 20;  // one huge page
constexpr u32 kLine = 64;
}  // namespace

// Chunks come from aligned_alloc, which must be paired with free, not delete[].
void NandStore::ChunkFree::operator()(u8* p) const { std::free(p); }

// Slots are whole 64-byte lines: a page of 528 bytes takes 576, one of 2112 stays 2112.
NandStore::NandStore(u32 pages, u32 page_bytes)
    : m_page_bytes(page_bytes), m_slot_bytes((page_bytes + kLine - 1) / kLine * kLine), m_pages(pages, nullptr) {}

u8* NandStore::Take() {
  if (!m_free.empty()) {
    u8* s = m_free.back();
    m_free.pop_back();
    return s;
  }
  // A new chunk is taken only when the last one is used up, so no slot is lost. A full chunk holds
  // 992 slots of 2112 bytes.
  if (!m_left) {
    // A store of a few pages (an OTP area) takes no more than it needs.
    u64 want = (u64)m_slot_bytes * m_pages.size();
    u32 bytes = want < kChunkBytes ? (u32)((want + kLine - 1) / kLine * kLine) : kChunkBytes;
    // Room for at least one slot, or m_left would be 0 and wrap at the decrement below.
    if (bytes < m_slot_bytes) bytes = m_slot_bytes;
    u32 align = bytes == kChunkBytes ? kChunkBytes : kLine;
    void* p = std::aligned_alloc(align, (bytes + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes == kChunkBytes) madvise(p, bytes, MADV_HUGEPAGE);  // a hint: no huge pages is fine too
#endif
    m_chunks.emplace_back(static_cast<u8*>(p));
    m_next = static_cast<u8*>(p);
    m_left = bytes / m_slot_bytes;
  }
  u8* s = m_next;
  m_next += m_slot_bytes;
  --m_left;
  return s;
}

u8* NandStore::PageForWrite(u32 p) {
  u8*& slot = m_pages[p];
  if (!slot) {
    slot = Take();
    // A reused slot still holds the data of its erased page.
    std::memset(slot, 0xFF, m_page_bytes);
  }
  return slot;
}

void NandStore::Program(u32 p, const u8* src) {
  u8*& slot = m_pages[p];
  if (!slot) {
    slot = Take();
    std::memcpy(slot, src, m_page_bytes);
    return;
  }
  u8* dst = slot;
  u32 i = 0;
  for (; i + 8 <= m_page_bytes; i += 8) {
    u64 a, b;
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    // Bits only go from 1 to 0: 0xF0 programmed with 0x3C leaves 0x30. The AND works bytewise, so
    // host byte order does not matter.
    a &= b;
    std::memcpy(dst + i, &a, 8);
  }
  for (; i < m_page_bytes; ++i) dst[i] &= src[i];
}

void NandStore::Read(u32 p, u8* dst) const {
  const u8* src = m_pages[p];
  if (src)
    std::memcpy(dst, src, m_page_bytes);
  else
    std::memset(dst, 0xFF, m_page_bytes);
}

void NandStore::Erase(u32 p) {
  if (!m_pages[p]) return;
  // The slot may go to another page next, so a pointer got from Page() must not be kept across an
  // erase.
  m_free.push_back(m_pages[p]);
  m_pages[p] = nullptr;
}

void NandStore::EraseRange(u32 first, u32 count) {
  for (u32 p = first; p < first + count; ++p) Erase(p);
}

u32 NandStore::ProgrammedPages() const {
  u32 n = 0;
  for (const u8* p : m_pages) n += p ? 1 : 0;
  return n;
}

}  // namespace sim
