// Program and verify through the FPGA sequencer of an accelerated FPGA
// (0xF116 revision 5, with the error-bit record buffer), on 64 blocks of 8
// pages: the walks, their fail addresses, per-socket pages written and
// compared by the processor, the verify level, the separate verify skipped
// after an interleaved verify, and the bit-error budgets. The accelerated
// Initialize runs a long BRAM self-test, so each test does several checks on
// one job.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "sim/Sequencer.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/engine/JobScheme.h"

namespace enginetest {
namespace {

constexpr u32 kProgram = AlgorithmTypes::PROGRAM;
constexpr u32 kVerify = AlgorithmTypes::VERIFY;

// The device stays busy after one operation of a kind on a main-array row.
class BusyAfter : public sim::NandFault {
 public:
  BusyAfter(sim::NandOp::Kind kind, u32 row) : m_kind(kind), m_row(row) {}
  bool KeepsBusy(const sim::NandOp& op) override {
    if (m_spent || op.otp || op.kind != m_kind || op.row != m_row) return false;
    m_spent = true;
    return true;
  }

 private:
  sim::NandOp::Kind m_kind;
  u32 m_row;
  bool m_spent = false;
};

// The common set-up on the accelerated FPGA: Skip (through the job scheme,
// whose hooks start unset), socket 2 with factory marks in blocks 5 and 17.
class SequencerJob : public JobTest {
 protected:
  void SetUp() override {
    UseSmallJobDevice();
    cfg.fpga.version = 0xF116;
    cfg.fpga.revision = 5;
    Mark(2, 5);
    Mark(2, 17);
    JobScheme::hooks = JobSchemeHooks();
    JobScheme::Register();
    Set("Bad block handling type", kJobSchemeId);
  }
  // Where Skip puts logical block l on socket 2.
  static u32 OnSocket2(u32 l) { return l < 5 ? l : l < 16 ? l + 1 : l + 2; }
  void ProgramAll() {
    PoweredJob();
    sim::OpResult r = Program(0, 60);
    ASSERT_TRUE(r.ok()) << r.Describe();
  }
  // Bits of one byte of a page read inverted on socket dut (physical block).
  void Flip(int dut, u32 block, u32 page, u32 byte, u8 mask) {
    prog().Device(dut)->AddFault(std::make_shared<sim::ReadFlip>(Row(block, page), byte, mask));
  }
  // The sequencer's 80h and its address cycles for a row on dut: two
  // column cycles, then the row (this device takes four cycles).
  bool SawSequencerProgram(int dut, u32 row) {
    const std::vector<sim::NandCycle> c = Cycles(dut);
    const u16 want[4] = {0, 0, (u16)(row & 0xFF), (u16)((row >> 8) & 0xFF)};
    for (size_t i = 0; i + 5 < c.size(); ++i) {
      if (c[i].kind != sim::CycleKind::CMD || c[i].value != 0x80 || c[i].seq != sim::Sequencer::kProgram)
        continue;
      bool match = c[i + 5].kind != sim::CycleKind::ADDR;
      for (int k = 0; k < 4; ++k)
        match = match && c[i + 1 + k].kind == sim::CycleKind::ADDR && c[i + 1 + k].value == want[k];
      if (match) return true;
    }
    return false;
  }
  // A page access: a sequencer cycle or the processor's read confirm (30h).
  // The device reset's own check of page 0 has none.
  bool SawPageAccess(int dut) {
    for (const sim::NandCycle& c : Cycles(dut))
      if (c.seq != 0 || (c.kind == sim::CycleKind::CMD && c.value == 0x30)) return true;
    return false;
  }
  bool LogHas(const std::string& line) {
    for (const std::string& l : EventLog())
      if (l == line) return true;
    return false;
  }
  std::vector<FailReport> Reports(u32 op) {
    std::vector<FailReport> v;
    for (const FailReport& f : FailReports())
      if (f.op == op) v.push_back({f.op, f.mask, f.addr, 0});
    return v;
  }
};

// Program: the sequencer writes every page from BRAM with its own address
// words; a page with data per socket is written by the processor, and a
// program failure on it is reported at its own address; a DUT that stays
// busy after a sequencer program is reported at the next page. Verify: a
// compare failure on the last page of a block on one socket is reported
// once, at that page.
TEST_F(SequencerJob, ProgramAndVerifyWalksReportEachFailureOnce) {
  // Logical 9 page 2 comes per socket; socket 0 fails its program.
  JobScheme::hooks.page_data = [](u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4]) {
    if (blk != 9 || page != 2) return;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 1; s < 4; ++s) data[s] = data[0];
  };
  PoweredJob();
  prog().Device(0)->AddFault(std::make_shared<sim::ProgramFail>(9, 2));
  // Socket 2's physical 13 holds logical 12.
  prog().Device(2)->AddFault(std::make_shared<BusyAfter>(sim::NandOp::PROGRAM, Row(13, 4)));
  TraceOn();
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, 60);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand::Program_SM() blk 0 to 59 (paging end block is 59)\n"));
  EXPECT_EQ(Reports(kProgram), (std::vector<FailReport>{{kProgram, 0x01, 0x9002, 0},
                                                        {kProgram, 0x04, 0xC005, 0}}));
  EXPECT_TRUE(SawSequencerProgram(2, Row(OnSocket2(8), 3)));
  EXPECT_TRUE(SawSequencerProgram(1, Row(8, 3)));
  for (u32 l = 0; l < 60; ++l) {
    if (l < 9) {
      ASSERT_TRUE(Holds(0, l, l));
    }
    ASSERT_TRUE(Holds(1, l, l));
    ASSERT_TRUE(Holds(3, l, l));
    if (l < 12) {
      ASSERT_TRUE(Holds(2, l, OnSocket2(l)));
    }
  }
  EXPECT_FALSE(JobTest::Programmed(0, 9, 3));
  // The per-socket page went over the processor's bus cycles.
  EXPECT_FALSE(SawSequencerProgram(1, Row(9, 2)));
  EXPECT_TRUE(SawSequencerProgram(1, Row(9, 3)));
  for (u32 b : {5u, 17u}) EXPECT_TRUE(Untouched(2, b));

  // Logical 7's last page differs on socket 1 only.
  Flip(1, 7, 7, 100, 0x01);
  sim::ClearDebugLines();
  r = Verify(0, 60);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand::Verify_SM() blk 0 to 59 (paging end block is 59)\n"));
  EXPECT_TRUE(sim::DebugContains("Verify fail, blk 7, page 8\n"));
  EXPECT_EQ(Reports(kVerify), (std::vector<FailReport>{{kVerify, 0x02, 0x7007, 0}}));
  EXPECT_EQ(FailedMask(), 0x07);
}

