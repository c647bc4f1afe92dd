// The simulated bus: decoding, big-endian lanes, violations, hooks, ticks
// and timed components.
#include <gtest/gtest.h>

#include "platform/hwreg.h"
#include "sim/Bus.h"
#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Trace.h"

namespace {

// Plain storage behind the two mapped registers. The id passed to MapRegister is the index into v,
// so 0x1000 lands in v[0] and 0x1004 in v[1]; ids must stay below 4, since neither method checks
// them.
struct Regs : sim::RegisterHandler {
  u32 v[4] = {};
  u32 RegRead(u32 id) override { return v[id]; }
  void RegWrite(u32 id, u32 x) override { v[id] = x; }
};

class BusTest : public ::testing::Test {
 protected:
  // The map leaves holes such as 0x2000 and 0x3000 for the unmapped cases. Install comes last and
  // puts this bus behind the hw::At handles of the tests.
  BusTest() {
    bus.MapRegister(0x1000, 32, &regs, 0, "r32");
    bus.MapRegister(0x1004, 16, &regs, 1, "r16");
    bus.MapRam(0x8000, 64, ram, "ram");
    bus.MapRam(0x9000, 8, rom, "rom", true);
    bus.MapTrap(0xA000, 4, "trap");
    bus.Install();
  }
  sim::Bus bus;
  Regs regs;
  u32 ram[16] = {};
  u32 rom[2] = {0xCAFEF00D, 0};
};

TEST_F(BusTest, NarrowAccessesUseBigEndianLanes) {
  regs.v[0] = 0x11223344;
  EXPECT_EQ(hw::At<u8>(0x1001)[0], 0x22);
  EXPECT_EQ(hw::At<u8>(0x1003)[0], 0x44);
  EXPECT_EQ(hw::At<u16>(0x1000)[0], 0x1122);
  // Offset 2 is bits 15..8, so one byte changes and the rest of the word stays: 0x11223344 becomes
  // 0x1122AA44.
  hw::At<u8>(0x1002)[0] = 0xAA;
  EXPECT_EQ(regs.v[0], 0x1122AA44u);
  hw::At<u16>(0x1002)[0] = 0xBEEF;
  EXPECT_EQ(regs.v[0], 0x1122BEEFu);
  hw::At<u32>(0x8004)[0] = 0x11223344;
  EXPECT_EQ(hw::At<u8>(0x8005)[0], 0x22);
  hw::At<u16>(0x8006)[0] = 0x5566;
  EXPECT_EQ(ram[1], 0x11225566u);
  EXPECT_EQ(hw::At<u32>(0x9000)[0], 0xCAFEF00Du);
}

// The access is a plain function pointer, so its lambda can capture nothing and has to reach the
// bus through hw::At.
struct BadAccess {
  const char* kind;
  void (*access)();
};

class BusViolations : public BusTest, public ::testing::WithParamInterface<BadAccess> {};

TEST_P(BusViolations, AreRecordedAndHarmless) {
  sim::ExpectViolation("bus", GetParam().kind);
  GetParam().access();
  // Refused writes must leave their target alone: 0x1004 still holds 0 and the read-only word
  // keeps its first value.
  EXPECT_EQ(regs.v[1], 0u);
  EXPECT_EQ(rom[0], 0xCAFEF00Du);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BusViolations,
    ::testing::Values(BadAccess{"unmapped", [] { EXPECT_EQ(hw::At<u32>(0x2000)[0], 0xFFFFFFFFu); }},
                      BadAccess{"unmapped", [] { hw::At<u16>(0x2000)[0] = 1; }},
                      BadAccess{"null address", [] { EXPECT_EQ(hw::At<u16>(0)[0], 0xFFFF); }},
                      BadAccess{"wrong width", [] { EXPECT_EQ(hw::At<u8>(0x1005)[0], 0xFF); }},
                      BadAccess{"wrong width", [] { hw::At<u32>(0x1004)[0] = 5; }},
                      BadAccess{"misaligned", [] { EXPECT_EQ(hw::At<u32>(0x8002)[0], 0xFFFFFFFFu); }},
                      BadAccess{"read-only", [] { hw::At<u32>(0x9000)[0] = 0; }},
                      BadAccess{"reserved address", [] { hw::At<u32>(0xA000)[0] = 0; }}));

TEST_F(BusTest, StuckBitsAndForcedReadsActOnReads) {
  bus.StuckBits(0x1006 - 2, 0x00F0, 0x0050);  // the 16-bit register at 0x1004
  // Reading back 0xFFFF clears bits 7..4 and puts 0x5 there, which gives 0xFF5F.
  hw::At<u16>(0x1004)[0] = 0xFFFF;
  EXPECT_EQ(hw::At<u16>(0x1004)[0], 0xFF5F);
  bus.StuckBits(0x8009, 0x1, 0x1);  // any byte of a RAM word names the word
  EXPECT_EQ(hw::At<u32>(0x8008)[0], 0x1u);
  EXPECT_EQ(hw::At<u8>(0x800B)[0], 0x01);
  bus.ForceRead(0x1002, 0x12345678);  // any half of a 32-bit register
  EXPECT_EQ(hw::At<u32>(0x1000)[0], 0x12345678u);
  EXPECT_EQ(hw::At<u8>(0x1003)[0], 0x78);
  // The hook was set through 0x8009 and goes by the word's first address; the forced read at
  // 0x1000 has to survive this.
  bus.ClearHook(0x8008);
  EXPECT_EQ(hw::At<u32>(0x8008)[0], 0x0u);
  EXPECT_EQ(hw::At<u32>(0x1000)[0], 0x12345678u);
  bus.ClearHooks();
  // The forced value was never stored, so the register shows its own 0 again.
  EXPECT_EQ(hw::At<u32>(0x1000)[0], 0u);
  EXPECT_THROW(bus.StuckBits(0x3000, 1, 1), std::logic_error);
}

TEST_F(BusTest, EveryAccessIsOneTickAndCounted) {
  u64 t0 = sim::Clock::Now(), n0 = bus.Accesses();
  hw::At<u32>(0x8000)[0] = 1;
  u32 v = hw::At<u32>(0x8000)[0];
  hw::At<u16>(0x1004)[0] = (u16)v;
  EXPECT_EQ(sim::Clock::Now() - t0, 3u);
  // Passing time alone moves the clock but must not count as an access.
  sim::Clock::Advance(100);
  EXPECT_EQ(bus.Accesses() - n0, 3u);
}

struct Unit : sim::TimedComponent {
  std::vector<u64> done;
  void Complete(u64 now) override { done.push_back(now); }
};

TEST_F(BusTest, TimedComponentsCompleteOnTheFirstAccessAtTheirTick) {
  Unit u;
  // Due at +3: two accesses reach +2, the delay passes the due tick, and the third access
  // completes the unit, once.
  bus.Schedule(&u, sim::Clock::Now() + 3);
  hw::At<u32>(0x8000)[0] = 0;
  hw::At<u32>(0x8000)[0] = 0;
  EXPECT_TRUE(u.done.empty());
  sim::Clock::Advance(10);  // a delay: nothing happens until the next access
  EXPECT_TRUE(u.done.empty());
  hw::At<u32>(0x8000)[0] = 0;
  ASSERT_EQ(u.done.size(), 1u);
  hw::At<u32>(0x8000)[0] = 0;
  EXPECT_EQ(u.done.size(), 1u);
}

TEST_F(BusTest, RegisterAccessesGoToTheTraceWhenOn) {
  sim::Trace t;
  bus.SetTrace(&t);
  // Written before Start, so the 7 must not appear among the two entries.
  hw::At<u16>(0x1004)[0] = 7;
  sim::TraceFilter f;
  f.registers = true;
  t.Start(f);
  hw::At<u16>(0x1004)[0] = 9;
  EXPECT_EQ(hw::At<u8>(0x1001)[0], 0);
  hw::At<u32>(0x8000)[0] = 0;  // RAM is not traced
  t.Stop();
  ASSERT_EQ(t.Registers().size(), 2u);
  EXPECT_TRUE(t.Registers()[0].write);
  EXPECT_EQ(t.Registers()[0].value, 9u);
  // The entry keeps the address and width of the access, not those of the 32-bit register.
  EXPECT_EQ(t.Registers()[1].addr, 0x1001u);
  EXPECT_EQ(t.Registers()[1].width, 8);
}

TEST_F(BusTest, OverlappingRegionsAreRefused) {
  // 0x8020 lies inside the RAM at 0x8000..0x803F.
  EXPECT_THROW(bus.MapRam(0x8020, 64, ram, "overlap"), std::logic_error);
  EXPECT_THROW(bus.MapRegister(0x1002, 16, &regs, 2, "inside r32"), std::logic_error);
}

}  // namespace
