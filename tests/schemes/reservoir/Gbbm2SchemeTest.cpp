// The "Samsung GBBM2" scheme (0x21) driven directly on the rig: settings and
// area checks, the event log and counts, the job maps, the choice of PCB and
// replacement blocks, the translation and range errors, and clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "sim/Host.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

static_assert(sizeof(BBMgr_GBBM2) <= LM_Phapi::kPsHeapSize, "pool");

namespace bbmtest {
namespace {

using namespace gbbm2test;

class Gbbm2Rig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    Set("Bad block handling type", kGbbm2);
  }
  BBMgr_GBBM2* MakeGbbm2(const Geometry& g = Geometry::ThisBuild()) {
    BBMgr_GBBM2* m = dynamic_cast<BBMgr_GBBM2*>(Make(kGbbm2, g));
    EXPECT_NE(m, nullptr);
    return m;
  }
  static std::vector<u32> Phys(const Placed& p) { return std::vector<u32>(p.phys, p.phys + 4); }
};

// ---- settings and area checks ----

struct SettingsCase {
  const char* name;
  std::vector<std::pair<const char*, u32>> set;  // changed settings
  const char* missing;                             // removed setting, or null
  u32 img_blocks;
  const char* text;  // null: accepted
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class Gbbm2Settings : public Gbbm2Rig, public ::testing::WithParamInterface<SettingsCase> {};

// Each refusal raises 553 with its text in the scheme's file name at
// Initialize; the accepted edges pass.
TEST_P(Gbbm2Settings, RefusesWithItsTextOrAccepts) {
  const SettingsCase& c = GetParam();
  for (const auto& s : c.set) Set(s.first, s.second);
  if (c.missing != nullptr) {
    Config().settings.erase(c.missing);
    Stop();
  }
  Geometry g = Geometry::ThisBuild();
  g.img_blocks = c.img_blocks;
  BadBlockMgr* m = Construct(kGbbm2, g);
  Raised r = Catch([&] { m->Initialize(); });
  if (c.text == nullptr) {
    EXPECT_FALSE(r.raised) << r.code << " " << r.text;
    return;
  }
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gbbm2Settings,
    ::testing::Values(
        SettingsCase{"MissingUnlockedStart", {}, kUnlocked, 1024,
                     "Missing parameter: Unlocked area: Start block"},
        SettingsCase{"MissingRbaBlocks", {}, kRbaBlocks, 1024,
                     "Missing parameter: RBA area: Number of blocks"},
        SettingsCase{"MissingRbaStart", {}, kRbaStart, 1024,
                     "Missing parameter: RBA area: Start block"},
        SettingsCase{"MissingUbaStart", {}, kUbaStart, 1024,
                     "Missing parameter: UBA area: Start block"},
        SettingsCase{"MissingOsStart", {}, kOsStart, 1024, "Missing parameter: OS: Start block"},
        SettingsCase{"MissingOsBlocks", {}, kOsBlocks, 1024,
                     "Missing parameter: OS: Number of blocks"},
        // The RBA size is checked before it sizes the lists.
        SettingsCase{"RbaSmallerThanThePcbBlocks", {{kRbaBlocks, 2}}, nullptr, 1024,
                     "RBA area: Number of blocks is below the number of PCB blocks"},
        SettingsCase{"RbaOfExactlyThePcbBlocks", {{kRbaStart, 1021}, {kRbaBlocks, 3}}, nullptr,
                     1024, nullptr},
        SettingsCase{"HugeRba", {{kRbaBlocks, 0xFFFFFFF0u}}, nullptr, 1024,
                     "RBA area exceeds device size."},
        // The area table, in its order.
        SettingsCase{"ImageLargerThanDevice", {}, nullptr, 1025, "Image blks exceed device blks"},
        SettingsCase{"UbaPastDevice", {{kUbaStart, 1024}}, nullptr, 1024,
                     "UBA area exceeds device size."},
        SettingsCase{"RbaPastDevice", {{kRbaStart, 1010}}, nullptr, 1024,
                     "RBA area exceeds device size."},
        // 0xFFFFFFF0 + 20 wraps to 4 in 32 bits.
        SettingsCase{"RbaEndThatWouldWrap", {{kRbaStart, 0xFFFFFFF0u}}, nullptr, 1024,
                     "RBA area exceeds device size."},
        SettingsCase{"RbaNotAtTheEnd", {{kRbaStart, 1000}}, nullptr, 1024,
                     "RBA area is not at the end of the device"},
        SettingsCase{"UbaAtRbaStart", {{kUbaStart, 1004}}, nullptr, 1024,
                     "UBA start block is in RBA area."},
        SettingsCase{"UnlockedBelowUba", {{kUbaStart, 10}, {kUnlocked, 9}}, nullptr, 1024,
                     "Start of second partition is below UBA start"},
        SettingsCase{"UnlockedAtUbaStart", {{kUbaStart, 10}, {kUnlocked, 10}}, nullptr, 1024,
                     nullptr},
        SettingsCase{"UnlockedAtRbaStart", {{kUnlocked, 1004}}, nullptr, 1024,
                     "Start of second partition overlaps with RBA area"},
        SettingsCase{"UnlockedJustBelowRba", {{kUnlocked, 1003}}, nullptr, 1024, nullptr},
        // An image shorter than the UBA start plus the RBA leaves no user
        // blocks to count.
        SettingsCase{"ImageTooShort", {{kUbaStart, 10}, {kUnlocked, 10}}, nullptr, 29,
                     "Image blks too few for UBA and RBA areas"},
        SettingsCase{"ImageOfNoUserBlocks", {{kUbaStart, 10}, {kUnlocked, 10}}, nullptr, 30,
                     nullptr}),
    [](const ::testing::TestParamInfo<SettingsCase>& i) { return std::string(i.param.name); });

// The three lines in the event log, the limit and the counts.
TEST_F(Gbbm2Rig, LogsItsAreasAndCountsTheBlocks) {
  BBMgr_GBBM2* m = MakeGbbm2();
  const std::vector<std::string> want = {"Bad blocking scheme = Samsung GBBM2",
                                         "m_usRBAStartNo=1004, m_usRBABlkAmount=20",
                                         "m_usUBAStartNo=0", "m_UnlockedAreaStartBlk=512"};
  EXPECT_EQ(EventLog(), want);
  EXPECT_EQ(m->m_blk_bad_max, 17u);
  EXPECT_EQ(m->NumBlocksProgGet(), 1007u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1004u);
  // PCB blocks always carry their spare; reads take it with the setting.
  EXPECT_EQ(m->NumWordsProgPerPageGet(1004, 0), kMain + kSpare);
  m->m_prog_spare = 0;
  EXPECT_EQ(m->NumWordsProgPerPageGet(1003, 0), kMain);
  EXPECT_EQ(m->NumWordsProgPerPageGet(1006, 0), kMain + kSpare);
  EXPECT_EQ(m->NumWordsReadPerPageGet(1006, 0), kMain);
}

// The PCB blocks are selected in both maps, even one the user left out, in
// one series.
TEST_F(Gbbm2Rig, SelectsThePcbBlocksInBothMaps) {
  host().BlockSelect(BLOCK_MAP_PROGRAM, 1005, false);
  host().BlockSelect(BLOCK_MAP_ERASE, 1006, false);
  host().BlockSelect(BLOCK_MAP_PROGRAM, 1003, false);
  MakeGbbm2();
  for (u32 b : {1004u, 1005u, 1006u}) {
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, b)) << b;
  }
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1003));
  EXPECT_EQ(host().Applies(), std::vector<u32>{6});
}