// "Verify Level" 50 compares the first half of each block; with "Verify
// After Programming" the sequencer reads each page back while programming,
// and the verify of a program-and-verify operation does nothing. A window
// past the scheme's range is neither programmed nor verified.
TEST_F(SequencerJob, VerifyLevelAndInterleavedVerify) {
  Set("Verify Level", 50);
  Set("Verify After Programming", 1);
  ProgramAll();
  EXPECT_TRUE(prog().GetFpga().Stored(sim::Sequencer::kConfig) & 0x20);
  EXPECT_TRUE(Fails().empty());

  Flip(1, 7, 5, 10, 0x01);  // beyond the compared pages
  Flip(3, 7, 3, 10, 0x01);
  TraceOn();
  sim::ClearDebugLines();
  sim::OpResult r = Verify(0, 60, AlgorithmTypes::DEV_OP_10);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("Verify After Programming - Skip separate Verify\n"));
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(SawPageAccess(d)) << "DUT " << d + 1;
  EXPECT_TRUE(Fails().empty());

  r = Verify(0, 60);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(
      sim::DebugContains("StdNand::Verify_SM() - Verifying 4 device pages per device block\n"));
  EXPECT_EQ(Reports(kVerify), (std::vector<FailReport>{{kVerify, 0x08, 0x7003, 0}}));

  // A window past the scheme's range starts no sequencer operation.
  TraceOn();
  r = Program(60, 4);
  EXPECT_TRUE(r.ok()) << r.Describe();
  r = Verify(60, 4);
  EXPECT_TRUE(r.ok()) << r.Describe();
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(SawPageAccess(d)) << "DUT " << d + 1;
}

