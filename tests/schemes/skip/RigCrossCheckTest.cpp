// The scheme rig against the engine: the rig's power-up series must leave a
// scheme exactly as a real PowerUp of the engine does (lists, refusals, event
// log and result), so that the rig's scheme-level tests stand for real jobs.
#include <map>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace {

// The rig as an object, outside its own fixture.
class Rig : public bbmtest::BbmTest {
 public:
  void TestBody() override {}
  using BbmTest::Config;
  using BbmTest::EventLog;
  using BbmTest::Fails;
  using BbmTest::Make;
  using BbmTest::PowerUpSeries;
  using BbmTest::SetActive;
  using BbmTest::SetUp;
  using BbmTest::TearDown;
  using BbmTest::host;
};

// What a power-up left behind.
struct Outcome {
  int result = 0;                 // 0 passed
  std::vector<u32> listed[4];     // each socket's bad-block list
  std::vector<u32> found;         // m_num_found per socket
  std::vector<std::string> fails;  // SocketsFail calls, "op mask addr value"
  std::vector<std::string> log;    // the event log from the first summary line on
};

std::vector<std::string> FromSummary(const std::vector<std::string>& log) {
  size_t i = 0;
  while (i < log.size() && log[i].compare(0, 16, "Skt4 bad blocks=") != 0) ++i;
  return std::vector<std::string>(log.begin() + (std::ptrdiff_t)i, log.end());
}

void Lists(BadBlockMgr* m, Outcome& o) {
  for (int s = 0; s < 4; ++s) {
    for (u32 i = 0; i < m->m_num_listed[s]; ++i) o.listed[s].push_back(m->m_bad_list_p[s][i].blk);
    o.found.push_back(m->m_num_found[s]);
  }
}

std::string Call(u32 op, u8 mask, u32 addr, u16 value) {
  return std::to_string(op) + " 0x" + std::to_string(mask) + " " + std::to_string(addr) + " " +
         std::to_string(value);
}

struct CrossCase {
  const char* name;
  u32 id;
  std::map<std::string, u32> settings;
  std::vector<u32> bad[4];     // factory-marked blocks per socket
  std::vector<u32> listed[4];  // the lists the scan must leave
  u8 failed;                   // sockets refused
};

void PrintTo(const CrossCase& c, std::ostream* os) { *os << c.name; }

class RigCrossCheckTest : public enginetest::JobTest,
                          public ::testing::WithParamInterface<CrossCase> {};

TEST_P(RigCrossCheckTest, PowerUpSeriesMatchesTheEnginesPowerUp) {
  const CrossCase& c = GetParam();

  // The engine: a real power-up on the small device with marked blocks.
  UseSmallJobDevice();
  for (sim::SocketConfig& s : cfg.sockets) s.factory_bad.clear();
  for (int d = 0; d < 4; ++d)
    for (u32 b : c.bad[d]) MarkFully(d, b);
  Set("Bad block handling type", c.id);
  for (const auto& s : c.settings) Set(s.first, s.second);
  PoweredJob();
  if (HasFatalFailure()) return;
  Outcome engine;
  Lists(StdNandPeek::m_bb_mgr_p(eng), engine);
  for (const sim::SocketsFailCall& f : host().SocketsFailCalls())
    engine.fails.push_back(Call(f.op, f.mask, f.addr, f.value));
  engine.log = FromSummary(host().EventLog());
  EXPECT_EQ(FailedMask(), c.failed);
  Stop();

  // The rig: the same scheme and geometry, the same bad blocks.
  Outcome rig;
  {
    Rig r;
    for (const auto& s : c.settings) r.Config().settings[s.first] = s.second;
    r.SetUp();
    BadBlockMgr* m = r.Make(c.id, bbmtest::Geometry::Small());
    rig.result = r.PowerUpSeries(m, c.bad);
    Lists(m, rig);
    for (const bbmtest::FailCall& f : r.Fails())
      rig.fails.push_back(Call((u32)f.op, f.mask, f.addr, f.value));
    rig.log = FromSummary(r.EventLog());
    r.TearDown();
  }

  EXPECT_EQ(rig.result, 0);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(engine.listed[s], c.listed[s]) << "engine, socket " << s;
    EXPECT_EQ(rig.listed[s], c.listed[s]) << "rig, socket " << s;
  }
  EXPECT_EQ(rig.found, engine.found);
  EXPECT_EQ(rig.fails, engine.fails);
  EXPECT_EQ(rig.log, engine.log);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, RigCrossCheckTest,
    ::testing::Values(
        CrossCase{"Skip", 0x1, {}, {{}, {3}, {5, 17}, {1, 63}}, {{}, {3}, {5, 17}, {1, 63}}, 0x0},
        // Block 0 on DUT 4: the base check refuses it.
        CrossCase{"SkipBBMark",
                  0x3C,
                  {{"Bad Block Marker Offset", 2}},
                  {{}, {3}, {5, 17}, {0, 63}},
                  {{}, {3}, {5, 17}, {0, 63}},
                  0x8},
        // DUT 3 for its block 1, DUT 4 for its block 0 (twice).
        CrossCase{"Emp", 0x92, {}, {{}, {3}, {1, 17}, {0, 63}}, {{}, {3}, {1, 17}, {0, 63}}, 0xC},
        // DUT 2's block 3 is refused while it is reported and never listed.
        CrossCase{"Inventec", 0x58, {}, {{12}, {3, 20}, {}, {63}}, {{12}, {20}, {}, {63}}, 0x2}),
    [](const ::testing::TestParamInfo<CrossCase>& i) { return std::string(i.param.name); });

}  // namespace
