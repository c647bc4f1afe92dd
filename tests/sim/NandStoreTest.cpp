// The sparse page store: programming ANDs into a page, erased pages read
// 0xFF, and the slot of an erased page comes back clean for the next page.
#include <gtest/gtest.h>

#include <vector>

#include "sim/NandStore.h"

namespace {

std::vector<u8> Bytes(const sim::NandStore& s, u32 p) {
  std::vector<u8> out(s.PageBytes());
  s.Read(p, out.data());
  return out;
}

TEST(NandStore, ProgrammingClearsBitsOnlyAndErasedPagesReadAllOnes) {
  sim::NandStore s(8, 2112);
  std::vector<u8> a(2112), b(2112);
  for (u32 i = 0; i < 2112; ++i) {
    a[i] = (u8)(i * 13 + 1);
    b[i] = (u8)(i * 7 + 5);
  }
  EXPECT_EQ(s.Page(3), nullptr);
  EXPECT_EQ(Bytes(s, 3), std::vector<u8>(2112, 0xFF));
  s.Program(3, a.data());
  EXPECT_EQ(Bytes(s, 3), a);
  s.Program(3, b.data());
  for (u32 i = 0; i < 2112; ++i) ASSERT_EQ(Bytes(s, 3)[i], (u8)(a[i] & b[i])) << "byte " << i;
  EXPECT_EQ(s.ProgrammedPages(), 1u);
  s.EraseRange(0, 8);
  EXPECT_EQ(s.Page(3), nullptr);
  EXPECT_EQ(s.ProgrammedPages(), 0u);
}

TEST(NandStore, AnErasedPagesSlotComesBackClean) {
  // Pages of an odd size, more of them than one chunk holds.
  const u32 pages = 3000, bytes = 1057;
  sim::NandStore s(pages, bytes);
  std::vector<u8> zeros(bytes, 0x00);
  for (u32 p = 0; p < pages; ++p) s.Program(p, zeros.data());
  for (u32 p = 0; p < pages; p += 2) s.Erase(p);
  EXPECT_EQ(s.ProgrammedPages(), pages / 2);
  // Written one byte at a time and whole pages programmed into reused slots.
  s.PageForWrite(0)[5] = 0x12;
  std::vector<u8> want(bytes, 0xFF);
  want[5] = 0x12;
  EXPECT_EQ(Bytes(s, 0), want);
  std::vector<u8> pattern(bytes);
  for (u32 i = 0; i < bytes; ++i) pattern[i] = (u8)(i ^ 0x5A);
  for (u32 p = 2; p < pages; p += 2) s.Program(p, pattern.data());
  for (u32 p = 2; p < pages; p += 2) ASSERT_EQ(Bytes(s, p), pattern) << "page " << p;
  for (u32 p = 1; p < pages; p += 2) ASSERT_EQ(Bytes(s, p), zeros) << "page " << p;
}

}  // namespace
