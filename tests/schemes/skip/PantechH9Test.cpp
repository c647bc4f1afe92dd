// The Pantech H9 scheme (0x76) on the scheme rig, on its 2048-block device:
// the three areas and their maps, the program map, the system block and its
// coded pages served per socket, the refusals (settings, devices, area
// overflow, unused blocks), and what DeleteObj leaves behind, also after a
// refused host allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ecc/rs.h"
#include "tests/schemes/skip/PantechH9Oracle.h"
#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_PantechH9_Skip.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_PantechH9_Skip) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kPantech = 0x76;
constexpr u32 kUnused = 0xFFFFFFFFu;
const char kFileName[] = "..\\BBMgr_PantechH9_Skip";
const char kBoot[] = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char kData1[] = "Pantech_Skip: Data 1 Size (in blocks)";
const char kData2[] = "Pantech_Skip: Data 2 Size (in blocks)";
const char kUnusedText[] = "A bad block (unused) padding sector is being translated.";
const char kPastFsStart[] = "Device Block in block map exceeds device FS start.";
const char kAllocText[] = "Allocation of Pantech buffers Failed.";

using pantechoracle::CodedPage;
using pantechoracle::SystemBlock;

class PantechTest : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 2048;
  }
  void Sizes(u32 boot, u32 d1, u32 d2) {
    Config().settings[kBoot] = boot;
    Config().settings[kData1] = d1;
    Config().settings[kData2] = d2;
  }
  BBMgr_PantechH9_Skip* MakePantech(const Geometry& g = Geometry::Large2K()) {
    return static_cast<BBMgr_PantechH9_Skip*>(Make(kPantech, g));
  }
  std::vector<u8> SysOf(BBMgr_PantechH9_Skip* m, int s) {
    return std::vector<u8>(m->m_sys_block_p[s].get(), m->m_sys_block_p[s].get() + 16384);
  }
};

// ---- areas and maps ----

