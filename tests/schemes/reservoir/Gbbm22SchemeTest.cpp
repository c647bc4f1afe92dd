// The GBBM 2.2 schemes ("GBBM v2.2 for SMD Image Format" 0x5F, "AMAX GBBM
// v2.2" 0x70) driven directly on the rig: settings and their order, the
// limit and counts, the job maps, the six PCB slots and the replacements,
// the translation, the work space, the rebuild at block 0 and clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reservoir/BBMgr_GBBM22_AMAX.h"
#include "schemes/reservoir/BBMgr_GBBM22_SMDImageFormat.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reservoir/Gbbm22Oracle.h"

static_assert(sizeof(BBMgr_GBBM22_AMAX) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_GBBM22_SMDImageFormat) <= LM_Phapi::kPsHeapSize, "pool");

namespace bbmtest {
namespace {

using namespace gbbm22test;

reservoir::Gbbm22Scheme& G22(BadBlockMgr* m) {
  if (auto* a = dynamic_cast<BBMgr_GBBM22_AMAX*>(m)) return a->m_g22;
  return dynamic_cast<BBMgr_GBBM22_SMDImageFormat&>(*m).m_g22;
}

class Gbbm22Rig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
  }
  BadBlockMgr* MakeG22(u32 id = kSmd, const Geometry& g = Geometry::ThisBuild()) {
    Set("Bad block handling type", id);
    return Make(id, g);
  }
  static std::vector<u32> Slots(BadBlockMgr* m, int d) {
    std::vector<u32> v;
    for (int k = 0; k < 6; ++k) v.push_back(G22(m).m_core.m_pcb_blk[k][d]);
    return v;
  }
  std::vector<std::string> SettingsAsked() {
    std::vector<std::string> v;
    for (const auto& q : host().SettingQueries()) v.push_back(q.name);
    return v;
  }
};

// The limit, the counts, the event log and the settings read, in order; no
// "OS: ..." setting is asked for.
TEST_F(Gbbm22Rig, ReadsItsSettingsInOrderAndCountsTheBlocks) {
  Set("OS: Start block", 0);
  Set("OS: Number of blocks", 0);
  BadBlockMgr* m = MakeG22();
  EXPECT_EQ(m->m_blk_bad_max, 14u);
  EXPECT_EQ(m->NumBlocksProgGet(), 1010u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1004u);
  const std::vector<std::string> log = {"Bad blocking scheme = GBBM v2.2 for SMD Image Format",
                                        "m_usRBAStartNo=1004, m_usRBABlkAmount=20",
                                        "m_usUBAStartNo=0", "m_UnlockedAreaStartBlk=512"};
  EXPECT_EQ(EventLog(), log);
  std::vector<std::string> asked = SettingsAsked();
  const auto first = std::find(asked.begin(), asked.end(), kPartCount);
  ASSERT_NE(first, asked.end());
  asked.erase(asked.begin(), first);
  const std::vector<std::string> want = {kPartCount, kUnlocked, kRbaBlocks, kRbaStart,
                                         kRbaBlocks, kUbaStart, kEpiaId,    kEpiaSize,
                                         "EPIAInf1", "EPIAInf2"};
  // The base Initialize may ask for its own settings between the limit and
  // the areas.
  std::vector<std::string> ours;
  for (const auto& n : asked)
    if (std::find(want.begin(), want.end(), n) != want.end()) ours.push_back(n);
  EXPECT_EQ(ours, want);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "OS: Start block"), 0);
  EXPECT_EQ(m->NumWordsProgPerPageGet(1004, 0), kMain + kSpare);
  m->m_prog_spare = 0;
  EXPECT_EQ(m->NumWordsProgPerPageGet(1003, 0), kMain);
  EXPECT_EQ(m->NumWordsProgPerPageGet(1009, 0), kMain + kSpare);
  EXPECT_EQ(m->NumWordsReadPerPageGet(1009, 0), kMain);
}

