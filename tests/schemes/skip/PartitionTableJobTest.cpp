// Whole jobs of the partition-table scheme (0xB7) on four sockets of the
// 4096-block device (128 pages of 4096 + 128 bytes, 80 allowed bad blocks)
// with a standard FPGA and the default settings: the bench's marked sockets
// plus block 101 on DUT 1, maps narrowed to the table blocks 64..71 and the
// data pair 100/101. The devices hold each socket's table pages and the
// pair layout; a Read gives it all back. Also the devices refused.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "tests/schemes/skip/PartitionTableOracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kTable = 0xB7;
constexpr u32 kDev = 4096, kT = 64;

using partitiontableoracle::Expected;

Expected PairMap(const std::set<u32>& bad) { return partitiontableoracle::PairMap(bad, kDev); }

// The table page the target reads (the image page when past the last line).
std::vector<u8> TablePageOrImage(const std::vector<u8>& page, const Expected& e, u32 blk, u32 p) {
  std::vector<u8> t = partitiontableoracle::TablePage(page, e, blk, p);
  return t.empty() ? page : t;
}

class PartitionTableJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kTable);
    // 524288 pages take three row address cycles: five address bytes.
    rec.params.ale_style = 3;
    UseGeometry(bbmtest::Geometry::Large4K());
  }
  std::string ErrorOf(const sim::OpResult& r) {
    if (!r.error_raised) return "no error";
    return std::to_string(r.error.code) + " " + r.error.text;
  }
};

TEST_F(PartitionTableJob, WritesEachSocketsTablePagesAndThePairLayout) {
  UseMarkedPreset();
  MarkFully(0, 101);
  std::set<u32> program, erase;
  for (u32 b = 64; b < 72; ++b) program.insert(b);
  program.insert(100);
  program.insert(101);
  erase = program;
  erase.insert(102);
  erase.insert(103);
  SelectMaps(program, erase);
  MakeImage(102);
  PoweredJob();
  EraseProgramVerify(102);
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    std::vector<u32> marked = MarkedBlocks(d);
    if (d == 0) marked = {101};
    const Expected e = PairMap(std::set<u32>(marked.begin(), marked.end()));
    auto want = [&](u32 lb, u32 p) {
      return lb >= kT && lb < kT + 8 ? TablePageOrImage(ImagePage(lb, p), e, lb, p) : ImagePage(lb, p);
    };
    Layout l;
    for (u32 b : erase) l[b] = Nothing();
    for (u32 lb : program) {
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 0; p < Pages(); ++p) pages[p] = want(lb, p);
      l[e.map[lb]] = Pages(pages);
    }
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 64, 8, want)) << d;
    EXPECT_TRUE(ReadsBack(d, 100, 2, want)) << d;
  }
  // Socket 0's pair 100/101 lies at 102/103; DUT 4 lost its last pair.
  const std::vector<u8> p0 = DevicePage(0, 64, 0);
  EXPECT_EQ(std::vector<u8>(p0.begin() + 84, p0.begin() + 88), (std::vector<u8>{102, 0, 0, 0}));
  EXPECT_EQ(std::vector<u8>(p0.begin() + 3284, p0.begin() + 3292),
            (std::vector<u8>{0xBE, 0x0F, 0, 0, 2, 0, 0, 0}));
  const std::vector<u8> p3 = DevicePage(3, 70, 86);
  EXPECT_EQ(std::vector<u8>(p3.begin() + 2256, p3.begin() + 2260), (std::vector<u8>{103, 0, 0, 0}));
  EXPECT_EQ(DevicePage(1, 70, 88), ImagePage(70, 88));
}

TEST_F(PartitionTableJob, RefusesThisBuildsDevice) {
  rec.params.ale_style = 2;
  UseGeometry(bbmtest::Geometry::ThisBuild());
  MakeImage(2);
  Start();
  EXPECT_EQ(ErrorOf(Initialize()), "552 Partition table pages need a main area of 3584 bytes or more");
}

}  // namespace
}  // namespace enginetest