struct MapCase {
  const char* name;
  u32 boot, d1, d2;
  std::vector<u32> bad;  // socket 0's bad blocks
  u32 img_blocks;
  // {first logical, count, first physical}; all other entries unused.
  std::vector<std::array<u32, 3>> runs;
  std::vector<u32> tables[3];
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class PantechMap : public PantechTest, public ::testing::WithParamInterface<MapCase> {};

// Socket 0's whole map and its three tables; the other sockets, without bad
// blocks, map every used logical block to itself.
TEST_P(PantechMap, MapsEachAreaBySkippingFromItsStart) {
  const MapCase& c = GetParam();
  Sizes(c.boot, c.d1, c.d2);
  Geometry g = Geometry::Large2K();
  g.img_blocks = c.img_blocks;
  BBMgr_PantechH9_Skip* m = MakePantech(g);
  const std::vector<u32> bad[4] = {c.bad, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);

  std::vector<u32> want(2048, kUnused);
  for (const auto& r : c.runs)
    for (u32 i = 0; i < r[1]; ++i) want[r[0] + i] = r[2] + i;
  for (u32 l = 0; l < 2048; ++l) ASSERT_EQ(m->m_map_p[0][l], want[l]) << "logical " << l;
  for (int s = 1; s < 4; ++s)
    for (u32 l = 0; l < 2048; ++l)
      ASSERT_EQ(m->m_map_p[s][l], want[l] == kUnused ? kUnused : l) << "socket " << s << " " << l;

  EXPECT_EQ(SysOf(m, 0), SystemBlock(c.tables));
  const std::vector<u32> none[3];
  for (int s = 1; s < 4; ++s) EXPECT_EQ(SysOf(m, s), SystemBlock(none)) << s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PantechMap,
    ::testing::Values(
        // A 2048-block image: the program count is 2048 - 40.
        MapCase{"MarkedBlocks50And384", 100, 200, 300, {50, 384}, 2048,
                {{0, 50, 0}, {50, 50, 51}, {384, 200, 385}, {1024, 984, 1024}},
                {{50}, {384}, {}}},
        MapCase{"NoBadBlocksSmallImage", 100, 200, 300, {}, 1324,
                {{0, 100, 0}, {384, 200, 384}, {1024, 300, 1024}}, {{}, {}, {}}},
        // Area 2 takes every logical block below the program count, whatever
        // its size; bad blocks below 1024 not met by an area are in no table.
        MapCase{"BlocksNotMetAreInNoTable", 100, 200, 0, {200, 500, 700, 1500}, 1600,
                {{0, 100, 0}, {384, 116, 384}, {500, 84, 501}, {1024, 476, 1024}, {1500, 100, 1501}},
                {{}, {500}, {1500}}},
        // Both areas end on their last blocks.
        MapCase{"AreasUpToTheirLastBlocks", 383, 638, 0, {10, 384, 1000}, 1024,
                {{0, 10, 0}, {10, 373, 11}, {384, 615, 385}, {999, 23, 1001}},
                {{10}, {384, 1000}, {}}},
        MapCase{"ImageBelowArea2", 10, 0, 1023, {3}, 500, {{0, 3, 0}, {3, 7, 4}}, {{3}, {}, {}}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

// Area 0 or 1 running past its end stops the whole power-up.
TEST_F(PantechTest, AreaOverflowRaises553) {
  struct {
    u32 boot, d1;
    std::vector<u32> bad;
  } cases[] = {{384, 0, {100}}, {384, 0, {383}}, {100, 640, {700}}, {0, 640, {1023}}};
  for (const auto& c : cases) {
    Sizes(c.boot, c.d1, 0);
    BadBlockMgr* m = MakePantech();
    const std::vector<u32> bad[4] = {{}, {}, c.bad, {}};
    Raised r = Catch([&] { PowerUpSeries(m, bad); });
    ASSERT_TRUE(r.raised) << c.boot << " " << c.d1;
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFileName);
    EXPECT_EQ(r.text, kPastFsStart);
    Delete(m);
    Stop();
  }
  // Full areas with their bad blocks past the areas' ends fit.
  Sizes(384, 640, 0);
  BadBlockMgr* m = MakePantech();
  const std::vector<u32> bad[4] = {{}, {1024}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
}

// ---- translation ----

TEST_F(PantechTest, TranslationFollowsTheMapsAndRefusesUnusedBlocks) {
  Sizes(100, 200, 300);
  BadBlockMgr* m = MakePantech();
  const std::vector<u32> bad[4] = {{50, 384}, {}, {7}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Placed p = Translate(m, 50);
  ASSERT_FALSE(p.error.raised);
  EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{51, 50, 51, 50}));
  p = Translate(m, 384);
  EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{385, 384, 384, 384}));
  for (u32 l : {100u, 383u, 584u, 1023u, 2008u, 2047u}) {
    p = Translate(m, l);
    ASSERT_TRUE(p.error.raised) << l;
    EXPECT_EQ(p.error.code, 553u);
    EXPECT_EQ(p.error.file, kFileName);
    EXPECT_EQ(p.error.text, kUnusedText) << l;
  }
  p = Translate(m, 2048);
  ASSERT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 40u);
}

// ---- the program map ----

TEST_F(PantechTest, LeavesTheUnusedAreaEndsOutOfProgramming) {
  Sizes(100, 200, 300);
  BadBlockMgr* m = Construct(kPantech, Geometry::Large2K());
  for (u32 b = 0; b < 2048; ++b) host().BlockSelect(BLOCK_MAP_PROGRAM, b, true);
  host().BlockSelect(BLOCK_MAP_PROGRAM, 0, false);
  ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);
  for (u32 b = 0; b < 2048; ++b) {
    const bool out = (b >= 100 && b <= 383) || (b >= 584 && b <= 1023) || (b >= 1324 && b <= 2046);
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), !out) << "block " << b;
  }
  EXPECT_EQ(host().Applies().size(), 1u);
}

// ---- the coded system pages ----

