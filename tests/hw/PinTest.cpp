// NAND control pins: strobe set-up, chip enables, extra pins, data pins.
#include <gtest/gtest.h>

#include "sim/Rtos.h"
#include "tests/hw/HwBench.h"

using namespace hwtest;

namespace {

const u32 kCtrl = sim::addr::kFpgaCtrlReg;

// One choice of strobe pins, with either the error it must raise or the masks it must leave. The
// masks default to 0 because a refused case returns before they are compared.
struct PinCase {
  const char* name;
  bool speed_up;
  PIN_NAME_E we, oe, ale, cle;
  u32 code;  // 0: accepted
  const char* text;
  u32 ale_mask = 0, cle_mask = 0, strobe_mask = 0, std_mask = 0, routing = 0;
};

class InitPinsTable : public ::testing::TestWithParam<PinCase> {};

TEST_P(InitPinsTable, SetsMasksAndRouting) {
  const PinCase& c = GetParam();
  Bench b(c.speed_up ? FpgaKind{0xF110, 5} : FpgaKind{8, 0});
  if (c.speed_up)
    b.InitWithoutSelfTest();
  else
    ASSERT_TRUE(b.Init().ok());
  // Starting from all ones makes the cleared strobes visible and shows that the other lines keep
  // their level: with A28 and A29 the register must end as 0xCFFFFFFF.
  b.Wr32(kCtrl, 0xFFFFFFFF);
  b.Wr32(kStrobeRoute, 0x1);  // InitPins starts the routing afresh
  sim::OpResult r = b.Run([&] { b.api().InitPins(PIN_CE, c.we, c.oe, c.ale, c.cle); });
  if (c.code) {
    ExpectError(r, c.code, c.text);
    return;
  }
  ASSERT_TRUE(r.ok()) << r.Describe();
  const NANDHardwareAPIPeek p = b.peek();
  EXPECT_EQ(p.ALEMask(), c.ale_mask);
  EXPECT_EQ(p.CLEMask(), c.cle_mask);
  EXPECT_EQ(p.StrobePinMask(), c.strobe_mask);
  EXPECT_EQ(p.StdPinMask(), c.std_mask);
  EXPECT_EQ(b.Rd32(kStrobeRoute), c.routing);
  // Both strobes end low, the other lines untouched.
  EXPECT_EQ(b.Rd32(kCtrl), ~(c.ale_mask | c.cle_mask));

  // The host hears of the strobes and configures the five pins.
  std::vector<sim::HwCall> calls;
  for (const sim::HwCall& h : b.host().HwCalls())
    if (h.op == sim::HwOp::ControlPinsDeclare || h.op == sim::HwOp::PinConfigure) calls.push_back(h);
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].op, sim::HwOp::ControlPinsDeclare);
  EXPECT_EQ((std::vector<u32>(calls[0].args, calls[0].args + 5)),
            (std::vector<u32>{16, c.we, c.oe, c.ale, c.cle}));
  // Rows are in call order. The last column is the pin's idle level: ALE and CLE are active high
  // and rest low, while chip enable, write enable and output enable are active low and rest high.
  const u32 expect[5][3] = {{c.ale, 1, PIN_LOW}, {c.cle, 1, PIN_LOW}, {PIN_CE, 1, PIN_HIGH},
                            {c.we, 4, PIN_HIGH}, {c.oe, 4, PIN_HIGH}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(calls[1 + k].op, sim::HwOp::PinConfigure) << k;
    EXPECT_EQ((std::vector<u32>(calls[1 + k].args, calls[1 + k].args + 3)),
              (std::vector<u32>(expect[k], expect[k] + 3)))
        << k;
  }
}

