// Whole jobs of Motorola NAND (0xAE) on the bench's small description (64
// blocks of 8 pages of 2048 + 64 bytes, at most 4 bad blocks) with the fully
// marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks
// 1 and 63): E = 60, the reserve from block 55, the five tables on each
// socket's five highest good blocks, and the read-back of every logical
// block.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/MotorolaOracle.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SmallLayout.h"

namespace enginetest {
namespace {

using motorolatest::Expected;

class MotoJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xAE);
    // Page 0 of every table carries 00 at spare byte 1, where the mark table
    // looks for the image's marks.
    Set("Check BB Marker In DataFile", 0);
    UseSmallJobDevice();
    rec.sects = SmallDeviceSectors();
    UseMarkedPreset();
    MakeImage();
  }

  // The job, then dut's device and what a read of logical 0..59 gives.
  void ExpectSocket(int d, const Expected& e) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    const std::set<u32> bad(marked.begin(), marked.end());
    EXPECT_TRUE(HoldsLayout(d, motorolatest::ExpectedLayout<Layout>(e, bad, Blocks(), Pages(), PageBytes())));
    for (u32 b = 60; b < 64; ++b)
      if (!bad.count(b)) {
        EXPECT_GT(prog().Device(d)->ErasesOf(b), 0u) << b;
      }
    for (u32 b : marked) EXPECT_TRUE(KeepsFullMark(d, b)) << b;
    EXPECT_TRUE(ReadsBack(d, 0, 60, [&](u32 lb, u32 p) {
      return motorolatest::ReadOut(e, lb, p, PageBytes(), [this](u32 b, u32 q) { return ImagePage(b, q); });
    }));
  }
};

TEST_F(MotoJob, ReplacementsAndTablesOnEverySocket) {
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  for (u32 b = 60; b < 64; ++b) {
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, b)) << b;
    EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  }
  EraseProgramVerify(60);
  EXPECT_TRUE(FailReports().empty());

  const std::vector<u32> top = {63, 62, 61, 60, 59};
  const Expected want[4] = {
      {{}, top, {}, {}},
      {{{3, 55}}, top, {{0, 0x3F}}, {{6, 0x00}, {7, 0x00}}},
      {{{5, 55}, {17, 56}}, top, {{1, 0xF3}, {4, 0xF3}}, {{10, 0x00}, {11, 0x00}, {34, 0x01}, {35, 0x00}}},
      // Block 63 lies in the reserve: no replacement, the tables move down.
      {{{1, 55}}, {62, 61, 60, 59, 58}, {{0, 0xF3}, {15, 0x3F}}, {{2, 0x00}, {3, 0x00}}},
  };
  for (int d = 0; d < 4; ++d) ExpectSocket(d, want[d]);
}

// DUT1 with the reserve's first block bad: its bad block 10 takes the next
// good block, 56, with reserve index 1.
TEST_F(MotoJob, BadFirstReserveBlockIsPassedOver) {
  MarkFully(0, 10);
  MarkFully(0, 55);
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EraseProgramVerify(60);
  EXPECT_TRUE(FailReports().empty());
  ExpectSocket(0, {{{10, 56}}, {63, 62, 61, 60, 59}, {{2, 0xCF}, {13, 0x3F}}, {{20, 0x01}, {21, 0x00}}});
}

}  // namespace
}  // namespace enginetest
