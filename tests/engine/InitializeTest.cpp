// Initialize on the simulated programmer: the job's event log and trace,
// scheme selection, the settings, the device-record variants, bad-block
// detection styles, Super-Boost gating and memory failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

const char kAddrLine1[] = "While an addressed error report, The address is formatted as:\n";
const char kAddrLine2[] =
    "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n";

class Init : public EngineTest {};

TEST_F(Init, MainCaseLogsTheJobAndTracesInOrder) {
  Start();
  sim::OpResult r = Initialize();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(EventLog(), (Lines{"FPGA version (0x9; revision 0)", "Using standard FPGA (0x9)",
                               "Bad blocking scheme = Skip Bad Blocks", kAddrLine1, kAddrLine2}));
  int i = DebugIndex("*******StdNand was built at ");
  ASSERT_GE(i, 0);
  EXPECT_NE(sim::DebugLines()[i].find("*******************\n"), std::string::npos);
  i = DebugIndex("m_BlkBadMax = #20, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0xFF00\n", i);
  ASSERT_GE(i, 0);
  i = DebugIndex("m_uSdelayBusyPoll = #0(uS)\n", i);
  ASSERT_GE(i, 0);
  i = DebugIndex("Registered Bad Blocking schemes are:\n", i);
  ASSERT_GE(i, 0);
  i = DebugIndex("bad block detection is #0\n", i);
  ASSERT_GE(i, 0);
  EXPECT_GE(DebugIndex("StdNand::Initialize DieNumber = #1\n", i), 0);
  EXPECT_FALSE(sim::DebugContains("Ready Bit status"));
}

TEST_F(Init, DestructionTracesFreesThePoolAndHostMemory) {
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(PoolLive(), 3);  // engine, hardware layer, scheme
  sim::ClearDebugLines();
  Destroy();
  EXPECT_TRUE(sim::DebugContains("StdNand dtor\n"));
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(host().LiveBlocks(), 0u);
}

}  // namespace
}  // namespace enginetest