// ---- replacements and translation ----

struct ReplaceCase {
  const char* name;
  u32 uba_start;
  std::vector<u32> bad[4];
  std::vector<u32> upcb1, upcb2, lpcb;  // per socket
  std::vector<std::pair<u32, std::vector<u32>>> placed;  // logical -> phys per socket
  std::vector<u32> aux[4];  // each socket's replacements, in list order
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class Gbbm2Replace : public Gbbm2Rig, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(Gbbm2Replace, ChoosesPcbAndReplacementBlocks) {
  const ReplaceCase& c = GetParam();
  Set(kUbaStart, c.uba_start);
  BBMgr_GBBM2* m = MakeGbbm2();
  Raised r = Catch([&] { EXPECT_EQ(PowerUpSeries(m, c.bad), 0); });
  ASSERT_FALSE(r.raised) << r.code << " " << r.text;
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(std::vector<u32>(m->m_UPCB1_blk, m->m_UPCB1_blk + 4), c.upcb1);
  EXPECT_EQ(std::vector<u32>(m->m_UPCB2_blk, m->m_UPCB2_blk + 4), c.upcb2);
  EXPECT_EQ(std::vector<u32>(m->m_LPCB_blk, m->m_LPCB_blk + 4), c.lpcb);
  for (const auto& p : c.placed) {
    Placed got = Translate(m, p.first);
    ASSERT_FALSE(got.error.raised) << "logical " << p.first << ": " << got.error.code;
    EXPECT_EQ(Phys(got), p.second) << "logical " << p.first;
  }
  for (int d = 0; d < 4; ++d) {
    std::vector<u32> aux;
    for (u32 i = 0; i < m->m_num_listed[d]; ++i) aux.push_back(m->m_bad_list_p[d][i].aux);
    EXPECT_EQ(aux, c.aux[d]) << "socket " << d;
  }
}

const std::vector<u32> kSame1004 = {1004, 1004, 1004, 1004};
const std::vector<u32> kSame1005 = {1005, 1005, 1005, 1005};
const std::vector<u32> kSame1023 = {1023, 1023, 1023, 1023};

INSTANTIATE_TEST_SUITE_P(
    Cases, Gbbm2Replace,
    ::testing::Values(
        ReplaceCase{"NoBadBlocks",
                    0,
                    {},
                    kSame1004,
                    kSame1005,
                    kSame1023,
                    {{0, {0, 0, 0, 0}},
                     {511, {511, 511, 511, 511}},
                     {1003, {1003, 1003, 1003, 1003}},
                     {1004, kSame1004},
                     {1005, kSame1005},
                     {1006, kSame1023}},
                    {}},
        // The whole job's sockets: index 1 loses its first RBA block,
        // index 3 its last block.
        ReplaceCase{"JobPreset",
                    0,
                    {{}, {3, 1004}, {5, 17, 600}, {1, 1023}},
                    {1004, 1005, 1004, 1004},
                    {1005, 1006, 1005, 1005},
                    {1023, 1023, 1023, 1022},
                    {{1, {1, 1, 1, 1021}},
                     {3, {3, 1022, 3, 3}},
                     {5, {5, 5, 1022, 5}},
                     {17, {17, 17, 1021, 17}},
                     {600, {600, 600, 1006, 600}},
                     {1004, {1004, 1005, 1004, 1004}},
                     {1006, {1023, 1023, 1023, 1022}}},
                    {{}, {1022, 1004}, {1022, 1021, 1006}, {1021, 1023}}},
        // 511 is the last locked block, 512 the first unlocked one; a bad
        // block inside the RBA stands for itself.
        ReplaceCase{"AreaEdges",
                    0,
                    {{511, 512}, {100, 1023}, {1010}, {}},
                    kSame1004,
                    kSame1005,
                    {1023, 1022, 1023, 1023},
                    {{511, {1022, 511, 511, 511}},
                     {512, {1006, 512, 512, 512}},
                     {100, {100, 1021, 100, 100}}},
                    {{1022, 1006}, {1021, 1023}, {1010}, {}}},
        // Block 1 below the UBA still takes the first locked replacement;
        // the user blocks start at physical 2.
        ReplaceCase{"BelowTheUba",
                    2,
                    {{1, 3}, {}, {}, {}},
                    kSame1004,
                    kSame1005,
                    kSame1023,
                    {{0, {2, 2, 2, 2}},
                     {1, {1021, 3, 3, 3}},
                     {1001, {1003, 1003, 1003, 1003}},
                     {1002, kSame1004},
                     {1004, kSame1023}},
                    {{1022, 1021}, {}, {}, {}}},
        // 17 bad blocks fill the RBA exactly: all locked, all unlocked, or
        // both cursors meeting in the middle.
        ReplaceCase{"SeventeenBadBlocksFitExactly",
                    0,
                    {{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
                      115, 116},
                     {600, 601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614,
                      615, 616},
                     {10, 11, 12, 13, 14, 15, 16, 17, 700, 701, 702, 703, 704, 705, 706, 707, 708},
                     {}},
                    kSame1004,
                    kSame1005,
                    kSame1023,
                    {{100, {1022, 100, 100, 100}},
                     {116, {1006, 116, 116, 116}},
                     {600, {600, 1006, 600, 600}},
                     {616, {616, 1022, 616, 616}},
                     {17, {17, 17, 1015, 17}},
                     {708, {708, 708, 1014, 708}}},
                    {{1022, 1021, 1020, 1019, 1018, 1017, 1016, 1015, 1014, 1013, 1012, 1011, 1010,
                      1009, 1008, 1007, 1006},
                     {1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018,
                      1019, 1020, 1021, 1022},
                     {1022, 1021, 1020, 1019, 1018, 1017, 1016, 1015, 1006, 1007, 1008, 1009, 1010,
                      1011, 1012, 1013, 1014},
                     {}}}),
    [](const ::testing::TestParamInfo<ReplaceCase>& i) { return std::string(i.param.name); });

// A bad block inside the RBA keeps itself as its replacement and counts
// against the limit: with 17 more bad blocks that socket is refused by the
// base check, the others are served.
TEST_F(Gbbm2Rig, FailsASocketWithEighteenBadBlocks) {
  BBMgr_GBBM2* m = MakeGbbm2();
  std::vector<u32> bad[4];
  for (u32 b = 100; b < 117; ++b) bad[1].push_back(b);
  bad[1].push_back(1010);
  bad[2] = {1010};
  bad[3] = {200};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->m_bad_list_p[2][0].aux, 1010u);
  EXPECT_TRUE(FailedAlone(EventLog(), Fails(), "To many bad blocks on Skt3, need:19 blocks", 0x02));
  Placed p = Translate(m, 200);
  EXPECT_EQ(p.phys[3], 1022u);
  EXPECT_EQ(p.phys[0], 200u);
}

