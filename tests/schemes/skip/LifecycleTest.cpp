// Life of the skip-style schemes: each fits the LM_Phapi pool, its destructor
// chain, nothing left in the host or the pool after DeleteObj (also after an
// Initialize that raised); and Skip_With_ReedSolomonECC's own pieces: trace
// lines, settings, page data of its extra block, SwapBuff.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_EMP_SDKR2A.h"
#include "schemes/skip/BBMgr_Magellan_Nav_Skip.h"
#include "schemes/skip/BBMgr_SKIP_OMAP4FX7500.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "schemes/skip/BBMgr_Skip_Inventec.h"
#include "schemes/skip/BBMgr_Skip_RGB.h"
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"
#include "schemes/skip/BBMgr_Thales_Nav_Skip.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// Each scheme object lives in the LM_Phapi pool, on both builds.
static_assert(sizeof(BBMgr_Skip_BBMark) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Thales_Nav_Skip) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Magellan_Nav_Skip) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_EMP_SDKR2A) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_BCH24EC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_With_ReedSolomonECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_Inventec) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_RGB) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_with_Check_image_ECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_SKIP_OMAP4FX7500) <= LM_Phapi::kPsHeapSize, "pool");

const char* const kBase = "BadBlockMgr: dtor\n";
const char* const kSkip = "BBMgr_Skip: dtor\n";

struct DtorCase {
  u32 id;
  const char* name;
  std::vector<std::string> lines;  // traced by DeleteObj, in order
};

void PrintTo(const DtorCase& c, std::ostream* os) { *os << c.name; }

class SkipDeleteTest : public BbmTest, public ::testing::WithParamInterface<DtorCase> {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().settings["Bad Block Marker Offset"] = 2;
    Config().settings["Required good block area: Start block"] = 100;
    Config().settings["Required good block area: Number of blocks"] = 8;
  }
};

TEST_P(SkipDeleteTest, TracesTheDestructorChainAndLeavesNothing) {
  const DtorCase& c = GetParam();
  BadBlockMgr* m = Make(c.id);
  std::vector<u32> bad[4] = {{12, 30}, {40}, {}, {1023}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u) << "host memory left";
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(sim::DebugLines(), c.lines);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ids, SkipDeleteTest,
    ::testing::Values(
        DtorCase{0x3C, "Skip_BBMark", {"BBMgr_Skip_BBMark: dtor\n", kBase}},
        DtorCase{0x17, "Thales", {"BBMgr_Thales_Nav_Skip: dtor\n", kBase}},
        DtorCase{0x96, "Magellan", {"BBMgr_Magellan_Nav_Skip: dtor\n", kBase}},
        DtorCase{0x92, "EMP", {"BBMgr_EMP_SDKR2A:\tdtor\n", kBase}},
        DtorCase{0xFB, "BCH24EC", {"BBMgr_Skip_BCH24EC: dtor\n", kSkip, kBase}},
        DtorCase{0xF2, "ReedSolomon", {"BBMgr_MTK6516: dtor\n", kSkip, kBase}},
        DtorCase{0xB5, "AliasB5", {kSkip, kBase}},
        DtorCase{0x116, "Alias116", {kSkip, kBase}},
        DtorCase{0x12B, "Alias12B", {kSkip, kBase}},
        DtorCase{0x58, "Inventec", {"BBMgr_Skip_Inventec: dtor\n", kBase}},
        DtorCase{0x5E, "RGB", {"BBMgr_Skip_RGB: dtor\n", kBase}},
        DtorCase{0xFE, "CheckImageECC", {"BBMgr_Skip_with_Check_image_ECC: dtor\n", kSkip, kBase}},
        DtorCase{0xE4, "OMAP4FX7500", {"BBMgr_SKIP_OMAP4FX7500: dtor\n", kSkip, kBase}}),
    [](const ::testing::TestParamInfo<DtorCase>& i) { return std::string(i.param.name); });

