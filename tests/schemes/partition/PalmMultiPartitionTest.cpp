// "Palm MultiPartition" (0x5D) on the scheme rig, this build's device: the
// four settings and their checks, the reserves out of the program map, the
// per-socket partition checks, the reserve translation to the top good
// block and the skip inside each partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_Palm_MultiPartition.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_PalmMP) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kPalm = 0x5D;
const char kFile[] = "..\\BBMgr_Palm_MultiPartition";
const char kBootMax[] = "PMP: BootCode Parition MaxBB";
const char kTokensMax[] = "PMP: Tokens Parition MaxBB";
const char kTokensStart[] = "PMP: Tokens Parition Physical Block starts";
const char kOsStart[] = "PMP: OS Image Parition Physical Block starts";

class PalmTest : public BbmTest {
 protected:
  // Tokens start 8, boot reserve 2, OS start 40, tokens reserve 4.
  void Pmp(u32 boot_max = 2, u32 tokens_max = 4, u32 tokens = 8, u32 os = 40) {
    Set(kBootMax, boot_max);
    Set(kTokensMax, tokens_max);
    Set(kTokensStart, tokens);
    Set(kOsStart, os);
  }
  Raised Init(BadBlockMgr*& m) {
    m = Construct(kPalm, Geometry::ThisBuild());
    return Catch([&] { m->Initialize(); });
  }
  BadBlockMgr* Ready() {
    BadBlockMgr* m = nullptr;
    const Raised r = Init(m);
    EXPECT_FALSE(r.raised) << r.text;
    return m;
  }
  std::vector<u32> Deselected() {
    std::vector<u32> out;
    for (u32 b = 0; b < kBlocks; ++b)
      if (!host().BlockSelected(BLOCK_MAP_PROGRAM, b)) out.push_back(b);
    return out;
  }
};

TEST_F(PalmTest, InitializeTakesBothReservesOut) {
  Pmp();
  sim::ClearDebugLines();
  BadBlockMgr* m = Ready();
  // The boot-code reserve, then the tokens reserve, each ascending, then
  // one apply.
  std::vector<u32> order;
  for (const FlagCall& f : FlagCalls()) {
    if (f.apply) continue;
    EXPECT_EQ(f.map, BLOCK_MAP_PROGRAM);
    EXPECT_FALSE(f.on);
    order.push_back(f.block);
  }
  EXPECT_EQ(order, (std::vector<u32>{6, 7, 36, 37, 38, 39}));
  ASSERT_EQ(FlagCalls().size(), 7u);
  EXPECT_TRUE(FlagCalls().back().apply);
  EXPECT_EQ(Deselected(), (std::vector<u32>{6, 7, 36, 37, 38, 39}));
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{"BBMgr_PalmMP: contruct\n",
                                      "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n",
                                      "BBMgr_PalmMP::Initialize ()\n",
                                      "BCPMAXBB=#2, TPMAXBB=#4,TPBS=#8,OPBS=#40\n"}));
  EXPECT_EQ(m->NumBlocksProgGet(), 1010u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1010u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{"BBMgr_PalmMP: dtor\n", "BadBlockMgr: dtor\n"}));

}