// The six PCB logical blocks in the program map, then the erase map, block
// by block, and one apply: 1004..1009 with the UBA at 0, 1000..1005 with the
// UBA at 4 (where RBA start .. + 5 would miss four slots).
TEST_F(Gbbm22Rig, SelectsTheSixPcbLogicalBlocks) {
  for (u32 uba : {0u, 4u}) {
    Stop();
    Set(kUbaStart, uba);
    Set(kUnlocked, 512);
    BadBlockMgr* m = MakeG22();
    const u32 first = uba == 0 ? 1004 : 1000;
    EXPECT_EQ(m->NumBlocksReadGet(), first);
    std::vector<FlagCall> calls = FlagCalls();
    ASSERT_EQ(calls.size(), 13u) << "uba " << uba;
    for (u32 i = 0; i < 6; ++i) {
      EXPECT_EQ(calls[2 * i].map, BLOCK_MAP_PROGRAM);
      EXPECT_EQ(calls[2 * i].block, first + i);
      EXPECT_TRUE(calls[2 * i].on);
      EXPECT_EQ(calls[2 * i + 1].map, BLOCK_MAP_ERASE);
      EXPECT_EQ(calls[2 * i + 1].block, first + i);
    }
    EXPECT_TRUE(calls[12].apply);
  }
}