TEST_F(PantechTest, ServesTheCodedSystemBlockPerSocketOnPages0To7) {
  Sizes(100, 200, 300);
  BBMgr_PantechH9_Skip* m = MakePantech();
  const std::vector<u32> bad[4] = {{50, 384}, {}, {1030, 1031}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<u32> t0[3] = {{50}, {384}, {}};
  const std::vector<u32> t2[3] = {{}, {}, {1030, 1031}};
  const std::vector<u32> none[3];
  const std::vector<u8> sys[4] = {SystemBlock(t0), SystemBlock(none), SystemBlock(t2),
                                  SystemBlock(none)};
  // The fields the target looks at first, spelled out.
  const std::vector<u8> head = {'O', 'K', 'N', 'F', 'S', '1', 'S', '0', 1, 0, 0, 0, 0x20, 3, 0, 0,
                                0xFF};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), m->m_sys_block_p[0].get() + 2560));
  EXPECT_EQ(std::memcmp(m->m_sys_block_p[0].get() + 4600, "OKNFS1S0", 8), 0);
  const std::vector<u8> area1 = {'O', 'K', 'N', 'F', 'S', '1', 'S', '0', 1, 0, 0, 0, 0, 0x18, 0, 0};
  EXPECT_TRUE(std::equal(area1.begin(), area1.end(), m->m_sys_block_p[0].get() + 4608));

  Window w(Geometry::Large2K(), 0, 1);
  for (u32 page = 0; page < 10; ++page) {
    sim::ClearDebugLines();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    ASSERT_FALSE(Catch([&] { m->PageDataGet(0, page, mode, data, w.impi); }).raised);
    if (page >= 8) {
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
      EXPECT_EQ(data[0], w.At(0, page));
      EXPECT_FALSE(sim::DebugContains("\n\n\n SKT num = 0\n\n"));
      continue;
    }
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s) {
      ASSERT_NE(data[s], nullptr);
      EXPECT_EQ(std::vector<u8>(data[s], data[s] + 2112), CodedPage(sys[s], page))
          << "socket " << s << " page " << page;
      EXPECT_TRUE(sim::DebugContains("\n\n\n SKT num = " + std::to_string(s) + "\n\n"));
    }
    // The dump's first line of the last socket's page.
    char line[80] = "";
    int n = std::snprintf(line, sizeof line, "%08X :", 0u);
    for (int i = 0; i < 16; ++i) n += std::snprintf(line + n, sizeof line - (size_t)n, "%02X ", data[3][i]);
    std::snprintf(line + n, sizeof line - (size_t)n, "\n");
    EXPECT_TRUE(sim::DebugContains(line)) << line;
    EXPECT_TRUE(sim::DebugContains("PageDataGet Function Out BlockNum = 0, PageNum = " +
                                   std::to_string(page) + "\n"));
  }
  // Other blocks carry the image.
  Window w2(Geometry::Large2K(), 5, 1);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m->PageDataGet(5, 3, mode, data, w2.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(data[0], w2.At(5, 3));
}

TEST_F(PantechTest, PageDataPastTheImageRaises40) {
  Sizes(100, 200, 300);
  Geometry g = Geometry::Large2K();
  g.img_blocks = 4;
  BBMgr_PantechH9_Skip* m = MakePantech(g);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(g, 0, 4);
  for (auto bp : {std::pair<u32, u32>{4, 0}, {0, 65}, {2000, 0}}) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    Raised r = Catch([&] { m->PageDataGet(bp.first, bp.second, mode, data, w.impi); });
    ASSERT_TRUE(r.raised) << bp.first << " " << bp.second;
    EXPECT_EQ(r.code, 40u);
    EXPECT_EQ(r.file, kFileName);
  }
}

TEST_F(PantechTest, TracesItsSteps) {
  Sizes(100, 200, 300);
  sim::ClearDebugLines();
  BadBlockMgr* m = MakePantech();
  EXPECT_TRUE(sim::DebugContains("Initialize Function Out\n"));
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  for (int s = 0; s < 4; ++s)
    EXPECT_TRUE(sim::DebugContains("MapBlocks Function In Socket Count = " + std::to_string(s) + "\n"));
  sim::ClearDebugLines();
  Delete(m);
  EXPECT_TRUE(sim::DebugContains("BBMgr_PantechH9_Skip: dtor\n"));
}

// ---- refusals ----

