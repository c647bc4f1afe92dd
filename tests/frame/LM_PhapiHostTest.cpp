// LM_Phapi with the simulated host registered, over a recording RAM bus that
// stands in for the board: the memory controller is preset per board type,
// and the bus log is the register trace.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/AddressMap.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/support/RamBus.h"

void PhapiReset();

namespace {

// Register n of each kind follows from the base: BRn is at 0x100 + 8n and ORn 4 bytes above it, so
// BR3 is at 0x118 and OR3 at 0x11C.
const u32 kImmr = 0xFA200000;
const u32 kBR0 = kImmr + 0x100, kOR0 = kImmr + 0x104;
const u32 kBR3 = kImmr + 0x118, kOR3 = kImmr + 0x11C;
// The name must match exactly: the lower-case spelling tried in the last test does not redirect
// the output.
const char kDebugSetting[] = "Debug Messages in Eventlog";

// Preset for the memory controller. Type 1 puts the FPGA on chip select 3, type 2 on chip select
// 0, and another type on neither, which makes set-up fail.
struct Board {
  int type;
  u32 ws;
  u32 or_extra;  // further OR bits, such as 0x8000 on OR3
};

class PhapiHost : public ::testing::Test {
 protected:
  void SetUp() override { PhapiReset(); }
  // TearDown runs before the members are destroyed, so the host and the bus still exist during
  // this reset.
  void TearDown() override { PhapiReset(); }

  // Presets the memory controller and registers, then registers the host.
  void Start(Board b = {1, 3, 0}, sim::HostConfig cfg = sim::HostConfig()) {
    const u32 fpga = 0xFA400001, other0 = 0xFE000001, other3 = 0xFB000001;
    // The shift binds tighter than the OR, so 3 wait states with 0x8000 extra give 0xFFC08030.
    const u32 orv = 0xFFC00000u | b.ws << 4 | b.or_extra;
    // Only the chip select that belongs to the type gets the FPGA's base value. The other gets a
    // different base, so that it cannot be taken for the FPGA's.
    bus.Poke(kBR0, b.type == 2 ? fpga : other0, 32);
    bus.Poke(kOR0, b.type == 2 ? orv : 0xFF000000u, 32);
    bus.Poke(kBR3, b.type == 1 ? fpga : other3, 32);
    bus.Poke(kOR3, b.type == 1 ? orv : 0xFF000000u, 32);
    // The top four bits are the DUT mask, so all four DUTs start active.
    bus.Poke(sim::addr::kSocketReg, 0xF000, 16);
    // The upper half is not zero, which shows whether FPGAVerGet really cuts it off.
    bus.Poke(sim::addr::kFpgaVersionReg, 0x0201F116, 32);
    host = std::make_unique<sim::Host>(cfg);
    // Kept as a result and not checked here, because some tests expect the set-up to fail.
    start = Run([&] { theLM_Phapi.LMRegisterAPI(host.get()); });
    // From here on the log holds only what the test itself causes.
    bus.log.clear();
  }

  // Runs f inside a host operation, so that an error it raises ends up in the result and does not
  // escape into the test.
  sim::OpResult Run(const std::function<void()>& f) {
    return host->Run(AlgorithmTypes::PROGRAM, [&] {
      f();
      return 0;
    });
  }

  // f must raise error code with text (null: no text) from this file.
  void ExpectError(const std::function<void()>& f, u32 code, const char* text) {
    sim::OpResult r = Run(f);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(r.error_raised) << "expected error " << code;
    EXPECT_EQ(r.error.code, code);
    EXPECT_EQ(r.error.file, "LM_Phapi");
    // Compared on its own, since a null text and an empty text could not be told apart by their
    // content.
    EXPECT_EQ(r.error.has_text, text != nullptr);
    if (text) {
      EXPECT_EQ(r.error.text, text);
    }
  }

