// The assembled programmer and its link to the simulated host: sockets, read
// mode, supplies, pins and I/O enable as the host's calls drive them.
#include <gtest/gtest.h>

#include "platform/hwreg.h"
#include "sim/AddressMap.h"
#include "sim/Checker.h"
#include "sim/Programmer.h"
#include "tests/sim/FpgaPorts.h"

namespace {

using sim::Config;
using sim::Programmer;

// Bits 15 to 12 are the DUT mask with DUT 1 lowest, and bits 9 and 8 the index of the DUT being
// read.
u16 SocketReg() { return hw::At<u16>(sim::addr::kSocketReg)[0]; }
u16 ControlReg() { return hw::At<u16>(sim::addr::kProgCtrlReg)[0]; }

// Host socket numbers and internal ones differ. Disabling host socket 1 clears DUT 4 (0xF to 0x7),
// while fail mask 0x2 clears DUT 2 (0x7 to 0x5). Making host socket 1 active again brings back DUT
// 4 alone, giving 0xD.
TEST(Programmer, SocketStatesDriveTheDutMask) {
  Programmer prog;
  sim::Host& host = prog.GetHost();
  EXPECT_EQ(SocketReg() >> 12, 0xF);
  host.SocketStateSet(SOCKET_STATE_DISABLED, 1);  // host socket 1 = DUT 4
  EXPECT_EQ(SocketReg() >> 12, 0x7);
  host.SocketsFail(AlgorithmTypes::PROGRAM, 0x2, 0x100, 0);  // internal socket 1 = DUT 2
  EXPECT_EQ(SocketReg() >> 12, 0x5);
  host.SocketStateSet(SOCKET_STATE_ACTIVE, 1);
  EXPECT_EQ(SocketReg() >> 12, 0xD);
}

TEST(Programmer, ReadModeSwitchesMaskAndIndexAndRestoresThem) {
  Config c = Config::Default();
  c.host.job_sockets = 0xE;  // DUTs 2..4
  Programmer prog(c);
  ASSERT_EQ(SocketReg() >> 12, 0xE);
  prog.ReadModeSet(1);  // nothing saved: no change
  EXPECT_EQ(SocketReg() >> 12, 0xE);
  prog.GetHost().ReadModeSet(2);
  // DUT 1 is not in the job, so the first active one is chosen: mask 0x2 in the top bits and index
  // 1 in bits 9 and 8.
  EXPECT_EQ(SocketReg() & 0xF300, 0x2100);  // only DUT 2, index 1
  EXPECT_EQ(ControlReg() & 0x200, 0x200);
  // Leaving read mode puts back the saved mask 0xE and clears control bit 0x200.
  prog.GetHost().ReadModeSet(1);
  EXPECT_EQ(SocketReg() >> 12, 0xE);
  EXPECT_EQ(ControlReg() & 0x200, 0);
}

TEST(Programmer, ReadModeWithNoActiveSocketEnablesNone) {
  Config c = Config::Default();
  c.host.job_sockets = 0;
  Programmer prog(c);
  prog.ReadModeSet(2);
  // With no socket to choose, mask and index are both 0, yet the mode counts as on and still has
  // to be left.
  EXPECT_EQ(SocketReg() & 0xF300, 0);
  EXPECT_TRUE(prog.ReadModeOn());
  prog.ReadModeSet(1);
  EXPECT_FALSE(prog.ReadModeOn());
}

TEST(Programmer, ConfiguredReadDutAndTheSinglePort) {
  Config c = Config::Default();
  // read_dut counts from 0, so 2 is DUT 3: mask 0x4 and index 2 make 0x4200.
  c.adapter.read_dut = 2;
  Programmer prog(c);
  prog.PowerSockets();
  prog.HostPinSet(PIN_CE, PIN_LOW, 0, 0);
  prog.ReadModeSet(2);
  EXPECT_EQ(SocketReg() & 0xF300, 0x4200);
  test::FpgaPorts p;
  p.Cmd(0x90);
  p.Addr(0);
  // The ID command reaches just the DUT in the mask, and the single port returns that device's
  // first ID byte.
  EXPECT_EQ(prog.Device(2)->Counters().id_reads, 1u);
  EXPECT_EQ(prog.Device(0)->Counters().id_reads, 0u);
  EXPECT_EQ(*p.single, 0x01);
}

TEST(Programmer, SupplyAPowersDevicesInsideTheirRange) {
  Programmer prog;
  sim::Host& host = prog.GetHost();
  host.SupplyASet(330, false);
  EXPECT_FALSE(prog.Device(0)->Powered());  // pending until applied
  // Applying supply B also applies the pending supply A setting.
  host.SupplyBSet(0, true);
  EXPECT_TRUE(prog.Device(0)->Powered());
  host.SupplyASet(0, true);
  EXPECT_FALSE(prog.Device(3)->Powered());
  sim::ExpectViolation("programmer", "VCC out of range");
  host.SupplyASet(500, true);
  // A voltage outside the device's range is recorded and leaves the device unpowered.
  EXPECT_FALSE(prog.Device(0)->Powered());
}

TEST(Programmer, PinsDriveControlBitsChipEnablesAndWriteProtect) {
  Config c = Config::Default();
  // Just socket 1 gets a second die, so the alternate chip enable has something to select there
  // and nothing on device 0.
  c.sockets[1].geometry = sim::NandGeometry::TwoDie();
  Programmer prog(c);
  prog.PowerSockets();
  sim::Host& host = prog.GetHost();
  host.HostPinSet(PIN_A29, PIN_HIGH, 0, 0);
  // Address pin A29 maps to bit 29 of the FPGA control register.
  EXPECT_EQ(prog.GetFpga().ControlReg(), 0x20000000u);
  host.HostPinSet(PIN_A29, PIN_LOW, 0, 0);
  EXPECT_EQ(prog.GetFpga().ControlReg(), 0u);
  host.HostPinSet(PIN_CE, PIN_LOW, 0, 0);
  EXPECT_TRUE(prog.Device(0)->Selected());
  host.HostPinSet(PIN_CE, PIN_HIGH, 0, 0);
  host.HostPinSet(PIN_CE_ALT, PIN_LOW, 0, 0);
  EXPECT_FALSE(prog.Device(0)->Selected());
  EXPECT_TRUE(prog.Device(1)->Selected());  // its second die
  host.HostPinSet(PIN_WP, PIN_HIGH, 0, 0);
  EXPECT_EQ(prog.Device(1)->Status() & 0x80, 0x80);
  sim::ExpectViolation("programmer", "pin level");
  // A level that is neither low nor high is recorded and ignored: write protect stays high, as
  // status bit 7 shows.
  host.HostPinSet(PIN_WP, (PIN_LEVEL_E)2, 0, 0);
  EXPECT_EQ(prog.Device(1)->Status() & 0x80, 0x80);
  host.HostPinSet(PIN_A19, PIN_LOW, 0, 0);
  EXPECT_EQ(prog.PinLevel(PIN_A19), 0);
  // A pin that was not driven reports -1, which keeps it apart from one driven low.
  EXPECT_EQ(prog.PinLevel(PIN_EXT1), -1);
}

TEST(Programmer, DeviceIoEnableGatesCycles) {
  Programmer prog;
  prog.PowerSockets();
  prog.HostPinSet(PIN_CE, PIN_LOW, 0, 0);
  prog.GetHost().DeviceIoEnable(false);
  test::FpgaPorts p;
  // With I/O disabled the command is recorded as a violation and dropped, so the reset count stays
  // 0. The same write after enabling counts 1.
  sim::ExpectViolation("fpga", "I/O disabled");
  p.Cmd(0xFF);
  EXPECT_EQ(prog.Device(0)->Counters().resets, 0u);
  prog.GetHost().DeviceIoEnable(true);
  p.Cmd(0xFF);
  EXPECT_EQ(prog.Device(0)->Counters().resets, 1u);
}

TEST(Programmer, EmptySocketsAndDefaults) {
  Config c = Config::Default();
  c.sockets[3].present = false;
  Programmer prog(c);
  EXPECT_EQ(prog.Device(3), nullptr);
  EXPECT_EQ(prog.GetFpga().Kind(), sim::FpgaKind::STANDARD);
  EXPECT_EQ(hw::At<u32>(sim::addr::kFpgaVersionReg)[0], 0x0009u);
  EXPECT_EQ(prog.GetBoard().Or(3), 0xFFC00030u);
  // A second Programmer cannot be built while the first one lives.
  EXPECT_THROW(Programmer second, std::logic_error);
}

// spoil changes one setting of a default configuration, and field is the text the exception
// message must contain.
struct BadConfig {
  const char* field;
  void (*spoil)(Config&);
};

class ProgrammerRejects : public ::testing::TestWithParam<BadConfig> {};

TEST_P(ProgrammerRejects, NamingTheField) {
  Config c = Config::Default();
  GetParam().spoil(c);
  // Only invalid_argument is accepted; another exception type escapes the handler and fails the
  // test.
  try {
    Programmer prog(c);
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().field), std::string::npos) << e.what();
  }
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in BadConfig.
// A read_dut of 4 is the first index past the four sockets.
INSTANTIATE_TEST_SUITE_P(
    Fields, ProgrammerRejects,
    ::testing::Values(BadConfig{"board.type", [](Config& c) { c.board.type = 3; }},
                      BadConfig{"board.wait_states", [](Config& c) { c.board.wait_states = 16; }},
                      BadConfig{"adapter.cle_line", [](Config& c) { c.adapter.cle_line = 28; }},
                      BadConfig{"adapter.read_dut", [](Config& c) { c.adapter.read_dut = 4; }},
                      BadConfig{"sockets[2].geometry", [](Config& c) { c.sockets[2].geometry.bus_width = 4; }},
                      BadConfig{"sockets[0].factory_bad", [](Config& c) { c.sockets[0].factory_bad = {{5000}}; }}));

}  // namespace