// Line An has the mask 1 << n, so A18 gives 0x40000. Dedicated WE and OE pins show as 0x3 in
// std_mask; on address lines they go into strobe_mask instead. The speed-up FPGA counts ALE and
// CLE there too: A26 to A29 together give 0x3C000000. Its routing value is an OR of fields: the
// accepted speed-up cases with CLE on A29 share 0xC000000, and ALE adds 0x2000000 for A28 or
// 0x20000000 for A30.
INSTANTIATE_TEST_SUITE_P(
    Pins, InitPinsTable,
    ::testing::Values(
        PinCase{"StdA28A29", false, PIN_WE, PIN_OE, PIN_A28, PIN_A29, 0, nullptr, 0x10000000, 0x20000000, 0,
                0x3, 0},
        PinCase{"StdAltPins", false, PIN_WE_ALT, PIN_OE_ALT, PIN_A18, PIN_A17, 0, nullptr, 0x40000, 0x20000,
                0, 0x3, 0},
        PinCase{"StdA30", false, PIN_WE, PIN_OE, PIN_A30, PIN_A3, 0, nullptr, 0x40000000, 0x8, 0, 0x3, 0},
        PinCase{"StdAleNc", false, PIN_WE, PIN_OE, PIN_NC, PIN_A29, 33, "unsupported setting for ALE pin"},
        PinCase{"StdCleNc", false, PIN_WE, PIN_OE, PIN_A28, PIN_NC, 33, "unsupported setting for CLE pin"},
        PinCase{"BadOe", false, PIN_WE, PIN_CE, PIN_A28, PIN_A29, 33, "unsupported setting for OE pin"},
        PinCase{"BadWe", false, PIN_A25, PIN_OE, PIN_A28, PIN_A29, 33, "unsupported setting for WE pin"},
        PinCase{"SpeedUpA28A29", true, PIN_WE, PIN_OE, PIN_A28, PIN_A29, 0, nullptr, 0x10000000, 0x20000000,
                0x30000000, 0x3, 0x2000000 | 0xC000000},
        PinCase{"SpeedUpA18A17", true, PIN_WE, PIN_OE, PIN_A18, PIN_A17, 0, nullptr, 0x40000, 0x20000,
                0x60000, 0x3, 0},
        PinCase{"SpeedUpA30", true, PIN_WE, PIN_OE, PIN_A30, PIN_A29, 0, nullptr, 0x40000000, 0x20000000,
                0x60000000, 0x3, 0x20000000 | 0xC000000},
        PinCase{"SpeedUpStrobesOnAddressLines", true, PIN_A26, PIN_A27, PIN_A28, PIN_A29, 0, nullptr,
                0x10000000, 0x20000000, 0x3C000000, 0, 0x400000 | 0x2000000 | 0xC000000},
        PinCase{"SpeedUpAleNotRoutable", true, PIN_WE, PIN_OE, PIN_A20, PIN_A29, 33,
                "unsupported setting for ALE pin"},
        PinCase{"SpeedUpCleNotRoutable", true, PIN_WE, PIN_OE, PIN_A28, PIN_A30, 33,
                "unsupported setting for CLE pin"}),
    [](const ::testing::TestParamInfo<PinCase>& i) { return std::string(i.param.name); });

TEST(InitPins, OeAndWeOnAddressLinesSetTheirRoutingFields) {
  Bench b(FpgaKind{8, 0});
  ASSERT_TRUE(b.Init().ok());
  // Ones in the upper half show which bits get replaced. The OE field takes that half from 0xFFFF
  // to 0xF800, then the WE field makes it 0xF900. The other order would end at 0xF800, because the
  // OE field covers the WE bits. The lower half, 0x1234, must survive.
  b.Wr32(sim::addr::kOscFreqReg, 0xFFFF1234);
  ASSERT_TRUE(b.Run([&] { b.api().InitPins(PIN_CE, PIN_A26, PIN_A27, PIN_A28, PIN_A29); }).ok());
  // OE: bits 27..16 become 0x800 under the top 4 bits; WE: bits 25..16 become
  // 0x100 under the top 6 bits.
  EXPECT_EQ(b.Rd32(sim::addr::kOscFreqReg), 0xF9001234u);
  // On the standard FPGA this mask holds WE and OE alone, 0x4000000 | 0x8000000, without the ALE
  // and CLE bits.
  EXPECT_EQ(b.peek().StrobePinMask(), 0xC000000u);
  EXPECT_EQ(b.peek().StdPinMask(), 0u);
  EXPECT_EQ(b.Rd32(kStrobeRoute), 0x400000u);
}