  // The setters read a register before they change it, so the reads are dropped and the writes
  // stay in their order.
  std::vector<test::BusAccess> Writes() const {
    std::vector<test::BusAccess> w;
    for (const test::BusAccess& a : bus.log)
      if (a.write) w.push_back(a);
    return w;
  }
  u32 Reg(u32 addr, int width) {
    u32 v = width == 32 ? bus.rd32(addr) : bus.rd16(addr);
    // The check's own read was logged too. It is taken out again, so that looking at a register
    // does not disturb a later look at the log.
    bus.log.pop_back();
    return v;
  }

  // Declared before the host, so it is destroyed after it.
  test::RamBus bus;
  std::unique_ptr<sim::Host> host;
  sim::OpResult start;
};

TEST_F(PhapiHost, InitializeTakesTheHostsRegisters) {
  Start();
  ASSERT_TRUE(start.ok()) << start.Describe();
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, host.get());
  const LM_Phapi& t = theLM_Phapi;
  EXPECT_EQ(t.m_SktCtrlReg_p.addr(), sim::addr::kSocketReg);
  EXPECT_EQ(t.m_CtrlReg_p.addr(), sim::addr::kProgCtrlReg);
  EXPECT_EQ(t.m_NandModeReg_p.addr(), sim::addr::kNandModeReg);
  EXPECT_EQ(t.m_FPGAVerReg_p.addr(), sim::addr::kFpgaVersionReg);
  EXPECT_EQ(t.m_ScopePinReg_p.addr(), sim::addr::kScopePinReg);
  EXPECT_EQ(t.m_OscReg_p.addr(), sim::addr::kOscReg);
  EXPECT_EQ(t.m_OscFreqReg_p.addr(), sim::addr::kOscFreqReg);
  EXPECT_EQ(t.m_SingleSktBase.addr(), sim::addr::kSinglePort);
  EXPECT_EQ(t.m_GangSktBase.addr(), sim::addr::kGangPort);
  EXPECT_EQ(t.m_CompValueReg_p.addr(), sim::addr::kCompValueReg);
  EXPECT_EQ(t.m_CompMaskReg_p.addr(), sim::addr::kCompMaskReg);
  EXPECT_EQ(SingleSktBaseAddrGet().addr(), sim::addr::kSinglePort);
  EXPECT_EQ(GangSktBaseAddrGet().addr(), sim::addr::kGangPort);
  EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0xF116);
  EXPECT_FALSE(t.m_bDebugToEventLog);
  // A second registration keeps the first set-up.
  bus.log.clear();
  // The set-up must run only once: a repeated registration makes no bus access at all, not even a
  // read.
  theLM_Phapi.LMRegisterAPI(host.get());
  EXPECT_TRUE(bus.log.empty());
}

struct BoardCase {
  const char* name;
  Board board;
  u32 type;
  u32 saved;
};

void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class PhapiBoardType : public PhapiHost, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(PhapiBoardType, SavesTheWaitStatesOfTheFpgaChipSelect) {
  Start(GetParam().board);
  ASSERT_TRUE(start.ok()) << start.Describe();
  EXPECT_EQ(theLM_Phapi.m_BoardType, GetParam().type);
  EXPECT_EQ(theLM_Phapi.m_SavedWaitStates, GetParam().saved);
}

// Covers both ends of the field, 0 and 15. In the patched case the 0x8000 bit lies outside the
// field and must not show up in the saved value.
INSTANTIATE_TEST_SUITE_P(Boards, PhapiBoardType,
                         ::testing::Values(BoardCase{"Cs3", {1, 3, 0}, 1, 3},
                                           BoardCase{"Cs3Patched", {1, 15, 0x8000}, 1, 15},
                                           BoardCase{"Cs0", {2, 0, 0}, 2, 0},
                                           BoardCase{"Cs0Ws11", {2, 11, 0}, 2, 11}),
                         [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });

