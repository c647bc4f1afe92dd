// LM_Phapi on the simulated programmer: the board's memory controller gives
// the board type and keeps the history of every chip-select change, the
// socket register switches the DUTs, and the trace shows register order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/Programmer.h"
#include "sim/Rtos.h"

void PhapiReset();

namespace {

class PhapiBoard : public ::testing::Test {
 protected:
  // theLM_Phapi is a global object that outlives a test, so each test starts with a reset and ends
  // with one.
  void SetUp() override { PhapiReset(); }
  void TearDown() override {
    prog.reset();
    PhapiReset();
  }

  // Builds a programmer from the default configuration with the given board, then registers its
  // host. Registration goes through Run, so that an error raised during set-up comes back in the
  // result, where a test can look at it.
  sim::OpResult Start(const sim::BoardConfig& b) {
    sim::Config c = sim::Config::Default();
    c.board = b;
    prog = std::make_unique<sim::Programmer>(c);
    return Run([&] { theLM_Phapi.LMRegisterAPI(&prog->GetHost()); });
  }
  // Runs f as a PROGRAM operation of the host. The inner lambda returns 0 because f has no result
  // of its own.
  sim::OpResult Run(const std::function<void()>& f) {
    return prog->GetHost().Run(AlgorithmTypes::PROGRAM, [&] {
      f();
      return 0;
    });
  }
  sim::Board& Board() { return prog->GetBoard(); }

