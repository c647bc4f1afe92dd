// The integration bench: start-up paths, refusals, operation records, the job
// runner and the destroy checks.
#include <gtest/gtest.h>

#include "engine/StdNand.h"
#include "frame/LM_Phapi.h"
#include "include/FlashAlg64.h"
#include "sim/Rtos.h"
#include "sim/bench/Bench.h"

namespace {

using sim::Bench;
using sim::BenchConfig;

TEST(Bench, LoadsThroughTheHandshakeAndDestroysCleanly) {
  Bench b;
  sim::BenchStatus s = b.Start();
  ASSERT_TRUE(s.ok) << s.message;
  ASSERT_NE(b.Kv(), nullptr);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, static_cast<FlashProgAPI*>(&b.GetHost()));
  EXPECT_EQ(b.Kv()->AlgoTypeGet() & 0xFF, 5u);
  EXPECT_EQ(static_cast<void*>(b.Flash()), static_cast<void*>(b.Kv()));
  EXPECT_TRUE(b.Initialize().ok());
  sim::BenchStatus d = b.Destroy();
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_EQ(Bench::PoolLive(), 0);
  EXPECT_TRUE(b.GetHost().Leaks().empty());
  EXPECT_TRUE(d.violations.empty());
  EXPECT_TRUE(sim::DebugContains("StdNand dtor\n"));
}

TEST(Bench, BoardTypeZeroReportsError37WithoutHanging) {
  BenchConfig cfg;
  cfg.board.type = 0;
  Bench b(cfg);
  sim::BenchStatus s = b.Start();
  EXPECT_FALSE(s.ok);
  ASSERT_TRUE(s.error_raised) << s.message;
  EXPECT_EQ(s.error.code, 37u);
  EXPECT_EQ(s.error.text, "unable to determine Controller Board type");
}

TEST(Bench, SecondBenchInOneProcessIsRefused) {
  {
    Bench first;
    ASSERT_TRUE(first.Start().ok);
  }
  Bench second;
  sim::BenchStatus s = second.Start();
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("once per process"), std::string::npos) << s.message;
}

struct BadConfig {
  const char* field;
  void (*apply)(BenchConfig&);
};

class BenchBadConfig : public ::testing::TestWithParam<BadConfig> {};

TEST_P(BenchBadConfig, IsRefusedNamingTheField) {
  BenchConfig cfg;
  GetParam().apply(cfg);
  Bench b(cfg);
  sim::BenchStatus s = b.Start();
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find(GetParam().field), std::string::npos) << s.message;
  EXPECT_EQ(b.Kv(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BenchBadConfig,
    ::testing::Values(
        BadConfig{"factory_bad", [](BenchConfig& c) { c.MarkBad(2, 1024); }},
        BadConfig{"bus_width", [](BenchConfig& c) { c.sockets[1].geometry = sim::NandGeometry::Wide16(); }},
        BadConfig{"blocks", [](BenchConfig& c) { c.sockets[3].geometry.blocks_per_die = 512; }},
        BadConfig{"fpga.version", [](BenchConfig& c) { c.SetFpgaVersion(0xF200, 1); }},
        BadConfig{"host.image", [](BenchConfig& c) {
          c.UseSmallDevice();
          c.host.image.assign(64 * 8 * 2112 + 1, 0);
        }}),
    [](const ::testing::TestParamInfo<BadConfig>& i) {
      std::string n = i.param.field;
      for (char& ch : n)
        if (ch == '.') ch = '_';
      return n;
    });

TEST(Bench, RaisedErrorIsRecordedAndTheRunnerStillPowersDown) {
  Bench b;
  ASSERT_TRUE(b.Start().ok);
  sim::OpResult r = b.Run(AlgorithmTypes::DEV_OP_NONE, [&] { return b.Flash()->Function1(nullptr, 0); });
  ASSERT_TRUE(r.error_raised);
  EXPECT_EQ(r.error.code, 33u);
  EXPECT_EQ(r.error.line, 133);
  EXPECT_EQ(r.error.file, "FlashAlg64");
  ASSERT_EQ(b.Errors().size(), 1u);

  // A job whose Initialize fails stops there; one whose operation fails
  // still powers down.
  b.GetHost().SetAllocFailure(0, false);
  sim::JobReport rep = b.RunJob({sim::JobOp::IDCHECK});
  ASSERT_NE(rep.Step("PowerDown"), nullptr);
  EXPECT_TRUE(rep.Step("PowerDown")->ok());
  EXPECT_TRUE(b.Destroy().ok);
}

TEST(Bench, SmallPresetRunsInProcess) {
  BenchConfig cfg;
  cfg.UseSmallDevice();
  cfg.UseBadBlockPreset();
  Bench b(cfg);
  ASSERT_TRUE(b.Start().ok);
  EXPECT_EQ(b.Device(0).Geometry().Blocks(), 64u);
  EXPECT_EQ(b.Device(0).Geometry().pages_per_block, 8u);
  EXPECT_EQ(b.Device(3).FactoryBad().back().block, 63u);
  EXPECT_EQ(b.Flash()->GetNumSectors(), 64u);
  EXPECT_EQ(b.Kv()->GetDevParms(), &b.Config().records->parms);
  EXPECT_TRUE(b.Initialize().ok());
  sim::BenchStatus d = b.Destroy();
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_EQ(Bench::PoolLive(), 0);
}

TEST(Bench, SocketNumbersConvert) {
  static_assert(sim::HostSocket(0) == 4 && sim::HostSocket(3) == 1, "");
  static_assert(sim::InternalSocket(4) == 0 && sim::InternalSocket(1) == 3, "");
  std::vector<u8> img = sim::DemoImage(2, 2, 16, 4);
  ASSERT_EQ(img.size(), 80u);
  EXPECT_EQ(img[16], 0xFF);
  EXPECT_EQ(img[20], sim::DemoByte(1, 0));
  EXPECT_NE(img[0], img[1]);
}

}  // namespace
