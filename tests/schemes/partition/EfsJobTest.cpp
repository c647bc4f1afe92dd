// Whole jobs of the EFS schemes, "Qualcomm MSM6100 EFS style" (0x9),
// "Qualcomm MSM6280 EFS style" (0x38) and "Qualcomm MSM EFS Skip" (0x2B),
// on the bench's small device (64 blocks of 8 pages, at most 4 bad blocks)
// with the marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17,
// DUT4 blocks 1 and 63): boot/code part of 20 blocks, file system from
// image block 24 at device block 24, so image blocks 20..23 are padding.
// Blocks 22 and 23 of every device hold a pattern Q before the job.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

constexpr u32 kSkipEfs = 0x2B;
constexpr u32 kBoot = 20, kFsStart = 24, kCount = 60;  // P = 64 - 4

class EfsJob : public JobTest, public ::testing::WithParamInterface<u32> {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    UseSmallJobDevice();
    Set("Bad block handling type", GetParam());
    Set("EFS: Boot/Code Partition Size", kBoot);
    Set("EFS: Image Start block", kFsStart);
    Set("EFS: Device Start block", kFsStart);
    UseMarkedPreset();
  }
  static std::vector<u8> Q(u32 b, u32 p) {
    std::vector<u8> v(kPageBytes, 0xFF);
    for (u32 i = 0; i < 2048; ++i) v[i] = (u8)(0x5A ^ (i * 13) ^ (b << 2) ^ p);
    return v;
  }
  // The boot/code part from block 0 and the file system from block 24, each
  // over the socket's good blocks; every other good block unprogrammed.
  Layout Expected(int d) {
    const std::vector<u32> bad = MarkedBlocks(d);
    const std::set<u32> bad_set(bad.begin(), bad.end());
    Layout l;
    for (u32 b = 0; b < 64; ++b)
      if (!bad_set.count(b)) l[b] = Nothing();
    for (u32 k = 0; k < kBoot; ++k) l[kit::KthGood(bad, k)] = Img(k);
    for (u32 k = 0; k < kCount - kFsStart; ++k) l[kit::KthGood(bad, k, kFsStart)] = Img(kFsStart + k);
    return l;
  }
};

TEST_P(EfsJob, BootAndFileSystemPartsAroundTheUnprogrammedPadding) {
  MakeImage(64);
  StartJob();
  for (u32 b = 0; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < kBoot || b >= kFsStart) << b;
  for (int d = 0; d < 4; ++d)
    for (u32 b : {22u, 23u})
      for (u32 p = 0; p < Pages(); ++p) prog().Device(d)->Poke(Row(b, p), 0, Q(b, p));
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  const bool skip = GetParam() == kSkipEfs;
  // 0x2B: the padding blocks that would reach block 24 on some socket
  // (22 and 23 on DUT3) leave the erase map.
  for (u32 b = 0; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_ERASE, b), !(skip && (b == 22 || b == 23))) << b;

  EraseProgramVerify(kCount);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Expected(d)));
    // Spelled out once: DUT3's boot/code part steps over 5 and 17.
    if (d == 2) {
      EXPECT_TRUE(Holds(d, 15, 16));
      EXPECT_TRUE(Holds(d, 19, 21));
    }
    Layout q;
    for (u32 b : {22u, 23u}) {
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 0; p < Pages(); ++p) pages[p] = skip ? Q(b, p) : std::vector<u8>(kPageBytes, 0xFF);
      q[b] = Pages(pages);
    }
    EXPECT_TRUE(HoldsLayout(d, q));
    const auto image = [&](u32 l, u32 p) { return ImagePage(l, p); };
    EXPECT_TRUE(ReadsBack(d, 0, kBoot, image));
    EXPECT_TRUE(ReadsBack(d, kFsStart, kCount - kFsStart, image));
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, EfsJob, ::testing::Values(0x9u, 0x38u, 0x2Bu),
                         [](const ::testing::TestParamInfo<u32>& i) {
                           return i.param == 0x9 ? "QualcommEFS" : i.param == 0x38 ? "Qualcomm6280EFS" : "QualcommSkipEFS";
                         });

}  // namespace
}  // namespace enginetest