TEST_F(PhapiHost, UnknownBoardTypeStopsInitialisation) {
  Start({0, 3, 0});
  ASSERT_TRUE(start.error_raised);
  EXPECT_EQ(start.error.code, 37u);
  EXPECT_EQ(start.error.text, "unable to determine Controller Board type");
  EXPECT_FALSE(LM_Phapi::m_initialized);
  // The type stays 0 after the failure, which is why the direct call below is refused as well.
  EXPECT_EQ(theLM_Phapi.m_BoardType, 0u);
  ExpectError([] { theLM_Phapi.SetFPGAAccessWS(5); }, 37, "unknown Controller Board type");
  EXPECT_TRUE(Writes().empty());
}

TEST_F(PhapiHost, WaitStatesGoIntoTheCycleLengthField) {
  // OR3 starts as 0xFFC08030. The 5 is written first and then 0x8000 is cleared in a second write;
  // -1 brings back the saved 3 and 0 empties the field. The later calls need one write each, since
  // the bit is already gone.
  Start({1, 3, 0x8000});
  theLM_Phapi.SetFPGAAccessWS(5);
  theLM_Phapi.SetFPGAAccessWS(-1);
  theLM_Phapi.SetFPGAAccessWS(0);
  EXPECT_EQ(Writes(), (std::vector<test::BusAccess>{{kOR3, 32, true, 0xFFC08050},
                                                    {kOR3, 32, true, 0xFFC00050},
                                                    {kOR3, 32, true, 0xFFC00030},
                                                    {kOR3, 32, true, 0xFFC00000}}));
  std::vector<std::string> patched;
  for (const std::string& s : sim::DebugLines())
    if (s == "LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n") patched.push_back(s);
  EXPECT_EQ(patched.size(), 1u);
}

TEST_F(PhapiHost, BoardTypeTwoUsesOptionRegisterZero) {
  // The same 0x8000 bit on type 2 is ordinary content: it stays set, each call writes once, and
  // the restore returns to 0x90.
  Start({2, 9, 0x8000});
  theLM_Phapi.SetFPGAAccessWS(2);
  theLM_Phapi.SetFPGAAccessWS(-1);
  EXPECT_EQ(Writes(), (std::vector<test::BusAccess>{{kOR0, 32, true, 0xFFC08020},
                                                    {kOR0, 32, true, 0xFFC08090}}));
  EXPECT_FALSE(sim::DebugContains("patching"));
}

TEST_F(PhapiHost, WaitStatesOutOfRangeAreRefusedUnwritten) {
  Start();
  for (int ws : {16, -2, 1000}) ExpectError([&] { theLM_Phapi.SetFPGAAccessWS(ws); }, 39, nullptr);
  // The range check also covers the saved value, so a restore with 16 is refused like a direct 16.
  theLM_Phapi.m_SavedWaitStates = 16;
  ExpectError([] { theLM_Phapi.SetFPGAAccessWS(-1); }, 39, nullptr);
  EXPECT_TRUE(Writes().empty());
}

TEST_F(PhapiHost, SingleSocketModeLeavesOneDutActive) {
  Start();
  bus.Poke(sim::addr::kSocketReg, 0xF9A5, 16);  // all DUTs, byte swap, read index 1
  bus.Poke(sim::addr::kProgCtrlReg, 0x0081, 16);
  theLM_Phapi.SetSingleSktMode(3);
  // Out of 0xF9A5, the DUT mask becomes 0x4 for DUT 3 and the read index 2, while the swap bit
  // 0x800 and the low byte stay: 0x4AA5. In the control register only 0x200 is added.
  EXPECT_EQ(Reg(sim::addr::kSocketReg, 16), 0x4AA5u);
  EXPECT_EQ(Reg(sim::addr::kProgCtrlReg, 16), 0x0281u);
  u16 dut = 0, skt = 0;
  EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(&dut));
  EXPECT_TRUE(theLM_Phapi.ActiveReadSocketGet(&skt));
  EXPECT_EQ(dut, 3);
  // Sockets run against the DUTs, so DUT 3 of four is socket 2.
  EXPECT_EQ(skt, 2);
  EXPECT_EQ(ActiveDUTMaskGet(), 0x4);
  // A null output is allowed when only the mode is asked for.
  EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(nullptr));

  // Zero is accepted and selects no DUT: the mask and the read index become 0, and the swap bit
  // stays.
  theLM_Phapi.SetSingleSktMode(0);
  EXPECT_EQ(Reg(sim::addr::kSocketReg, 16), 0x08A5u);
  theLM_Phapi.SetGangSktMode(0x9);
  EXPECT_EQ(Reg(sim::addr::kSocketReg, 16), 0x98A5u);
  EXPECT_EQ(Reg(sim::addr::kProgCtrlReg, 16), 0x0081u);
  // Outside single socket mode the answer is false, but the output is still written: read index 0
  // gives DUT 1.
  EXPECT_FALSE(theLM_Phapi.ActiveReadDUTGet(&dut));
  EXPECT_EQ(dut, 1);
}

