/*
 * Prepares a simulated job and reads back what it did. Mark and UseSmallDevice edit the
 * configuration in cfg and rec, so a test calls them before StartJob, which starts the job and
 * runs Initialize. The power and ID operations then go through Run, whose OpResult tells whether
 * an error was raised. The remaining methods turn the cycle trace, the host's records and the
 * engine's bad-block answers into values a test can compare.
 */
#include "tests/schemes/kit/PowerFixture.h"

#include <algorithm>

namespace enginetest {

void PowerTest::Mark(int dut, u32 block, std::vector<u32> pages, u8 value, u32 offset) {
  sim::FactoryBadBlock b;
  b.block = block;
  b.pages = std::move(pages);
  b.value = value;
  b.spare_offset = offset;
  cfg.sockets[dut].factory_bad.push_back(b);
}

namespace {
// The small device's image ranges: 64 blocks of 8 pages.
struct SmallSectors {
  DEVSECTORS e[64];
  // Both ends are inclusive: block 1 covers 16896..33791.
  SmallSectors() {
    for (u32 i = 0; i < 64; ++i) e[i] = DEVSECTORS{i * 8 * 2112, i * 8 * 2112 + 8 * 2112 - 1};
  }
};
// The host configuration keeps a bare pointer to this array, so it needs static lifetime.
const SmallSectors kSmallSectors;
}  // namespace

void PowerTest::UseSmallDevice() {
  for (sim::SocketConfig& s : cfg.sockets) {
    s.geometry.blocks_per_die = 64;
    s.geometry.pages_per_block = 8;
  }
  // The engine's record must agree with the socket geometry above and the host's sizes below; 64 *
  // 8 * 2112 = 1081344 bytes, one past the last sector's end.
  rec.params.dev_blocks = rec.params.img_blocks = 64;
  rec.params.pages_per_blk = 8;
  rec.parms.dev_size = 64 * 8 * (2048 + 64);
  rec.parms.num_sectors = 64;
  cfg.host.device_size = rec.parms.dev_size;
  cfg.host.sectors = kSmallSectors.e;
  cfg.host.num_sectors = 64;
}

void PowerTest::StartJob() {
  Start();
  if (before_initialize) before_initialize();
  sim::OpResult r = Initialize();
  // A failed ASSERT leaves only StartJob; the calling test body runs on.
  ASSERT_TRUE(r.ok()) << r.Describe();
}

int PowerTest::Do(const std::function<int()>& fn) {
  sim::OpResult r = Run(fn);
  EXPECT_FALSE(r.error_raised) << r.Describe();
  return r.code;
}

sim::OpResult PowerTest::PowerUp() {
  return Run([&] {
    view()->PowerUp();
    return 0;
  });
}

sim::OpResult PowerTest::PowerDown() {
  return Run([&] {
    view()->PowerDown();
    return 0;
  });
}

sim::OpResult PowerTest::IDCheck() {
  return Run([&] { return eng->IDCheck() ? 1 : 0; }, AlgorithmTypes::ID_CHECK);
}

void PowerTest::TraceOn() {
  prog().GetTrace().Clear();
  prog().GetTrace().Start();
}

std::vector<sim::NandCycle> PowerTest::Cycles(int dut) {
  return prog().GetTrace().CyclesOf((u8)dut);
}

std::vector<u16> PowerTest::Commands(int dut) {
  std::vector<u16> v;
  for (const sim::NandCycle& c : Cycles(dut))
    if (c.kind == sim::CycleKind::CMD) v.push_back(c.value);
  return v;
}

size_t PowerTest::Logged(const std::string& line) {
  const std::vector<std::string>& log = EventLog();
  // Compares whole lines, so trailing spaces and newlines count.
  return (size_t)std::count(log.begin(), log.end(), line);
}

void PrintTo(const FailReport& f, std::ostream* os) {
  *os << "{op " << f.op << ", mask 0x" << std::hex << (int)f.mask << ", addr 0x" << f.addr
      << ", value 0x" << f.value << std::dec << "}";
}

std::vector<FailReport> PowerTest::FailReports() {
  std::vector<FailReport> v;
  for (const sim::SocketsFailCall& c : Fails()) v.push_back({c.op, c.mask, c.addr, c.value});
  return v;
}

u8 PowerTest::BadOn(u32 block) {
  u8 m = 0;
  for (u32 n = 0; n < 4; ++n)
    if (eng->IsBlockBad(n, block)) m |= (u8)(1u << n);
  return m;
}

}  // namespace enginetest
