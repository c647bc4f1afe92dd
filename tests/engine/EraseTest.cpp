// Erase on the simulated programmer: the full erase die by die around the
// factory-bad blocks, the erase the scheme drives, failures, stops and the
// reset styles. Each job is Initialize, PowerUp, then Erase; the devices are
// read back afterwards.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/AddressMap.h"
#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/engine/EraseFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;
using Cmds = std::vector<u16>;

// One block of a full erase as a socket sees it: the ready wait of the
// address set-up, 60h with the row, D0h, the status read; then the die reset
// (FFh and its wait, read mode at block 0, page 0).
const Cmds kEraseCmds = {0x70, 0x60, 0xD0, 0x70};
const Cmds kReset = {0xFF, 0x70, 0x70, 0x00, 0x70, 0x00};

Cmds Repeat(const Cmds& unit, int n) {
  Cmds v;
  for (int i = 0; i < n; ++i) v.insert(v.end(), unit.begin(), unit.end());
  return v;
}

Cmds Cat(Cmds a, const Cmds& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class EraseJob : public MarkEraseTest {
 protected:
  // The cycles and the compare-register writes from now on.
  void TraceAll() {
    sim::TraceFilter f;
    f.registers = true;
    f.reg_lo = sim::addr::kCompValueReg;
    f.reg_hi = sim::addr::kCompMaskReg;
    prog().GetTrace().Clear();
    prog().GetTrace().Start(f);
  }
  u32 RegWrites(u32 addr, u32 value) {
    u32 n = 0;
    for (const sim::RegAccess& a : prog().GetTrace().Registers())
      if (a.write && a.addr == addr && a.value == value) ++n;
    return n;
  }
  // Whether DUT dut saw 60h with the row of block b and D0h.
  bool SawErase(int dut, u32 b) {
    const u32 row = b * PagesPerBlock();
    std::vector<sim::NandCycle> c = Cycles(dut);
    for (size_t i = 0; i + 3 < c.size(); ++i)
      if (c[i].kind == sim::CycleKind::CMD && c[i].value == 0x60 && c[i + 1].value == (row & 0xFF) &&
          c[i + 2].value == ((row >> 8) & 0xFF) && c[i + 3].value == 0xD0)
        return true;
    return false;
  }
};

// This build's device, the skip scheme: blocks 5 and 17 carry factory marks
// on socket 2. Blocks 3 and 1010 are left out of the erase map; the host is
// only asked about blocks below the scheme's 1004, so 1010 is erased anyway.
TEST_F(EraseJob, FullEraseLeavesFactoryBadBlocksOnTheirSocketAndAsksOnlyBelowTheImage) {
  Mark(2, 5);
  Mark(2, 17);
  for (int d = 0; d < 4; ++d)
    for (u32 b : {0u, 3u, 5u, 17u, 1003u, 1010u, 1023u}) Fill(d, b, 1);
  cfg.host.map_blocks = 1024;
  StartPowered();
  host().BlockSelect(BLOCK_MAP_ERASE, 3, false);
  host().BlockSelect(BLOCK_MAP_ERASE, 1010, false);
  const u32 checks = host().StopChecks();
  TraceAll();
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << r.Describe();
  prog().GetTrace().Stop();

  // One stop check per block visited: all but block 3.
  EXPECT_EQ(host().StopChecks() - checks, 1023u);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(Written(d, 3), (Strings{"DUT" + std::to_string(d + 1) + " blk 3 page 1"}));
    const Strings bad5 = d == 2 ? Strings{"DUT3 blk 5 page 0", "DUT3 blk 5 page 1"} : Strings{};
    EXPECT_EQ(Written(d, 5), bad5);
    // Nothing else is left anywhere: the marks and block 3 only.
    EXPECT_EQ(Dev(d).Store().ProgrammedPages(), d == 2 ? 5u : 1u) << "DUT" << d + 1;
    const int blocks = d == 2 ? 1021 : 1023;
    EXPECT_EQ(Commands(d), Repeat(Cat(kEraseCmds, kReset), blocks))
        << "DUT" << d + 1;
  }
  EXPECT_TRUE(SawErase(0, 5));
  EXPECT_FALSE(SawErase(2, 5));
  EXPECT_FALSE(SawErase(2, 17));
  EXPECT_TRUE(SawErase(2, 1010));
  // Each block's status compare: value 0xC0 under mask 0xFF3E.
  EXPECT_EQ(RegWrites(sim::addr::kCompValueReg, 0xC0), 1023u);
  EXPECT_EQ(RegWrites(sim::addr::kCompMaskReg, 0xFF3E), 1023u);
  EXPECT_EQ(Active(), 0xF);
  EXPECT_TRUE(host().SocketsFailCalls().empty());
  EXPECT_TRUE(sim::DebugContains("StdNand::EraseFullDevice()\n"));
}