TEST_F(PhapiHost, SocketModesRefuseOutOfRangeArgumentsUnwritten) {
  Start();
  // 16 is one more than the largest four-bit mask, and 5 is one more than the last DUT.
  ExpectError([] { theLM_Phapi.SetGangSktMode(16); }, 39, nullptr);
  ExpectError([] { theLM_Phapi.SetSingleSktMode(5); }, 39, nullptr);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(ActiveDUTMaskGet(), 0xF);
}

TEST_F(PhapiHost, SocketMaskIsTheDutMaskReversed) {
  Start();
  // Bit 0 changes places with bit 3 and bit 1 with bit 2, so 0x3 becomes 0xC, while 0x6 stays as
  // it is.
  const std::pair<u16, u16> cases[] = {{0x1, 0x8}, {0x2, 0x4}, {0x3, 0xC}, {0x5, 0xA},
                                       {0x8, 0x1}, {0x6, 0x6}, {0xF, 0xF}, {0x0, 0x0}};
  for (auto c : cases) {
    // The lower bits 0x0123 are filler that must not leak into either mask.
    bus.Poke(sim::addr::kSocketReg, (u32)(c.first << 12 | 0x0123), 16);
    EXPECT_EQ(ActiveDUTMaskGet(), c.first);
    EXPECT_EQ(ActiveSocketMaskGet(), c.second) << c.first;
  }
}

// A setter with the register and the single bit it may change.
struct BitCase {
  const char* name;
  std::function<void(bool)> set;
  u32 addr;
  u16 bit;
};

TEST_F(PhapiHost, SingleBitSettersKeepTheOtherBits) {
  Start();
  const BitCase cases[] = {
      {"legacy", [](bool on) { theLM_Phapi.SetNandLegacyMode(on); }, sim::addr::kNandModeReg, 0x10},
      {"swap", [](bool on) { theLM_Phapi.EnableHWByteSwap(on); }, sim::addr::kSocketReg, 0x800},
      {"gng", [](bool on) { theLM_Phapi.SetGNGWSBit(on); }, sim::addr::kProgCtrlReg, 0x80},
      {"scope", [](bool on) { theLM_Phapi.ScopePinSet(on); }, sim::addr::kScopePinReg, 0x80},
      {"scope wrapper", [](bool on) { ScopePinSet(on); }, sim::addr::kScopePinReg, 0x80},
  };
  for (const BitCase& c : cases) {
    // Written anew for each case, as several share a register. The pattern already contains 0x800,
    // so for the swap case switching on changes nothing and switching off gives 0x5205; the other
    // bits under test start clear.
    bus.Poke(c.addr, 0x5A05, 16);
    c.set(true);
    EXPECT_EQ(Reg(c.addr, 16), 0x5A05u | c.bit) << c.name;
    c.set(false);
    EXPECT_EQ(Reg(c.addr, 16), 0x5A05u & (u16)~c.bit) << c.name;
  }
}

