// A whole job of Skip_iMX51_2Kpage (0xC5) on the bench's small description
// (64 blocks of 8 pages of 2048 + 64 bytes, block bytes 16384) with the
// marked preset and two SMP partitions: the programmed blocks, the skip
// layout, both table pages of every socket at the device's last two blocks,
// and what DUT4, whose last block is bad, shows when its "Bbt0" page goes
// there.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/SkipImx51_2KpageOracle.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

class Imx51_2KJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xC5);
    Set("SMP Partition Number", 2);
    const u32 parts[2][3] = {{0, 491519, 442368}, {491520, 819199, 294912}};
    for (u32 n = 0; n < 2; ++n) {
      const std::string base = "SMP Partition " + std::to_string(n + 1) + " ";
      Set(base + "Start", parts[n][0]);
      Set(base + "End", parts[n][1]);
      Set(base + "Length", parts[n][2]);
    }
    UseSmallJobDevice();
    UseMarkedPreset();
    MakeImage();
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  // The table page the format gives: the socket's bitmap, the signature, the
  // code of bytes 0..519.
  std::vector<u8> TablePage(const std::set<u32>& bad, bool bbt0) {
    return imx51_2ktest::TablePage(bad, bbt0, PageBytes());
  }
};

TEST_F(Imx51_2KJob, SkipLayoutAndTablePagesAtTheLastTwoBlocks) {
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  ASSERT_TRUE(Erase().ok());
  const sim::OpResult prog = Program(0, 64);
  const sim::OpResult ver = Verify(0, 64);
  RecordProperty("DUT4 program", prog.Describe());
  RecordProperty("DUT4 verify", ver.Describe());
  EXPECT_TRUE(prog.ok()) << prog.Describe();
  EXPECT_TRUE(ver.ok()) << ver.Describe();
  std::set<u32> logical;
  for (u32 l = 0; l < 27; ++l) logical.insert(l);
  for (u32 l = 30; l < 48; ++l) logical.insert(l);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> bad = Factory(d);
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b) l[b] = Nothing();
    for (u32 lb : logical) l[kit::KthGood(bad, lb)] = Img(lb);
    std::map<u32, std::vector<u8>> a, b;
    a[0] = TablePage(bad, false);
    b[0] = TablePage(bad, true);
    for (u32 p = 1; p < Pages(); ++p) {
      a[p] = ImagePage(62, p);
      b[p] = ImagePage(63, p);
    }
    l[62] = Pages(a);
    l[63] = Pages(b);
    // DUT4's factory-bad block 63 keeps its marks (00 spare bytes in pages 0
    // and 1) under what is programmed: checked apart below.
    if (d == 3) l.erase(63);
    EXPECT_TRUE(HoldsLayout(d, l));
    if (d == 3) continue;
    const auto want = [this](u32 lb, u32 p) { return ImagePage(lb, p); };
    EXPECT_TRUE(ReadsBack(d, 0, 27, want));
    EXPECT_TRUE(ReadsBack(d, 30, 18, want));
  }
  // DUT4's block 63 is factory bad: its "Bbt0" page goes there all the
  // same, program and verify report success, and the marks stay.
  const std::vector<u8> page = DevicePage(3, 63, 0), want = TablePage(Factory(3), true);
  EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 2048), std::vector<u8>(want.begin(), want.begin() + 2048));
  EXPECT_TRUE(KeepsFullMark(3, 63));
}

}  // namespace
}  // namespace enginetest
