// Addressing, translation, dies, socket switching, busy waits, failure
// reports and the one-socket page program, on the simulated programmer.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "tests/schemes/kit/PowerFixture.h"
// After the scheme base, whose enumeration names MAX_SOCKET_NUM too.
#include "frame/LM_Phapi.h"
#include "sim/NandFault.h"
#include "tests/sim/FpgaPorts.h"

namespace enginetest {
namespace {

// Keeps the device busy after every reset it is given.
struct StuckAfterReset : sim::NandFault {
  bool KeepsBusy(const sim::NandOp& op) override { return op.kind == sim::NandOp::RESET; }
};

class Bus : public PowerTest {
 protected:
  // The engine set up, the devices powered and selected, the trace on.
  void StartPowered() {
    StartJob();
    prog().PowerSockets();
    prog().HostPinSet(PIN_CE, PIN_LOW, 0, 0);
    prog().HostPinSet(PIN_WP, PIN_HIGH, 0, 0);
    TraceOn();
  }

  std::vector<u16> Addresses(int dut) {
    std::vector<u16> v;
    for (const sim::NandCycle& c : Cycles(dut))
      if (c.kind == sim::CycleKind::ADDR) v.push_back(c.value);
    return v;
  }
  size_t DataOuts(int dut) {
    size_t n = 0;
    for (const sim::NandCycle& c : Cycles(dut)) n += c.kind == sim::CycleKind::DOUT;
    return n;
  }
};

TEST_F(Bus, FailAddressIsBlockAndPage) {
  StartJob();
  EXPECT_EQ(eng->DeviceAddrCompute(5, 63), 0x503Fu);
  EXPECT_EQ(eng->DeviceAddrCompute(1023, 0), 0x3FF000u);
}

// Socket 2 has block 3 bad: Skip puts logical 7 at 8 there.
TEST_F(Bus, TranslationAsksTheSchemeOnlyForAPhysicalArrayInRange) {
  UseSmallDevice();
  Mark(2, 3);
  StartJob();
  ASSERT_TRUE(PowerUp().ok());

  u32 die[4] = {9, 9, 9, 9};
  EXPECT_EQ(eng->BlockNumTranslate(7, nullptr, die, nullptr), 1);
  EXPECT_EQ(std::vector<u32>(die, die + 4), (std::vector<u32>{7, 7, 7, 7}));

  u32 phys[4] = {0, 0, 0, 0}, dies[4] = {5, 5, 5, 5};
  eng->BlockNumTranslate(7, phys, die, dies);
  EXPECT_EQ(std::vector<u32>(phys, phys + 4), (std::vector<u32>{7, 7, 8, 7}));
  EXPECT_EQ(std::vector<u32>(die, die + 4), (std::vector<u32>{7, 7, 8, 7}));
  EXPECT_EQ(std::vector<u32>(dies, dies + 4), (std::vector<u32>{0, 0, 0, 0}));

  // Out of the scheme's range: the caller's blocks stay.
  u32 mine[4] = {11, 12, 13, 14};
  eng->BlockNumTranslate(2000, mine, die, nullptr);
  EXPECT_EQ(std::vector<u32>(mine, mine + 4), (std::vector<u32>{11, 12, 13, 14}));
  EXPECT_EQ(std::vector<u32>(die, die + 4), (std::vector<u32>{11, 12, 13, 14}));
}

TEST_F(Bus, TwoDiesCountDieBlocksFromTheDiesFirstBlock) {
  NandDieInfo table[2] = {{0xF1, PIN_CE, 0, 511, {}}, {0xF2, PIN_CE_ALT, 512, 1023, {}}};
  rec.dies = table;
  rec.parms.mode_flags |= (1u << MODEF_DIES_M1_SHIFT) | SUBTRACT_STARTBLK;
  StartJob();
  u32 die[4], dies[4];
  eng->BlockNumTranslate(700, nullptr, die, dies);
  EXPECT_EQ(std::vector<u32>(die, die + 4), (std::vector<u32>{188, 188, 188, 188}));
  EXPECT_EQ(std::vector<u32>(dies, dies + 4), (std::vector<u32>{1, 1, 1, 1}));
  eng->BlockNumTranslate(511, nullptr, die, dies);
  EXPECT_EQ(die[0], 511u);
  EXPECT_EQ(dies[0], 0u);
}

TEST_F(Bus, BusyWaitWithoutPollsSendsTheStatusCommandOnly) {
  StartPowered();
  EXPECT_EQ(Do([&] { return eng->BusyWait(0, AlgorithmTypes::READ, 0x1234, true); }), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(Commands(d), (std::vector<u16>{0x70})) << "DUT " << d + 1;
    EXPECT_EQ(DataOuts(d), 0u) << "DUT " << d + 1;
  }
}

// Sockets 1 and 3 switched off by the host; 0 and 2 in the job.
TEST_F(Bus, EngineSwitchesOnlyItsOwnSocketsBackAndKeepsTheJobAlive) {
  cfg.host.disabled_sockets = 0xA;
  StartJob();
  EXPECT_EQ(Do([&] { return eng->SetDutsState(0x1); }), 1);
  EXPECT_EQ(host().StateOf(2), sim::SocketState::Disabled);  // socket 2
  EXPECT_EQ(host().ActiveMask(), 0x1);

  // While the engine holds a socket off, a failure never ends the job.
  EXPECT_EQ(Do([&] { return eng->MisCompare(AlgorithmTypes::PROGRAM, 0x1, 0x2003, 7); }), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].result, 0);