// The count guard of the replacement choice fails its socket itself, and
// gives 1 once no socket is left.
TEST_F(Gbbm2Rig, GuardFailsASocketOverTheLimit) {
  Config().job_sockets = 0x2;
  Stop();
  BBMgr_GBBM2* m = MakeGbbm2();
  const std::vector<u32> bad[4] = {{}, {100, 200}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  m->m_blk_bad_max = 1;
  EXPECT_EQ(m->CalculateReplacementBlks(), 1);
  EXPECT_TRUE(FailedAlone(EventLog(), Fails(),
                          "Reserved block array too small, need:2 blocks on DUT2 \n", 0x02));
}

// When the base check leaves no socket, power-up ends with 1.
TEST_F(Gbbm2Rig, AnswersOneWhenNoSocketIsLeft) {
  Config().job_sockets = 0x1;
  Stop();
  BBMgr_GBBM2* m = MakeGbbm2();
  const std::vector<u32> bad[4] = {{0}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
}

// The first block and page past the ranges raise 40 without text.
TEST_F(Gbbm2Rig, RefusesBlocksAndPagesPastTheRange) {
  BBMgr_GBBM2* m = MakeGbbm2();
  const std::vector<u32> bad[4] = {};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 1000, 4);
  const Raised errors[] = {
      Translate(m, 1007).error,
      Catch([&] {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        m->PageDataGet(1007, 0, mode, data, w.impi);
      }),
      Catch([&] {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        m->PageDataGet(1000, 64, mode, data, w.impi);
      }),
  };
  for (const Raised& r : errors) {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 40u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, "");
  }
}

