// The five RBA map-page schemes on the rig: layouts and job maps, refused
// devices, host memory, translation bounds, and the layout checks they
// share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_HyundaiTelecom.h"
#include "schemes/reserved/BBMgr_RBA4BCM.h"
#include "schemes/reserved/BBMgr_RBA_LGE14.h"
#include "schemes/reserved/BBMgr_RBA_LGE22.h"
#include "schemes/reserved/BBMgr_RBA_LGE25.h"
#include "schemes/reserved/RbaMap.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgrRBALGE25) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrRBALGE22) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrRBALGE14) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrRBA4BCM) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrHYUNDAI) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kLge25 = 0x113, kLge22 = 0x118, kLge14 = 0x115, kBcm = 0xC1, kHyundai = 0xDA;

std::string FileOf(u32 id) {
  switch (id) {
    case kLge25: return "..\\BBMgr_RBA_LGE25.cpp";
    case kLge22: return "..\\BBMgr_RBA_LGE22.cpp";
    case kLge14: return "..\\BBMgr_RBA_LGE14.cpp";
    case kBcm: return "..\\BBMgr_RBA4BCM.cpp";
    default: return "..\\BBMgr_HyundaiTelecom.cpp";
  }
}

// The rig with job maps for the largest device of these tests.
class RbaRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 4096;
  }
  // The event log without the registry's line.
  std::vector<std::string> SchemeLines() {
    std::vector<std::string> v;
    for (const std::string& l : EventLog())
      if (l.rfind("Bad blocking scheme = ", 0) != 0) v.push_back(l);
    return v;
  }
};

// The program-map calls as runs: "-a..b" (left out) or "+a..b" (selected)
// for consecutive blocks, "|" for each apply.
std::string Runs(const std::vector<FlagCall>& calls) {
  std::string out;
  size_t i = 0;
  while (i < calls.size()) {
    if (calls[i].apply) {
      out += "|";
      ++i;
      continue;
    }
    size_t j = i;
    while (j + 1 < calls.size() && !calls[j + 1].apply && calls[j + 1].on == calls[i].on &&
           calls[j + 1].block == calls[j].block + 1)
      ++j;
    out += (calls[i].on ? "+" : "-") + std::to_string(calls[i].block) + ".." +
           std::to_string(calls[j].block);
    i = j + 1;
  }
  return out;
}


struct LayoutCase {
  const char* name;
  u32 id;
  Geometry g;
  u32 prog;
  u32 limit;  // the lowered bad-block limit
  const char* runs;
  std::vector<std::string> lines;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RbaLayout : public RbaRig, public ::testing::WithParamInterface<LayoutCase> {};

// The block counts, the limit, the event-log lines and the program map in
// its two series; a user block the host left out stays out.
TEST_P(RbaLayout, SetsCountsLimitLinesAndJobMap) {
  const LayoutCase& c = GetParam();
  Set("Bad block handling type", c.id);
  host().BlockSelect(BLOCK_MAP_PROGRAM, 7, false);
  BadBlockMgr* m = MakeCaught(c.id, c.g, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->NumBlocksProgGet(), c.prog);
  EXPECT_EQ(m->NumBlocksReadGet(), c.prog);
  EXPECT_EQ(m->m_blk_bad_max, c.limit);
  EXPECT_EQ(SchemeLines(), c.lines);
  EXPECT_EQ(Runs(FlagCalls()), c.runs);
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 7));
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 8));
}