struct SlotCase {
  const char* name;
  std::vector<u32> bad[4];
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class Gbbm22Slots : public Gbbm22Rig, public ::testing::WithParamInterface<SlotCase> {};

// Slots and replacements against the oracle, and the translation of every
// listed block, of a slot block and of the last logical block.
TEST_P(Gbbm22Slots, ChoosesSlotsAndReplacements) {
  const SlotCase& c = GetParam();
  BadBlockMgr* m = MakeG22();
  ASSERT_EQ(PowerUpSeries(m, c.bad), 0);
  EXPECT_TRUE(Fails().empty());
  for (int d = 0; d < 4; ++d) {
    const Reservoir6 r(std::set<u32>(c.bad[d].begin(), c.bad[d].end()), 1024, 1004, 512);
    EXPECT_EQ(Slots(m, d), std::vector<u32>(r.slot, r.slot + 6)) << "socket " << d;
    for (u32 b : c.bad[d]) {
      if (b >= 1004) continue;
      EXPECT_EQ(Translate(m, b).phys[d], r.replaced.at(b)) << "socket " << d << " block " << b;
    }
    for (u32 k = 0; k < 6; ++k) EXPECT_EQ(Translate(m, 1004 + k).phys[d], r.slot[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gbbm22Slots,
    ::testing::Values(SlotCase{"NoBadBlock", {}},
                      SlotCase{"FirstReplacements", {{3, 600}, {511, 512}, {1005}, {1023, 1022}}},
                      SlotCase{"JobPreset", {{}, {3, 1004}, {5, 17, 600}, {1, 1023}}}),
    [](const ::testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

// The numbers spelled out once: slots with no bad block, the first unlocked
// and locked replacements, a bad 1005 moving slots 1..3 up; 1010 refused.
TEST_F(Gbbm22Rig, PlacesTheSlotsOfThisDevice) {
  BadBlockMgr* m = MakeG22();
  const std::vector<u32> bad[4] = {{3, 600}, {1005}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Slots(m, 2), (std::vector<u32>{1004, 1005, 1006, 1007, 1023, 1022}));
  EXPECT_EQ(Slots(m, 0), (std::vector<u32>{1004, 1005, 1006, 1007, 1023, 1022}));
  EXPECT_EQ(m->m_bad_list_p[0][0].aux, 1021u);
  EXPECT_EQ(m->m_bad_list_p[0][1].aux, 1008u);
  EXPECT_EQ(Slots(m, 1), (std::vector<u32>{1004, 1006, 1007, 1008, 1023, 1022}));
  EXPECT_EQ(Translate(m, 1009).phys[0], 1022u);
  const Raised r = Translate(m, 1010).error;
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, kSmdFile);
  Window w(Geometry::ThisBuild(), 1000, 10);
  const Raised p = Catch([&] { PageData(m, w, 1010, 0); });
  EXPECT_EQ(p.code, 40u);
  const Raised q = Catch([&] { PageData(m, w, 1004, 64); });
  EXPECT_EQ(q.code, 40u);
}

// An RBA of exactly six blocks absorbs no bad block: the base check fails
// the socket that has one. Five are refused before the base Initialize.
TEST_F(Gbbm22Rig, RbaOfSixTakesNoBadBlockAndFiveIsRefused) {
  Set(kRbaStart, 1018);
  Set(kRbaBlocks, 6);
  BadBlockMgr* m = MakeG22();
  EXPECT_EQ(m->m_blk_bad_max, 0u);
  const std::vector<u32> bad[4] = {{}, {}, {700}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x4);

  Stop();
  Set(kRbaStart, 1019);
  Set(kRbaBlocks, 5);
  Set("Bad block handling type", kSmd);
  BadBlockMgr* five = Construct(kSmd, Geometry::ThisBuild());
  const Raised r = Catch([&] { five->Initialize(); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "RBA area: Number of blocks is below the number of PCB blocks");
  EXPECT_EQ(r.file, kSmdFile);
  const std::vector<std::string> asked = SettingsAsked();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), kRbaStart), 0);
}

struct RefuseCase {
  const char* name;
  const char* missing;                             // removed setting, or null
  std::vector<std::pair<const char*, u32>> set;  // changed settings
  u32 code;
  const char* text;  // null: accepted
};
void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

class Gbbm22Refuse : public Gbbm22Rig, public ::testing::WithParamInterface<RefuseCase> {};

// Missing settings, the count limit and the area checks raise in the
// scheme's file; the work space must hold 28 pages of 2112 bytes.
TEST_P(Gbbm22Refuse, RefusesWithItsText) {
  const RefuseCase& c = GetParam();
  for (const auto& s : c.set) Set(s.first, s.second);
  if (c.missing != nullptr) Config().settings.erase(c.missing);
  if (std::string(c.name).find("WorkSpace") == 0)
    Config().workspace_size = c.code == 545 ? 59135 : 59136;
  Stop();
  Set("Bad block handling type", kAmax);
  BadBlockMgr* m = Construct(kAmax, Geometry::ThisBuild());
  const Raised r = Catch([&] { m->Initialize(); });
  if (c.text == nullptr) {
    EXPECT_FALSE(r.raised) << r.code << " " << r.text;
    return;
  }
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.file, kAmaxFile);
  EXPECT_EQ(r.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gbbm22Refuse,
    ::testing::Values(
        RefuseCase{"MissingPartCount", kPartCount, {}, 553, "Missing parameter: NumOfPartEntry"},
        RefuseCase{"MissingEpiaId", kEpiaId, {}, 553, "Missing parameter: EPIAID"},
        RefuseCase{"MissingEpiaSize", kEpiaSize, {}, 553, "Missing parameter: EPIASize"},
        RefuseCase{"MissingUbaStart", kUbaStart, {}, 553, "Missing parameter: UBA area: Start block"},
        RefuseCase{"PartCountAbove31", nullptr, {{kPartCount, 32}}, 553,
                   "Parameter out of range: NumOfPartEntry"},
        RefuseCase{"RbaNotAtTheEnd", nullptr, {{kRbaStart, 1000}}, 553,
                   "RBA area is not at the end of the device"},
        RefuseCase{"UnlockedAtRbaStart", nullptr, {{kUnlocked, 1004}}, 553,
                   "Start of second partition overlaps with RBA area"},
        RefuseCase{"WorkSpaceOneByteShort", nullptr, {}, 545,
                   "Work Space not large enough, check Database !!!"},
        RefuseCase{"WorkSpaceExact", nullptr, {}, 0, nullptr}),
    [](const ::testing::TestParamInfo<RefuseCase>& i) { return std::string(i.param.name); });

// 255 listed blocks (an RBA of 300 on a 2048-byte page device): the map
// cannot carry them, that socket alone is failed. AMAX builds everything
// again at logical block 0, page 0, repeating the line and the failure, with
// the same pages; SMD builds nothing there.
TEST_F(Gbbm22Rig, AmaxRebuildsAtBlockZeroAndSmdDoesNot) {
  const Geometry g = Geometry::With(1024, 4, 2048, 64, 8, 20);
  for (u32 id : {kAmax, kSmd}) {
    Stop();
    Set(kRbaStart, 724);
    Set(kRbaBlocks, 300);
    Set(kUnlocked, 300);
    BadBlockMgr* m = MakeG22(id, g);
    std::vector<u32> bad[4];
    for (u32 b = 400; b < 655; ++b) bad[1].push_back(b);
    bad[2] = {301};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    const std::string line = "Map table is too small for 255 blocks on DUT2 \n";
    auto lines = [&] {
      const std::vector<std::string> log = EventLog();
      return std::count(log.begin(), log.end(), line);
    };
    EXPECT_EQ(lines(), 1);
    ASSERT_EQ(Fails().size(), 1u);
    EXPECT_EQ(Fails()[0].mask, 0x2);
    Window w(g, 0, 1);
    Window pcb(g, 724, 6);
    const u32 slot2 = m->NumBlocksReadGet() + 2;
    const std::vector<u8> before(PageData(m, pcb, slot2, 1).data[2],
                                 PageData(m, pcb, slot2, 1).data[2] + g.PageBytes());
    sim::ClearDebugLines();
    PageData(m, w, 0, 0);
    const bool amax = id == kAmax;
    EXPECT_EQ(lines(), amax ? 2 : 1) << id;
    EXPECT_EQ(Fails().size(), amax ? 2u : 1u) << id;
    const std::vector<std::string> dbg = sim::DebugLines();
    EXPECT_EQ(std::count(dbg.begin(), dbg.end(),
                         " m_first_UPCB_blk[0] = 726 m_first_LPCB_blk[0] = 1023\n"),
              amax ? 1 : 0);
    const Delivered after = PageData(m, pcb, slot2, 1);
    EXPECT_EQ(std::vector<u8>(after.data[2], after.data[2] + g.PageBytes()), before) << id;
    PageData(m, w, 0, 1);
    EXPECT_EQ(lines(), amax ? 2 : 1) << id;
  }
}

// The traces come in the class's order, and DeleteObj leaves neither pool
// space nor host memory, also after an Initialize that raised.
TEST_F(Gbbm22Rig, TracesAndCleansUp) {
  struct Case {
    u32 id;
    const char* ctor;
    const char* dtor;
  };
  for (const Case& c : {Case{kSmd, "BBMgr_GBBM22_SMDImageFormat::ctor\n",
                             "BBMgr_GBBM22_SMDImageFormat: dtor\n"},
                        Case{kAmax, "BBMgr_GBBM22_AMAX::ctor\n", "BBMgr_GBBM22_AMAX: dtor\n"}}) {
    for (bool fail : {false, true}) {
      Stop();
      Set(kUbaStart, fail ? 1004 : 0);
      Set("Bad block handling type", c.id);
      sim::ClearDebugLines();
      BadBlockMgr* m = Construct(c.id, Geometry::ThisBuild());
      const Raised r = Catch([&] {
        m->Initialize();
        const std::vector<u32> bad[4] = {{3}, {}, {5}, {}};
        PowerUpSeries(m, bad);
      });
      EXPECT_EQ(r.raised, fail) << r.text;
      std::vector<std::string> lines = sim::DebugLines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), c.ctor);
      sim::ClearDebugLines();
      EXPECT_EQ(Delete(m), 0u);
      lines = sim::DebugLines();
      const std::vector<std::string> want = {c.dtor, "BadBlockMgr: dtor\n"};
      EXPECT_EQ(lines, want);
      EXPECT_EQ(PoolLive(), 0);
      host().EndJob();
      EXPECT_TRUE(host().Leaks().empty());
    }
  }
}

}  // namespace
}  // namespace bbmtest
