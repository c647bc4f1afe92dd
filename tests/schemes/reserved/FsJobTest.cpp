// A whole job of the file-system style scheme on four sockets with the
// bench's fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and
// 17, DUT4 blocks 1 and 1023): bad user blocks in the reserved area from its
// start upward, each socket's pairs on page 0 of block 0, and a read-back.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;

class FsJob : public JobTest {};

TEST_F(FsJob, MovesBadBlocksAndWritesTheMapPage) {
  Set("Bad block handling type", 0x0B);
  NarrowMaps(0, kUsed);
  MakeImage(kUsed);
  UseMarkedPreset();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(kUsed);
  EXPECT_TRUE(FailReports().empty());
  const struct {
    std::vector<u8> pairs;
    std::map<u32, u32> moved;
  } want[4] = {
      {{}, {}},
      {{0x03, 0x00, 0xEC, 0x03}, {{3, 1004}}},
      {{0x05, 0x00, 0xEC, 0x03, 0x11, 0x00, 0xED, 0x03}, {{5, 1004}, {17, 1005}}},
      {{0x01, 0x00, 0xEC, 0x03, 0xFF, 0x03, 0xED, 0x03}, {{1, 1004}}},
  };
  for (int d = 0; d < 4; ++d) {
    Layout l;
    Straight(l, 1, kUsed - 1, 1);
    for (const auto& mv : want[d].moved) {
      l[mv.first] = Nothing();
      l[mv.second] = Img(mv.first);
    }
    std::vector<u8> page0(PageBytes(), 0xFF);
    const std::vector<u8> image0 = ImagePage(0, 0);
    std::copy(image0.begin(), image0.begin() + 8, page0.begin());
    std::copy(want[d].pairs.begin(), want[d].pairs.end(), page0.begin() + 8);
    std::map<u32, std::vector<u8>> pages = {{0, page0}};
    for (u32 p = 1; p < Pages(); ++p) pages[p] = ImagePage(0, p);
    l[0] = Pages(pages);
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 1, kUsed - 1, [&](u32 b, u32 p) { return ImagePage(b, p); }));
  }
}

}  // namespace
}  // namespace enginetest
