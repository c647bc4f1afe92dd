// Sparse page storage of one NAND device (or its OTP area): a page exists
// once programmed; an absent page reads as all 0xFF. Pages hold main bytes
// then spare bytes; 16-bit words are stored high byte first.
#pragma once
#include <memory>
#include <vector>

#include "platform/types.h"

namespace sim {

class NandStore {
 public:
  NandStore(u32 pages, u32 page_bytes);

  u32 Pages() const { return (u32)m_pages.size(); }
  u32 PageBytes() const { return m_page_bytes; }
  // Null when the page is erased.
  const u8* Page(u32 p) const { return m_pages[p].get(); }
  // The page's bytes for writing; an erased page is created as all 0xFF.
  u8* PageForWrite(u32 p);
  // Programs the page with src: each bit goes to 0 where src has a 0 (an
  // erased page takes src as it is).
  void Program(u32 p, const u8* src);
  // Copies the page (0xFF when erased) into dst.
  void Read(u32 p, u8* dst) const;
  void Erase(u32 p) { m_pages[p].reset(); }
  void EraseRange(u32 first, u32 count);
  u32 ProgrammedPages() const;

 private:
  u32 m_page_bytes;
  std::vector<std::unique_ptr<u8[]>> m_pages;
};

}  // namespace sim