// "Error bits allowed in one page" 4 and "per chip" 10: the sequencer's
// counts of 4, 4 and 3 on socket 1 pass, pass and fail with 2 left. A DUT
// that times out in the sequencer's compare fails at its page, and the
// others go on.
TEST_F(SequencerJob, DeviceBudgetAndTimeOut) {
  Set("Error bits allowed in one page", 4);
  Set("Error bits allowed per chip", 10);
  ProgramAll();
  Flip(1, 7, 2, 10, 0x0F);
  Flip(1, 7, 3, 700, 0xF0);
  Flip(1, 7, 4, 1500, 0x07);
  prog().Device(3)->AddFault(std::make_shared<BusyAfter>(sim::NandOp::READ, Row(7, 1)));
  sim::ClearDebugLines();
  sim::OpResult r = Verify(0, 60);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Reports(kVerify), (std::vector<FailReport>{{kVerify, 0x08, 0x7001, 0},
                                                       {kVerify, 0x02, 0x7004, 0}}));
  EXPECT_TRUE(sim::DebugContains("Verify blk 7 page 2 - pass Skt3 (4 bit-errors)\n"));
  EXPECT_TRUE(sim::DebugContains("Verify blk 7 page 3 - pass Skt3 (4 bit-errors)\n"));
  EXPECT_TRUE(LogHas("Verify blk 7 page 4 - fail Skt3 (3 bit-errors) - m_pErrorBitsAllowLeftPerChip "
                     "left #2\n"));
  EXPECT_FALSE(LogHas("Verify blk 7 page 4 - fail Skt3 (3 bit-errors) - PageErrorBitsAllowed 4\n"));
  EXPECT_EQ(FailedMask(), 0x0A);
}

// A scheme's block budget of 5: two 3-bit pages in one block fail the
// second, and the budget starts afresh in the next block. "Error bits
// allowed per sector" 2 fails a page whose errors lie in one sector, while
// the same count spread over three sectors passes.
TEST_F(SequencerJob, BlockBudgetAndSectorAllowance) {
  JobScheme::hooks.block_budget = 5;
  Set("Error bits allowed in one page", 4);
  Set("Error bits allowed per sector", 2);
  ProgramAll();
  for (u32 block : {7u, 8u})
    for (u32 byte : {10u, 600u, 1200u}) Flip(0, block, 2, byte, 0x01);
  for (u32 page : {2u, 3u})
    for (u32 byte : {10u, 600u, 1200u}) Flip(1, 7, page, byte, 0x01);
  Flip(3, 9, 1, 600, 0x07);
  sim::OpResult r = Verify(0, 60);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Reports(kVerify), (std::vector<FailReport>{{kVerify, 0x02, 0x7003, 0},
                                                       {kVerify, 0x08, 0x9001, 0}}));
  EXPECT_TRUE(LogHas("Verify blk 7 page 3 - fail Skt3 (3 bit-errors) - "
                     "m_pdwErrorBitsAllowLeftInBlock left #2\n"));
  EXPECT_TRUE(LogHas("Verify blk 7 page 3 - fail Skt3 (3 bit-errors, only 2 bit-errors left "
                     "allowed in this block)\n"));
  EXPECT_TRUE(LogHas("Verify blk 9 page 1 sector 1 - fail Skt1 (3 bit-errors)- "
                     "ErrBitsAllowedPerSector 2\n"));
  EXPECT_EQ(FailedMask(), 0x0A);
}

}  // namespace
}  // namespace enginetest
