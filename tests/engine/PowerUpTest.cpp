// Power-up, power-down and the ID checks on the simulated programmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/engine/PowerFixture.h"

namespace enginetest {
namespace {

using sim::HwOp;

// Host calls of the kinds a test follows, with their first two arguments.
std::vector<std::vector<u32>> HostCalls(sim::Host& h, std::vector<HwOp> kinds) {
  std::vector<std::vector<u32>> v;
  for (const sim::HwCall& c : h.HwCalls())
    if (std::find(kinds.begin(), kinds.end(), c.op) != kinds.end())
      v.push_back({(u32)c.op, c.args[0], c.args[1]});
  return v;
}

std::vector<u32> Call(HwOp op, u32 a0, u32 a1 = 0) { return {(u32)op, a0, a1}; }

// The command bytes of a reset as ResetDie sends them: FFh and its status
// poll, then read mode at block 0, page 0 (status poll, 00h and address,
// status poll, 00h again).
const std::vector<u16> kReset = {0xFF, 0x70, 0x70, 0x00, 0x70, 0x00};

void Append(std::vector<u16>& v, const std::vector<u16>& more) {
  v.insert(v.end(), more.begin(), more.end());
}

class PowerUpJob : public PowerTest {};

// This build's device: marks 0x00 on socket 2 in page 0 of blocks 5 and 17.
TEST_F(PowerUpJob, ScansEveryBlockAndHandsTheFactoryMarksToTheScheme) {
  Mark(2, 5);
  Mark(2, 17);
  StartJob();
  TraceOn();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  prog().GetTrace().Stop();

  // Supplies in the device's order, WP low before them and high after, the
  // device I/O on last.
  EXPECT_EQ(HostCalls(host(), {HwOp::SupplyA, HwOp::SupplyB, HwOp::SupplyC, HwOp::DeviceIoEnable}),
            (std::vector<std::vector<u32>>{Call(HwOp::SupplyA, 330, 0), Call(HwOp::SupplyC, 300, 0),
                                           Call(HwOp::SupplyB, 800, 1),
                                           Call(HwOp::DeviceIoEnable, 1)}));
  std::vector<std::vector<u32>> wp;
  for (const sim::HwCall& c : host().HwCalls()) {
    if (c.op == HwOp::HostPinSet && c.args[0] == PIN_WP) wp.push_back(Call(c.op, c.args[1]));
    if (c.op == HwOp::SupplyB || c.op == HwOp::DeviceIoEnable) wp.push_back(Call(c.op, c.args[0]));
    if (c.op == HwOp::BadBlockMemOp) wp.push_back(Call(c.op, c.args[0]));
  }
  EXPECT_EQ(wp, (std::vector<std::vector<u32>>{
                    Call(HwOp::HostPinSet, PIN_LOW), Call(HwOp::SupplyB, 800),
                    Call(HwOp::HostPinSet, PIN_HIGH), Call(HwOp::DeviceIoEnable, 1),
                    Call(HwOp::BadBlockMemOp, 0), Call(HwOp::BadBlockMemOp, 1)}));

  // One reset; 256 ID rounds; the reset that closes the ID loop and the one
  // that opens the scan; one ID check and two mark reads per block; the
  // reset that closes the scan and the last one.
  std::vector<u16> want = kReset;
  for (int i = 0; i < 256; ++i) want.push_back(0x90);
  Append(want, kReset);
  Append(want, kReset);
  for (int b = 0; b < 1024; ++b) Append(want, {0x90, 0x00, 0x30, 0x70, 0x00, 0x00, 0x30, 0x70, 0x00});
  Append(want, kReset);
  Append(want, kReset);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Commands(d), want) << "DUT " << d + 1;

  // The mark reads of block 5 address column 2048 of pages 0 and 1.
  std::vector<std::vector<u16>> reads;
  std::vector<sim::NandCycle> cyc = Cycles(2);
  for (size_t i = 0; i + 5 < cyc.size(); ++i) {
    if (cyc[i].kind != sim::CycleKind::CMD || cyc[i].value != 0x00 ||
        cyc[i + 5].kind != sim::CycleKind::CMD || cyc[i + 5].value != 0x30)
      continue;
    std::vector<u16> a;
    for (size_t k = i + 1; k < i + 5; ++k) a.push_back(cyc[k].value);
    if ((a[2] | a[3] << 8) / 64 == 5) reads.push_back(a);
  }
  EXPECT_EQ(reads, (std::vector<std::vector<u16>>{{0x00, 0x08, 0x40, 0x01}, {0x00, 0x08, 0x41, 0x01}}));

  for (u32 b = 0; b < 1024; ++b) EXPECT_EQ(BadOn(b), b == 5 || b == 17 ? 0x04 : 0) << "block " << b;
  EXPECT_EQ(Logged("StdNand::IDCheckLoop: count = 256"), 1u);
  EXPECT_EQ(Logged("Skt4 bad blocks= < 0>"), 1u);
  EXPECT_EQ(Logged("Skt3 bad blocks= < 0>"), 1u);
  EXPECT_EQ(Logged("Skt2 bad blocks= < 2> 5, 17,"), 1u);
  EXPECT_EQ(Logged("Skt1 bad blocks= < 0>"), 1u);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(DebugIndex("read 0x"), -1);
}

}  // namespace
}  // namespace enginetest
