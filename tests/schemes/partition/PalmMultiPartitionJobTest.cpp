// A whole job of "Palm MultiPartition" (0x5D) on this build's device with
// the marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4
// blocks 1 and 1023), both job maps narrowed to blocks 0..47: boot code
// 0..7 with the reserve 6 and 7, tokens 8..39 with the reserve 36..39, the
// OS image from 40.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/partition/PalmLayout.h"

namespace enginetest {
namespace {

constexpr u32 kWindow = 48;

using palmtest::Reserve;

class PalmJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x5D);
    Set("PMP: BootCode Parition MaxBB", 2);
    Set("PMP: Tokens Parition MaxBB", 4);
    Set("PMP: Tokens Parition Physical Block starts", 8);
    Set("PMP: OS Image Parition Physical Block starts", 40);
    UseMarkedPreset();
    NarrowMaps(0, kWindow);
  }
  // Each image block on the socket's good blocks of its own partition; the
  // reserve blocks nowhere.
  Layout Expected(int d) {
    const std::vector<u32> bad = MarkedBlocks(d);
    const std::set<u32> bad_set(bad.begin(), bad.end());
    Layout l;
    for (u32 b = 0; b < kWindow; ++b)
      if (!bad_set.count(b)) l[b] = Nothing();
    for (u32 b = 0; b < kWindow; ++b) {
      if (Reserve(b)) continue;
      l[palmtest::Placed(b, bad)] = Img(b);
    }
    return l;
  }
};

TEST_F(PalmJob, EachPartitionAbsorbsItsBadBlocksInItsReserve) {
  MakeImage(kWindow);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(kWindow);
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Expected(d)));
  }
  // Spelled out once.
  EXPECT_TRUE(Holds(1, 5, 6));
  EXPECT_TRUE(Holds(2, 5, 6));
  EXPECT_TRUE(Holds(2, 16, 16));
  EXPECT_TRUE(Holds(2, 35, 36));
  EXPECT_TRUE(Holds(3, 1, 2));

  // The reserve blocks read the top block good on every socket, 1022
  // (DUT4 lists 1023), which nothing wrote. DUT3 moves blocks in two
  // partitions, DUT4 in the boot code; a read costs a whole window per
  // socket, so the other two are left to the verify.
  const std::vector<u8> erased(kPageBytes, 0xFF);
  const auto want = [&](u32 l, u32 p) { return Reserve(l) ? erased : ImagePage(l, p); };
  EXPECT_TRUE(ReadsBack(2, 0, kWindow, want));
  EXPECT_TRUE(ReadsBack(3, 0, 8, want));
}

}  // namespace
}  // namespace enginetest