TEST(InitPins, CeSwitchAdapterUsesItsOwnStrobes) {
  Bench b(FpgaKind{8, 0}, true);
  ASSERT_TRUE(b.Init().ok());
  // The presets have ones where InitPins must write zeros: bits 6 and 7 of the oscillator
  // register, bits 0 and 1 of the auxiliary register, and the A4 and A5 strobes in the control
  // register. Bit 31 of the oscillator register has to stay set.
  b.Wr32(sim::addr::kOscReg, 0x800000C0);
  b.Wr16(sim::addr::kAuxReg, 0x00F7);
  b.Wr32(kCtrl, 0xFF);
  ASSERT_TRUE(b.Run([&] { b.api().InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4); }).ok());
  EXPECT_EQ(b.Rd32(sim::addr::kOscReg), 0x8000003Fu);
  EXPECT_EQ(b.Rd16(sim::addr::kAuxReg), 0x00F4);
  EXPECT_EQ(b.Rd16(sim::addr::kNandModeReg) & 0x110, 0x110);  // CE switch and legacy mode
  EXPECT_EQ(b.peek().CLEMask(), 0x10u);
  EXPECT_EQ(b.peek().ALEMask(), 0x20u);
  EXPECT_EQ(b.peek().StrobePinMask(), 0xF0u);
  EXPECT_EQ(b.peek().StdPinMask(), 0u);
  EXPECT_EQ(b.Rd32(kCtrl), 0xCFu);
  EXPECT_EQ(b.host().HwCount(sim::HwOp::ControlPinsDeclare), 1u);
  EXPECT_EQ(b.host().HwCount(sim::HwOp::PinConfigure), 0u);

  // With the same ALE and CLE lines as before, the dedicated WE and OE pair is refused, and the
  // error carries no text.
  ExpectError(b.Run([&] { b.api().InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A5, PIN_A4); }), 32, nullptr);
}

// A pin that is not an address line, be it PIN_NC or a number outside their range, must give an
// empty mask and not some shifted bit.
TEST(InitPins, AddressLineMasks) {
  EXPECT_EQ(NANDHardwareAPI::GetAdxRegValue(PIN_A0), 0x1u);
  EXPECT_EQ(NANDHardwareAPI::GetAdxRegValue(PIN_A31), 0x80000000u);
  EXPECT_EQ(NANDHardwareAPI::GetAdxRegValue(PIN_NC), 0u);
  EXPECT_EQ(NANDHardwareAPI::GetAdxRegValue((PIN_NAME_E)159), 0u);
  EXPECT_EQ(NANDHardwareAPI::GetAdxRegValue((PIN_NAME_E)192), 0u);
}

TEST(PinSet, CeSwitchAdapterDrivesOnlyActiveDuts) {
  sim::Config cfg = MakeConfig({8, 0}, true);
  cfg.host.job_sockets = 0x5;  // DUTs 1 and 3
  Bench b(cfg);
  ASSERT_TRUE(b.Init().ok());
  // The four chip-enable bits, 0 to 3, start low. High raises all four, 0x30 | 0xF = 0x3F. Low
  // pulls down just the job's DUTs, 0x3F & ~0x5 = 0x3A, so DUT2 and DUT4 stay deselected.
  b.Wr32(kCtrl, 0x30);
  ASSERT_TRUE(b.Run([&] { b.api().PinSet(PIN_CE, PIN_HIGH); }).ok());
  EXPECT_EQ(b.Rd32(kCtrl), 0x3Fu);
  ASSERT_TRUE(b.Run([&] { b.api().PinSet(PIN_CE, PIN_LOW); }).ok());
  EXPECT_EQ(b.Rd32(kCtrl), 0x3Au);
  // A level that is neither low nor high raises an error. The count of 0 after it shows that none
  // of the chip-enable calls was passed to the host.
  ExpectError(b.Run([&] { b.api().PinSet(PIN_CE, (PIN_LEVEL_E)2); }), 553, nullptr);
  EXPECT_EQ(b.host().HwCount(sim::HwOp::HostPinSet), 0u);
  // Other pins still go to the host.
  ASSERT_TRUE(b.Run([&] { b.api().PinSet(PIN_WP, PIN_HIGH); }).ok());
  EXPECT_EQ(b.host().HwCount(sim::HwOp::HostPinSet), 1u);
}