  EXPECT_EQ(Do([&] { return eng->SetDutsState(0xFF); }), 1);
  EXPECT_EQ(host().StateOf(2), sim::SocketState::Active);
  EXPECT_EQ(host().StateOf(3), sim::SocketState::Disabled);  // socket 1, the host's
  EXPECT_EQ(host().StateOf(1), sim::SocketState::Disabled);  // socket 3, the host's
}

TEST_F(Bus, SequencerTimeoutBitsReachTheHostAsSockets) {
  StartJob();
  EXPECT_EQ(Do([&] { return eng->MisCompare(AlgorithmTypes::PROGRAM, 0x33, 0x4005, 0); }), 2);
  EXPECT_EQ(Do([&] { return eng->MisCompare(AlgorithmTypes::VERIFY, 0x00, 0x4005, 0); }), 0);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::PROGRAM, 0x03, 0x4005, 0}}));
  AlgorithmTypes::DEV_OP_E op;
  u64 value = 0;
  theLM_Phapi.SocketFailStatusGet(1, op, value);
  EXPECT_EQ(op, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(value, 0x4005u);
}

struct AddrCase {
  u8 cmd;
  bool row_only;
  std::vector<u16> commands, addresses;
  int ce_pulses;  // chip enable driven high then low
};

void PrintTo(const AddrCase& c, std::ostream* os) {
  *os << "command 0x" << std::hex << (int)c.cmd << (c.row_only ? ", row only" : "");
}

class BusAddress : public Bus, public ::testing::WithParamInterface<AddrCase> {};

// Style 2 (this build): two column and two row cycles; row-only leaves the
// column out. Block 3, page 5 is row 0xC5. A program set-up is preceded by
// the reset of this build (FFh and its status poll).
TEST_P(BusAddress, CyclesOfStyleTwo) {
  const AddrCase& c = GetParam();
  StartPowered();
  u32 die[4] = {3, 3, 3, 3};
  const size_t calls = host().HwCalls().size();
  EXPECT_EQ(Do([&] { return eng->BlkAddSet(c.cmd, false, 3, die, 5, 10, c.row_only); }), 0);
  int highs = 0;
  for (size_t i = calls; i < host().HwCalls().size(); ++i) {
    const sim::HwCall& h = host().HwCalls()[i];
    highs += h.op == sim::HwOp::HostPinSet && h.args[0] == PIN_CE && h.args[1] == PIN_HIGH;
  }
  EXPECT_EQ(highs, c.ce_pulses);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(Commands(d), c.commands) << "DUT " << d + 1;
    EXPECT_EQ(Addresses(d), c.addresses) << "DUT " << d + 1;
  }
  test::FpgaPorts().Cmd(0xFF);  // leave no set-up open
}