TEST_F(PhapiHost, AddressShiftFollowsTheByteSwapBit) {
  Start();
  // The shift bit 0x2 ends up set when swap and on are equal, and clear when they differ.
  struct Case {
    bool swap, on, shift;
  };
  for (Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                 Case{false, false, true}}) {
    bus.Poke(sim::addr::kSocketReg, c.swap ? 0xF800 : 0xF000, 16);
    // The bit starts as the opposite of the expected result, so a call that does nothing would
    // fail.
    bus.Poke(sim::addr::kNandModeReg, c.shift ? 0x0410 : 0x0412, 16);
    theLM_Phapi.EnableAddressShift(c.on);
    EXPECT_EQ(Reg(sim::addr::kNandModeReg, 16), c.shift ? 0x0412u : 0x0410u) << c.swap << c.on;
  }
}

TEST_F(PhapiHost, ThirtyTwoBitAddressShiftModes) {
  Start();
  // Every case starts from 0x0412. Mode 1 leaves 0x400 and clears 0x2, mode 0 does the reverse,
  // and 2 and -1 clear both; the unrelated 0x10 survives in each.
  const std::pair<int, u32> cases[] = {{1, 0x0410}, {0, 0x0012}, {2, 0x0010}, {-1, 0x0010}};
  for (auto c : cases) {
    bus.Poke(sim::addr::kNandModeReg, 0x0412, 16);
    theLM_Phapi.Set32BitAddressShift(c.first);
    EXPECT_EQ(Reg(sim::addr::kNandModeReg, 16), c.second) << c.first;
  }
}

TEST_F(PhapiHost, OscillatorOnAndOffWriteInOrder) {
  Start();
  bus.Poke(sim::addr::kOscReg, 0x80000040, 32);
  bus.Poke(sim::addr::kOscFreqReg, 0x12345678, 32);
  bus.Poke(sim::addr::kProgCtrlReg, 0x0081, 16);
  theLM_Phapi.OSC_Control_A31(true, (AlgorithmTypes::OSC_FREQ_E)0xA7);
  // Switching off undoes the steps in reverse: first 0x1000 in the control register, then bit 31
  // of the oscillator register. The frequency argument is not used, so that register sees no
  // write.
  theLM_Phapi.OSC_Control_A31(false, (AlgorithmTypes::OSC_FREQ_E)0);
  EXPECT_EQ(Writes(), (std::vector<test::BusAccess>{{sim::addr::kOscReg, 32, true, 0x00000040},
                                                    {sim::addr::kOscFreqReg, 32, true, 0x12A75678},
                                                    {sim::addr::kProgCtrlReg, 16, true, 0x1081},
                                                    {sim::addr::kProgCtrlReg, 16, true, 0x0081},
                                                    {sim::addr::kOscReg, 32, true, 0x80000040}}));
}

TEST_F(PhapiHost, FailRecordAssertionsRaiseCode32) {
  Start();
  AlgorithmTypes::DEV_OP_E op;
  u64 v;
  // DUT numbers count from 0 here, unlike the socket modes, so 4 is already too large. Each end of
  // the range has its own text.
  ExpectError([&] { theLM_Phapi.SocketFailStatusGet(-1, op, v); }, 32, "assert failed: nDUT>=0");
  ExpectError([&] { theLM_Phapi.SocketFailStatusGet(4, op, v); }, 32, "assert failed: nDUT<MAX_SOCKET_NUM");
  // Fills the record of all four DUTs first, so that the clear has something to remove.
  theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::VERIFY, 0xF, 0x5000);
  theLM_Phapi.SocketFailStatusClear();
  for (int d = 0; d < 4; d++) {
    theLM_Phapi.SocketFailStatusGet(d, op, v);
    EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
    EXPECT_EQ(op, 23);
    EXPECT_EQ(v, 0u);
  }
}