// User pages come from the window for every socket; a PCB page on this
// build's 2048-word page is not placed.
TEST_F(Gbbm2Rig, ServesUserPagesAndRefusesPcbPagesOnThisDevice) {
  BBMgr_GBBM2* m = MakeGbbm2();
  const std::vector<u32> bad[4] = {{3}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 1002, 5);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {};
  m->PageDataGet(1003, 63, mode, data, w.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(data[0], w.At(1003, 63));
  for (u32 blk : {1004u, 1006u}) {
    Raised r = Catch([&] { m->PageDataGet(blk, 0, mode, data, w.impi); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.text, "Under development.");
    EXPECT_EQ(r.file, kFile);
  }
}

// DeleteObj traces the scheme's line, then the base's, and leaves neither
// pool space nor host memory.
TEST_F(Gbbm2Rig, CleansUpAtDeleteObj) {
  BBMgr_GBBM2* m = MakeGbbm2();
  const std::vector<u32> bad[4] = {{3}, {}, {5}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  const std::vector<std::string> lines = sim::DebugLines();
  const std::vector<std::string> want = {"BBMgr_GBBM2: dtor\n", "BadBlockMgr: dtor\n"};
  EXPECT_EQ(lines, want);
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

}  // namespace
}  // namespace bbmtest