// Each refusal of Initialize leaves the program map alone.
TEST_F(PalmTest, SettingChecks) {
  struct Case {
    const char* missing;  // a setting left out, or null
    u32 boot_max, tokens_max, tokens, os;
    const char* text;  // null: passes
  };
  const Case cases[] = {
      {kBootMax, 2, 4, 8, 40, "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
      {kTokensMax, 2, 4, 8, 40, "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
      {kTokensStart, 2, 4, 8, 40, "Missed PMP: Tokens Parition Physical Block starts'"},
      {kOsStart, 2, 4, 8, 40, "Missed PMP: OS Image Parition Physical Block starts'"},
      {nullptr, 9, 4, 8, 40, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
      {nullptr, 8, 4, 8, 40, nullptr},
      {nullptr, 2, 32, 8, 40,
       "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      {nullptr, 2, 31, 8, 40, nullptr},
      // Starts that would wrap the reserves or put them past the device.
      {nullptr, 2, 4, 8, 1024, "Parameter out of range: PMP: OS Image Parition Physical Block starts"},
      {nullptr, 2, 4, 41, 40, "Parameter out of range: PMP: Tokens Parition Physical Block starts"},
      {nullptr, 2, 4, 1000, 1023, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "passes");
    Config().settings.clear();
    Pmp(c.boot_max, c.tokens_max, c.tokens, c.os);
    if (c.missing != nullptr) Config().settings.erase(c.missing);
    BadBlockMgr* m = nullptr;
    const Raised r = Init(m);
    if (c.text == nullptr) {
      EXPECT_FALSE(r.raised) << r.text;
      std::vector<u32> want;
      for (u32 b = c.tokens - c.boot_max; b < c.tokens; ++b) want.push_back(b);
      for (u32 b = c.os - c.tokens_max; b < c.os; ++b) want.push_back(b);
      EXPECT_EQ(Deselected(), want);
    } else {
      ASSERT_TRUE(r.raised);
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.file, kFile);
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(host().BlockFlagSets(), 0u);
    }
    Stop();
  }
}

// The first check that applies per socket; a bad OS start counts against
// neither reserve.
TEST_F(PalmTest, SocketChecksFailEachSocketOnce) {
  Pmp();
  BadBlockMgr* m = Ready();
  const std::vector<u32> bad[4] = {
      {3, 4, 5}, {8, 9, 10, 11, 12}, {3, 4, 5, 8, 9, 10, 11, 12}, {7, 39, 40}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  const auto count = [&](const char* line) { return std::count(log.begin(), log.end(), std::string(line)); };
  EXPECT_EQ(count("There are too many bad blocks#3 in bootcode partition on DUT4 \n"), 1);
  EXPECT_EQ(count("There are too many bad blocks#5 in tokens partition on DUT3 \n"), 1);
  EXPECT_EQ(count("There are too many bad blocks#3 in bootcode partition on DUT2 \n"), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("too many bad blocks#") != std::string::npos; }),
            3);
  ASSERT_EQ(Fails().size(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(Fails()[i].op, 6);
    EXPECT_EQ(Fails()[i].mask, 1u << i);
    EXPECT_EQ(Fails()[i].addr, 0u);
    EXPECT_EQ(Fails()[i].value, 1u);
  }
}

TEST_F(PalmTest, NoSocketLeftEndsThePowerUp) {
  Pmp();
  Config().job_sockets = 0x02;
  BadBlockMgr* m = Ready();
  const std::vector<u32> bad[4] = {{}, {8, 9, 10, 11, 12}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
}

// A reserve block reads the highest block no socket lists, the same on
// every socket, and never one below NumBlocksProgGet.
TEST_F(PalmTest, ReserveBlocksTranslateToTheTopGoodBlock) {
  Pmp();
  BadBlockMgr* m = Ready();
  std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  for (u32 l : {6u, 7u, 36u, 39u})
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Translate(m, l).phys[s], 1023u) << l;

  bad[2] = {1023};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Translate(m, 6).phys[s], 1022u);

  // 1010 .. 1023, spread over the sockets: nothing good at or above 1010.
  for (auto& b : bad) b.clear();
  for (u32 b = 1010; b < 1024; ++b) bad[b % 4].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const Placed p = Translate(m, 37);
  ASSERT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 553u);
  EXPECT_EQ(p.error.file, kFile);
  EXPECT_EQ(p.error.text, "Too many BadBlocks ERROR: Please use another chip to load!");
}

// Inside its partition a block moves past that partition's bad blocks only.
TEST_F(PalmTest, EachPartitionSkipsItsOwnBadBlocks) {
  Pmp();
  BadBlockMgr* m = Ready();
  std::vector<u32> bad[4] = {{3}, {5}, {8, 9}, {1, 20}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const struct {
    u32 logical;
    u32 phys[4];
  } cases[] = {
      {3, {4, 3, 3, 4}}, {5, {6, 6, 5, 6}}, {8, {8, 8, 10, 8}},
      {20, {20, 20, 22, 21}}, {35, {35, 35, 37, 36}}, {40, {40, 40, 40, 40}},
  };
  for (const auto& c : cases) {
    const Placed p = Translate(m, c.logical);
    ASSERT_FALSE(p.error.raised);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], c.phys[s]) << "socket " << s << " logical " << c.logical;
  }

  // 15 bad blocks in the OS partition: logical 1009 would land past the
  // device on socket 0.
  for (auto& b : bad) b.clear();
  for (u32 b = 40; b < 55; ++b) bad[0].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 1008).phys[0], 1023u);
  const Placed past = Translate(m, 1009);
  ASSERT_TRUE(past.error.raised);
  EXPECT_EQ(past.error.code, 40u);
  EXPECT_EQ(past.error.file, kFile);
  EXPECT_EQ(past.error.text, "");
}

}  // namespace
}  // namespace bbmtest
