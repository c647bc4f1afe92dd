// Super-Boost gating at Initialize on a Super-Boost FPGA, and the module's
// flag that keeps it off once a job ruled it out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/kit/EngineFixture.h"

namespace enginetest {
namespace {

// Count and the log checks compare whole lines with ==, so the spelling and the trailing newline
// must match the engine's text byte for byte.
const char kWarn1[] = "WARNNING: Super-Boost can't fully support checking BB mark within data file\n";
const char kWarn2[] = "Super-Boost can be disabled via speical feature [Disable Super-Boost]\n";

// The constructor picks the FPGA before Start, so a test body can still change cfg, settings or
// rec in between.
class SuperBoostGate : public EngineTest {
 protected:
  SuperBoostGate() {
    cfg.fpga.version = 0xF117;
    cfg.fpga.revision = 0;
  }
  // The query goes through Run like other engine calls; if the run fails, the test fails too and
  // the answer stays false.
  bool Supported() {
    bool sb = false;
    EXPECT_TRUE(Run([&] {
                  sb = eng->IsSupported(AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST, nullptr);
                  return 0;
                }).ok());
    return sb;
  }
  int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

TEST_F(SuperBoostGate, SupportedWithoutSettingsAndWarned) {
  Start();
  sim::OpResult r = Initialize();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Supported());
  const std::vector<std::string>& log = EventLog();
  // ASSERT, not EXPECT: with fewer than two lines, size() - 2 below would wrap around and index
  // out of range.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], kWarn1);
  EXPECT_EQ(log.back(), kWarn2);
}

TEST_F(SuperBoostGate, SkipFreePagesDisablesForTheModulesLife) {
  Set("Skip Free Pages", 1);
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(Count("Disable SB as Skip Free Pages enabled.\n"), 1);
  EXPECT_FALSE(Supported());
  EXPECT_EQ(Count(kWarn1), 0);

  // A later job without the setting, same module: still off.
  Stop();
  // Removing the setting is the only change between the jobs, so a false answer below must come
  // from state the module kept.
  cfg.host.settings.erase("Skip Free Pages");
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_FALSE(Supported());
  // Zero here, after one in the first job, shows that the log starts afresh and that the gate did
  // not trip on the setting again.
  EXPECT_EQ(Count("Disable SB as Skip Free Pages enabled.\n"), 0);
  EXPECT_EQ(Count(kWarn1), 0);
}

struct GateCase {
  // Becomes the test's name suffix, so it must be unique and hold only characters gtest accepts.
  const char* name;
  const char* setting;
  const char* line;
};

class SuperBoostGateBy : public SuperBoostGate, public ::testing::WithParamInterface<GateCase> {};

TEST_P(SuperBoostGateBy, SettingDisablesWithItsLine) {
  Set(GetParam().setting, 1);
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(Count(GetParam().line), 1);
  EXPECT_FALSE(Supported());
  EXPECT_EQ(Count(kWarn1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, SuperBoostGateBy,
    ::testing::Values(GateCase{"HardwareEcc", "Hardware ECC", "Disable SB as On-Chip ECC enabled.\n"},
                      GateCase{"Feature", "Disable Super-Boost",
                               "Disable SB as special feature disabled it\n"},
                      GateCase{"LastFreeSpace", "Skip Last Free Space",
                               "Disable SB as Skip Free Pages enabled.\n"}),
    [](const ::testing::TestParamInfo<GateCase>& i) { return std::string(i.param.name); });

TEST_F(SuperBoostGate, OnChipEccOnlyCountsSelectedBlocks) {
  Set("Hardware ECC", 1);
  Start();
  // Must come after Start and before Initialize, where the gate looks at the selection.
  for (u32 b = 0; b < 1024; ++b) host().BlockSelect(BLOCK_MAP_PROGRAM, b, false);
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(Count("Disable SB as On-Chip ECC enabled.\n"), 0);
  EXPECT_TRUE(Supported());
}

TEST_F(SuperBoostGate, TwoDiesDisable) {
  // Two dies split blocks 0 to 1023 in half. rec.dies points at this local array, which therefore
  // has to outlive Initialize.
  NandDieInfo dies[2] = {{0xF1, PIN_CE, 0, 511, {}}, {0xF1, PIN_CE_ALT, 512, 1023, {}}};
  rec.parms.mode_flags |= 1 << 8;
  rec.dies = dies;
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(Count("Disable SB as Multi-Dies not supported yet\n"), 1);
  EXPECT_FALSE(Supported());
}

TEST_F(SuperBoostGate, StandardFpgaNeverSupports) {
  // Replaces the version set by the fixture's constructor, so it must precede Start.
  cfg.fpga.version = 0x9;
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_FALSE(Supported());
  EXPECT_EQ(Count(kWarn1), 0);
}

}  // namespace
}  // namespace enginetest