TEST(PinSet, StandardAdapterAsksTheHost) {
  Bench b(FpgaKind{8, 0});
  ASSERT_TRUE(b.Init().ok());
  ASSERT_TRUE(b.Run([&] { b.api().PinSet(PIN_CE, PIN_LOW); }).ok());
  const sim::HwCall& h = b.host().HwCalls().back();
  EXPECT_EQ(h.op, sim::HwOp::HostPinSet);
  EXPECT_EQ((std::vector<u32>(h.args, h.args + 4)), (std::vector<u32>{PIN_CE, PIN_LOW, 0, 0}));
}

struct ExtPinCase {
  PIN_NAME_E pin;
  unsigned nibble;
};

class ExtPins : public ::testing::TestWithParam<ExtPinCase> {};

TEST_P(ExtPins, SetAndClearTheirNibble) {
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  // Each pin owns four bits, one per DUT. High ORs the mask in, so 0xA followed by 0x1 gives 0xB;
  // low clears, 0xB & ~0x2 = 0x9. A bad level must leave that 0x9 in place. For PIN_26 the nibble
  // starts at bit 20.
  const u32 shift = 4 * GetParam().nibble;
  b.Wr32(kExtPin, 0);
  ASSERT_TRUE(b.Run([&] { b.api().ExtPinSet(GetParam().pin, PIN_HIGH, 0xA); }).ok());
  EXPECT_EQ(b.Rd32(kExtPin), 0xAu << shift);
  // Only the four DUT bits of the mask reach the pin's nibble.
  ASSERT_TRUE(b.Run([&] { b.api().ExtPinSet(GetParam().pin, PIN_HIGH, 0xF1); }).ok());
  EXPECT_EQ(b.Rd32(kExtPin), 0xBu << shift);
  ASSERT_TRUE(b.Run([&] { b.api().ExtPinSet(GetParam().pin, PIN_LOW, 0x2); }).ok());
  EXPECT_EQ(b.Rd32(kExtPin), 0x9u << shift);
  ExpectError(b.Run([&] { b.api().ExtPinSet(GetParam().pin, (PIN_LEVEL_E)2, 0x1); }), 39, nullptr);
  EXPECT_EQ(b.Rd32(kExtPin), 0x9u << shift);
}

INSTANTIATE_TEST_SUITE_P(Pins, ExtPins,
                         ::testing::Values(ExtPinCase{PIN_EXT1, 0}, ExtPinCase{PIN_EXT2, 1},
                                           ExtPinCase{PIN_EXT3, 2}, ExtPinCase{PIN_EXT4, 3},
                                           ExtPinCase{PIN_CE, 4}, ExtPinCase{PIN_CE_ALT, 4},
                                           ExtPinCase{PIN_26, 5}));

TEST(ExtPin, OtherPinsAreRefused) {
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  b.Wr32(kExtPin, 0);
  ExpectError(b.Run([&] { b.api().ExtPinSet(PIN_WP, PIN_HIGH, 0x1); }), 39, nullptr);
  EXPECT_EQ(b.Rd32(kExtPin), 0u);
}

