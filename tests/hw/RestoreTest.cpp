// Hardware defaults, the destructor, errors before set-up, the sequencer
// reset and the switch-mask helpers.
#include <gtest/gtest.h>

#include "sim/Rtos.h"
#include "tests/hw/HwBench.h"

using namespace hwtest;

namespace {

// OR3 of the MPC8xx memory controller: FPGA access wait states in bits 7..4.
const hw::BusAddr kOR3 = 0xFA200000 + 0x104 + 8 * 3;

TEST(RestoreHWDefaults, StandardFpgaRestoresWaitStatesModeAndPins) {
  Bench b(FpgaKind{8, 0});
  ASSERT_TRUE(b.Init().ok());
  const u32 saved_ws = (b.Rd32(kOR3) >> 4) & 0xF;
  ASSERT_TRUE(b.Run([&] { theLM_Phapi.SetFPGAAccessWS((int)(saved_ws ^ 0x5)); }).ok());
  ASSERT_NE((b.Rd32(kOR3) >> 4) & 0xF, saved_ws);
  b.Wr16(sim::addr::kNandModeReg, 0x0117);
  const u32 sm_ctrl_before = b.Rd32(kSM_CTRL);

  ASSERT_TRUE(b.Run([&] { b.api().RestoreHWDefaults(); }).ok());
  EXPECT_EQ((b.Rd32(kOR3) >> 4) & 0xF, saved_ws);
  EXPECT_EQ(b.Rd16(sim::addr::kNandModeReg), 0x0007);
  const sim::HwCall& last = b.host().HwCalls().back();
  EXPECT_EQ(last.op, sim::HwOp::PinModeSet);
  EXPECT_EQ(last.args[0], 0u);
  EXPECT_EQ(b.Rd32(kSM_CTRL), sm_ctrl_before);  // no sequencer on this kind
}

TEST(RestoreHWDefaults, SpeedUpFpgaAlsoResetsSwitchMasksAndSequencer) {
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  for (u32 k = 0; k < 3; ++k) b.Wr32(kSwitchMask1 + 4 * k, 0xFF + k);
  b.Wr32(kSM_CTRL, 0x20000);  // data input selected
  b.Wr32(kSM_START, 0x20001000);
  b.Wr32(kMassStorageCtrl, 0xC0001234);
  ASSERT_TRUE(b.Run([&] { b.api().RestoreHWDefaults(); }).ok());
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(b.Rd32(kSwitchMask1 + 4 * k), 0u) << k;
  EXPECT_EQ(b.Rd32(kSM_CTRL), 0u);
  EXPECT_EQ(b.Rd32(kSM_START), 0u);
  EXPECT_EQ(b.Rd32(kMassStorageCtrl), 0x00001234u);
}

TEST(Destructor, ReportsAnErrorAndStillFreesThePoolSlot) {
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  b.bus().StuckBits(kSM_CTRL, 0x1, 0x1);  // the sequencer never leaves busy
  NANDHardwareAPI* first = b.Release();
  first->DeleteObj();
  EXPECT_TRUE(sim::DebugContains("Clear: SM busy fail"));
  ASSERT_FALSE(b.host().Errors().empty());
  EXPECT_EQ(b.host().Errors().back().code, 32u);
  // The pool gives the same slot to the next object.
  NANDHardwareAPI* again = NANDHardwareAPI::CreateObj();
  EXPECT_EQ(again, first);
  again->DeleteObj();
  b.bus().ClearHook(kSM_CTRL);
}

TEST(Destructor, NeverInitialisedObjectTouchesNothing) {
  Bench b(FpgaKind{0xF110, 5});
  const u64 before = b.bus().Accesses();
  b.Release()->DeleteObj();
  EXPECT_EQ(b.bus().Accesses(), before);
  EXPECT_EQ(b.host().HwCalls().size(), 0u);
}

TEST(ExceptionThrow, BeforeInitializeGoesThroughTheRegisteredHost) {
  Bench b(FpgaKind{8, 0});
  ExpectError(b.Run([&] { b.api().ExceptionThrow(553, 77, "NANDAPI", "early"); }), 553, "early");
  EXPECT_EQ(b.host().Errors().back().line, 77);
}

TEST(ExceptionThrow, WithoutAnyHostPrintsTheError) {
  Bench b(FpgaKind{8, 0});
  LM_Phapi::m_flashapi_p = nullptr;
  b.api().ExceptionThrow(32, 12, "NANDAPI", "no host");
  EXPECT_TRUE(sim::DebugContains("Error at NANDAPI line 12: no host\n"));
  theLM_Phapi.LMRegisterAPI(&b.host());
}

struct ClearCase {
  const char* name;
  int first_fault;  // faults first_fault..4 are all present
  const char* text;
};

class SmClear : public ::testing::TestWithParam<ClearCase> {};

// Each case holds its own fault and every later one, so the first in the
// order is the one reported.
TEST_P(SmClear, ReportsTheFirstFaultInOrder) {
  const ClearCase& c = GetParam();
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  // Busy (bit 0) and a status bit that a reset clears (bit 4).
  const u32 ctrl_stuck = c.first_fault == 1 ? 0x11 : 0x10;
  if (c.first_fault <= 2) b.bus().StuckBits(kSM_CTRL, ctrl_stuck, ctrl_stuck);
  if (c.first_fault <= 3) b.bus().StuckBits(kSM_COMP_Q, 0x2, 0x2);
  // The sequencer reset clears the register itself: hold a bit stuck.
  if (c.first_fault <= 4) b.bus().StuckBits(kBitErr, 0x100, 0x100);
  ExpectError(b.Run([&] { b.api().SM_Clear(); }), 32, c.text);
  b.bus().ClearHooks();
  b.prog().GetFpga().LoadBitErrors(0, {});
}

INSTANTIATE_TEST_SUITE_P(Faults, SmClear,
                         ::testing::Values(ClearCase{"Busy", 1, "Clear: SM busy fail"},
                                           ClearCase{"NotReset", 2, "Clear: SM reset failed"},
                                           ClearCase{"CompareResult", 3, "Clear: Compare result reset failed"},
                                           ClearCase{"BitErrors", 4, "Clear: BitError result reset failed"}),
                         [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.name); });