TEST_F(PhapiHost, PoolErrorsAreRaisedAsCode31) {
  Start();
  // One request may take the whole heap; after that even a single byte is refused.
  ASSERT_NE(LM_Phapi::AlignedBufGet(LM_Phapi::kPsHeapSize), nullptr);
  ExpectError([] { LM_Phapi::AlignedBufGet(1); }, 31, "unable to alloc 1 bytes");
  // After this call with null the full-size block no longer counts: the 13 requests below succeed
  // and the final count is 13, not 14.
  LM_Phapi::AlignedBufFree(nullptr);
  ExpectError([] { LM_Phapi::AlignedBufGet(LM_Phapi::kPsHeapSize + 1); }, 31,
              ("unable to alloc " + std::to_string(LM_Phapi::kPsHeapSize + 1) + " bytes").c_str());
  // Even a request for zero bytes takes one of the 13 slots, so the next one fails on the number
  // of elements and not on size.
  for (int i = 0; i < 13; i++) ASSERT_NE(LM_Phapi::AlignedBufGet(0), nullptr);
  ExpectError([] { LM_Phapi::AlignedBufGet(0); }, 31, "too many elements allocated");
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 13);
}

TEST_F(PhapiHost, ExcErrorMsgEndsTheOperationWithTheRecordedError) {
  Start();
  bool went_on = false;
  sim::OpResult r = Run([&] {
    // This buffer is gone when the result is compared below, so the recorded error has to hold its
    // own copy of the text.
    char text[32];
    std::snprintf(text, sizeof text, "assert failed: %s", "n<4");
    ExcErrorMsg(32, 1234, "StdNand", text);
    went_on = true;
  });
  ASSERT_TRUE(r.error_raised);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(r.error.code, 32u);
  EXPECT_EQ(r.error.line, 1234);
  EXPECT_EQ(r.error.file, "StdNand");
  EXPECT_EQ(r.error.text, "assert failed: n<4");
  r = Run([] { ExcErrorMsg(553, 9, "Scheme", nullptr); });
  EXPECT_EQ(r.error.code, 553u);
  EXPECT_FALSE(r.error.has_text);
}

// A wrapper called while the host is known but the set-up has not run yet
// runs it first.
TEST_F(PhapiHost, WrappersInitialiseOnFirstUse) {
  host = std::make_unique<sim::Host>();
  bus.Poke(kBR3, 0xFA400001, 32);
  bus.Poke(kOR3, 0xFFC00070, 32);
  bus.Poke(sim::addr::kSocketReg, 0x3000, 16);
  // Only the pointer is set, without LMRegisterAPI, so the first wrapper call has to do the
  // set-up. DUT mask 0x3 then reads as socket mask 0xC.
  LM_Phapi::m_flashapi_p = host.get();
  EXPECT_EQ(ActiveSocketMaskGet(), 0xC);
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(theLM_Phapi.m_SavedWaitStates, 7u);
  // The first check still returns 0 and the second one reports the stop.
  host->SetStopFromCall(2);
  EXPECT_EQ(SysEvtChk(), 0);
  EXPECT_NE(SysEvtChk(), 0);
}

// The callbacks capture nothing, so they report through this global.
std::vector<int> g_calls;

TEST_F(PhapiHost, CallbacksRunInOrderAfterSetUp) {
  g_calls.clear();
  theLM_Phapi.InitCallbackSet([] { g_calls.push_back(0); });
  // A null callback is skipped but keeps its number: the debug lines name 0 and 2, not 1.
  theLM_Phapi.InitCallbackSet(nullptr);
  // Pushes -2 if it runs too early, so the expected 2 proves that m_initialized was already true.
  theLM_Phapi.InitCallbackSet([] { g_calls.push_back(LM_Phapi::m_initialized ? 2 : -2); });
  Start();
  EXPECT_EQ(g_calls, (std::vector<int>{0, 2}));
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{"LM_Phapi: InitializeCallBack_0\n",
                                                         "LM_Phapi: InitializeCallBack_2\n"}));
}

// A text and the event log entries it must produce, in order.
struct PostCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

class PhapiPost : public PhapiHost, public ::testing::WithParamInterface<PostCase> {};

TEST_P(PhapiPost, SplitsAtLineEndsAndSlicesLongLines) {
  Start();
  Post2EvtLog(GetParam().text.c_str());
  EXPECT_EQ(host->EventLog(), GetParam().lines);
}