struct RefusalCase {
  const char* name;
  u32 boot, d1, d2;
  Geometry g;
  u32 code;
  const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PantechRefusal : public PantechTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refused Initialize edits no map and leaves no host memory behind.
TEST_P(PantechRefusal, RefusesInInitialize) {
  const RefusalCase& c = GetParam();
  Sizes(c.boot, c.d1, c.d2);
  BadBlockMgr* m = Construct(kPantech, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.file, kFileName);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_TRUE(host().Applies().empty());
  EXPECT_EQ(Delete(m), 0u);
}

Geometry WithBadMax(u32 n) {
  Geometry g = Geometry::Large2K();
  g.bad_max = n;
  return g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PantechRefusal,
    ::testing::Values(
        RefusalCase{"Boot385", 385, 0, 0, Geometry::Large2K(), 553,
                    "Too many bytes in Boot and DMSS Code"},
        RefusalCase{"Data1_641", 384, 641, 0, Geometry::Large2K(), 553, "Data 1 Size too large"},
        RefusalCase{"Data2_1024", 384, 640, 1024, Geometry::Large2K(), 553, "Data 2 Size too large"},
        RefusalCase{"BootFirst", 385, 641, 1024, Geometry::Large2K(), 553,
                    "Too many bytes in Boot and DMSS Code"},
        RefusalCase{"ThisBuildsDevice", 100, 200, 300, Geometry::ThisBuild(), 552,
                    "Pantech H9 layout needs 2048 blocks of 2048 + 64 bytes"},
        RefusalCase{"LargePages", 100, 200, 300, Geometry::With(2048, 64, 4096, 128, 8, 40), 552,
                    "Pantech H9 layout needs 2048 blocks of 2048 + 64 bytes"},
        RefusalCase{"SmallPages", 100, 200, 300, Geometry::With(2048, 32, 512, 16, 8, 40), 552,
                    "Pantech H9 layout needs 2048 blocks of 2048 + 64 bytes"},
        RefusalCase{"TableTooSmall", 100, 200, 300, WithBadMax(507), 552,
                    "Pantech H9 bad-block table too small"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// 506 allowed bad blocks fill a table up to its end mark, not over it.
TEST_F(PantechTest, FullTableStopsAtItsEndMark) {
  Sizes(0, 0, 1023);
  BBMgr_PantechH9_Skip* m = MakePantech(WithBadMax(506));
  std::vector<u32> list;
  for (u32 b = 1100; b < 1100 + 506; ++b) list.push_back(b);
  const std::vector<u32> bad[4] = {list, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<u32> t[3] = {{}, {}, list};
  EXPECT_EQ(SysOf(m, 0), SystemBlock(t));
  EXPECT_EQ(std::memcmp(m->m_sys_block_p[0].get() + 2560 + 4096 + 2040, "OKNFS1S0", 8), 0);
}

// The base check leaving no socket ends the power-up with nothing built.
TEST_F(PantechTest, NoSocketLeftIsReported) {
  Sizes(100, 200, 300);
  SetActive(0x1);
  Config().job_sockets = 0x1;
  BBMgr_PantechH9_Skip* m = MakePantech();
  const std::vector<u32> bad[4] = {{0}, {}, {}, {}};
  EXPECT_NE(PowerUpSeries(m, bad), 0);
  EXPECT_FALSE(m->m_sys_block_p[0]);
  EXPECT_FALSE(m->m_sys_image_p[0]);
}

// ---- memory ----

// Each host allocation refused in turn raises the scheme's text; nothing is
// left after DeleteObj.
TEST_F(PantechTest, RefusedAllocationsRaiseAndLeaveNothing) {
  for (u32 n = 1; n <= 12; ++n) {
    Config().alloc_fail_at = n;
    Sizes(100, 200, 300);
    const int pool_before = PoolLive();
    BadBlockMgr* m = Construct(kPantech, Geometry::Large2K());
    Raised r = Catch([&] {
      m->Initialize();
      const std::vector<u32> bad[4] = {{50}, {}, {}, {}};
      PowerUpSeries(m, bad);
    });
    ASSERT_TRUE(r.raised) << n;
    EXPECT_EQ(r.code, 553u) << n;
    EXPECT_EQ(r.file, kFileName);
    EXPECT_EQ(r.text, kAllocText) << n;
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), pool_before) << n;
    Stop();
  }
  Config().alloc_fail_at = 0;
  Sizes(100, 200, 300);
  const int pool_before = PoolLive();
  BadBlockMgr* m = MakePantech();
  const std::vector<u32> bad[4] = {{50}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(host().LiveBlocks(), 12u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), pool_before);
}

}  // namespace
}  // namespace bbmtest