// Several schemes alive at once go back in reverse order, each freeing its
// own table. (Built by their construct functions: the rig's Make builds one
// id per host.)
TEST_F(BbmTest, MarkTableSchemesFreeTheirOwnTables) {
  Set("Bad Block Marker Offset", 2);
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  BadBlockMgr* made[3] = {BBMgr_Skip_BBMark::Construct(&p), nullptr, nullptr};
  made[0]->Initialize();
  made[1] = BBMgr_Magellan_Nav_Skip::Construct(&p);
  made[1]->Initialize();
  made[2] = BBMgr_EMP_SDKR2A::Construct(&p);
  made[2]->Initialize();
  EXPECT_EQ(host().LiveBlocks(), 3u);
  EXPECT_EQ(host().LiveBytes(), 64u + 128u + 18u);
  made[2]->DeleteObj();
  EXPECT_EQ(host().LiveBytes(), 64u + 128u);
  made[1]->DeleteObj();
  EXPECT_EQ(host().LiveBytes(), 64u);
  made[0]->DeleteObj();
  EXPECT_EQ(host().LiveBlocks(), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

struct RaisedCase {
  const char* name;
  u32 id;
  Geometry g;
  std::map<std::string, u32> settings;
  bool refuse_alloc;  // the host refuses the next allocation (the table)
  u32 code;
};

void PrintTo(const RaisedCase& c, std::ostream* os) { *os << c.name; }

class SkipRaisedInitializeTest : public BbmTest, public ::testing::WithParamInterface<RaisedCase> {};

TEST_P(SkipRaisedInitializeTest, DeleteLeavesNothingBehind) {
  const RaisedCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BadBlockMgr* m = Construct(c.id, c.g);
  if (c.refuse_alloc) host().SetAllocFailure(host().AllocCalls() + 1, false);
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code) << r.text;
  EXPECT_EQ(Delete(m), 0u) << "host memory left after DeleteObj";
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

const Geometry kWide16 = Geometry::Wide16();
const Geometry kWide32 = Geometry::With(1024, 64, 512, 16, 32, 20);
const Geometry kSmallPage = Geometry::With(1024, 32, 512, 16, 8, 20);

INSTANTIATE_TEST_SUITE_P(
    Refusals, SkipRaisedInitializeTest,
    ::testing::Values(
        RaisedCase{"BBMarkNoOffset", 0x3C, Geometry(), {}, false, 553},
        RaisedCase{"BBMarkOffset32", 0x3C, Geometry(), {{"Bad Block Marker Offset", 32}}, false, 553},
        // The table is taken before the width is refused.
        RaisedCase{"BBMarkWide32", 0x3C, kWide32, {{"Bad Block Marker Offset", 2}}, false, 553},
        RaisedCase{"BBMarkTableRefused", 0x3C, Geometry(), {{"Bad Block Marker Offset", 2}}, true, 553},
        RaisedCase{"Magellan16", 0x96, kWide16, {}, false, 553},
        RaisedCase{"MagellanTableRefused", 0x96, Geometry(), {}, true, 553},
        // Magellan takes its table before the base Initialize refuses the area.
        RaisedCase{"MagellanAreaPastTheEnd", 0x96, Geometry(),
                   {{"Required good block area: Start block", 1000},
                    {"Required good block area: Number of blocks", 25}},
                   false, 553},
        RaisedCase{"EmpWide32", 0x92, kWide32, {}, false, 553},
        RaisedCase{"EmpTableRefused", 0x92, Geometry(), {}, true, 553},
        RaisedCase{"InventecSmallPage", 0x58, kSmallPage, {}, false, 553},
        RaisedCase{"RgbNoCount", 0x5E, Geometry(), {{"Required good block area: Start block", 100}},
                   false, 553},
        RaisedCase{"RgbSmallPage", 0x5E, kSmallPage,
                   {{"Required good block area: Start block", 100},
                    {"Required good block area: Number of blocks", 8}},
                   false, 553},
        RaisedCase{"CheckImageAreaPastTheEnd", 0xFE, Geometry(),
                   {{"Required good block area: Start block", 1020},
                    {"Required good block area: Number of blocks", 16}},
                   false, 553},
        RaisedCase{"ReedSolomonAreaPastTheEnd", 0xF2, Geometry(),
                   {{"Required good block area: Start block", 1024},
                    {"Required good block area: Number of blocks", 1}},
                   false, 553}),
    [](const ::testing::TestParamInfo<RaisedCase>& i) { return std::string(i.param.name); });

// ---- Skip_With_ReedSolomonECC ----

bool Queried(sim::Host& h, const std::string& name) {
  for (const sim::SettingQuery& q : h.SettingQueries())
    if (q.name == name && !q.text) return true;
  return false;
}

TEST_F(BbmTest, ReedSolomonTracesItsStepsAndReadsItsSettings) {
  BadBlockMgr* m = Construct(0xF2, Geometry::ThisBuild());
  sim::ClearDebugLines();
  m->Initialize();
  ASSERT_FALSE(sim::DebugLines().empty());
  EXPECT_EQ(sim::DebugLines().back(), "BBMgr_Skip_With_Hamming_ECC::Initialize\n");
  EXPECT_TRUE(Queried(host(), "BB: mark position"));
  EXPECT_FALSE(Queried(host(), "Fill00 to Initial BB"));

  Report(m, {{0x1, 5}});
  sim::ClearDebugLines();
  EXPECT_EQ(m->BadBlocksReadNotify(), 0);
  EXPECT_EQ(sim::DebugLines(), std::vector<std::string>{"m_bSetBBTable = 1\n"});
  EXPECT_TRUE(Queried(host(), "Fill00 to Initial BB"));

  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{"BBMgr_MTK6516: dtor\n", kSkip, kBase}));
}