// Runs of line ends count as one, and no empty line is posted. A CR alone splits the text when no
// LF follows, but stays inside the line when one does. Lines are cut after 85 characters: 200 give
// 85, 85 and 30, and exactly 85 give no empty remainder.
INSTANTIATE_TEST_SUITE_P(
    Texts, PhapiPost,
    ::testing::Values(
        PostCase{"CrLf", "a\r\nb", {"a", "b"}}, PostCase{"Cr", "a\rb", {"a", "b"}},
        PostCase{"LfRun", "a\n\n\nb", {"a", "b"}}, PostCase{"OnlyCrLf", "\r\n", {}},
        PostCase{"Empty", "", {}}, PostCase{"CrKeptBeforeLf", "a\rb\nc", {"a\rb", "c"}},
        PostCase{"TrailingLf", "one\n", {"one"}}, PostCase{"MixedRuns", "\n\rx\r\n\ny\n", {"x", "y"}},
        PostCase{"Long200", std::string(200, 'z'),
                 {std::string(85, 'z'), std::string(85, 'z'), std::string(30, 'z')}},
        PostCase{"Exactly85ThenLong", std::string(85, 'q') + "\n" + std::string(86, 'r'),
                 {std::string(85, 'q'), std::string(85, 'r'), "r"}}),
    [](const ::testing::TestParamInfo<PostCase>& i) { return std::string(i.param.name); });

TEST_F(PhapiHost, NullTextPostsNothing) {
  Start();
  Post2EvtLog(nullptr);
  EXPECT_TRUE(host->EventLog().empty());
}

TEST_F(PhapiHost, PrintfGoesToTheEventLogWhenTheSettingAsks) {
  sim::HostConfig cfg;
  cfg.settings[kDebugSetting] = 1;
  Start({1, 3, 0}, cfg);
  // The result counts every character, 8 visible ones plus CR and LF, although the log entry has
  // no line end.
  EXPECT_EQ(fc_printf("Skt%d: %s\r\n", 4, "ok"), 10);
  // The full length is returned even though the output is cut at 999 characters: 11 slices of 85
  // make 935, which leaves 64 for the last entry.
  EXPECT_EQ(fc_printf("%s", std::string(1500, 'x').c_str()), 1500);
  std::vector<std::string> expect{"Skt4: ok"};
  for (int i = 0; i < 11; i++) expect.push_back(std::string(85, 'x'));
  expect.push_back(std::string(999 - 11 * 85, 'x'));
  EXPECT_EQ(host->EventLog(), expect);
  EXPECT_TRUE(sim::DebugLines().empty());
  int asked = 0;
  for (const sim::SettingQuery& q : host->SettingQueries()) asked += q.name == kDebugSetting;
  // Two calls of fc_printf share one lookup: the setting is read once and remembered.
  EXPECT_EQ(asked, 1);
}

TEST_F(PhapiHost, PrintfGoesToTheDebugChannelOtherwise) {
  // Three ways not to ask for the event log: setting absent, setting 0, and a name that differs
  // only in case.
  const std::pair<const char*, u32> settings[] = {{nullptr, 0}, {kDebugSetting, 0}, {"debug messages in eventlog", 1}};
  for (auto s : settings) {
    // A further registration would keep the first set-up and its setting, so each round needs a
    // reset before Start.
    PhapiReset();
    sim::HostConfig cfg;
    if (s.first) cfg.settings[s.first] = s.second;
    Start({1, 3, 0}, cfg);
    // Drops anything that the set-up printed, so only the line below is compared.
    sim::ClearDebugLines();
    fc_printf("n=%u\n", s.second);
    EXPECT_TRUE(host->EventLog().empty());
    // The debug channel gets the text unsplit, with its line end.
    EXPECT_EQ(sim::DebugLines(), std::vector<std::string>{"n=" + std::to_string(s.second) + "\n"});
  }
}

}  // namespace
