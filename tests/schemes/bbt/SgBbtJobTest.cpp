// Whole jobs of the SG table scheme 0xE3 on four sockets with the bench's
// marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks
// 1 and 63): the skip layout, both table copies in each socket's two highest
// good blocks decoded from the devices, the blocks left out, verify and the
// read-back; and a socket whose image would reach its own table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

// Blocks with a 00 pair in a bitmap page, decoded from the format: block b is
// bits 2 x (b mod 4) of byte b / 4.
std::set<u32> BitmapBad(const std::vector<u8>& page, u32 blocks) {
  std::set<u32> bad;
  for (u32 b = 0; b < blocks; ++b)
    if (((page[b / 4] >> (2 * (b % 4))) & 3) == 0) bad.insert(b);
  return bad;
}

class SgJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xE3);
    Set("Hardware ECC", 0);
    UseSmallJobDevice();
    UseMarkedPreset();
  }
  std::set<u32> Factory(int dut) {
    const std::vector<u32> b = MarkedBlocks(dut);
    return std::set<u32>(b.begin(), b.end());
  }
  // The k-th good block from the top (k = 1: the highest).
  u32 TopGood(int dut, u32 k) {
    const std::set<u32> bad = Factory(dut);
    for (u32 b = Blocks(); b > 0; --b)
      if (!bad.count(b - 1) && --k == 0) return b - 1;
    return 0xFFFFFFFFu;
  }
  // A table copy's header and bitmap page as the format defines them.
  void ExpectTable(int dut, u32 phys, u8 copy) {
    SCOPED_TRACE("block " + std::to_string(phys));
    const std::vector<u8> h = DevicePage(dut, phys, 0), m = DevicePage(dut, phys, 1);
    const std::set<u32> bad = Factory(dut);
    std::vector<u8> head = {0x42, 0x42, 0x54, 0, 0, 0, 0, 0, copy, 0, 0, 0, 0, 2, 0, 0,
                            (u8)bad.size(), 0, 0, 0};
    head.resize(31, 0x00);
    EXPECT_EQ(std::vector<u8>(h.begin(), h.begin() + 31), head);
    EXPECT_TRUE(std::all_of(h.begin() + 31, h.begin() + 2048, [](u8 b) { return b == 0xFF; }));
    EXPECT_EQ(BitmapBad(m, Blocks()), bad);
    EXPECT_TRUE(std::all_of(m.begin() + 16, m.begin() + 2048, [](u8 b) { return b == 0xFF; }));
    for (const std::vector<u8>* p : {&h, &m})
      EXPECT_TRUE(std::all_of(p->begin() + 2064, p->end(), [](u8 b) { return b == 0xFF; }));
  }
  // Every block untouched.
  Layout Blank() {
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b) l[b] = Nothing();
    return l;
  }
  // The tables on top hold the image's pages of logical 63 and 62 from
  // page 2 on.
  void TablesOnTop(Layout& l, int dut) {
    for (u32 k = 1; k <= 2; ++k) {
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 2; p < Pages(); ++p) pages[p] = ImagePage(64 - k, p);
      l[TopGood(dut, k)] = Pages(pages);
    }
  }
  // Logical 62 and 63 read back the table pages 0 and 1, every other page
  // the image.
  std::function<std::vector<u8>(u32, u32)> TableReadBack(int dut) {
    auto pages = std::make_shared<std::vector<std::vector<u8>>>();
    for (u32 k = 1; k <= 2; ++k)
      for (u32 p = 0; p < 2; ++p) pages->push_back(DevicePage(dut, TopGood(dut, k), p));
    return [this, pages](u32 lb, u32 p) {
      if (lb >= 62 && p < 2) return (*pages)[2 * (63 - lb) + p];
      return ImagePage(lb, p);
    };
  }
  // The image past the socket's bad blocks for logical 0..59, the tables on
  // top.
  Layout Expected(int dut) {
    Layout l = Blank();
    const std::set<u32> bad = Factory(dut);
    for (u32 img = 0; img < 60; ++img) l[kit::KthGood(bad, img)] = Img(img);
    TablesOnTop(l, dut);
    return l;
  }
};