TEST(ExtPin, EnableDrivesTheNibblesTheControlRegisterSelects) {
  Bench b(FpgaKind{0xF110, 5});
  b.InitWithoutSelfTest();
  const hw::BusAddr prog_ctrl = sim::addr::kProgCtrlReg;
  // The two settings select three nibbles each and together cover all six. The second result holds
  // none of the first one's nibbles, so enabling rewrites the pin register instead of adding to
  // it. Bit 0x4000 is the enable: true sets it, false clears it, and the select bits are kept.
  b.Wr16(prog_ctrl, 0x4 | 0x20 | 0x8000);
  ASSERT_TRUE(b.Run([&] { b.api().ExtPinEnable(true); }).ok());
  EXPECT_EQ(b.Rd32(kExtPin), 0xF0000u | 0xF00u | 0xF00000u);
  EXPECT_EQ(b.Rd16(prog_ctrl), 0x4 | 0x20 | 0x8000 | 0x4000);
  b.Wr16(prog_ctrl, 0x8 | 0x10 | 0x40 | 0x4000);
  ASSERT_TRUE(b.Run([&] { b.api().ExtPinEnable(true); }).ok());
  EXPECT_EQ(b.Rd32(kExtPin), 0xFu | 0xF0u | 0xF000u);
  ASSERT_TRUE(b.Run([&] { b.api().ExtPinEnable(false); }).ok());
  EXPECT_EQ(b.Rd16(prog_ctrl), 0x8 | 0x10 | 0x40);
}

TEST(ExtPin, RevisionFourHasNoDutSpecificChipEnable) {
  Bench b(FpgaKind{0xF110, 4});
  b.InitWithoutSelfTest();
  // The same FPGA version at revision 5 accepts these calls, so the revision decides. Both entry
  // points must stop at the support check.
  const char* text = "assert failed: IsDUTSpecificCESupported()==true";
  ExpectError(b.Run([&] { b.api().ExtPinSet(PIN_EXT1, PIN_HIGH, 0x1); }), 32, text);
  ExpectError(b.Run([&] { b.api().ExtPinEnable(true); }), 32, text);
}

TEST(DataPins, CeSwitchAdapterDrivesOneGangCycleWithTheOscillatorBit) {
  Bench b(FpgaKind{8, 0}, true);
  ASSERT_TRUE(b.Init().ok());
  b.prog().GetTrace().Start(sim::TraceFilter{false, true, 0xF, B, B + 0x1FF, 1000});
  ASSERT_TRUE(b.Run([&] { b.api().SetDataPins(0x5AA5, true); }).ok());
  ASSERT_TRUE(b.Run([&] { b.api().SetDataPins(0, false); }).ok());
  b.prog().GetTrace().Stop();
  // Per call: control |= 0x40, oscillator |= 0x40, one port access,
  // oscillator &= ~0x40.
  struct Step {
    u32 addr;
    bool write;
  };
  // A read-modify-write shows up as a read and a write, so one call makes 2 + 2 + 1 + 2 = 7
  // accesses.
  const Step once[] = {{kCtrl, false},        {kCtrl, true},          {sim::addr::kOscReg, false},
                       {sim::addr::kOscReg, true}, {sim::addr::kGangPort, true}, {sim::addr::kOscReg, false},
                       {sim::addr::kOscReg, true}};
  const std::vector<sim::RegAccess>& regs = b.prog().GetTrace().Registers();
  ASSERT_EQ(regs.size(), 14u);
  for (size_t k = 0; k < regs.size(); ++k) {
    const Step& s = once[k % 7];
    // The second call reads the port instead of writing it; that is access 7 + 4 = 11, counted
    // from 0.
    const bool read_call = k >= 7 && k % 7 == 4;
    EXPECT_EQ(regs[k].addr, s.addr) << k;
    EXPECT_EQ(regs[k].write, s.write && !read_call) << k;
  }
  EXPECT_EQ(regs[4].value, 0x5AA5u);
  EXPECT_EQ(regs[3].value & 0x40, 0x40u);
  EXPECT_EQ(regs[6].value & 0x40, 0u);
  EXPECT_EQ(b.Rd32(kCtrl) & 0x40, 0x40u);
}

TEST(DataPins, OtherAdaptersTouchNothing) {
  Bench b(FpgaKind{8, 0});
  ASSERT_TRUE(b.Init().ok());
  // On this adapter the call must return without a single bus access, so neither the registers nor
  // the data port change.
  const u64 before = b.bus().Accesses();
  ASSERT_TRUE(b.Run([&] { b.api().SetDataPins(0xFFFF, true); }).ok());
  EXPECT_EQ(b.bus().Accesses(), before);
}

}  // namespace
