// Whole jobs of the Pantech H9 scheme (0x76) on four sockets of the
// 2048-block device (64 pages of 2048 + 64 bytes, 40 allowed bad blocks)
// with a standard FPGA: the bench's marked sockets plus blocks 50 and 384 on
// DUT 1, maps narrowed to logical 0, 48..52 and 383..386. The devices hold
// the three-area layout with each socket's coded system block on pages 0..7
// of its first block; a Read gives it all back. Also the refusals that end a
// power-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ecc/rs.h"
#include "tests/schemes/skip/PantechH9Oracle.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kPantech = 0x76;
const char kStopped[] = "553 unexpected number or position of bad blocks see eventlog";

using pantechoracle::CodedPage;
using pantechoracle::SystemBlock;

using pantechoracle::PhysOf;

class PantechJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kPantech);
    Set("Pantech_Skip: Boot and DMSS Size (in blocks)", 100);
    Set("Pantech_Skip: Data 1 Size (in blocks)", 200);
    Set("Pantech_Skip: Data 2 Size (in blocks)", 300);
    // 131072 pages take three row address cycles: five address bytes.
    rec.params.ale_style = 3;
    UseGeometry(bbmtest::Geometry::Large2K());
  }
  std::string ErrorOf(const sim::OpResult& r) {
    if (!r.error_raised) return "no error";
    return std::to_string(r.error.code) + " " + r.error.text;
  }
};

TEST_F(PantechJob, LaysOutTheAreasWithEachSocketsSystemBlock) {
  UseMarkedPreset();
  MarkFully(0, 50);
  MarkFully(0, 384);
  std::set<u32> program = {0, 48, 49, 50, 51, 52, 383, 384, 385, 386};
  std::set<u32> erase = program;
  for (u32 b : {53u, 54u, 387u}) erase.insert(b);
  SelectMaps(program, erase);
  MakeImage(388);
  PoweredJob();
  EraseProgramVerify(387);
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    std::vector<u32> bad = MarkedBlocks(d);
    if (d == 0) bad = {50, 384};
    std::vector<u32> tables[3];
    for (u32 b : bad)
      if (b <= PhysOf(bad, 99)) tables[0].push_back(b);
      else if (b >= 384 && b <= PhysOf(bad, 583)) tables[1].push_back(b);
    const std::vector<u8> sys = SystemBlock(tables);

    Layout l;
    for (u32 b : erase) l[b] = Nothing();
    std::map<u32, std::vector<u8>> first;
    for (u32 p = 0; p < Pages(); ++p) first[p] = p < 8 ? CodedPage(sys, p) : ImagePage(0, p);
    l[PhysOf(bad, 0)] = Pages(first);
    for (u32 lb : program)
      if (lb != 0 && lb != 383) l[PhysOf(bad, lb)] = Img(lb);
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;

    // Read gives the image back, and the system pages as the device holds them.
    auto want = [&](u32 lb, u32 p) { return lb == 0 && p < 8 ? CodedPage(sys, p) : ImagePage(lb, p); };
    EXPECT_TRUE(ReadsBack(d, 0, 1, want)) << d;
    EXPECT_TRUE(ReadsBack(d, 48, 5, want)) << d;
    EXPECT_TRUE(ReadsBack(d, 384, 3, want)) << d;
  }
  // The per-socket tables as the target sees them.
  EXPECT_EQ(DevicePage(0, 0, 0), CodedPage(SystemBlock({{50}, {384}, {}}), 0));
  EXPECT_EQ(DevicePage(2, 0, 1), CodedPage(SystemBlock({{5, 17}, {}, {}}), 1));
}

// A read that covers a logical block no area uses stops there.
TEST_F(PantechJob, ReadOverAnUnusedBlockStops) {
  SelectMaps({0}, {0});
  MakeImage(2);
  PoweredJob();
  sim::OpResult r = Read(99, 2);
  EXPECT_EQ(ErrorOf(r), "553 A bad block (unused) padding sector is being translated.");
}

// Area 0 overflowing on one socket ends the whole gang job.
TEST_F(PantechJob, AreaOverflowOnOneSocketEndsThePowerUp) {
  Set("Pantech_Skip: Boot and DMSS Size (in blocks)", 384);
  Mark(2, 200);
  SelectMaps({0}, {0});
  MakeImage(2);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 Device Block in block map exceeds device FS start.");
}

// The only socket refused by the base check: the power-up ends.
TEST_F(PantechJob, RefusingTheOnlySocketEndsThePowerUp) {
  cfg.host.job_sockets = 0x1;
  Mark(0, 0);
  SelectMaps({0}, {0});
  MakeImage(2);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), kStopped);
  ASSERT_EQ(FailReports().size(), 1u);
}

// This build's device cannot hold the layout: the job is refused.
TEST_F(PantechJob, RefusesThisBuildsDevice) {
  UseGeometry(bbmtest::Geometry::ThisBuild());
  MakeImage(2);
  Start();
  EXPECT_EQ(ErrorOf(Initialize()), "552 Pantech H9 layout needs 2048 blocks of 2048 + 64 bytes");
}

}  // namespace
}  // namespace enginetest
