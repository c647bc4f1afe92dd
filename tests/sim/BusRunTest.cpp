// Runs of port accesses (hw::WriteRun, hw::CompareRun) against the loops they
// stand for. Each case plays one program-and-compare scenario on a fresh
// programmer twice, once through the simulated bus's runs and once access by
// access (the loops of hw::Bus), and both must leave the same devices,
// registers, flags, access counts, ticks, trace and checker entries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/hwreg.h"
#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Programmer.h"
#include "tests/sim/FpgaPorts.h"

namespace {

struct Outcome;

using sim::Programmer;
using test::FpgaPorts;

// A timed component that deselects one DUT when it is due: a run must stop
// at that tick and leave the rest of the page to the other DUTs.
struct Deselect : sim::TimedComponent {
  Programmer* prog = nullptr;
  int dut = 0;
  u64 at = 0;
  void Complete(u64 now) override {
    at = now;
    prog->Device(dut)->SetCe(PIN_CE, true);
  }
};

struct Scenario {
  const char* name = "";
  sim::Config config = sim::Config::Default();
  u32 column = 0;      // where the program and the read start
  u32 words = 0;       // elements written and compared (0: the whole page)
  // Right before the write run, after the program's address cycles; may
  // schedule on the bus. The address select goes back to 0 after the run.
  std::function<void(Programmer&, FpgaPorts&, Deselect&)> before_write;
  // After the program, before the read set-up.
  std::function<void(Programmer&)> after_program;
  // Between the read set-up and the compare (the read is not waited for
  // when wait_read is false).
  std::function<void(Programmer&, FpgaPorts&)> before_compare;
  bool wait_read = true;
  // What the case shows in the outcome of the runs.
  std::function<void(const Outcome&)> shows;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

struct Outcome {
  u64 accesses = 0, ticks = 0, deselected_at = 0;
  u16 flags = 0, cmp_value = 0;
  std::vector<u16> dut_data;
  std::vector<std::vector<u8>> pages;
  std::vector<u64> counts;  // per device: data in, data out, commands, polls
  std::vector<std::string> entries;
  std::vector<sim::NandCycle> cycles;
  std::vector<u64> cycle_ticks;
};

Outcome Play(const Scenario& sc, bool runs) {
  sim::Clock::Reset();
  sim::checker::Reset();
  Outcome o;
  Programmer prog(sc.config);
  prog.PowerSockets();
  prog.HostPinSet(PIN_WP, PIN_HIGH, 0, 0);
  prog.HostPinSet(PIN_CE, PIN_LOW, 0, 0);
  FpgaPorts p;
  Deselect timer;
  timer.prog = &prog;

  const u32 bpw = prog.Device(0)->Geometry().BytesPerWord();
  const u32 elem = bpw;
  const u32 words = sc.words ? sc.words : prog.Device(0)->Geometry().PageBytes() / bpw;
  std::vector<u8> data(words * elem);
  for (u32 i = 0; i < data.size(); ++i) data[i] = (u8)(i * 7 + 3);
  const u32 row = 5;
  hw::Bus& bus = prog.GetBus();
  const u64 t0 = sim::Clock::Now(), a0 = prog.GetBus().Accesses();

  p.Cmd(0x80);
  for (u8 b : {(u8)sc.column, (u8)(sc.column >> 8), (u8)row, (u8)(row >> 8)}) p.Addr(b);
  if (sc.before_write) sc.before_write(prog, p, timer);
  if (runs)
    hw::WriteRun(p.gang, data.data(), words, elem);
  else
    bus.hw::Bus::WriteRun16(p.gang.addr(), data.data(), words, elem);
  *p.addr_sel = 0;
  p.Cmd(0x10);
  p.WaitReady();
  if (sc.after_program) sc.after_program(prog);

  p.Cmd(0x00);
  for (u8 b : {(u8)sc.column, (u8)(sc.column >> 8), (u8)row, (u8)(row >> 8)}) p.Addr(b);
  p.Cmd(0x30);
  if (sc.wait_read) p.WaitReady();
  p.Cmd(0x00);
  if (sc.before_compare) sc.before_compare(prog, p);
  if (runs)
    o.flags = hw::CompareRun(p.cmp_value, p.gang, data.data(), words, elem);
  else
    o.flags = bus.hw::Bus::CompareRun16(p.cmp_value.addr(), p.gang.addr(), data.data(), words, elem);

  o.accesses = prog.GetBus().Accesses() - a0;
  o.ticks = sim::Clock::Now() - t0;
  o.deselected_at = timer.at;
  o.cmp_value = *p.cmp_value;
  for (int d = 0; d < 4; ++d) {
    o.dut_data.push_back(prog.GetFpga().DutData(d));
    sim::NandDevice* dev = prog.Device(d);
    if (!dev) continue;
    o.pages.push_back(dev->ReadPage(row));
    const sim::NandCounters& c = dev->Counters();
    o.counts.insert(o.counts.end(), {c.din_cycles, c.dout_cycles, c.cmd_cycles, c.status_polls, c.pages_read});
  }
  for (const sim::Violation& v : sim::checker::Entries()) o.entries.push_back(sim::checker::Format(v));
  sim::checker::Reset();  // compared between the two plays, not left to the test's verdict
  for (const sim::NandCycle& c : prog.GetTrace().Cycles()) {
    o.cycles.push_back(c);
    o.cycle_ticks.push_back(c.tick);
  }
  prog.GetBus().Unschedule(&timer);
  return o;
}

class BusRuns : public ::testing::TestWithParam<Scenario> {};

TEST_P(BusRuns, MatchTheAccessByAccessLoops) {
  const Outcome fast = Play(GetParam(), true);
  const Outcome slow = Play(GetParam(), false);
  EXPECT_EQ(fast.accesses, slow.accesses);
  EXPECT_EQ(fast.ticks, slow.ticks);
  EXPECT_EQ(fast.deselected_at, slow.deselected_at);
  EXPECT_EQ(fast.flags, slow.flags);
  EXPECT_EQ(fast.cmp_value, slow.cmp_value);
  EXPECT_EQ(fast.dut_data, slow.dut_data);
  EXPECT_EQ(fast.pages, slow.pages);
  EXPECT_EQ(fast.counts, slow.counts);
  EXPECT_EQ(fast.entries, slow.entries);
  EXPECT_EQ(fast.cycles, slow.cycles);
  EXPECT_EQ(fast.cycle_ticks, slow.cycle_ticks);
  GetParam().shows(fast);
}

sim::Config WithSocket3Empty() {
  sim::Config c = sim::Config::Default();
  c.sockets[2].present = false;
  return c;
}

sim::Config Wide() {
  sim::Config c = sim::Config::Default();
  for (auto& s : c.sockets) s.geometry = sim::NandGeometry::Wide16();
  return c;
}

sim::Config SlowRead() {
  sim::Config c = sim::Config::Default();
  for (auto& s : c.sockets) s.timing.t_read = 300;
  return c;
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> v;
  {
    Scenario s;
    s.name = "WholePageOneDutDiffers";
    // A bit error in the spare area of DUT 2.
    s.after_program = [](Programmer& prog) { prog.Device(1)->Poke(5, 2100, {0x00}); };
    s.shows = [](const Outcome& o) {
      EXPECT_EQ(o.flags, 0x2);
      EXPECT_EQ(o.pages[0][2111], (u8)(2111 * 7 + 3));
      EXPECT_TRUE(o.entries.empty());
    };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "PerDutBytesThroughTheAddressSelect";
    s.before_write = [](Programmer&, FpgaPorts& p, Deselect&) {
      for (int d = 0; d < 4; ++d) p.skt_addr[d] = (u16)(0x10 * (d + 1));
      *p.addr_sel = 0x00F0;
    };
    s.before_compare = [](Programmer&, FpgaPorts& p) {
      *p.nand_mode = 0x8;  // each DUT compared with its own socket address register
      *p.cmp_mask = 0xFF0F;
    };
    s.shows = [](const Outcome& o) {
      for (int d = 0; d < 4; ++d) EXPECT_EQ(o.pages[d][1] >> 4, d + 1);
      EXPECT_EQ(o.flags, 0);  // the high nibbles match each DUT's register
    };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "RunsPastThePageEnd";
    s.column = 2100;
    s.words = 40;
    s.shows = [](const Outcome& o) { EXPECT_EQ(o.entries.size(), 8u); };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "TimedComponentDueInsideTheRun";
    s.before_write = [](Programmer& prog, FpgaPorts&, Deselect& t) {
      t.dut = 2;
      prog.GetBus().Schedule(&t, sim::Clock::Now() + 1000);
    };
    s.shows = [](const Outcome& o) {
      EXPECT_GT(o.deselected_at, 0u);
      EXPECT_EQ(o.counts[2 * 5], 999u);  // DUT 3's data cycles before its time came
      EXPECT_EQ(o.counts[1 * 5], 2112u);
    };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "ComparesWhileTheReadIsBusy";
    s.config = SlowRead();
    s.wait_read = false;
    s.shows = [](const Outcome& o) { EXPECT_FALSE(o.entries.empty()); };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "TracedCycles";
    s.words = 64;
    s.before_write = [](Programmer& prog, FpgaPorts&, Deselect&) { prog.GetTrace().Start(); };
    s.shows = [](const Outcome& o) { EXPECT_GE(o.cycles.size(), 4u * 128); };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "StuckBitOnTheGangPort";
    s.before_compare = [](Programmer& prog, FpgaPorts& p) { prog.GetBus().StuckBits(p.gang.addr(), 0x4, 0x4); };
    s.shows = [](const Outcome& o) { EXPECT_EQ(o.flags, 0x4); };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "EmptySocketAndDeselectedDut";
    s.config = WithSocket3Empty();
    s.before_write = [](Programmer& prog, FpgaPorts&, Deselect&) { prog.Device(3)->SetCe(PIN_CE, true); };
    s.shows = [](const Outcome& o) {
      EXPECT_EQ(o.flags, 0xC);
      EXPECT_EQ(o.dut_data[2], 0xFFFF);
      EXPECT_EQ(o.dut_data[3], 0x00FF);
    };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "DutWithItsIoOff";
    s.words = 100;
    s.before_write = [](Programmer& prog, FpgaPorts&, Deselect&) { prog.GetSocket(1).io_enabled = false; };
    s.shows = [](const Outcome& o) { EXPECT_FALSE(o.entries.empty()); };
    v.push_back(s);
  }
  {
    Scenario s;
    s.name = "SixteenBitWords";
    s.config = Wide();
    s.after_program = [](Programmer& prog) { prog.Device(0)->Poke(5, 7, {0x00}); };
    s.shows = [](const Outcome& o) {
      EXPECT_EQ(o.flags, 0x1);
      EXPECT_EQ(o.pages[1][7], (u8)(7 * 7 + 3));
    };
    v.push_back(s);
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, BusRuns, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

}  // namespace

// A copy into block RAM against its word-by-word loop: a timed component due
// inside the copy sees exactly the words stored before its tick, and a copy
// that leaves the region ends in the same violations.
struct Snapshot : sim::TimedComponent {
  const u32* ram = nullptr;
  std::vector<u32> seen;
  void Complete(u64) override { seen.assign(ram, ram + 16); }
};

struct CopyOutcome {
  std::vector<u32> ram, seen;
  u64 accesses, ticks;
  std::vector<std::string> entries;
};

CopyOutcome Copy(bool words_call, u32 first, u32 words, u64 due_after) {
  sim::Clock::Reset();
  sim::checker::Reset();
  sim::Bus bus;
  u32 ram[16] = {};
  bus.MapRam(0x8000, sizeof ram, ram, "ram");
  bus.Install();
  Snapshot snap;
  snap.ram = ram;
  if (due_after) bus.Schedule(&snap, sim::Clock::Now() + due_after);
  std::vector<u8> src(4 * words);
  for (u32 i = 0; i < src.size(); ++i) src[i] = (u8)(0x11 * (i + 1));
  const hw::BusAddr a = 0x8000 + 4 * first;
  if (words_call)
    hw::WriteWords(hw::At<u32>(a), src.data(), words);
  else
    bus.hw::Bus::WriteWords32(a, src.data(), words);
  CopyOutcome o{std::vector<u32>(ram, ram + 16), snap.seen, bus.Accesses(), sim::Clock::Now(), {}};
  for (const sim::Violation& v : sim::checker::Entries()) o.entries.push_back(sim::checker::Format(v));
  sim::checker::Reset();
  bus.Unschedule(&snap);
  return o;
}

TEST(BusWords, MatchTheWordByWordLoop) {
  struct Case {
    u32 first, words;
    u64 due_after;
  };
  for (const Case& c : {Case{0, 16, 0}, Case{2, 12, 5}, Case{0, 16, 1}, Case{0, 16, 16}, Case{10, 8, 3}}) {
    SCOPED_TRACE("first " + std::to_string(c.first) + ", words " + std::to_string(c.words) + ", due after " +
                 std::to_string(c.due_after));
    const CopyOutcome fast = Copy(true, c.first, c.words, c.due_after);
    const CopyOutcome slow = Copy(false, c.first, c.words, c.due_after);
    EXPECT_EQ(fast.ram, slow.ram);
    EXPECT_EQ(fast.seen, slow.seen);
    EXPECT_EQ(fast.accesses, slow.accesses);
    EXPECT_EQ(fast.ticks, slow.ticks);
    EXPECT_EQ(fast.entries, slow.entries);
    if (c.due_after > 1 && c.due_after <= c.words) {
      EXPECT_NE(fast.seen[c.first + c.due_after - 2], 0u) << "stored before the due tick";
      EXPECT_EQ(fast.seen[c.first + c.due_after - 1], 0u) << "the access that reaches it comes after";
    }
  }
}
