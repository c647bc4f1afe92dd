// Whole jobs of the PAN boot-area schemes on four sockets with the bench's
// fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4
// blocks 1 and 1023): bad data blocks go to the top of the 512-block boot
// area counting down, the reserve holds nothing else, and a read-back.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;

class PanJob : public JobTest {
 protected:
  void Run(u32 id);
};

void PanJob::Run(u32 id) {
  const std::map<u32, u32> moved[4] = {{}, {{3, 511}}, {{5, 511}, {17, 510}}, {{1, 511}}};
  {
    Set("Bad block handling type", id);
    PresetJob(kUsed);
    EXPECT_TRUE(FailReports().empty());
    for (int d = 0; d < 4; ++d) {
      Layout l;
      Straight(l, 0, kUsed, 0);
      for (u32 b = 480; b < 512; ++b) l[b] = Nothing();
      for (const auto& mv : moved[d]) {
        l[mv.first] = Nothing();
        l[mv.second] = Img(mv.first);
      }
      EXPECT_TRUE(HoldsLayout(d, l)) << "id " << id << " DUT " << d + 1;
      EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 b, u32 p) { return ImagePage(b, p); }))
          << "id " << id << " DUT " << d + 1;
    }
  }
}

TEST_F(PanJob, NoMapMovesBadBlocksToTheAreaTop) { Run(0x7F); }
TEST_F(PanJob, ConfigMovesBadBlocksToTheAreaTop) { Run(0xA9); }

}  // namespace
}  // namespace enginetest
