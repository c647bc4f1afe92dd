// Whole jobs of the SG table scheme 0xE3 on four sockets with the bench's
// marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks
// 1 and 63): the skip layout, both table copies in each socket's two highest
// good blocks decoded from the devices, the blocks left out, verify and the
// read-back; and a socket whose image would reach its own table. Then the
// partition schemes 0xF4 and 0x110; 0x110's tables in the BCH layout, read
// back by later jobs on the same devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "sim/Rtos.h"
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


// ---- partitions, BCH pages and the read-back ----

class SgV2Job : public SgMpfJob {
 protected:
  void SetUp() override {
    SgMpfJob::SetUp();
    Set("Bad block handling type", 0x110);
    Set("Check BB Marker In DataFile", 0);
    Set("bad block detection", 2);
  }
  static std::vector<u8> Code32(const std::vector<u8>& page, size_t at) {
    std::vector<u8> out(32);
    ecc::SgCode32(page.data() + at, out.data());
    return out;
  }
  // A copy's four pages in the BCH layout: header and bitmap of this
  // socket's list, each kilobyte followed by its parity, pages 2 and 3 equal
  // to pages 0 and 1.
  void ExpectBchTable(int dut, u32 phys, u8 copy, const std::set<u32>& bad) {
    SCOPED_TRACE("block " + std::to_string(phys));
    const std::vector<u8> h = DevicePage(dut, phys, 0), m = DevicePage(dut, phys, 1);
    std::vector<u8> head = {0x42, 0x42, 0x54, 0, 0, 0, 0, 0, copy, 0, 0, 0, 0, 2, 0, 0,
                            (u8)bad.size(), 0, 0, 0};
    head.resize(64, 0x00);
    head.resize(1024, 0xFF);
    EXPECT_EQ(std::vector<u8>(h.begin(), h.begin() + 1024), head);
    EXPECT_EQ(BitmapBad(m, Blocks()), bad);
    EXPECT_TRUE(std::all_of(m.begin() + 16, m.begin() + 1024, [](u8 b) { return b == 0xFF; }));
    for (const std::vector<u8>* p : {&h, &m}) {
      EXPECT_EQ(std::vector<u8>(p->begin() + 1024, p->begin() + 1056), Code32(*p, 0));
      EXPECT_TRUE(std::all_of(p->begin() + 1056, p->begin() + 2080, [](u8 b) { return b == 0xFF; }));
      EXPECT_EQ(std::vector<u8>(p->begin() + 2080, p->end()), Code32(*p, 1056));
    }
    EXPECT_EQ(DevicePage(dut, phys, 2), h);
    EXPECT_EQ(DevicePage(dut, phys, 3), m);
  }
  // The partitions' data past the socket's bad blocks, the table blocks
  // with the image's pages 4..7.
  Layout V2Layout(const std::set<u32>& bad) {
    Layout l = Blank();
    for (u32 start : {0u, 20u, 40u})
      for (u32 j = 0; j < 18; ++j) l[kit::KthGood(bad, j, start)] = Img(start + j);
    u32 k = 0;
    for (u32 b = Blocks(); b-- > 0 && k < 2;) {
      if (bad.count(b)) continue;
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 4; p < Pages(); ++p) pages[p] = ImagePage(63 - k, p);
      l[b] = Pages(pages);
      ++k;
    }
    return l;
  }
  void ExpectJob(const std::set<u32> (&bad)[4]) {
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE("DUT " + std::to_string(d + 1));
      EXPECT_TRUE(HoldsLayout(d, V2Layout(bad[d])));
      ExpectBchTable(d, TopGood(d, 1), 0, bad[d]);
      ExpectBchTable(d, TopGood(d, 2), 1, bad[d]);
    }
  }
  void ErasedPage(int d, u32 block, u32 page) {
    prog().Device(d)->Poke(Row(block, page), 0, std::vector<u8>(PageBytes(), 0xFF));
  }
};

TEST_F(SgV2Job, LaterJobsTakeTheTablesAndFailAFreshDevice) {
  MakeImage();
  const std::set<u32> bad[4] = {Factory(0), Factory(1), Factory(2), Factory(3)};

  // Job 1, fresh devices: the marks.
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  ExpectJob(bad);
  EXPECT_TRUE(Holds(2, 16, 18));
  EXPECT_TRUE(Holds(3, 17, 18));
  for (int d = 0; d < 4; ++d) {
    const auto want = [this](u32 lb, u32 p) { return ImagePage(lb, p); };
    for (u32 start : {0u, 20u, 40u}) EXPECT_TRUE(ReadsBack(d, start, 18, want)) << d;
  }
  KeptDevices k = KeepDevices();
  Stop();

  // Job 2, the same devices: the tables decide, DUT4's bad last block
  // stays listed and its BBT0 stays at 62.
  StartJobOn(k);
  sim::ClearDebugLines();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Listed(3), (std::vector<u32>{1, 63}));
  EraseProgramVerify(64);
  ExpectJob(bad);
  EXPECT_EQ(TopGood(3, 1), 62u);
  k = KeepDevices();
  Stop();

  // Job 3: DUT2's tables erased; it is the fresh device among the others.
  StartJobOn(k);
  for (u32 b : {63u, 62u})
    for (u32 p : {0u, 1u}) ErasedPage(1, b, p);
  r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(std::find(EventLog().begin(), EventLog().end(), "Fresh and Reprogram devices are mixed 3") !=
              EventLog().end());
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x02, 0x4242, 1}}));
  EraseProgramVerify(64);
  EXPECT_EQ(host().StateOf(3), sim::SocketState::Failed) << "Skt3";
  for (int d : {0, 2, 3}) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, V2Layout(bad[d])));
  }
}

}  // namespace
}  // namespace enginetest
