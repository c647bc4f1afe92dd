// Whole jobs of ST Skip Bad Blocks (0x11D) on the bench's small description
// with the marked preset: the image skipping each socket's bad blocks, the
// main table block programmed first, main and mirror in the two highest good
// blocks with the bitmap page and the signature page, and a second job that
// takes the bad blocks from the tables.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/NandFault.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/StSkipBbtOracle.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SmallLayout.h"

namespace enginetest {
namespace {

class FirstBlock : public sim::NandFault {
 public:
  void OnProgram(const sim::NandOp& op, sim::FaultVerdict&) override {
    if (first == ~0u) first = op.block;
  }
  u32 first = ~0u;
};

class StJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x11D);
    Set("bad block detection", 2);
    UseSmallJobDevice();
    rec.sects = SmallDeviceSectors();
    UseMarkedPreset();
    MakeImage();
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  // The image's 60 blocks at the skip positions, the tables' page 0 and
  // last page; the pages between unprogrammed.
  void ExpectDevice(int d, const std::set<u32>& bad) {
    Layout l;
    u32 phys = 0;
    for (u32 img = 0; img < 60; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    const std::vector<u8> table = stskiptest::TablePage(bad, PageBytes());
    const u32 main = d == 3 ? 62 : 63, mirror = main - 1;
    for (u32 b : {main, mirror}) {
      const std::vector<u8> sig = DevicePage(d, b, 7);
      EXPECT_EQ(bbt0test::Bytes(sig, 0, 4), b == main ? bbt0test::kMainSig : bbt0test::kMirrorSig);
      l[b] = Pages({{0, table}});
      for (u32 p = 1; p < 7; ++p) EXPECT_FALSE(Programmed(d, b, p)) << b << " page " << p;
    }
    EXPECT_TRUE(HoldsLayout(d, l));
  }
};

TEST_F(StJob, TablesInTheTwoHighestGoodBlocksMainFirst) {
  StartJob();
  std::vector<std::shared_ptr<FirstBlock>> first;
  for (int d = 0; d < 4; ++d) {
    first.push_back(std::make_shared<FirstBlock>());
    prog().Device(d)->AddFault(first.back());
  }
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(62);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_EQ(first[d]->first, d == 3 ? 62u : 63u) << "the main table block first";
    ExpectDevice(d, Factory(d));
  }
}

// DUT2's main table changed to name block 42: the next job skips it.
TEST_F(StJob, NextJobTakesTheTables) {
  PoweredJob();
  EraseProgramVerify(62);
  const KeptDevices k = KeepDevices();
  Stop();
  StartJobOn(k);
  prog().Device(1)->Poke(Row(63, 0), 10, {0xCF});
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Listed(1), (std::vector<u32>{3, 42}));
  EraseProgramVerify(62);
  ExpectDevice(1, {3, 42});
}

}  // namespace
}  // namespace enginetest
