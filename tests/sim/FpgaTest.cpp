// The FPGA's processor path: register map, control lines, gang and single
// ports with their compare logic, checked through the registers and then by
// what the four devices hold.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "sim/Checker.h"
#include "sim/Cpu.h"
#include "sim/Programmer.h"
#include "tests/sim/FpgaPorts.h"

namespace {

using sim::Config;
using sim::Programmer;
using test::FpgaPorts;

// A programmer whose four DUTs are powered, chip enabled and not write protected, so that a port
// cycle reaches each of them unless a test takes one away. Devices are indexed from 0 while the
// DUT numbers in messages start at 1. A derived fixture passes its own configuration.
class FpgaTest : public ::testing::Test {
 protected:
  explicit FpgaTest(Config c = Config::Default()) : prog(c) {
    prog.PowerSockets();
    prog.HostPinSet(PIN_WP, PIN_HIGH, 0, 0);
    prog.HostPinSet(PIN_CE, PIN_LOW, 0, 0);
  }
  sim::NandDevice& dev(int d) { return *prog.Device(d); }
  Programmer prog;
  FpgaPorts p;
};

TEST_F(FpgaTest, CommandReachesOnlyEnabledChipEnabledDuts) {
  // The top nibble holds one enable bit per DUT: 0xB is bits 0, 1 and 3. With CE# then raised on
  // DUT 2, just DUTs 1 and 4 take the command.
  prog.GetBoard().SetSocketReg(0xB000);  // DUTs 1, 2 and 4
  dev(1).SetCe(PIN_CE, true);
  p.Cmd(0x90);
  p.Addr(0x00);
  EXPECT_EQ(dev(0).Counters().id_reads, 1u);
  EXPECT_EQ(dev(1).Counters().id_reads, 0u);  // CE# high
  EXPECT_EQ(dev(2).Counters().id_reads, 0u);  // not enabled
  EXPECT_EQ(dev(3).Counters().id_reads, 1u);
  *p.cmp_mask = 0xFF00;
  // DUT 2 does not respond: its lines read 0xFF and it is flagged.
  EXPECT_EQ(p.Compare(0x01), 0x2);
  EXPECT_EQ(p.dut_data[1], 0x00FF);
  EXPECT_EQ(p.dut_data[0], 0x0001);
  // The second ID byte. DUT 3 is not enabled and raises no flag in either compare, unlike DUT 2,
  // which is enabled but silent.
  EXPECT_EQ(p.Compare(0xF1), 0x2);
}

TEST_F(FpgaTest, PerDutAddressBytesPutDifferentRowsOnDifferentDuts) {
  // Rows 0x0507 on DUTs 1 and 3, 0x0587 on DUTs 2 and 4.
  p.Cmd(0x80);
  // Two shared column bytes come first, then the low and the high row byte per DUT: 0x87 and 0x05
  // make row 0x0587.
  p.Addr(0);
  p.Addr(0);
  p.AddrPerDut({0x07, 0x87, 0x07, 0x87});
  p.AddrPerDut({0x05, 0x05, 0x05, 0x05});
  // AddrPerDut has to put the select back, or the data byte that follows would be taken from the
  // socket address registers.
  EXPECT_EQ(*p.addr_sel, 0);
  *p.gang = 0x3C;
  p.Cmd(0x10);
  EXPECT_EQ(p.WaitReady(), 0);
  for (int d = 0; d < 4; ++d) {
    u32 row = d % 2 ? 0x0587 : 0x0507, other = d % 2 ? 0x0507 : 0x0587;
    EXPECT_EQ(dev(d).Peek(row, 0, 1)[0], 0x3C) << "DUT " << d + 1;
    // The two rows differ in bit 7 alone, so a DUT that took its neighbour's address byte would
    // have the other row programmed.
    EXPECT_FALSE(dev(d).Programmed(other)) << "DUT " << d + 1;
  }
}

TEST_F(FpgaTest, AddressSelectIsAPerBitSelector) {
  for (int d = 0; d < 4; ++d) p.skt_addr[d] = (u16)(0x10 * (d + 1));
  p.Cmd(0x80);
  for (int i = 0; i < 4; ++i) p.Addr(0);
  *p.addr_sel = 0x00F0;
  *p.gang = 0x0A;  // DUT d gets 0x0A & 0x0F | 0x10 (d + 1)
  *p.addr_sel = 0;
  p.Cmd(0x10);
  p.WaitReady();
  // For DUT 3 the high nibble comes from its register 0x30 and the low one from the port's 0x0A,
  // so it holds 0x3A.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(dev(d).Peek(0, 0, 1)[0], (u8)(0x10 * (d + 1) | 0x0A));
}

TEST_F(FpgaTest, FlagsFollowCompareValueMaskAndPerSocketMode) {
  std::vector<u8> page = {0x11, 0x22, 0x33, 0x44};
  p.Program(3, page);
  dev(2).Poke(3, 0, {0x10});  // DUT 3 differs in bit 0 of the first byte
  p.ReadSetUp(3);
  // Bit d of the flags stands for device d, so DUT 3 gives 0x4. Each gang read also moves on by
  // one byte, so the compares below have to follow the page's order 0x11, 0x22, 0x33, 0x44.
  EXPECT_EQ(p.Compare(0x11), 0x4);
  EXPECT_EQ(p.dut_data[2], 0x10);
  *p.cmp_mask = 0x0001;
  EXPECT_EQ(p.Compare(0x23), 0x0);  // the differing bit is masked
  *p.cmp_mask = 0xFF00;
  // NAND mode 0x8: each lane against its own socket address register.
  *p.nand_mode = 0x8;
  p.skt_addr[0] = 0x33;
  p.skt_addr[1] = 0x33;
  p.skt_addr[2] = 0x00;
  p.skt_addr[3] = 0x33;
  // The compare value register still holds 0x23 from the last compare; if it were used here, all
  // four lanes would differ from 0x33. Only the register of DUT 3, set to 0x00, may raise a flag.
  EXPECT_EQ(*p.gang, 0x4);
  *p.nand_mode = 0;
  EXPECT_EQ(p.Compare(0x44), 0x0);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(p.dut_data[d], 0x44);
}

TEST_F(FpgaTest, SinglePortReadsAndWritesTheIndexedDut) {
  p.Program(0, {0x55});
  dev(2).Poke(0, 0, {0x15});
  p.ReadSetUp(0);
  *p.socket = 0xF200;  // read index 2 = DUT 3
  EXPECT_EQ(*p.single, 0x15);
  // The read on the single port clocked DUT 3 alone, which puts it one data cycle ahead of DUT 1.
  EXPECT_EQ(dev(0).Counters().dout_cycles, dev(2).Counters().dout_cycles - 1);
  *p.socket = 0x1200;  // DUT 3 not enabled
  // The index still names DUT 3 while the enable nibble 0x1 leaves only DUT 1, so the read gives
  // all ones and an entry.
  sim::ExpectViolation("fpga", "single port");
  EXPECT_EQ(*p.single, 0xFFFF);
}

TEST_F(FpgaTest, DataPinDriveMovesNoCycle) {
  // While this value is set, accesses to the gang port reach no device: the command is not counted
  // and the read gives 0.
  hw::At<u32>(sim::addr::kOscReg)[0] = 0x40;
  p.Cmd(0x90);
  EXPECT_EQ((u16)*p.gang, 0);
  EXPECT_EQ(dev(0).Counters().cmd_cycles, 0u);
  EXPECT_EQ(dev(0).Counters().dout_cycles, 0u);
}

TEST_F(FpgaTest, LineAndRegisterMisuseIsRecorded) {
  sim::ExpectViolation("fpga", "ALE and CLE high");
  sim::ExpectViolation("fpga", "read with ALE or CLE high");
  sim::ExpectViolation("fpga", "read-only");
  sim::ExpectViolation("fpga", "unused resource");
  sim::ExpectViolation("fpga", "byte swap not modelled");
  *p.ctrl = p.ale | p.cle;
  *p.gang = 0x90;
  // With both lines high the write must not be taken as a command.
  EXPECT_EQ(dev(0).Counters().cmd_cycles, 0u);
  *p.ctrl = p.cle;
  u16 strobed = *p.gang;  // still strobes
  (void)strobed;
  *p.ctrl = 0;
  // This write and the two after it go to registers that the processor can only read.
  hw::At<u32>(sim::addr::kFpgaVersionReg)[0] = 1;
  p.dut_data[0] = 1;
  hw::At<u32>(sim::addr::kFpgaBase + 0xA4)[0] = 1;
  EXPECT_EQ((u32)hw::At<u32>(sim::addr::ResourceAddr(10))[0], 0xFFFFFFFFu);
  *p.socket = 0xF800;
  // The socket value written just before, followed by a command, accounts for the byte swap entry.
  p.Cmd(0xFF);
}

TEST_F(FpgaTest, CyclesToUnpoweredOrDisabledDevicesAreDropped) {
  sim::ExpectViolation("fpga", "unpowered");
  sim::ExpectViolation("fpga", "I/O disabled");
  dev(0).SetPower(false);
  prog.GetSocket(1).io_enabled = false;
  p.Cmd(0xFF);
  EXPECT_EQ(dev(0).Counters().resets, 0u);
  EXPECT_EQ(dev(1).Counters().resets, 0u);
  // The third device did reset, so the command was sent and was dropped just for the first two.
  EXPECT_EQ(dev(2).Counters().resets, 1u);
}

TEST_F(FpgaTest, StorageRegistersReadBackEveryBit) {
  const u32 regs16[] = {sim::addr::kSktAddrReg1, sim::addr::kSktAddrReg1 + 6, sim::addr::kAddrSelectReg,
                        sim::addr::kAuxReg, sim::addr::kNandModeReg, sim::addr::kCompValueReg,
                        sim::addr::kCompMaskReg};
  // 0xA5C3 has ones and zeros in both bytes, so a lost or swapped byte would show.
  for (u32 a : regs16) {
    hw::At<u16>(a)[0] = 0xA5C3;
    EXPECT_EQ(hw::At<u16>(a)[0], 0xA5C3) << std::hex << a;
  }
  const u32 regs32[] = {sim::addr::kOscReg, sim::addr::kOscFreqReg, sim::addr::kFpgaBase + 0x80,
                        sim::addr::kFpgaBase + 0xA0, sim::addr::kFpgaBase + 0xB0, 0xFA800218, 0xFA80024C,
                        sim::addr::kFpgaBase + 0x250};
  for (u32 a : regs32) {
    hw::At<u32>(a)[0] = 0xDEADBEEF;
    EXPECT_EQ(hw::At<u32>(a)[0], 0xDEADBEEFu) << std::hex << a;
  }
  // A byte at offset 1 of a 32-bit register is bits 23..16.
  *p.ctrl = 0x11223344;
  EXPECT_EQ(hw::At<u8>(sim::addr::kFpgaCtrlReg + 1)[0], 0x22);
  EXPECT_EQ(hw::At<u16>(sim::addr::kFpgaCtrlReg + 2)[0], 0x3344);
  *p.ctrl = 0;
}

TEST_F(FpgaTest, AGangPageProgramAndVerifyLandsOnEveryDevice) {
  std::vector<u8> page(2112);
  // The pattern steps by 31 and repeats after 256 bytes, so a byte lost or doubled on the way
  // shifts all that follow and is seen.
  for (size_t i = 0; i < page.size(); ++i) page[i] = (u8)(i * 31 + 7);
  sim::Trace& t = prog.GetTrace();
  t.Start();
  // Interrupts are held off around the program so that the traced cycles carry the masked mark
  // checked below.
  u32 irq = IrqSave();
  p.Program(64 * 9 + 2, page);
  IrqRestore(irq);
  t.Stop();
  for (int d = 0; d < 4; ++d) EXPECT_EQ(dev(d).ReadPage(64 * 9 + 2), page) << "DUT " << d + 1;
  std::vector<sim::NandCycle> c = t.CyclesOf(3);
  ASSERT_GT(c.size(), 2112u);
  EXPECT_EQ(c[0].kind, sim::CycleKind::CMD);
  EXPECT_EQ(c[0].value, 0x80);
  EXPECT_TRUE(c[0].masked);
  // Entry 0 is the command, 1 to 4 are the address bytes and 5 is the first data byte, so entry 6
  // is page[1], 38.
  EXPECT_EQ(c[6].kind, sim::CycleKind::DIN);
  EXPECT_EQ(c[6].value, page[1]);
  p.ReadSetUp(64 * 9 + 2);
  u16 flags = 0;
  // The flags are gathered with OR, so one mismatch on any DUT at any byte stays visible at the
  // end.
  for (u8 b : page) flags |= p.Compare(b);
  EXPECT_EQ(flags, 0);
}

class CeSwitchTest : public FpgaTest {
 protected:
  static Config Cfg() {
    Config c = Config::Default();
    c.adapter.ce_switch = true;
    return c;
  }
  // On this adapter the low four control bits are the chip enables, so the latch bits of the port
  // helper have to move to 0x20 and 0x10.
  CeSwitchTest() : FpgaTest(Cfg()) {
    p.ale = 0x20;
    p.cle = 0x10;
  }
};

TEST_F(CeSwitchTest, ControlBitsSelectDuts) {
  *p.ctrl = 0xF & ~0x5u;  // CE# low on DUTs 1 and 3
  // The control register holds 0xA, with bits 0 and 2 low. Cmd sets and clears only its own latch
  // bit, so this selection stays in force through the command.
  p.Cmd(0xFF);
  EXPECT_EQ(dev(0).Counters().resets, 1u);
  EXPECT_EQ(dev(1).Counters().resets, 0u);
  EXPECT_EQ(dev(2).Counters().resets, 1u);
  EXPECT_EQ(dev(3).Counters().resets, 0u);
}

// --- FPGA kinds ---------------------------------------------------------------

struct KindCase {
  u16 version;
  u8 revision;
  sim::FpgaKind kind;
  // Which RAM the kind maps: win1 from 0x10000, cpu_bram the blocks around 0x12000, 0x18000 and
  // 0x287FC, records the bit error list at 0x16000.
  bool win1, cpu_bram, records;
};

class FpgaKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FpgaKinds, VersionAndRamFollowTheKind) {
  Config c = Config::Default();
  c.fpga.version = GetParam().version;
  c.fpga.revision = GetParam().revision;
  Programmer prog(c);
  EXPECT_EQ(prog.GetFpga().Kind(), GetParam().kind);
  // The revision goes into the top byte: version 0xF110 with revision 3 reads as 0x0300F110.
  EXPECT_EQ(hw::At<u32>(sim::addr::kFpgaVersionReg)[0], (u32)GetParam().revision << 24 | GetParam().version);
  sim::Bus& b = prog.GetBus();
  const u32 B = sim::addr::kFpgaBase;
  EXPECT_EQ(b.IsMapped(B + 0x10000) && b.IsMapped(B + 0x15FFC), GetParam().win1);
  // This address belongs to both layouts, so either of them maps it.
  EXPECT_EQ(b.IsMapped(B + 0x12000), GetParam().win1 || GetParam().cpu_bram);
  EXPECT_EQ(b.IsMapped(B + 0x18000) && b.IsMapped(B + 0x1C7FC) && b.IsMapped(B + 0x287FC), GetParam().cpu_bram);
  // Index 254 is the last record word.
  EXPECT_EQ(b.IsMapped(B + 0x16000 + 254 * 4), GetParam().records);
  EXPECT_TRUE(b.IsMapped(B + 0x80) && b.IsMapped(0xFA800218) && b.IsMapped(B + 0x250));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FpgaKinds,
    ::testing::Values(KindCase{0x0007, 0, sim::FpgaKind::STANDARD, false, false, false},
                      KindCase{0x0FFF, 1, sim::FpgaKind::STANDARD, false, false, false},
                      KindCase{0xF019, 0, sim::FpgaKind::STANDARD, false, false, false},
                      KindCase{0x2000, 0, sim::FpgaKind::STANDARD, false, false, false},
                      KindCase{0xF110, 3, sim::FpgaKind::ACCELERATED, true, false, false},
                      KindCase{0xF116, 0, sim::FpgaKind::ACCELERATED, true, false, true},
                      KindCase{0xF112, 2, sim::FpgaKind::SUPER_BOOST, false, true, false},
                      KindCase{0xF117, 0, sim::FpgaKind::SUPER_BOOST, false, true, true}));

