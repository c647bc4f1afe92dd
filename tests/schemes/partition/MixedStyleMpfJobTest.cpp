// Whole jobs of "Mixed style Multiple Partition" (0x9C) on four sockets of
// the bench's small description (64 blocks of 8 pages, one table page per
// table block), the devices kept from job to job: fresh devices fall back to
// the factory marks and get their tables, reprogrammed devices take their
// bad blocks from the tables, and a table that does not check sends the
// scan back to the marks.
//
//   P1 {0, 19, 18} skip bb   P2 {20, 29, 10} none   P3 {30, 39, 2} BB map none
//   P4 {40, 63, 2} BB map skip
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/partition/MixedStyleOracle.h"

namespace enginetest {
namespace {

using mixedtest::TablePage;

const std::vector<mixedtest::JobPart>& kParts = mixedtest::JobParts();

class MixedJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x9C);
    Set("bad block detection", 2);
    for (u32 n = 1; n <= 16; ++n) {
      const bool used = n <= 4;
      const std::string p = "QMP Partition " + std::to_string(n) + " ";
      Set(p + "Start", used ? kParts[n - 1].start : 0xFFFFFFFFu);
      Set(p + "End", used ? kParts[n - 1].end : 0xFFFFFFFFu);
      Set(p + "Length", used ? kParts[n - 1].length : 0);
      if (used) Set(p + "Style", kParts[n - 1].style);
    }
    UseSmallJobDevice();
    UseMarkedPreset();
    MarkFully(1, 25);
    MarkFully(2, 31);
    MakeImage();
  }
  std::set<u32> Factory(int d) {
    std::vector<u32> b = MarkedBlocks(d);
    if (d == 1) b.push_back(25);
    if (d == 2) b.push_back(31);
    return std::set<u32>(b.begin(), b.end());
  }
  KeptDevices FreshJob() {
    PoweredJob();
    EraseProgramVerify(64);
    KeptDevices k = KeepDevices();
    Stop();
    return k;
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // The physical block of image block l on a socket with these bad blocks.
  static u32 Placed(u32 l, const std::set<u32>& bad) { return mixedtest::Placed(l, bad); }
  std::vector<u8> Table(u32 l, const std::set<u32>& bad) {
    return TablePage(ImagePage(l, 0), std::vector<u32>(bad.begin(), bad.end()), 0, 2048, 64, l == 63);
  }
  // The layout of a socket whose bad blocks are bad (the table's listing).
  Layout Expected(const std::set<u32>& bad) {
    Layout out;
    for (const auto& e : mixedtest::JobLayout(bad)) {
      const mixedtest::Held& h = e.second;
      if (!h.image) {
        out[e.first] = Nothing();
      } else if (!h.table) {
        out[e.first] = Img(h.logical);
      } else {
        std::map<u32, std::vector<u8>> pages;
        pages[0] = Table(h.logical, bad);
        for (u32 p = 1; p < Pages(); ++p) pages[p] = ImagePage(h.logical, p);
        out[e.first] = Pages(pages);
      }
    }
    return out;
  }
};

TEST_F(MixedJob, FreshDevicesFallBackAndGetTheirTables) {
  PoweredJob();
  EXPECT_TRUE(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"));
  EraseProgramVerify(64);
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Expected(Factory(d)))) << "DUT " << d + 1;
  // The rules' cases, spelt out.
  EXPECT_TRUE(Holds(2, 5, 6));
  EXPECT_TRUE(Holds(2, 15, 16));
  EXPECT_TRUE(Holds(2, 16, 18));
  EXPECT_TRUE(Holds(2, 17, 19));
  EXPECT_TRUE(Untouched(1, 25));
  EXPECT_TRUE(Untouched(2, 31));
  for (int d : {0, 1, 2}) {
    EXPECT_EQ(DevicePage(d, 62, 1), ImagePage(62, 1)) << d;
    EXPECT_EQ(DevicePage(d, 63, 3), ImagePage(63, 3)) << d;
  }
  EXPECT_EQ(DevicePage(3, 61, 1), ImagePage(62, 1));
  EXPECT_EQ(DevicePage(3, 62, 1), ImagePage(63, 1));
  const std::vector<u8> top = DevicePage(3, 62, 0);
  EXPECT_EQ(std::vector<u8>(top.begin() + 514, top.begin() + 518), mixedtest::kBbt0);
  const std::map<int, std::map<u32, u8>> bitmap = {
      {0, {}}, {1, {{0, 0x3F}, {6, 0xF3}}}, {2, {{1, 0xF3}, {4, 0xF3}, {7, 0x3F}}}, {3, {{0, 0xF3}, {15, 0x3F}}}};
  for (const auto& e : bitmap) {
    const std::vector<u8> page = DevicePage(e.first, 30, 0);
    for (u32 i = 0; i < 512; ++i) {
      const auto it = e.second.find(i);
      ASSERT_EQ(page[i], it == e.second.end() ? 0xFF : it->second) << "DUT " << e.first + 1 << " byte " << i;
    }
  }

  // Read gives back the image wherever the socket was given image data.
  for (int d = 0; d < 4; ++d) {
    const std::set<u32> bad = Factory(d);
    const std::vector<std::pair<u32, u32>> ranges = {{0, 18}, {20, 10}, {30, 2}, {62, 2}};
    for (const auto& r : ranges) {
      prog().SetReadDut(d);
      const sim::OpResult res = Read(r.first, r.second);
      prog().SetReadDut(-1);
      ASSERT_TRUE(res.ok()) << res.Describe();
      for (u32 l = r.first; l < r.first + r.second; ++l) {
        if (bad.count(Placed(l, bad))) continue;
        for (u32 p = (l >= 30 ? 1 : 0); p < Pages(); ++p)
          ASSERT_EQ(host().ReadBack((u64)Row(l, p) * PageBytes(), PageBytes()), ImagePage(l, p))
              << "DUT " << d + 1 << " block " << l << " page " << p;
      }
    }
  }
}

TEST_F(MixedJob, ReprogrammedDevicesTakeTheirTables) {
  StartJobOn(FreshJob());
  // DUT2's copy in block 30 also lists block 10; its copy in block 31 does not.
  prog().Device(1)->Poke(Row(30, 0), 0, Table(30, {3, 10, 25}));
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_FALSE(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"));
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Listed(1), (std::vector<u32>{3, 10, 25}));
  EraseProgramVerify(64);
  for (u32 l = 9; l < 18; ++l) EXPECT_TRUE(Holds(1, l, l + 2)) << l;
  EXPECT_TRUE(HoldsLayout(1, Expected({3, 10, 25})));
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Expected(Factory(d)))) << "DUT " << d + 1;
}

TEST_F(MixedJob, ATableThatDoesNotCheckSendsTheScanBackToTheMarks) {
  StartJobOn(FreshJob());
  std::vector<u8> t30 = Table(30, {3, 10, 25});
  t30[520] ^= 0x10;
  std::vector<u8> t31 = Table(31, {3, 25});
  t31[525] ^= 0x01;
  prog().Device(1)->Poke(Row(30, 0), 0, t30);
  prog().Device(1)->Poke(Row(31, 0), 0, t31);
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"));
  EXPECT_EQ(Listed(1), (std::vector<u32>{3, 25}));
  EraseProgramVerify(64);
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Expected(Factory(d)))) << "DUT " << d + 1;
}

}  // namespace
}  // namespace enginetest