// The simulated device keeps a factory mark through an erase unless told to
// clear it. With scheme None the bad blocks are erased on every socket.
// The parameter: the device clears a factory mark when its block is erased.
class EraseWithNone : public EraseJob, public ::testing::WithParamInterface<bool> {};

TEST_P(EraseWithNone, ErasesFactoryBadBlocksOnEverySocket) {
  UseSmallDevice();
  Set("Bad block handling type", 0);
  Mark(2, 5);
  Mark(2, 17);
  cfg.sockets[2].geometry.bad_block_erase =
      GetParam() ? sim::BadBlockErase::CLEAR_MARK : sim::BadBlockErase::KEEP_MARK;
  StartPowered();
  TraceOn();
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(SawErase(2, 5));
  EXPECT_TRUE(SawErase(2, 17));
  const bool keep = !GetParam();
  EXPECT_EQ(Written(2, 5), keep ? Strings{"DUT3 blk 5 page 0"} : Strings{});
  EXPECT_EQ(Written(2, 17), keep ? Strings{"DUT3 blk 17 page 0"} : Strings{});
  EXPECT_EQ(Commands(2), Repeat(Cat(kEraseCmds, kReset), 64));
}

INSTANTIATE_TEST_SUITE_P(MarkOnErase, EraseWithNone,
                         ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "ClearMark" : "KeepMark");
                         });

