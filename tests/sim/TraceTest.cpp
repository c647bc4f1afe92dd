// The trace: off by default, filtered by DUT and kind, capped.
#include <gtest/gtest.h>

#include "sim/Programmer.h"
#include "tests/sim/FpgaPorts.h"

namespace {

TEST(Trace, OffByDefaultThenFilteredAndCapped) {
  sim::Programmer prog;
  prog.PowerSockets();
  prog.HostPinSet(PIN_CE, PIN_LOW, 0, 0);
  test::FpgaPorts p;
  sim::Trace& t = prog.GetTrace();
  p.Cmd(0xFF);
  EXPECT_TRUE(t.Cycles().empty());
  sim::TraceFilter f;
  f.duts = 0x4;  // DUT 3 only
  f.cap = 3;
  t.Start(f);
  p.WaitReady();  // 70h, then status reads
  p.Cmd(0x90);
  p.Addr(0x00);
  t.Stop();
  ASSERT_EQ(t.Cycles().size(), 3u);
  EXPECT_EQ(t.Cycles()[0].dut, 2);
  EXPECT_EQ(t.Cycles()[0].kind, sim::CycleKind::CMD);
  EXPECT_EQ(t.Cycles()[0].value, 0x70);
  EXPECT_EQ(t.Cycles()[1].kind, sim::CycleKind::DOUT);
  EXPECT_FALSE(t.Cycles()[1].masked);
  EXPECT_GT(t.Dropped(), 0u);
  t.Clear();
  EXPECT_TRUE(t.Cycles().empty());
}

}  // namespace
