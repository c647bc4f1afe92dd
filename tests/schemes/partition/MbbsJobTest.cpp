// A whole "Multi bad block scheme multi partition style" (0xF3) job on four
// sockets (the small device, the fully marked preset DUT1 none, DUT2 block
// 3, DUT3 blocks 5 and 17, DUT4 blocks 1 and 63): holes in place, a hole
// pair, a skipped partition, and what each device holds afterwards.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kMbbs = 0xF3;

class MbbsJob : public JobTest {};

TEST_F(MbbsJob, HolesStayUnprogrammedOnTheirSocketOnly) {
  UseSmallJobDevice();
  Set("Bad block handling type", kMbbs);
  struct Part {
    u32 start, length, size;
  };
  const std::vector<Part> parts = {{0, 4, 4}, {4, 8, 8}, {12, 16, 20}};
  for (u32 i = 0; i < parts.size(); ++i) {
    const std::string base = "ALG_MBBS: Partition " + std::to_string(i) + " ";
    Set(base + "Start", parts[i].start);
    Set(base + "Length", parts[i].length);
    Set(base + "Size", parts[i].size);
  }
  UseMarkedPreset();
  MakeImage(32);
  StartJob();
  for (u32 b = 0; b < 64; ++b) EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 28) << b;
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());

  // Per socket: the holes (good blocks left without data) and the runs of
  // image blocks held, as {first logical, first physical, count}.
  struct Run {
    u32 img, phys, count;
  };
  const std::vector<std::vector<Run>> runs = {
      {{0, 0, 28}},
      {{0, 0, 3}, {4, 4, 24}},                         // DUT2: hole 3 (bad)
      {{0, 0, 4}, {6, 6, 11}, {17, 18, 11}},           // DUT3: pair 4, 5; 17 skipped
      {{0, 0, 1}, {2, 2, 26}},                         // DUT4: hole 1 (bad)
  };
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    const std::set<u32> bad(marked.begin(), marked.end());
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    for (const Run& r : runs[d])
      for (u32 k = 0; k < r.count; ++k) l[r.phys + k] = Img(r.img + k);
    EXPECT_TRUE(HoldsLayout(d, l));
    for (const Run& r : runs[d])
      EXPECT_TRUE(ReadsBack(d, r.img, r.count, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

}  // namespace
}  // namespace enginetest