// Its BadBlocksReadNotify answers what the base check answers, and its
// settings change nothing: the same lists, refusals and layout with or
// without them.
TEST_F(BbmTest, ReedSolomonSettingsChangeNothing) {
  struct Seen {
    int result;
    size_t fails;
    u32 phys[4];
    u32 count;
  };
  auto run = [&](bool with_settings) {
    Stop();
    Config().settings.erase("BB: mark position");
    Config().settings.erase("Fill00 to Initial BB");
    if (with_settings) {
      Config().settings["BB: mark position"] = 3;
      Config().settings["Fill00 to Initial BB"] = 1;
    }
    Config().job_sockets = 0x3;
    SetActive(0x3);
    BadBlockMgr* m = Make(0xF2);
    std::vector<u32> bad[4] = {{0}, {6, 9}, {}, {}};
    Seen s{};
    s.result = PowerUpSeries(m, bad);
    s.fails = Fails().size();
    Placed p = Translate(m, 8);
    std::copy(p.phys, p.phys + 4, s.phys);
    s.count = m->NumBlocksProgGet();
    return s;
  };
  const Seen plain = run(false);
  const Seen set = run(true);
  EXPECT_EQ(plain.result, 0);
  EXPECT_EQ(plain.fails, 1u) << "block 0 on socket 0";
  EXPECT_EQ(set.result, plain.result);
  EXPECT_EQ(set.fails, plain.fails);
  EXPECT_EQ(std::vector<u32>(set.phys, set.phys + 4), std::vector<u32>(plain.phys, plain.phys + 4));
  EXPECT_EQ(plain.phys[1], 10u);
  EXPECT_EQ(set.count, plain.count);
  EXPECT_EQ(plain.count, 1005u);
}

TEST_F(BbmTest, ReedSolomonPassesTheLastSocketsRefusalOn) {
  Config().job_sockets = 0x2;
  SetActive(0x2);
  BadBlockMgr* m = Make(0xF2);
  Report(m, {{0x2, 0}});
  sim::ClearDebugLines();
  EXPECT_EQ(m->BadBlocksReadNotify(), 1);
  EXPECT_EQ(EventLog().back(), "Block 0 is bad on Skt3");
  EXPECT_EQ(sim::DebugLines(), std::vector<std::string>{"m_bSetBBTable = 1\n"});
}

// The extra block's page data come from the base: past the image there are
// none (error 40), even though the count takes the block in; inside the
// image every socket gets the same buffer.
TEST_F(BbmTest, ReedSolomonExtraBlockPastTheImageHasNoPageData) {
  Geometry g = Geometry::ThisBuild();
  g.img_blocks = 2;
  BadBlockMgr* m = Make(0xF2, g);
  ASSERT_EQ(m->NumBlocksProgGet(), 3u);
  std::vector<u8> img(3 * kBlockBytes, 0x5A);  // a window wider than the image
  ImagePageInfo w{};
  w.beg_data_p = img.data();
  w.end_data_p = img.data() + img.size() - 1;
  w.beg_offset64 = 0;
  w.num_sectors = 3;

  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {};
  Raised r = Catch([&] { m->PageDataGet(1, 63, mode, data, w); });
  ASSERT_FALSE(r.raised) << r.code;
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  for (u8* d : data) EXPECT_EQ(d, img.data() + (64 + 63) * kPageBytes);

  r = Catch([&] { m->PageDataGet(2, 0, mode, data, w); });
  EXPECT_EQ(r.code, 40u);
}

TEST_F(BbmTest, ReedSolomonSwapBuffExchangesEveryWholePair) {
  BBMgr_Skip_With_ReedSolomonECC* m = static_cast<BBMgr_Skip_With_ReedSolomonECC*>(Make(0xF2));
  struct Case {
    unsigned long n;
    std::vector<u8> want;  // the 8-byte buffer afterwards
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8}},  // no whole pair
      {2, {2, 1, 3, 4, 5, 6, 7, 8}},
      {5, {2, 1, 4, 3, 5, 6, 7, 8}},  // the odd last byte and what follows stay
      {6, {2, 1, 4, 3, 6, 5, 7, 8}},
  };
  for (const Case& c : cases) {
    std::vector<u8> buf = {1, 2, 3, 4, 5, 6, 7, 8};
    m->SwapBuff(buf.data(), c.n);
    EXPECT_EQ(buf, c.want) << "n " << c.n;
  }
}

}  // namespace
}  // namespace bbmtest