// Failures on this build's device. The failing socket is reported once at
// block << 12 with the expected status and the erase goes on without it; a
// failure that leaves no socket ends the erase with 10.
struct FailCase {
  const char* name;
  int dut;
  u32 block;
  bool stuck;       // status never ready (else the erase status FAIL)
  u8 job_sockets;
  int result;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class EraseFailure : public EraseJob, public ::testing::WithParamInterface<FailCase> {};

TEST_P(EraseFailure, ReportsTheSocketAfterTheLastStatusRead) {
  const FailCase& c = GetParam();
  cfg.host.job_sockets = c.job_sockets;
  for (int d = 0; d < 4; ++d) Fill(d, c.block + 1, 0);
  if (!c.stuck) cfg.sockets[c.dut].faults.push_back(std::make_shared<sim::EraseFail>(c.block));
  StartPowered();
  if (c.stuck) Dev(c.dut).AddFault(std::make_shared<sim::StuckBusy>(0));
  TraceOn();
  sim::OpResult r = Erase();
  EXPECT_EQ(r.code, c.result) << r.Describe();
  ASSERT_FALSE(r.error_raised) << r.Describe();

  const std::string b = std::to_string(c.block);
  EXPECT_TRUE(sim::DebugContains("StdNand::EraseBlock(): Erase fail on logblock = #" + b +
                                 ", die blocks num: DUT1=#" + b + ", DUT2=#" + b + ", DUT3=#" +
                                 b + ", DUT4=#" + b + "\n"));
  ASSERT_EQ(host().SocketsFailCalls().size(), 1u);
  const sim::SocketsFailCall& f = host().SocketsFailCalls()[0];
  EXPECT_EQ(f.op, (u32)AlgorithmTypes::ERASE);
  EXPECT_EQ(f.mask, 1u << c.dut);
  EXPECT_EQ(f.addr, c.block << 12);
  EXPECT_EQ(f.value, 0x00C0);

  // All erase_poll_cnt status reads are made before the report.
  std::vector<sim::NandCycle> cyc = Cycles(c.dut);
  size_t i = 0;
  int confirms = 0;
  for (; i < cyc.size(); ++i)
    if (cyc[i].kind == sim::CycleKind::CMD && cyc[i].value == 0xD0 && ++confirms == (int)c.block + 1)
      break;
  ASSERT_LT(i, cyc.size());
  int reads = 0;
  for (++i; i < cyc.size() && !(cyc[i].kind == sim::CycleKind::CMD && cyc[i].value != 0x70); ++i)
    if (cyc[i].kind == sim::CycleKind::DOUT) ++reads;
  EXPECT_EQ(reads, (int)rec.parms.erase_poll_cnt);

  // The next block is erased on the others only when some are left.
  for (int d = 0; d < 4; ++d) {
    if (!(c.job_sockets & (1u << d))) continue;
    const bool erased = c.result == 0 && d != c.dut;
    EXPECT_EQ(Written(d, c.block + 1).empty(), erased) << "DUT" << d + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EraseFailure,
    ::testing::Values(FailCase{"FailOnSocket1", 1, 300, false, 0xF, 0},
                      FailCase{"FailOnTheOnlySocket", 1, 300, false, 0x2, 10},
                      FailCase{"NeverReadyOnSocket3", 3, 0, true, 0xF, 0}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// A stop request between blocks ends the erase with 1; the block under way
// is finished.
TEST_F(EraseJob, StopBetweenBlocksGivesOne) {
  UseSmallDevice();
  for (u32 b = 0; b < 6; ++b) Fill(0, b, 2);
  StartPowered();
  host().SetStopFromCall(host().StopChecks() + 4);
  sim::OpResult r = Erase();
  EXPECT_EQ(r.code, 1) << r.Describe();
  for (u32 b = 0; b < 6; ++b) EXPECT_EQ(Written(0, b).empty(), b < 3) << "blk " << b;
}

// With RSTF_ERASE_ONCE no die reset follows a block; one device reset ends
// the erase.
TEST_F(EraseJob, EraseOnceResetsTheDeviceOnceAtTheEnd) {
  UseSmallDevice();
  rec.parms.reset_flags |= RSTF_ERASE_ONCE;
  StartPowered();
  TraceOn();
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << r.Describe();
  for (int d = 0; d < 4; ++d)
    EXPECT_EQ(Commands(d), Cat(Repeat(kEraseCmds, 64), kReset)) << "DUT" << d + 1;
}

// A scheme that asks for its own erase: logical blocks 0..7, socket s at
// physical block l + s. Only those are erased, and a failure is reported at
// the logical block.
TEST_F(EraseJob, SchemeDrivenEraseErasesTheMappedBlocksAndReportsLogicalNumbers) {
  UseSmallDevice();
  UseMarkEraseScheme();
  MarkEraseScheme::knobs.bbm_erase = 1;
  MarkEraseScheme::knobs.prog_blocks = 8;
  MarkEraseScheme::knobs.phys_offset = {0, 1, 2, 3};
  for (int d = 0; d < 4; ++d)
    for (u32 b = 0; b < 13; ++b) Fill(d, b, 1);
  cfg.sockets[1].faults.push_back(std::make_shared<sim::EraseFail>(4));
  StartPowered();
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand::EraseUsingBBM()\n"));
  EXPECT_TRUE(sim::DebugContains("StdNand::EraseBlock(): Erase fail on logblock = #3, die blocks "
                                 "num: DUT1=#3, DUT2=#4, DUT3=#5, DUT4=#6\n"));
  ASSERT_EQ(host().SocketsFailCalls().size(), 1u);
  EXPECT_EQ(host().SocketsFailCalls()[0].addr, 0x3000u);
  EXPECT_EQ(host().SocketsFailCalls()[0].mask, 0x02);
  for (int d = 0; d < 4; ++d) {
    for (u32 b = 0; b < 13; ++b) {
      // Socket 1 failed at its block 4 and sits the rest out.
      const u32 last = d == 1 ? 4 : (u32)d + 7;
      const bool erased = b >= (u32)d && b <= last && !(d == 1 && b == 4);
      EXPECT_EQ(Written(d, b).empty(), erased) << "DUT" << d + 1 << " blk " << b;
    }
  }
}

// Two dies of 32 blocks: the scheme puts sockets 2 and 3 on die 1. Every
// socket is in the job again when the erase returns.
TEST_F(EraseJob, SchemeDrivenEraseOnTwoDiesEndsWithEverySocketBack) {
  UseSmallDevice();
  for (sim::SocketConfig& s : cfg.sockets) {
    sim::NandGeometry g = sim::NandGeometry::TwoDie();
    g.blocks_per_die = 32;
    g.pages_per_block = 8;
    s.geometry = g;
  }
  static NandDieInfo dies[2] = {{0x00F1, PIN_CE, 0, 31, {}}, {0x00F2, PIN_CE_ALT, 32, 63, {}}};
  rec.dies = dies;
  rec.parms.mode_flags |= (1u << MODEF_DIES_M1_SHIFT) | SUBTRACT_STARTBLK;
  UseMarkEraseScheme();
  MarkEraseScheme::knobs.bbm_erase = 1;
  MarkEraseScheme::knobs.prog_blocks = 4;
  MarkEraseScheme::knobs.phys_offset = {0, 0, 32, 32};
  for (int d = 0; d < 4; ++d)
    for (u32 b : {0u, 3u, 4u, 32u, 35u, 36u}) Fill(d, b, 0);
  StartPowered();
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Active(), 0xF);
  for (int d = 0; d < 4; ++d) {
    const u32 base = d < 2 ? 0 : 32;
    EXPECT_TRUE(Written(d, base).empty()) << "DUT" << d + 1;
    EXPECT_TRUE(Written(d, base + 3).empty()) << "DUT" << d + 1;
    EXPECT_FALSE(Written(d, base + 4).empty()) << "DUT" << d + 1;
    EXPECT_FALSE(Written(d, 32 - base).empty()) << "DUT" << d + 1;
  }
}

}  // namespace
}  // namespace enginetest
