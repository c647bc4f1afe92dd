// Whole jobs of BBM ZIMG (0x4B) on four sockets of 64 blocks of 64 pages
// with the marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17,
// DUT4 blocks 1 and 63): the job map, the partitions' data past each
// socket's bad blocks, the block heads KFS0 and KFS1 in the head blocks,
// both tables in the two highest good blocks, verify and read-back; then
// later jobs on the same devices that take the tables, and a device whose
// tables were erased among devices that keep theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/ZimgOracle.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

using zimgtest::kParts;
using zimgtest::kSwVersion;
using zimgtest::kTotalBlocks;
using zimgtest::Part;

class ZimgJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x4B);
    Set("bad block detection", 2);
    Set("Check BB Marker In DataFile", 0);
    Set("ZIMG: TotalBlocks", kTotalBlocks);
    Set("ZIMG: SwVersion", kSwVersion);
    bbt0test::Partitions parts;
    for (const Part& p : kParts) parts.push_back({p.start, p.end, p.length});
    for (const auto& kv : bbt0test::PartitionSettings(parts)) Set(kv.first, kv.second);
    UseSmallJobDevice();
    UseGeometry(bbmtest::Geometry::With(64, 64, 2048, 64, 8, 4));
    UseMarkedPreset();
    MakeImage();
  }
  std::set<u32> Factory(int d) const {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  static u32 TopGood(const std::set<u32>& bad, u32 k) { return zimgtest::TopGood(bad, k); }
  static std::vector<u8> Head(const std::set<u32>& bad) { return zimgtest::Head(bad); }
  Layout Expected(const std::set<u32>& bad) {
    return zimgtest::Expected<Layout>(bad, [this](u32 b, u32 p) { return ImagePage(b, p); });
  }
  // read: also Read every partition's blocks back from the device.
  void ExpectDevice(int d, const std::set<u32>& bad, bool read) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Expected(bad)));
    for (u32 k = 1; k <= 2; ++k)
      EXPECT_EQ(bbt0test::Decode(DevicePage(d, TopGood(bad, k), 0), 0, 16), bad) << "table " << k;
    const std::vector<u8> page0 = DevicePage(d, kit::KthGood(bad, 0, 30), 0);
    EXPECT_EQ(bbt0test::Bytes(page0, 0, 4), (std::vector<u8>{0x02, 0x01, 0x00, 0x00}));
    if (!read) return;
    const std::vector<u8> head = Head(bad);
    for (const Part& part : kParts)
      EXPECT_TRUE(ReadsBack(d, part.start, part.length, [&](u32 lb, u32 p) {
        return zimgtest::ReadOut(head, lb, p, [this](u32 b, u32 q) { return ImagePage(b, q); });
      })) << part.start;
  }
};

TEST_F(ZimgJob, HeadsTablesAndDataOnEverySocketThenTheTablesDecide) {
  const std::set<u32> bad[4] = {Factory(0), Factory(1), Factory(2), Factory(3)};
  // Spot checks of what the oracle computes.
  EXPECT_EQ(kit::KthGood(bad[1], 0, 3), 4u);
  EXPECT_EQ(kit::KthGood(bad[2], 7, 10), 18u);
  EXPECT_EQ(TopGood(bad[3], 1), 62u);
  EXPECT_EQ(bbt0test::Bytes(Head(bad[2]), 4, 20),
            (std::vector<u8>{3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 8, 0, 0, 0}));

  // Job 1, fresh devices: the factory marks.
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  std::set<u32> selected;
  for (u32 b = 0; b < 64; ++b)
    if (host().BlockFlagGet(BLOCK_MAP_PROGRAM, b)) selected.insert(b);
  std::set<u32> want;
  for (const Part& p : kParts)
    for (u32 j = 0; j < p.length; ++j) want.insert(p.start + j);
  want.insert({62, 63});
  EXPECT_EQ(selected, want);
  EraseProgramVerify(64);
  EXPECT_GE(Logged("BBMgr_BBM_ZIMG- PreProgram (BB-table) Block # 63 "), 1u);
  EXPECT_GE(Logged("BBMgr_BBM_ZIMG- PreProgram (BB-table) Block # 62 "), 1u);
  for (int d = 0; d < 4; ++d) ExpectDevice(d, bad[d], true);
  KeptDevices k = KeepDevices();
  Stop();

  // Job 2, the same devices: every table is found, DUT4's from block 62.
  StartJobOn(k);
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Listed(d), MarkedBlocks(d)) << d;
  EraseProgramVerify(64);
  for (int d = 0; d < 4; ++d) ExpectDevice(d, bad[d], false);
  k = KeepDevices();
  Stop();

  // Job 3: DUT2's two table pages erased; it is the fresh device among the
  // others and fails, the others are programmed as before.
  StartJobOn(k);
  for (u32 b : {63u, 62u}) prog().Device(1)->Poke(Row(b, 0), 0, std::vector<u8>(PageBytes(), 0xFF));
  r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Logged("Fresh and Reprogram devices are mixed 1"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x02, 0x4242, 1}}));
  EraseProgramVerify(64);
  for (int d : {0, 2, 3}) ExpectDevice(d, bad[d], false);
}

}  // namespace
}  // namespace enginetest