TEST(FpgaRecords, TestHookLoadsCountAndRecordsWhichStayReadOnly) {
  Config c = Config::Default();
  c.fpga.version = 0xF116;
  Programmer prog(c);
  // The first value appears whole at offset 0xA4, the list from 0x16000 on; words past the list
  // read 0.
  prog.GetFpga().LoadBitErrors(0x00000203, {0x08020031, 0x01000002});
  EXPECT_EQ(hw::At<u32>(sim::addr::kFpgaBase + 0xA4)[0], 0x203u);
  vu32_p rec = hw::At<u32>(sim::addr::kFpgaBase + 0x16000);
  EXPECT_EQ(rec[0], 0x08020031u);
  EXPECT_EQ(rec[1], 0x01000002u);
  EXPECT_EQ(rec[2], 0u);
  EXPECT_FALSE(prog.GetBus().IsMapped(rec.addr() + 255 * 4));
  sim::ExpectViolation("bus", "read-only");
  // The bus refuses the write, so the hook above is the way for a test to fill the records.
  rec[0] = 0;
  EXPECT_EQ(rec[0], 0x08020031u);
}

TEST(FpgaHooks, StuckBitsAndForcedReadsOnRegistersAndRam) {
  Config c = Config::Default();
  c.fpga.version = 0xF110;
  c.fpga.revision = 5;
  Programmer prog(c);
  sim::Bus& b = prog.GetBus();
  vu16_p cmp = hw::At<u16>(sim::addr::kCompValueReg);
  b.StuckBits(sim::addr::kCompValueReg, 0x0100, 0x0100);
  *cmp = 0x0000;
  EXPECT_EQ(*cmp, 0x0100);
  vu32_p win1 = hw::At<u32>(sim::addr::kFpgaBase + 0x10000);
  // Bit 3 is held low on this one word: 0x78 reads as 0x70, also through its last byte, while the
  // next word is untouched.
  b.StuckBits(win1.addr(), 0x8, 0);
  win1[0] = 0x12345678;
  win1[1] = 0x12345678;
  EXPECT_EQ(win1[0], 0x12345670u);
  EXPECT_EQ(win1[1], 0x12345678u);
  EXPECT_EQ(hw::At<u8>(win1.addr() + 3)[0], 0x70);
  b.ForceRead(sim::addr::kFpgaBase + 0x80, 0x1);
  EXPECT_EQ(hw::At<u32>(sim::addr::kFpgaBase + 0x80)[0], 1u);
  b.ClearHooks();
  // Hooks act on reads alone, so clearing them brings back the values that were really written.
  EXPECT_EQ(*cmp, 0x0000);
  EXPECT_EQ(win1[0], 0x12345678u);
  EXPECT_EQ(hw::At<u32>(sim::addr::kFpgaBase + 0x80)[0], 0u);
}

}  // namespace
