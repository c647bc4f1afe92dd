// Verify in standard mode on the simulated programmer, after a good program:
// the gang compare with and without a bit-error allowance, the per-socket
// compare weighed once per page, the allowances of the scheme and of the
// settings, the main-area compare of on-chip ECC, and the read range of a
// read-back job.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/engine/JobScheme.h"

namespace enginetest {
namespace {

// The common set-up on 64 blocks of 8 pages, programmed: Skip, socket 2 with
// factory marks in blocks 5 and 17 (so logical 7 is physical 7 on socket 1).
class VerifyJob : public JobTest {
 protected:
  void SetUp() override {
    UseSmallJobDevice();
    Mark(2, 5);
    Mark(2, 17);
    JobScheme::hooks = JobSchemeHooks();
  }
  void Programmed() {
    PoweredJob();
    sim::OpResult r = Program(0, 60);
    ASSERT_TRUE(r.ok()) << r.Describe();
  }
  // Single-bit errors read on socket 1 at logical 7, page 5.
  void Flip(std::vector<u32> bytes, u8 mask = 0x01) {
    for (u32 b : bytes)
      prog().Device(1)->AddFault(std::make_shared<sim::ReadFlip>(Row(7, 5), b, mask));
  }
  int LogIndex(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    auto it = std::find(log.begin(), log.end(), line);
    return it == log.end() ? -1 : (int)(it - log.begin());
  }
  bool LogHas(const std::string& part) {
    for (const std::string& l : EventLog())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  const std::vector<sim::SocketsFailCall>& Fails() { return host().SocketsFailCalls(); }
  void UseJobScheme() {
    JobScheme::Register();
    Set("Bad block handling type", kJobSchemeId);
  }
  // Every page handed to all sockets as four buffers.
  static void PerSocket() {
    JobScheme::hooks.page_data = [](u32, u32, BadBlockMgr::DATA_MODE_E& mode, u8* data[4]) {
      mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
      for (int s = 1; s < 4; ++s) data[s] = data[0];
    };
  }
};

TEST_F(VerifyJob, AGoodProgramVerifies) {
  Programmed();
  sim::ClearDebugLines();
  sim::OpResult r = Verify(0, 60);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Fails().empty());
  EXPECT_TRUE(sim::DebugContains("StdNand::Verify() blk 0 to 59 (same as paging end block)\n"));
}

TEST_F(VerifyJob, WithoutAllowanceOneBitFailsTheSocket) {
  Programmed();
  Flip({100});
  sim::OpResult r = Verify(0, 60);
  EXPECT_TRUE(r.ok()) << r.Describe();
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, (u32)AlgorithmTypes::VERIFY);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].addr, 0x7005u);
  EXPECT_FALSE(LogHas("Verify blk"));
  EXPECT_EQ(FailedMask(), 0x02);
}

TEST_F(VerifyJob, NoSocketLeftFailsTheOperation) {
  cfg.host.job_sockets = 0x02;
  Programmed();
  Flip({100});
  sim::OpResult r = Verify(0, 60);
  EXPECT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 11);
}

TEST_F(VerifyJob, TwoBitsPassTheAllowanceOfTwo) {
  Set("Error bits allowed in one page", 2);
  Programmed();
  Flip({10, 20});
  sim::OpResult r = Verify(0, 60);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Fails().empty());
  EXPECT_FALSE(LogHas("Verify blk"));
}

TEST_F(VerifyJob, ThreeBitsFailTheAllowanceOfTwo) {
  Set("Error bits allowed in one page", 2);
  Programmed();
  Flip({10, 20, 30});
  sim::OpResult r = Verify(0, 60);
  EXPECT_TRUE(r.ok()) << r.Describe();
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].addr, 0x7005u);
  const int fail = LogIndex("Verify blk 7 page 5 - fail Skt3 (3 bit-errors) - PageErrorBitsAllowed 2\n");
  const int dut =
      LogIndex("Dut#1 found ErrorBits#3 till byte#30 (in one page), block=#7, page=#5\n");
  EXPECT_GE(fail, 0);
  EXPECT_GT(dut, fail);
}

