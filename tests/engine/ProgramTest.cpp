// Program in standard mode on the simulated programmer: placement through
// the Skip scheme around factory bad blocks, the bus form of a page, the
// pipelined status checks and their fail addresses, the check of the
// image's own marks, the first-pass steps, per-socket data and the range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/engine/JobFixture.h"

namespace enginetest {
namespace {

// The common set-up: this build's device, a standard FPGA, four sockets,
// Skip, both maps selecting every block, and socket 2 with factory marks in
// page 0 of blocks 5 and 17.
class ProgramJob : public JobTest {
 protected:
  void SetUp() override {
    Mark(2, 5);
    Mark(2, 17);
  }
  // Where Skip puts logical block l on socket 2.
  static u32 OnSocket2(u32 l) { return l < 5 ? l : l < 16 ? l + 1 : l + 2; }
};

TEST_F(ProgramJob, SkipPlacesTheImageAroundFactoryBadBlocks) {
  PoweredJob();
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, 1024);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand::Program() blk 0 to 1023 (same as paging end block)\n"));
  EXPECT_TRUE(host().SocketsFailCalls().empty());
  for (u32 l = 0; l < 1004; ++l) {
    for (int d : {0, 1, 3}) ASSERT_TRUE(Holds(d, l, l));
    ASSERT_TRUE(Holds(2, l, OnSocket2(l)));
  }
  for (u32 b = 1004; b < 1024; ++b)
    for (int d : {0, 1, 3}) EXPECT_TRUE(Untouched(d, b));
  for (u32 b : {5u, 17u}) EXPECT_TRUE(Untouched(2, b));
  for (u32 b = 1006; b < 1024; ++b) EXPECT_TRUE(Untouched(2, b));
}

}  // namespace
}  // namespace enginetest