INSTANTIATE_TEST_SUITE_P(
    Initialize, RbaLayout,
    ::testing::Values(
        LayoutCase{"Lge25",
                   kLge25,
                   Geometry::Large2K(),
                   1978,
                   40,
                   "-1976..2047|+1976..1977|",
                   {"Device Total Blocks=2048, Reserved Area Blocks = 64", "User Block Start=0"}},
        LayoutCase{"Lge22",
                   kLge22,
                   Geometry::Large4K(),
                   3954,
                   80,
                   "-3952..4095|+3952..3953|",
                   {"Device Total Blocks=4096, Reserved Area Blocks = 128", "User Block Start=0"}},
        // A limit above the map page's room: (2048 - 12) / 8.
        LayoutCase{"Lge25PageRoom",
                   kLge25,
                   Geometry::With(4096, 4, 2048, 64, 8, 400),
                   1978,
                   254,
                   "-1976..4095|+1976..1977|",
                   {"Device Total Blocks=4096, Reserved Area Blocks = 2112", "User Block Start=0"}},
        LayoutCase{"Lge14",
                   kLge14,
                   Geometry::ThisBuild(),
                   960,
                   20,
                   "+0..0|-960..1023|",
                   {"Device Total Blocks=1024, Reserved Area Blocks = 64", "User Block Start=1"}},
        LayoutCase{"Bcm",
                   kBcm,
                   Geometry::ThisBuild(),
                   994,
                   20,
                   "+960..960+991..991|-992..1023|",
                   {"Device Total Blocks=1024, Reserved Area Blocks", "User Block Start=0"}},
        // Pages of more than 2048 main bytes: a table area of 16 blocks.
        LayoutCase{"BcmWidePage",
                   kBcm,
                   Geometry::With(1024, 64, 4096, 128, 8, 20),
                   994,
                   20,
                   "+976..976+991..991|-992..1023|",
                   {"Device Total Blocks=1024, Reserved Area Blocks", "User Block Start=0"}},
        // The reserve (R = 32) below the device's limit.
        LayoutCase{"BcmReserveLimit",
                   kBcm,
                   Geometry::With(1024, 4, 2048, 64, 8, 50),
                   994,
                   32,
                   "+960..960+991..991|-992..1023|",
                   {"Device Total Blocks=1024, Reserved Area Blocks", "User Block Start=0"}},
        LayoutCase{"Hyundai",
                   kHyundai,
                   Geometry::ThisBuild(),
                   1024,
                   20,
                   "+1022..1023|-1002..1021|",
                   {"Device Total Blocks=1024, Reserved Area Blocks = 20", "User Block Start=0"}},
        LayoutCase{"Hyundai2048",
                   kHyundai,
                   Geometry::Large2K(),
                   2048,
                   40,
                   "+2046..2047|-2006..2045|",
                   {"Device Total Blocks=2048, Reserved Area Blocks = 40", "User Block Start=0"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// ---- refused devices ----

struct RefusalCase {
  const char* name;
  u32 id;
  Geometry g;
  u32 code;
  const char* text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RbaRefusal : public RbaRig, public ::testing::WithParamInterface<RefusalCase> {};

// The error in the scheme's file, no host memory kept, nothing in the
// program map, and the pool empty afterwards.
TEST_P(RbaRefusal, RaisesItsTextAndLeavesNothing) {
  const RefusalCase& c = GetParam();
  Raised r;
  BadBlockMgr* m = MakeCaught(c.id, c.g, &r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.file, FileOf(c.id));
  EXPECT_EQ(r.text, c.text);
  EXPECT_TRUE(FlagCalls().empty());
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

Geometry Sized(u32 blocks, u32 main = 2048, u32 spare = 64) {
  return Geometry::With(blocks, 4, main, spare, 8, 20);
}
Geometry ImageOver(Geometry g) {
  g.img_blocks = g.blocks + 1;
  return g;
}

const char* const kRbaSize = "RBA area exceeds device size.";
const char* const kNoCodeRoom = "Spare area too small for the map page ECC";
const char* const kHyundaiSize =
    "HYUNDAI layout needs 1024, 2048 or 4096 blocks of 2048 + 64 bytes";

INSTANTIATE_TEST_SUITE_P(
    Initialize, RbaRefusal,
    ::testing::Values(
        // Too small for the fixed numbers, and the sizes whose reserve is empty.
        RefusalCase{"Lge25ThisBuild", kLge25, Geometry::ThisBuild(), 553, kRbaSize},
        RefusalCase{"Lge25Of1984", kLge25, Sized(1984), 553, kRbaSize},
        RefusalCase{"Lge22Of2048", kLge22, Sized(2048), 553, kRbaSize},
        RefusalCase{"Lge22Of3968", kLge22, Sized(3968), 553, kRbaSize},
        RefusalCase{"Lge14Of960", kLge14, Sized(960), 553, kRbaSize},
        RefusalCase{"Lge14Of512", kLge14, Sized(512), 553, kRbaSize},
        RefusalCase{"BcmOf1023", kBcm, Sized(1023), 553, kRbaSize},
        RefusalCase{"BcmImageOverDevice", kBcm, ImageOver(Geometry::ThisBuild()), 553,
                    "Image blks exceed device blks"},
        // The per-sector codes need 16 spare bytes per 512-byte sector.
        RefusalCase{"Lge25ShortSpare", kLge25, Sized(2048, 2048, 32), 553, kNoCodeRoom},
        RefusalCase{"Lge22ShortSpare", kLge22, Sized(4096, 2048, 32), 553, kNoCodeRoom},
        RefusalCase{"Lge14ShortSpare", kLge14, Sized(1024, 2048, 32), 553, kNoCodeRoom},
        RefusalCase{"BcmShortSpare", kBcm, Sized(1024, 4096, 64), 553, kNoCodeRoom},
        RefusalCase{"BcmPartialSector", kBcm, Sized(1024, 2000, 112), 553, kNoCodeRoom},
        // Hyundai's table blocks are the last two of these sizes only.
        RefusalCase{"HyundaiOf1536", kHyundai, Sized(1536), 552, kHyundaiSize},
        RefusalCase{"HyundaiOf512", kHyundai, Sized(512), 552, kHyundaiSize},
        RefusalCase{"HyundaiWidePage", kHyundai, Geometry::Large4K(), 552, kHyundaiSize},
        RefusalCase{"HyundaiShortSpare", kHyundai, Sized(1024, 2048, 32), 552, kHyundaiSize}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// The four checks in their order and without wrap, as the family and its
// relatives call them.
TEST_F(RbaRig, LayoutChecksRunInOrderWithoutWrap) {
  const struct {
    u32 img_blocks, uba, rba;
    s64 size;
    bool empty_refused;
    const char* text;  // null: passes
  } cases[] = {
      {1025, 2000, 2000, -5, true, "Image blks exceed device blks"},
      {1024, 1024, 2000, -5, true, "UBA area exceeds device size."},
      {1024, 0, 1000, 25, true, "RBA area exceeds device size."},
      {1024, 0, 0xFFFFFFF0u, 0x20, true, "RBA area exceeds device size."},
      {1024, 0, 2000, -976, true, "RBA area exceeds device size."},
      {1024, 0, 1024, 0, true, "RBA area exceeds device size."},
      {1024, 0, 1024, 0, false, nullptr},
      {1024, 1000, 900, 100, true, "UBA start block is in RBA area."},
      {1024, 900, 900, 124, true, "UBA start block is in RBA area."},
      {1024, 0, 1000, 24, true, nullptr},
  };
  for (const auto& c : cases) {
    Geometry g = Geometry::ThisBuild();
    g.img_blocks = c.img_blocks;
    BadBlockMgr* m = Construct(kBcm, g);
    Raised r = Catch([&] {
      EXPECT_EQ(reserved::RbaMap::LayoutCheck(*m, c.uba, c.rba, c.size, c.empty_refused, "f"),
                c.text == nullptr);
    });
    EXPECT_EQ(r.raised, c.text != nullptr) << c.uba << " " << c.rba << " " << c.size;
    if (c.text != nullptr) {
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, c.text) << c.uba << " " << c.rba << " " << c.size;
    }
    Delete(m);
  }
}

// ---- host memory ----

struct MemoryCase {
  const char* name;
  u32 id;
  Geometry g;
  u32 allocs;        // MemAlloc calls of one Initialize
  bool filler_kept;  // a second Initialize takes no new filler page
  std::vector<std::string> dtor;
};
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class RbaMemory : public RbaRig, public ::testing::WithParamInterface<MemoryCase> {};

// Each allocation refused in turn raises its text and leaves nothing once
// the scheme is deleted; a second Initialize takes its buffers again
// without keeping the first ones.
TEST_P(RbaMemory, RefusedAllocationsRaiseAndNothingLeaks) {
  const MemoryCase& c = GetParam();
  for (u32 n = 1; n <= c.allocs; ++n) {
    Config().alloc_fail_at = n;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(c.id, c.g, &r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.code, 553u) << n;
    EXPECT_EQ(r.file, FileOf(c.id)) << n;
    const bool filler = c.id == kLge14 && n == c.allocs;
    EXPECT_EQ(r.text, filler ? "No enough space for malloc m_PBankpage."
                             : "Allocation of RBA buffers Failed.")
        << n;
    EXPECT_EQ(host().LiveBlocks(), n - 1) << n;
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), 0) << n;
  }
  Config().alloc_fail_at = 0;
  Stop();
  BadBlockMgr* m = MakeCaught(c.id, c.g, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(host().AllocCalls(), c.allocs);
  m->Initialize();
  EXPECT_EQ(host().AllocCalls(), 2 * c.allocs - (c.filler_kept ? 1 : 0));
  EXPECT_EQ(host().LiveBlocks(), c.allocs);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_TRUE(host().Leaks().empty());
  std::vector<std::string> want = c.dtor;
  want.push_back("BadBlockMgr: dtor\n");
  EXPECT_EQ(sim::DebugLines(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Initialize, RbaMemory,
    ::testing::Values(
        MemoryCase{"Lge25", kLge25, Sized(2048), 9, false, {"BBMgrRBALGE25: dtor"}},
        MemoryCase{"Lge22",
                   kLge22,
                   Sized(4096),
                   9,
                   false,
                   {"BBMgrRBALGE22: dtor", "BBMgrRBALGE25: dtor"}},
        MemoryCase{"Lge14", kLge14, Sized(1024), 9, true, {"BBMgrRBALGE14: dtor"}},
        MemoryCase{"Bcm", kBcm, Sized(1024), 8, false, {"BBMgrRBA4BCM: dtor"}},
        MemoryCase{"Hyundai", kHyundai, Sized(1024), 8, false, {"BBMgrHYUNDAI: dtor"}}),
    [](const ::testing::TestParamInfo<MemoryCase>& i) { return std::string(i.param.name); });

// ---- translation bounds ----

// A logical block past the device raises 40 without text in the scheme's
// file instead of reading past the block map; the last block is served.
TEST_F(RbaRig, TranslationPastTheDeviceRaises40) {
  const struct {
    u32 id;
    Geometry g;
  } cases[] = {{kLge25, Sized(2048)}, {kLge22, Sized(4096)}, {kLge14, Sized(1024)},
               {kBcm, Sized(1024)}, {kHyundai, Sized(1024)}};
  for (const auto& c : cases) {
    BadBlockMgr* m = MakeCaught(c.id, c.g, nullptr);
    ASSERT_NE(m, nullptr);
    const std::vector<u32> none[4] = {};
    ASSERT_EQ(PowerUpSeries(m, none), 0);
    Placed p = Translate(m, c.g.blocks);
    EXPECT_TRUE(p.error.raised) << c.id;
    EXPECT_EQ(p.error.code, 40u) << c.id;
    // LGE22 translates with LGE25's code, which raises in its own file.
    EXPECT_EQ(p.error.file, FileOf(c.id == kLge22 ? kLge25 : c.id));
    EXPECT_EQ(p.error.text, "") << c.id;
    p = Translate(m, c.g.blocks - 1);
    EXPECT_FALSE(p.error.raised) << c.id;
    EXPECT_EQ(p.phys[0], c.g.blocks - 1) << c.id;
    Delete(m);
  }
}

}  // namespace
}  // namespace bbmtest