// The reset bit stays up until the processor's 16-bit timer has moved.
TEST(SmClear, HoldsTheResetForOneTimerCount) {
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  const hw::BusAddr timer = 0xFA20099C;
  b.prog().GetTrace().Start(sim::TraceFilter{false, true, 0xF, 0xFA200000, 0xFA8FFFFF, 1000});
  ASSERT_TRUE(b.Run([&] { b.api().SM_Clear(); }).ok());
  b.prog().GetTrace().Stop();
  const std::vector<sim::RegAccess>& regs = b.prog().GetTrace().Registers();
  size_t set = regs.size(), cleared = regs.size();
  for (size_t k = 0; k < regs.size(); ++k) {
    if (regs[k].addr == kSM_CTRL && regs[k].write && regs[k].value == 0x10000 && set == regs.size()) set = k;
    if (regs[k].addr == kSM_CTRL && regs[k].write && regs[k].value == 0 && cleared == regs.size()) cleared = k;
  }
  ASSERT_LT(set, cleared);
  std::vector<u32> ticks;
  for (size_t k = set; k < cleared; ++k)
    if (regs[k].addr == timer) ticks.push_back(regs[k].value);
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_NE(ticks.back(), ticks.front());
  for (size_t k = 1; k + 1 < ticks.size(); ++k) EXPECT_EQ(ticks[k], ticks.front());
  EXPECT_EQ(b.Rd32(kSM_START), 0u);
}

TEST(SwitchMaskHelpers, SelectorsTakeOnlyTheirValues) {
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  b.Wr32(kMassStorageCtrl, 0x40001234);
  b.Wr32(kSM_CTRL, 0);
  ASSERT_TRUE(b.Run([&] { b.api().SB_SetBRAM_Mux(2); }).ok());
  EXPECT_EQ(b.Rd32(kMassStorageCtrl), 0x80001234u);
  ASSERT_TRUE(b.Run([&] { b.api().SB_SetBRAM_Mux(0); }).ok());
  EXPECT_EQ(b.Rd32(kMassStorageCtrl), 0x00001234u);
  ExpectError(b.Run([&] { b.api().SB_SetBRAM_Mux(1); }), 32, "assert failed: false");

  ASSERT_TRUE(b.Run([&] { b.api().SB_DataInputSel(1); }).ok());
  EXPECT_EQ(b.Rd32(kSM_CTRL), 0x20000u);
  ASSERT_TRUE(b.Run([&] { b.api().SB_DataInputSel(0); }).ok());
  EXPECT_EQ(b.Rd32(kSM_CTRL), 0u);
  ExpectError(b.Run([&] { b.api().SB_DataInputSel(2); }), 32, "assert failed: false");
  EXPECT_EQ(b.Rd32(kSM_CTRL), 0u);

  for (u32 k = 0; k < 3; ++k) b.Wr32(kSwitchMask1 + 4 * k, 0xFFFF);
  b.Wr32(kSM_CTRL, 0x20000);
  b.Wr32(kMassStorageCtrl, 0x80000001);
  ASSERT_TRUE(b.Run([&] { b.api().SM_ResetSwitchMask(); }).ok());
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(b.Rd32(kSwitchMask1 + 4 * k), 0u);
  EXPECT_EQ(b.Rd32(kSM_CTRL), 0u);
  EXPECT_EQ(b.Rd32(kMassStorageCtrl), 0x1u);
}

}  // namespace
