// Program in standard mode on the simulated programmer: placement through
// the Skip scheme around factory bad blocks, the bus form of a page, the
// pipelined status checks and their fail addresses, the check of the
// image's own marks, the first-pass steps, per-socket data and the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/engine/JobScheme.h"
// After the scheme headers: it defines a macro of the name of their constant.
#include "frame/LM_Phapi.h"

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

// The main road on the whole device: program, then read back from socket 2.
TEST_F(ProgramJob, SkipPlacesTheImageAroundFactoryBadBlocksAndReadsItBack) {
  cfg.adapter.read_dut = 2;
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

  r = Read(0, 1024);
  ASSERT_TRUE(r.ok()) << r.Describe();
  const u64 bytes = 1004ull * 64 * kPageBytes;
  std::vector<u8> back = host().ReadBack(0, bytes);
  const std::vector<u8>& img = host().Image();
  ASSERT_GE(img.size(), bytes);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), img.begin()));
}

// The same set-up on a device of 64 blocks of 8 pages (Skip: 60 blocks).
class SmallProgram : public ProgramJob {
 protected:
  void SetUp() override {
    UseSmallJobDevice();
    ProgramJob::SetUp();
  }
  const sim::SocketsFailCall* OnlyFail() {
    const std::vector<sim::SocketsFailCall>& f = host().SocketsFailCalls();
    return f.size() == 1 ? &f[0] : nullptr;
  }
};

// Logical 20 is physical 22 on socket 2. Every page: the pending status
// (70h), the busy wait and reset of the set-up (70h, FFh, 70h), then 80h
// with the socket's own row, one gang stream of the page and 10h.
TEST_F(SmallProgram, EveryPageIsOneStreamAfterTheStatusAndTheReset) {
  PoweredJob();
  TraceOn();
  ASSERT_TRUE(Program(20, 1).ok());
  prog().GetTrace().Stop();
  for (int d : {0, 2}) {
    const u32 phys = d == 2 ? 22 : 20;
    std::vector<sim::NandCycle> cyc = Cycles(d);
    std::vector<u16> cmds;
    u32 page = 0;
    for (size_t i = 0; i < cyc.size(); ++i) {
      if (cyc[i].kind != sim::CycleKind::CMD) continue;
      cmds.push_back(cyc[i].value);
      if (cyc[i].value != 0x80) continue;
      const u32 row = Row(phys, page);
      std::vector<u16> addr, want = {0, 0, (u16)(row & 0xFF), (u16)(row >> 8)};
      size_t k = i + 1;
      for (; k < cyc.size() && cyc[k].kind == sim::CycleKind::ADDR; ++k) addr.push_back(cyc[k].value);
      EXPECT_EQ(addr, want) << "DUT " << d + 1 << " page " << page;
      size_t din = 0;
      for (; k < cyc.size() && cyc[k].kind == sim::CycleKind::DIN; ++k) ++din;
      EXPECT_EQ(din, (size_t)kPageBytes) << "DUT " << d + 1 << " page " << page;
      ASSERT_LT(k, cyc.size());
      EXPECT_EQ(cyc[k].kind, sim::CycleKind::CMD);
      EXPECT_EQ(cyc[k].value, 0x10);
      ++page;
    }
    EXPECT_EQ(page, Pages());
    // From the first page's status read on: the pages, then the closing
    // status check.
    std::vector<u16> want;
    for (u32 p = 0; p < Pages(); ++p) want.insert(want.end(), {0x70, 0x70, 0xFF, 0x70, 0x80, 0x10});
    want.push_back(0x70);
    const size_t first80 = std::find(cmds.begin(), cmds.end(), 0x80) - cmds.begin();
    ASSERT_GE(first80, 4u);
    std::vector<u16> walk(cmds.begin() + (first80 - 4),
                          cmds.begin() + std::min(cmds.size(), first80 - 4 + want.size()));
    EXPECT_EQ(walk, want) << "DUT " << d + 1;
    EXPECT_TRUE(Holds(d, 20, phys));
  }
}

