// Whole jobs of "Generic Multiple Partition" (0x74), "X-Loader Skip" (0x72)
// and "NFC MPF" (0x81) on the bench's small device (64 blocks of 8 pages,
// at most 4 bad blocks) with the marked preset (DUT1 none, DUT2 block 3,
// DUT3 blocks 5 and 17, DUT4 blocks 1 and 63), DUT3 also bad at 25, and
// the partitions {0, 19, 18}, {20, 39, 18}, {40, 63, 20}: erase, program,
// verify, then what each device holds and what a read gives back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

constexpr u32 kNone = 0xFFFFFFFFu;

struct Part {
  u32 start, end, length;
};
const Part kParts[] = {{0, 19, 18}, {20, 39, 18}, {40, 63, 20}};

class GenericMpfJob : public JobTest, public ::testing::WithParamInterface<u32> {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    UseSmallJobDevice();
    Set("Bad block handling type", GetParam());
    for (u32 n = 1; n <= 16; ++n) {
      const Part p = n <= 3 ? kParts[n - 1] : Part{kNone, kNone, 0};
      Set("QMP Partition " + std::to_string(n) + " Start", p.start);
      Set("QMP Partition " + std::to_string(n) + " End", p.end);
      Set("QMP Partition " + std::to_string(n) + " Length", p.length);
    }
    UseMarkedPreset();
    MarkFully(2, 25);
  }
  std::vector<u32> Bad(int d) {
    std::vector<u32> bad = MarkedBlocks(d);
    if (d == 2) bad.push_back(25);
    return bad;
  }
  // Each partition's data on the socket's good blocks of the partition, in
  // order; every other good block left unprogrammed.
  Layout Expected(int d) {
    const std::vector<u32> bad = Bad(d);
    const std::set<u32> bad_set(bad.begin(), bad.end());
    Layout l;
    for (u32 b = 0; b < 64; ++b)
      if (!bad_set.count(b)) l[b] = Nothing();
    for (const Part& p : kParts)
      for (u32 k = 0; k < p.length; ++k) l[kit::KthGood(bad, k, p.start)] = Img(p.start + k);
    return l;
  }
};

TEST_P(GenericMpfJob, EachPartitionsDataStaysInsideThePartition) {
  MakeImage(64);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Expected(d)));
    // Spelled out once: DUT3's first partition steps over 5 and 17.
    if (d == 2) {
      EXPECT_TRUE(Holds(d, 16, 18));
      EXPECT_TRUE(Holds(d, 25, 26));
    }
    for (const Part& p : kParts)
      EXPECT_TRUE(ReadsBack(d, p.start, p.length, [&](u32 l, u32 pg) { return ImagePage(l, pg); }));
  }

  if (GetParam() == 0x81) {
    // The engine's zero fill of pages 0 and 1 of every factory-bad block.
    const std::vector<u8> zeros(kPageBytes, 0x00);
    for (int d = 0; d < 4; ++d)
      for (u32 b : Bad(d))
        for (u32 p : {0u, 1u}) EXPECT_EQ(DevicePage(d, b, p), zeros) << "DUT " << d + 1 << " block " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, GenericMpfJob, ::testing::Values(0x74u, 0x72u, 0x81u),
                         [](const ::testing::TestParamInfo<u32>& i) {
                           return i.param == 0x74 ? "GenericMPF" : i.param == 0x72 ? "XLoaderSkip" : "NfcMpf";
                         });

}  // namespace
}  // namespace enginetest
