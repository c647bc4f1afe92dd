// Sparse page storage of one NAND device (or its OTP area): a page exists
// once programmed; an absent page reads as all 0xFF. Pages hold main bytes
// then spare bytes; 16-bit words are stored high byte first.
//
// Page slots come from large chunks (huge pages where the host offers them)
// and an erased page's slot is kept for the next page programmed, so that a
// whole-device job neither allocates nor faults in memory page by page.
#pragma once
#include <memory>
#include <vector>

#include "platform/types.h"

namespace sim {

class NandStore {
 public:
  NandStore(u32 pages, u32 page_bytes);
  NandStore(const NandStore&) = delete;
  NandStore& operator=(const NandStore&) = delete;

  u32 Pages() const { return (u32)m_pages.size(); }
  u32 PageBytes() const { return m_page_bytes; }
  // Null when the page is erased.
  const u8* Page(u32 p) const { return m_pages[p]; }
  // The page's bytes for writing; an erased page is created as all 0xFF.
  u8* PageForWrite(u32 p);
  // Programs the page with src: each bit goes to 0 where src has a 0 (an
  // erased page takes src as it is).
  void Program(u32 p, const u8* src);
  // Copies the page (0xFF when erased) into dst.
  void Read(u32 p, u8* dst) const;
  void Erase(u32 p);
  void EraseRange(u32 first, u32 count);
  u32 ProgrammedPages() const;

 private:
  struct ChunkFree {
    void operator()(u8* p) const;
  };
  u8* Take();  // a slot for a page coming into existence (contents undefined)

  u32 m_page_bytes;
  u32 m_slot_bytes;                   // page bytes rounded up to a cache line
  std::vector<u8*> m_pages;           // null: erased
  std::vector<u8*> m_free;            // slots of erased pages
  std::vector<std::unique_ptr<u8[], ChunkFree>> m_chunks;
  u8* m_next = nullptr;               // unused part of the last chunk
  u32 m_left = 0;                     // slots there
};

}  // namespace sim