struct FailCase {
  const char* name;
  u32 logical, page;  // where the program fails on socket 2
  bool each_page;     // BUSF_STATUS_EACH_PAGE
  u32 addr;           // the reported address
};

class ProgramFailAt : public SmallProgram, public ::testing::WithParamInterface<FailCase> {};

// A failure is reported one programmed page later (at its own page with
// BUSF_STATUS_EACH_PAGE, at the next block's page 0 after a block's last
// page, at 0 by the closing check); the socket gets nothing more and the
// job goes on.
TEST_P(ProgramFailAt, ReportsTheSocketOnceAndGoesOnWithTheOthers) {
  const FailCase& c = GetParam();
  if (c.each_page) rec.parms.bus_flags |= BUSF_STATUS_EACH_PAGE;
  const u32 phys = OnSocket2(c.logical);
  cfg.sockets[2].faults.push_back(std::make_shared<sim::ProgramFail>(phys, c.page));
  PoweredJob();
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, 60);
  ASSERT_TRUE(r.ok()) << r.Describe();
  const sim::SocketsFailCall* f = OnlyFail();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->op, (u32)AlgorithmTypes::PROGRAM);
  EXPECT_EQ(f->mask, 0x04);
  EXPECT_EQ(f->addr, c.addr);
  EXPECT_EQ(f->value, 0x00C0);
  AlgorithmTypes::DEV_OP_E op;
  u64 value = 0;
  theLM_Phapi.SocketFailStatusGet(2, op, value);
  EXPECT_EQ(op, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(value, (u64)c.addr);
  if (c.addr) {
    char line[64];
    snprintf(line, sizeof line, "Program fail, log_blk %u, page %u\n", c.addr >> 12, c.addr & 0xFFF);
    EXPECT_TRUE(sim::DebugContains(line)) << line;
  }
  EXPECT_EQ(FailedMask(), 0x04);
  // Nothing after the page that reported it.
  for (u32 row = Row(phys, c.page) + 1; row < Row(64, 0); ++row)
    ASSERT_EQ(prog().Device(2)->ProgramsOf(row), 0u) << "row " << row;
  for (u32 l = 0; l < 60; ++l)
    for (int d : {0, 1, 3}) ASSERT_TRUE(Holds(d, l, l));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ProgramFailAt,
    ::testing::Values(FailCase{"MidBlock", 20, 3, false, 0x14004},
                      FailCase{"LastPage", 20, 7, false, 0x15000},
                      FailCase{"LastPageOfTheWalk", 59, 7, false, 0},
                      FailCase{"EachPage", 20, 3, true, 0x14003}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST_F(SmallProgram, AFailureOnTheLastSocketFailsTheOperation) {
  cfg.host.job_sockets = 0x04;
  cfg.sockets[2].faults.push_back(std::make_shared<sim::ProgramFail>(22, 3));
  PoweredJob();
  sim::OpResult r = Program(0, 60);
  EXPECT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 6);
  ASSERT_NE(OnlyFail(), nullptr);
  EXPECT_EQ(OnlyFail()->addr, 0x14004u);
}

// A mark byte in the image's own data stops the job before the page.
TEST_F(SmallProgram, AnImageMarkStopsTheJobBeforeItsPage) {
  MakeImage();
  cfg.host.image[(u64)Row(3, 1) * kPageBytes + 2048] = 0x00;
  PoweredJob();
  sim::OpResult r = Program(0, 60);
  const char second[] =
      "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
      "m_BadBlkmarkOffset = 0\n";
  EXPECT_EQ(ErrorOf(r), std::string("553 ") + second);
  EXPECT_EQ(Logged("Datafile has invalid bad block mark: blk=3, page=1\n"), 1u);
  EXPECT_EQ(Logged(second), 1u);
  for (int d = 0; d < 4; ++d) {
    for (u32 l = 0; l < 3; ++l) EXPECT_TRUE(Holds(d, l, l));
    EXPECT_EQ(DevicePage(d, 3, 0), ImagePage(3, 0));
    EXPECT_FALSE(Programmed(d, 3, 1));
  }
}

TEST_F(SmallProgram, TheWindowIsCutAtTheSchemesRange) {
  PoweredJob();
  ASSERT_TRUE(Program(50, 14).ok());
  for (u32 l = 50; l < 60; ++l) EXPECT_TRUE(Holds(0, l, l));
  for (u32 b = 60; b < 64; ++b) EXPECT_TRUE(Untouched(0, b));
  EXPECT_TRUE(Untouched(0, 49));
  // A window that starts past the range programs nothing.
  sim::OpResult r = Program(60, 4);
  EXPECT_TRUE(r.ok()) << r.Describe();
  for (u32 b = 60; b < 64; ++b) EXPECT_TRUE(Untouched(0, b));
}

// None_IgnoreBB: block 5, bad on socket 2, is written on the others with
// socket 2 switched off; the status of block 4's last page is still tested
// on socket 2 before it goes off.
TEST_F(SmallProgram, IgnoreBBWritesABadBlockWithItsSocketOff) {
  Set("Bad block handling type", 0x111);
  cfg.sockets[2].faults.push_back(std::make_shared<sim::ProgramFail>(4, 7));
  PoweredJob();
  sim::ClearDebugLines();
  ASSERT_TRUE(Program(0, 64).ok());
  int drops = 0;
  for (const std::string& l : sim::DebugLines()) drops += l == "   Drop Block 5, Skt 2\n";
  EXPECT_EQ(drops, 1);
  ASSERT_NE(OnlyFail(), nullptr);
  EXPECT_EQ(OnlyFail()->mask, 0x04);
  EXPECT_EQ(OnlyFail()->addr, 0x5000u);
  for (int d : {0, 1, 3}) EXPECT_TRUE(Holds(d, 5, 5));
  EXPECT_TRUE(Untouched(2, 5));
  for (u32 p = 0; p < Pages(); ++p) EXPECT_EQ(prog().Device(2)->ProgramsOf(Row(0, p)), 1u);
}

// Without the failure, socket 2 sits out block 5 only and is back after it.
TEST_F(SmallProgram, IgnoreBBBringsTheSocketBackAfterTheBlock) {
  Set("Bad block handling type", 0x111);
  PoweredJob();
  ASSERT_TRUE(Program(0, 64).ok());
  EXPECT_TRUE(host().SocketsFailCalls().empty());
  EXPECT_EQ(host().StateOf(2), sim::SocketState::Active);
  EXPECT_TRUE(Untouched(2, 5));
  EXPECT_TRUE(Holds(2, 6, 6));
  for (int d : {0, 1, 3}) EXPECT_TRUE(Holds(d, 5, 5));
}

// A scheme's four buffers: each socket gets its own page in the same write
// strobes, and null buffers take exactly their sockets out of the page.
class PerSocketProgram : public SmallProgram {
 protected:
  void SetUp() override {
    SmallProgram::SetUp();
    JobScheme::Register();
    Set("Bad block handling type", kJobSchemeId);
    JobScheme::hooks = JobSchemeHooks();
    JobScheme::hooks.page_data = [this](u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                                        u8* data[4]) {
      mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
      const u8* image = data[0];
      for (int s = 0; s < 4; ++s) {
        m_bufs[s].assign(image, image + kPageBytes);
        for (u32 i = 0; i < 2048; ++i) m_bufs[s][i] ^= (u8)(0x11 * (s + 1));
        data[s] = m_bufs[s].data();
      }
      if (blk == 4 && page == 2) data[1] = data[3] = nullptr;
    };
  }
  std::vector<u8> Expected(int s, u32 blk, u32 page) {
    std::vector<u8> v = ImagePage(blk, page);
    for (u32 i = 0; i < 2048; ++i) v[i] ^= (u8)(0x11 * (s + 1));
    return v;
  }
  std::vector<u8> m_bufs[4];
};

TEST_F(PerSocketProgram, EachSocketGetsItsOwnDataInTheSameStrobes) {
  PoweredJob();
  TraceOn();
  ASSERT_TRUE(Program(3, 2).ok());
  prog().GetTrace().Stop();
  for (int d = 0; d < 4; ++d) {
    for (u32 p = 0; p < Pages(); ++p) {
      if (p == 2 && (d == 1 || d == 3)) {
        EXPECT_FALSE(Programmed(d, 4, p)) << "DUT " << d + 1;
        continue;
      }
      EXPECT_EQ(DevicePage(d, 3, p), Expected(d, 3, p)) << "DUT " << d + 1 << " page " << p;
      EXPECT_EQ(DevicePage(d, 4, p), Expected(d, 4, p)) << "DUT " << d + 1 << " page " << p;
    }
    size_t din = 0;
    for (const sim::NandCycle& c : Cycles(d)) din += c.kind == sim::CycleKind::DIN;
    const u32 pages = d == 1 || d == 3 ? 2 * Pages() - 1 : 2 * Pages();
    EXPECT_EQ(din, (size_t)pages * kPageBytes) << "DUT " << d + 1;
    EXPECT_EQ(host().StateOf(4 - d), sim::SocketState::Active);
  }
  EXPECT_TRUE(host().SocketsFailCalls().empty());
}

// The first Program after a power-up writes the marks and fills; a second
// one repeats none of it.
TEST_F(SmallProgram, FillBadBlockWithZeroRunsOnceAfterPowerUp) {
  Set("Fill bad block with zero", 1);
  PoweredJob();
  ASSERT_TRUE(Program(0, 30).ok());
  for (u32 b : {5u, 17u})
    for (u32 p : {0u, 1u}) {
      EXPECT_EQ(DevicePage(2, b, p), std::vector<u8>(kPageBytes, 0x00)) << "block " << b;
      EXPECT_EQ(prog().Device(2)->ProgramsOf(Row(b, p)), 1u);
    }
  ASSERT_TRUE(Program(30, 30).ok());
  for (u32 b : {5u, 17u})
    for (u32 p : {0u, 1u}) EXPECT_EQ(prog().Device(2)->ProgramsOf(Row(b, p)), 1u);
  for (u32 l = 0; l < 60; ++l) ASSERT_TRUE(Holds(2, l, OnSocket2(l)));
}

TEST_F(SmallProgram, ASchemesNewBadBlocksAreMarkedOnce) {
  JobScheme::Register();
  JobScheme::hooks = JobSchemeHooks();
  Set("Bad block handling type", kJobSchemeId);
  JobScheme::hooks.mark_result = 0;
  JobScheme::hooks.mark_blocks[0] = {30};
  PoweredJob();
  sim::ClearDebugLines();
  ASSERT_TRUE(Program(0, 30).ok());
  EXPECT_TRUE(sim::DebugContains("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:"));
  std::vector<u8> mark(kPageBytes, 0xFF);
  std::fill(mark.begin() + 2048, mark.end(), 0x00);
  EXPECT_EQ(DevicePage(0, 30, 0), mark);
  sim::ClearDebugLines();
  ASSERT_TRUE(Program(30, 30).ok());
  EXPECT_FALSE(sim::DebugContains("WriteNewBadBlocks"));
  EXPECT_EQ(prog().Device(0)->ProgramsOf(Row(30, 0)), 1u);
  // The marked block is skipped on socket 0.
  EXPECT_TRUE(Holds(0, 30, 31));
  // Power-down releases the copy of the scan that power-up took for marking.
  EXPECT_TRUE(PowerDown().ok());
}

TEST_F(SmallProgram, SkipNamesNoNewBadBlocks) {
  PoweredJob();
  sim::ClearDebugLines();
  ASSERT_TRUE(Program(0, 10).ok());
  EXPECT_FALSE(sim::DebugContains("WriteNewBadBlocks"));
}

}  // namespace
}  // namespace enginetest
