// Whole jobs of Skip BBT (0xF7) on four sockets of this build's device with a
// standard FPGA: the plain skip from block 0, with image block 0 replaced on
// each socket by that socket's table of physical blocks (high byte first,
// entries 0 .. 1003 - L for L listed bad blocks) and 0xFF pages. The
// expected pages are built here from the bad blocks alone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kEntries = 1024 - 20;  // n on this build's device

std::vector<u32> GoodBlocks(const std::vector<u32>& bad, u32 count) {
  const std::set<u32> b(bad.begin(), bad.end());
  std::vector<u32> v;
  for (u32 phys = 0; v.size() < count; ++phys)
    if (!b.count(phys)) v.push_back(phys);
  return v;
}

class SkipBbtJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xF7);
  }
  // Page p of the table block of a socket with these bad blocks: all n
  // entries fit page 0 on this device, less the last L.
  std::vector<u8> TablePage(const std::vector<u32>& bad, u32 p) {
    std::vector<u8> page(PageBytes(), 0xFF);
    if (p != 0) return page;
    const std::vector<u32> phys = GoodBlocks(bad, kEntries);
    for (u32 i = 0; i + bad.size() < kEntries; ++i) {
      page[2 * i] = (u8)(phys[i] >> 8);
      page[2 * i + 1] = (u8)phys[i];
    }
    return page;
  }
  // The table block at the first good block, image blocks 1 .. count - 1
  // at the following good blocks, nothing else up to block last.
  Layout Expected(const std::vector<u32>& bad, u32 count, u32 last) {
    Layout l;
    for (u32 b = 0; b <= last; ++b) l[b] = Nothing();
    const std::vector<u32> phys = GoodBlocks(bad, count);
    std::map<u32, std::vector<u8>> table;
    for (u32 p = 0; p < Pages(); ++p) table[p] = TablePage(bad, p);
    l[phys[0]] = Pages(table);
    for (u32 i = 1; i < count; ++i) l[phys[i]] = Img(i);
    return l;
  }
};

// "Special partition end block" 6, socket 1 with blocks 2 and 5 marked: the
// program map keeps 0..5, each socket's table goes to block 0 and image
// blocks 1..5 follow; image block 0 is programmed nowhere and the verify
// passes.
TEST_F(SkipBbtJob, EndBlockSixAndTwoBadBlocks) {
  Set("Special partition end block", 6);
  MakeImage(8);
  Mark(1, 2);
  Mark(1, 5);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  for (u32 b = 0; b < Blocks(); ++b)
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 6) << "block " << b;
  EraseProgramVerify(8);

  // Socket 1's page 0, byte by byte as the target reads it.
  const std::vector<u8> dev = DevicePage(1, 0, 0);
  const std::vector<u8> head = {0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x04, 0x00, 0x06, 0x00, 0x07};
  EXPECT_EQ(std::vector<u8>(dev.begin(), dev.begin() + 12), head);
  EXPECT_EQ(dev[2002], 0x03);
  EXPECT_EQ(dev[2003], 0xEB);
  EXPECT_EQ(std::vector<u8>(dev.begin() + 2004, dev.end()), std::vector<u8>(2112 - 2004, 0xFF));
  const std::vector<u8> dev0 = DevicePage(0, 0, 0);
  EXPECT_EQ(dev0[2006], 0x03);
  EXPECT_EQ(dev0[2007], 0xEB);
  EXPECT_EQ(std::vector<u8>(dev0.begin() + 2008, dev0.end()), std::vector<u8>(2112 - 2008, 0xFF));

  Layout s1 = Expected({2, 5}, 6, 12);
  EXPECT_EQ(s1[1].img_block, 1u);
  EXPECT_EQ(s1[3].img_block, 2u);
  EXPECT_EQ(s1[7].img_block, 5u);
  EXPECT_TRUE(HoldsLayout(1, s1));
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Expected({}, 6, 12))) << "DUT " << d + 1;

  // Image block 0's own pages are on no device.
  for (int d = 0; d < 4; ++d)
    for (u32 b = 0; b <= 12; ++b)
      for (u32 p = 0; p < Pages(); ++p) ASSERT_NE(DevicePage(d, b, p), ImagePage(0, p)) << d << " " << b;
}

// The bench's fully marked preset with maps narrowed to 20 blocks: every
// socket's table and skip layout, and a read from each gives back the image
// with the socket's own table pages in place of image block 0.
TEST_F(SkipBbtJob, LaysOutThePresetAndReadsItBack) {
  const u32 kCount = 20;
  PresetJob(kCount);
  for (int d = 0; d < 4; ++d) {
    const std::vector<u32> bad = MarkedBlocks(d);
    EXPECT_TRUE(HoldsLayout(d, Expected(bad, kCount, kCount + 3))) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, kCount, [&](u32 l, u32 p) {
      return l == 0 ? TablePage(bad, p) : ImagePage(l, p);
    })) << "DUT " << d + 1;
  }
}

}  // namespace
}  // namespace enginetest