INSTANTIATE_TEST_SUITE_P(
    Styles, BusAddress,
    ::testing::Values(AddrCase{0x60, true, {0x70, 0x60}, {0xC5, 0x00}, 0},
                      AddrCase{0x00, false, {0x70, 0x00}, {0x00, 0x00, 0xC5, 0x00}, 0},
                      AddrCase{0x80, false, {0x70, 0xFF, 0x70, 0x80}, {0x00, 0x00, 0xC5, 0x00}, 1}));

TEST_F(Bus, EachSocketGetsItsOwnRow) {
  StartPowered();
  u32 die[4] = {1, 2, 3, 260};
  EXPECT_EQ(Do([&] { return eng->BlkAddSet(0x00, true, 1, die, 2, 10, false); }), 0);
  for (int d = 0; d < 4; ++d) {
    const u32 row = die[d] * 64 + 2;
    EXPECT_EQ(Addresses(d), (std::vector<u16>{0, 0, (u16)(row & 0xFF), (u16)(row >> 8)}))
        << "DUT " << d + 1;
    // wait_repeat: the command again after the second status wait.
    EXPECT_EQ(Commands(d), (std::vector<u16>{0x70, 0x00, 0x70, 0x00})) << "DUT " << d + 1;
  }
}

struct StuckCase {
  u8 stuck;  // sockets kept busy
  int result;
};

void PrintTo(const StuckCase& c, std::ostream* os) { *os << "stuck mask " << (int)c.stuck; }

class BusStuck : public Bus, public ::testing::WithParamInterface<StuckCase> {};

// Sockets stuck busy before a program set-up are failed at the wait's
// address; the set-up fails only when no socket is left.
TEST_P(BusStuck, BusySocketsBeforeAProgramSetUp) {
  const StuckCase& c = GetParam();
  for (int d = 0; d < 4; ++d)
    if (c.stuck & (1u << d)) cfg.sockets[d].faults.push_back(std::make_shared<StuckAfterReset>());
  StartPowered();
  test::FpgaPorts().Cmd(0xFF);
  u32 die[4] = {2, 2, 2, 2};
  EXPECT_EQ(Do([&] { return eng->BlkAddSet(0x80, false, 2, die, 3, 10, false); }), c.result);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::READ, c.stuck, 0x2003, 0}}));
  if (c.result == 0) {
    EXPECT_EQ(Commands(0), (std::vector<u16>{0xFF, 0x70, 0xFF, 0x70, 0x80}));
    test::FpgaPorts().Cmd(0xFF);
  }
}

INSTANTIATE_TEST_SUITE_P(Masks, BusStuck,
                         ::testing::Values(StuckCase{0x2, 0}, StuckCase{0xF, 1}));

TEST_F(Bus, DutValuesAreTheWordsLastRead) {
  StartPowered();
  test::FpgaPorts p;
  p.Cmd(0x90);
  p.Addr(0x00);
  (void)(u16)*p.gang;
  u16 v[4] = {0, 0, 0, 0};
  Do([&] {
    eng->GetDutsValue(v);
    return 0;
  });
  EXPECT_EQ(std::vector<u16>(v, v + 4), (std::vector<u16>{0x01, 0x01, 0x01, 0x01}));
}

TEST_F(Bus, PageProgramOnOneSocketAlone) {
  StartPowered();
  std::vector<u8> page(2112);
  for (size_t i = 0; i < page.size(); ++i) page[i] = (u8)(i * 7 + 1);
  u32 die[4] = {4, 4, 4, 4};
  EXPECT_EQ(Do([&] { return eng->PageProgramDut(2, 4, die, 1, page.data(), 2112); }), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(prog().Device(d)->Programmed(4 * 64 + 1), d == 2) << "DUT " << d + 1;
    EXPECT_EQ(host().StateOf(4 - d), sim::SocketState::Active) << "DUT " << d + 1;
  }
  EXPECT_EQ(prog().Device(2)->ReadPage(4 * 64 + 1), page);
}

}  // namespace
}  // namespace enginetest