TEST_F(VerifyJob, TheSchemesSmallerPageAllowanceWins) {
  UseJobScheme();
  JobScheme::hooks.per_page = 1;
  Set("Error bits allowed in one page", 2);
  Programmed();
  Flip({10, 20});
  ASSERT_TRUE(Verify(0, 60).ok());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].addr, 0x7005u);
  EXPECT_GE(LogIndex("Verify blk 7 page 5 - fail Skt3 (2 bit-errors) - PageErrorBitsAllowed 2\n"), 0);
}

TEST_F(VerifyJob, PerChipAllowanceNeedsTheSequencer) {
  Set("Error bits allowed per chip", 10);
  Programmed();
  sim::ClearDebugLines();
  sim::OpResult r = Verify(0, 60);
  EXPECT_EQ(ErrorOf(r), "552 Error bits allowed per chip not supported on KEG");
  EXPECT_TRUE(sim::DebugContains("Error bits allowed per chip needs to run with FPGA.\n"));
}

TEST_F(VerifyJob, ASchemeBlockBudgetNeedsTheSequencer) {
  UseJobScheme();
  JobScheme::hooks.block_budget = 100;
  Programmed();
  sim::ClearDebugLines();
  sim::OpResult r = Verify(0, 60);
  EXPECT_EQ(ErrorOf(r), "552 TotallyErrorBitsAllowedInBlock not supported on KEG");
  EXPECT_TRUE(sim::DebugContains("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n"));
}

// The device corrects its spare area itself: only the main area is compared.
TEST_F(VerifyJob, HardwareEccComparesTheMainAreaOnly) {
  Set("Hardware ECC", 1);
  Programmed();
  Flip({2048 + 10});
  ASSERT_TRUE(Verify(0, 60).ok());
  EXPECT_TRUE(Fails().empty());
  Flip({2047});
  ASSERT_TRUE(Verify(0, 60).ok());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].addr, 0x7005u);
}

// Per-socket data is compared word by word and weighed once per page.
TEST_F(VerifyJob, PerSocketCompareWeighsThePageOnce) {
  UseJobScheme();
  PerSocket();
  Set("Error bits allowed in one page", 2);
  Programmed();
  Flip({10, 20, 30});
  const u32 before = StdNandPeek::m_pErrorBitsAllowLeftPerChip(eng)[1];
  ASSERT_TRUE(Verify(0, 60).ok());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].addr, 0x7005u + 30);
  EXPECT_EQ(Fails()[0].value, 0);
  int fails = 0;
  for (const std::string& l : EventLog()) fails += l.find(" - fail Skt") != std::string::npos;
  EXPECT_EQ(fails, 1);
  EXPECT_GE(LogIndex("Dut#1 found ErrorBits#3 till byte#30 (in one page), block=#7, page =#5\n"), 0);
  EXPECT_EQ(StdNandPeek::m_pErrorBitsAllowLeftPerChip(eng)[1], before - 3);
}

TEST_F(VerifyJob, PerSocketCompareFindsOneBitWithoutAllowance) {
  UseJobScheme();
  PerSocket();
  Programmed();
  Flip({700});
  ASSERT_TRUE(Verify(0, 60).ok());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].addr, 0x7005u + 700);
  EXPECT_FALSE(LogHas("Dut#"));
}

// A verify that is part of a read-back job walks the scheme's read range.
TEST_F(VerifyJob, AReadBackJobVerifiesTheReadRange) {
  UseJobScheme();
  JobScheme::hooks.read_blocks = 5;
  Programmed();
  Flip({100});
  ASSERT_TRUE(Verify(0, 60, AlgorithmTypes::DEV_OP_13).ok());
  EXPECT_TRUE(Fails().empty());
  ASSERT_TRUE(Verify(0, 60).ok());
  EXPECT_EQ(Fails().size(), 1u);
}

}  // namespace
}  // namespace enginetest