TEST_F(SgJob, SkipLayoutAndTablesOnEverySocket) {
  MakeImage();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  const u32 bbt0[4] = {63, 63, 63, 62}, bbt1[4] = {62, 62, 62, 61};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_EQ(TopGood(d, 1), bbt0[d]);
    EXPECT_EQ(TopGood(d, 2), bbt1[d]);
    EXPECT_TRUE(HoldsLayout(d, Expected(d)));
    ExpectTable(d, bbt0[d], 0);
    ExpectTable(d, bbt1[d], 1);
    const auto want = TableReadBack(d);
    EXPECT_TRUE(ReadsBack(d, 0, 60, want));
    EXPECT_TRUE(ReadsBack(d, 62, 2, want));
  }
  // Spot checks of the layout the oracle computes.
  EXPECT_TRUE(Holds(1, 3, 4));
  EXPECT_TRUE(Holds(2, 16, 18));
  EXPECT_TRUE(Holds(3, 59, 60));
  EXPECT_TRUE(Untouched(0, 60));
  EXPECT_TRUE(Untouched(0, 61));
}

TEST_F(SgJob, SocketWhoseImageMeetsItsTableFailsAlone) {
  MarkFully(2, 30);
  MakeImage();
  PoweredJob();
  EXPECT_TRUE(std::find(EventLog().begin(), EventLog().end(),
                        "Image data and BB-table share block 62 on SKT 2 \n") != EventLog().end());
  const std::vector<FailReport> f = FailReports();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (FailReport{6, 0x04, 0, 1}));
  EraseProgramVerify(64);
  const std::set<u32> bad = Factory(2);
  for (u32 b = 0; b < Blocks(); ++b)
    if (!bad.count(b)) {
      EXPECT_TRUE(Untouched(2, b)) << b;
    }
  for (int d : {0, 1, 3}) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Expected(d)));
  }
}

// ---- partitions ----

class SgMpfJob : public SgJob {
 protected:
  void SetUp() override {
    SgJob::SetUp();
    Set("Bad block handling type", 0xF4);
    const u32 parts[3][3] = {{0, 19, 18}, {20, 39, 18}, {40, 59, 18}};
    for (u32 n = 0; n < 16; ++n) {
      const std::string base = "QMP Partition " + std::to_string(n + 1) + " ";
      Set(base + "Start", n < 3 ? parts[n][0] : 0xFFFFFFFFu);
      Set(base + "End", n < 3 ? parts[n][1] : 0xFFFFFFFFu);
      Set(base + "Length", n < 3 ? parts[n][2] : 0xFFFFFFFFu);
      Set(base + "Attribute", 0);
    }
  }
  // Each partition's 18 data blocks skip-mapped inside it, the tables on top.
  Layout Partitioned(int dut) {
    Layout l = Blank();
    const std::set<u32> bad = Factory(dut);
    for (u32 start : {0u, 20u, 40u})
      for (u32 j = 0; j < 18; ++j) l[kit::KthGood(bad, j, start)] = Img(start + j);
    TablesOnTop(l, dut);
    return l;
  }
};

TEST_F(SgMpfJob, PartitionLayoutAndTables) {
  MakeImage();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  EXPECT_TRUE(Holds(1, 3, 4));
  EXPECT_TRUE(Holds(1, 17, 18));
  EXPECT_TRUE(Holds(2, 15, 16));
  EXPECT_TRUE(Holds(2, 16, 18));
  EXPECT_TRUE(Holds(2, 17, 19));
  EXPECT_TRUE(Holds(3, 1, 2));
  EXPECT_TRUE(Holds(3, 17, 18));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Partitioned(d)));
    ExpectTable(d, TopGood(d, 1), 0);
    ExpectTable(d, TopGood(d, 2), 1);
    const auto want = TableReadBack(d);
    for (u32 start : {0u, 20u, 40u}) EXPECT_TRUE(ReadsBack(d, start, 18, want));
    EXPECT_TRUE(ReadsBack(d, 62, 2, want));
  }
}

}  // namespace
}  // namespace enginetest