  std::unique_ptr<sim::Programmer> prog;
};

struct McCase {
  const char* name;
  sim::BoardConfig board;
  u32 type;
  // This is 3 for board type 1 and 0 for board type 2.
  int cs;  // the FPGA's chip select
};

void PrintTo(const McCase& c, std::ostream* os) { *os << c.name; }

class PhapiWaitStates : public PhapiBoard, public ::testing::WithParamInterface<McCase> {};

// The history holds every write to the memory controller: the new cycle
// length, on type 1 the patch-bit clear, then the saved value back.
TEST_P(PhapiWaitStates, ChangeOnlyTheFpgaChipSelectsCycleLength) {
  const McCase& c = GetParam();
  ASSERT_TRUE(Start(c.board).ok());
  EXPECT_EQ(theLM_Phapi.m_BoardType, c.type);
  EXPECT_EQ(theLM_Phapi.m_SavedWaitStates, (u32)c.board.wait_states);
  // Read before the first change, as the whole expected history is built from it.
  const u32 orv = Board().Or(c.cs);
  const int reg = 8 + c.cs;  // history numbers of OR0..OR7
  theLM_Phapi.SetFPGAAccessWS(5);
  theLM_Phapi.SetFPGAAccessWS(-1);
  // The cycle length sits in bits 4 to 7, so 5 wait states become 0x50 and the other bits stay.
  std::vector<std::pair<int, u32>> expect{{reg, (orv & ~0xF0u) | 0x50}};
  u32 kept = orv;
  if (c.type == 1 && (orv & 0x8000)) {
    // The bit stays cleared for good: the later restore brings back the old wait states but not
    // 0x8000.
    kept &= ~0x8000u;
    expect.push_back({reg, (kept & ~0xF0u) | 0x50});
  }
  expect.push_back({reg, kept});
  std::vector<std::pair<int, u32>> got;
  for (const auto& w : Board().McHistory()) got.push_back({w.reg, w.value});
  EXPECT_EQ(got, expect);
  int patched = 0;
  for (const std::string& s : sim::DebugLines())
    patched += s == "LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n";
  // The second call finds the bit already cleared and prints nothing. This holds because the
  // patched case is of type 1; on type 2 the bit is left alone without a message, so such a case
  // would need another expectation.
  EXPECT_EQ(patched, c.board.or_patch_bit ? 1 : 0);
}

// 15 is the largest value that the four-bit field can hold; there the field goes from 0xF0 to 0x50
// and back to 0xF0.
INSTANTIATE_TEST_SUITE_P(Boards, PhapiWaitStates,
                         ::testing::Values(McCase{"Cs3", {1, 3, false}, 1, 3},
                                           McCase{"Cs3Patched", {1, 3, true}, 1, 3},
                                           McCase{"Cs0", {2, 6, false}, 2, 0},
                                           McCase{"Cs0Ws15", {2, 15, false}, 2, 0}),
                         [](const ::testing::TestParamInfo<McCase>& i) { return std::string(i.param.name); });

TEST_F(PhapiBoard, NoFpgaChipSelectIsError37AndNothingIsPatched) {
  sim::OpResult r = Start({0, 3, false});
  ASSERT_TRUE(r.error_raised);
  EXPECT_EQ(r.error.code, 37u);
  EXPECT_EQ(r.error.file, "LM_Phapi");
  EXPECT_EQ(r.error.text, "unable to determine Controller Board type");
  EXPECT_FALSE(LM_Phapi::m_initialized);
  // Set-up has failed, yet the method can still be called. It refuses by itself, with its own
  // text, before it writes a register.
  r = Run([] { theLM_Phapi.SetFPGAAccessWS(4); });
  EXPECT_EQ(r.error.code, 37u);
  EXPECT_EQ(r.error.text, "unknown Controller Board type");
  EXPECT_TRUE(Board().McHistory().empty());
}

TEST_F(PhapiBoard, OutOfRangeWaitStatesLeaveTheMemoryController) {
  ASSERT_TRUE(Start({1, 3, false}).ok());
  // The value -1 is a valid argument, the request to restore, so the negative case uses another
  // number.
  for (int ws : {16, -5}) {
    sim::OpResult r = Run([&] { theLM_Phapi.SetFPGAAccessWS(ws); });
    EXPECT_EQ(r.error.code, 39u) << ws;
    EXPECT_FALSE(r.error.has_text);
  }
  EXPECT_TRUE(Board().McHistory().empty());
}

TEST_F(PhapiBoard, SocketModesSwitchTheBoardsDuts) {
  ASSERT_TRUE(Start({1, 3, false}).ok());
  EXPECT_EQ(Board().DutMask(), 0xF);
  EXPECT_EQ(ActiveSocketMaskGet(), 0xF);
  // DUTs count from 1, so DUT 3 is bit 2 of the mask, 0x4, and read index 2. The socket mask has
  // the four bits reversed, which turns 0x4 into 0x2.
  theLM_Phapi.SetSingleSktMode(3);
  EXPECT_EQ(Board().DutMask(), 0x4);
  EXPECT_EQ(Board().ReadIndex(), 2);
  EXPECT_NE(Board().Control() & sim::Board::kSingleSocket, 0);
  EXPECT_EQ(ActiveSocketMaskGet(), 0x2);

  const u16 before = Board().SocketReg();
  // 16 needs a fifth bit and there are four DUTs. The call must fail before it touches the
  // register.
  sim::OpResult r = Run([] { theLM_Phapi.SetGangSktMode(16); });
  EXPECT_EQ(r.error.code, 39u);
  EXPECT_EQ(Board().SocketReg(), before);

  theLM_Phapi.SetGangSktMode(0x1);
  EXPECT_EQ(Board().DutMask(), 0x1);
  EXPECT_EQ(Board().Control() & sim::Board::kSingleSocket, 0);
  EXPECT_EQ(ActiveSocketMaskGet(), 0x8);
}

TEST_F(PhapiBoard, OscillatorAndScopeRegistersInTraceOrder) {
  ASSERT_TRUE(Start({1, 3, false}).ok());
  sim::TraceFilter f;
  // Only register accesses are recorded, and the trace starts after Start, so the writes of the
  // set-up are not in it.
  f.cycles = false;
  f.registers = true;
  prog->GetTrace().Start(f);
  theLM_Phapi.OSC_Control_A31(true, (AlgorithmTypes::OSC_FREQ_E)0x42);
  theLM_Phapi.OSC_Control_A31(false, (AlgorithmTypes::OSC_FREQ_E)0x42);
  ScopePinSet(true);
  ScopePinSet(false);
  prog->GetTrace().Stop();
  std::vector<std::pair<u32, u32>> writes;
  for (const sim::RegAccess& a : prog->GetTrace().Registers())
    if (a.write) writes.push_back({a.addr, a.value});
  // An ASSERT, since the indexing below needs all seven entries: three for switching on, two for
  // switching off, two for the scope pin.
  ASSERT_EQ(writes.size(), 7u);
  EXPECT_EQ(writes[0].first, sim::addr::kOscReg);
  EXPECT_EQ(writes[0].second & 0x80000000u, 0u);
  EXPECT_EQ(writes[1].first, sim::addr::kOscFreqReg);
  EXPECT_EQ(writes[1].second & 0x00FF0000u, 0x00420000u);
  // The 0x1000 bit is set last when switching on and cleared first when switching off, so it is on
  // only while bit 31 of the oscillator register is clear.
  EXPECT_EQ(writes[2].first, sim::addr::kProgCtrlReg);
  EXPECT_NE(writes[2].second & 0x1000u, 0u);
  EXPECT_EQ(writes[3].first, sim::addr::kProgCtrlReg);
  EXPECT_EQ(writes[3].second & 0x1000u, 0u);
  EXPECT_EQ(writes[4].first, sim::addr::kOscReg);
  EXPECT_NE(writes[4].second & 0x80000000u, 0u);
  EXPECT_EQ(writes[5].first, sim::addr::kScopePinReg);
  EXPECT_EQ(writes[6].first, sim::addr::kScopePinReg);
  ASSERT_EQ(prog->GetTrace().ScopeEdges().size(), 2u);
  EXPECT_TRUE(prog->GetTrace().ScopeEdges()[0].high);
  EXPECT_FALSE(prog->GetTrace().ScopeEdges()[1].high);
}

TEST_F(PhapiBoard, FpgaVersionIsTheLowHalfOfItsRegister) {
  sim::Config c = sim::Config::Default();
  c.fpga.version = 0xF116;
  // The revision is set as well, and the getter must still return the version alone.
  c.fpga.revision = 3;
  prog = std::make_unique<sim::Programmer>(c);
  theLM_Phapi.LMRegisterAPI(&prog->GetHost());
  EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0xF116);
}

}  // namespace
