// A whole job of the skip within the private area (0x6B) on four sockets of
// this build's device with a standard FPGA and the host's full maps: only
// the area's logical blocks are programmed, verified and read.
#include <gtest/gtest.h>

#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

class PrivateAreaJob : public JobTest {
 protected:
};

// "Blocks of Private Area" 5, socket 0 with blocks 2 and 3 marked. The host
// selects every block and the windows cover blocks 0..63: the walks stop
// after logical 4 all the same.
TEST_F(PrivateAreaJob, ProgramsVerifiesAndReadsOnlyTheArea) {
  Set("Bad block handling type", 0x6B);
  Set("Blocks of Private Area", 5);
  MarkFully(0, 2);
  MarkFully(0, 3);
  MakeImage(16);
  PoweredJob();
  BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
  EXPECT_EQ(m->NumBlocksProgGet(), 5u);
  EXPECT_EQ(m->NumBlocksReadGet(), 5u);

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, 64);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, 64);
  EXPECT_TRUE(r.ok()) << "verify: " << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b) l[b] = Nothing();
    const std::vector<u32> phys = d == 0 ? std::vector<u32>{0, 1, 4, 5, 6}
                                         : std::vector<u32>{0, 1, 2, 3, 4};
    for (u32 i = 0; i < phys.size(); ++i) l[phys[i]] = Img(i);
    EXPECT_TRUE(HoldsLayout(d, l));
  }

  // A window over logical 0..9 from socket 0: image blocks 5..9 keep the
  // host's 0xA5.
  EXPECT_TRUE(ReadsBack(0, 0, 10, [&](u32 l, u32 p) {
    return l < 5 ? ImagePage(l, p) : std::vector<u8>();
  }));
}

}  // namespace
}  // namespace enginetest
