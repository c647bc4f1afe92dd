// The walk-order FlashFX schemes on the rig: the Marvell variant's pair,
// replacements and sector codes at the edges of the reserved area, the
// reserve shortages that fail one socket, its 16-bit page, and the sizes it
// refuses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_Datalight_v3_MVECC.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reserved/FfxOracle.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgrDatalight_v3MVECC) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kMv = 0x8E;
const u32 kMap = 0x7FFFFFFF, kBadRba = 0x7FFFFFFE, kMoved = 0x80000000;

// The Monahans code of each 512-byte sector of the main area at spare
// 40 + 6k: type 1 in order on 8 bits, type 2 with the pairs exchanged on 16.
std::vector<u8> WithSectorCodes(std::vector<u8> p, u32 main, bool wide) {
  for (u32 k = 0; k < main / 512; ++k) {
    u8 code[6];
    EXPECT_TRUE(ecc::MonahansCode512(p.data() + 512 * k, code, wide ? 2 : 1));
    const u32 order[6] = {1, 0, 3, 2, 5, 4};
    for (u32 i = 0; i < 6; ++i) p[main + 40 + 6 * k + i] = code[wide ? order[i] : i];
  }
  return p;
}

class MvRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 8192;
  }
  BadBlockMgr* MakeMv(const Geometry& g = Geometry::ThisBuild()) {
    Set("Bad block handling type", kMv);
    return MakeCaught(kMv, g, nullptr);
  }
  std::vector<u8> MapPage(BadBlockMgr* m, u32 blk, int s, const Geometry& g) {
    Window w(g, 0, 1);
    const Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    return std::vector<u8>(d.data[s], d.data[s] + m->m_page_sz_bytes);
  }
  size_t Lines(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

struct WalkCase {
  const char* name;
  std::vector<u32> bad;        // socket 1's bad blocks
  std::map<u32, u32> entries;  // expected entries besides the free ones
  u32 copy0;                   // physical block of copy 0
  std::map<u32, u32> moved;    // logical -> physical
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class MvWalk : public MvRig, public ::testing::WithParamInterface<WalkCase> {};

// The pair is the highest two adjacent good blocks, everything above it
// counts as bad; replacements go down from below the pair past the listed
// blocks, which are marked on the way.
TEST_P(MvWalk, BuildsTheTableInWalkOrder) {
  const WalkCase& c = GetParam();
  BadBlockMgr* m = MakeMv();
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{}, c.bad, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  for (u32 copy = 0; copy < 2; ++copy) {
    const std::vector<u8> want =
        WithSectorCodes(ffxtest::Page(ffxtest::Header(), (int)copy, c.entries), 2048, false);
    EXPECT_EQ(MapPage(m, 1000 + copy, 1, Geometry::ThisBuild()), want) << "copy " << copy;
    EXPECT_EQ(Translate(m, 1000 + copy).phys[1], c.copy0 + copy);
  }
  EXPECT_EQ(Translate(m, 1000).phys[0], 1022u);
  for (const auto& mv : c.moved) {
    const Placed p = Translate(m, mv.first);
    EXPECT_EQ(p.phys[1], mv.second) << mv.first;
    EXPECT_EQ(p.phys[0], mv.first) << mv.first;
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Mv, MvWalk,
    ::testing::Values(
        WalkCase{"NoBadBlocks", {}, {{0, kMap}, {1, kMap}}, 1022, {{7, 7}}},
        WalkCase{"SecondLastBad",
                 {9, 1022},
                 {{0, kBadRba}, {1, kBadRba}, {2, kMap}, {3, kMap}, {4, kMoved + 9}},
                 1020,
                 {{9, 1019}}},
        WalkCase{"ListedBlockOnTheWay",
                 {9, 10, 1020},
                 {{0, kMap}, {1, kMap}, {2, kMoved + 9}, {3, kBadRba}, {4, kMoved + 10}},
                 1022,
                 {{9, 1021}, {10, 1019}}},
        WalkCase{"BadAtTheRbaStart", {1000}, {{0, kMap}, {1, kMap}}, 1022, {{999, 999}}}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.name); });

// 22 listed user blocks fit. Where the walk would pass the reserved area's
// start (23 user blocks, or 21 behind a wasted top block) only that socket
// fails, with the shortage line and no error; so does a socket without two
// adjacent good reserved blocks.
TEST_F(MvRig, ReserveShortagesFailOnlyTheirSocket) {
  BadBlockMgr* m = MakeMv();
  ASSERT_NE(m, nullptr);
  std::vector<u32> bad[4];
  for (u32 b = 0; b < 22; ++b) bad[0].push_back(100 + b);
  bad[1] = bad[0];
  bad[1].push_back(300);
  for (u32 b = 0; b < 21; ++b) bad[2].push_back(400 + b);
  bad[2].push_back(1022);
  for (u32 b = 1001; b < 1024; b += 2) bad[3].push_back(b);
  const Raised r = Catch([&] { EXPECT_EQ(PowerUpSeries(m, bad), 0); });
  EXPECT_FALSE(r.raised) << r.text;
  ASSERT_EQ(Fails().size(), 3u);
  EXPECT_EQ(Fails()[0].mask, 0x2);
  EXPECT_EQ(Fails()[1].mask, 0x4);
  EXPECT_EQ(Fails()[2].mask, 0x8);
  for (const FailCall& f : Fails()) EXPECT_EQ(f.op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Lines("Reserved block array too small, need:23 blocks on DUT2 \n"), 1u);
  EXPECT_EQ(Lines("Reserved block array too small, need:22 blocks on DUT3 \n"), 1u);
  EXPECT_EQ(Lines("No free block pair for the block map on DUT4 \n"), 1u);
  // Socket 0: the last user block takes block 1000, the RBA's first.
  EXPECT_EQ(Translate(m, 121).phys[0], 1000u);
  const std::vector<u8> p0 = MapPage(m, 1000, 0, Geometry::ThisBuild());
  EXPECT_EQ(std::vector<u8>(p0.begin() + 32 + 4 * 23, p0.begin() + 32 + 4 * 24),
            (std::vector<u8>{121, 0, 0, 0x80}));
  for (int s = 1; s < 4; ++s) {
    EXPECT_EQ(MapPage(m, 1000, s, Geometry::ThisBuild()),
              std::vector<u8>(m->m_page_sz_bytes, 0xFF)) << s;
    EXPECT_EQ(Translate(m, 1000).phys[s], 1022u) << s;
  }
  EXPECT_EQ(Delete(m), 0u);
}

// On a 16-bit bus the page sits pair-exchanged, the codes are those of the
// buffer (type 2) with their bytes exchanged, and the special mark table
// is built; a refused table stops Initialize.
TEST_F(MvRig, WideBusPageCodesAndMarkTable) {
  BadBlockMgr* m = MakeMv(Geometry::Wide16());
  ASSERT_NE(m, nullptr);
  const u16* t = m->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::vector<u16>(t, t + 7), (std::vector<u16>{3, 0, 3, 0, 0, 0, 15}));
  const std::vector<u32> bad[4] = {{5}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<u8> want = WithSectorCodes(
      ffxtest::PairExchanged(
          ffxtest::Page(ffxtest::Header(), 0, {{0, kMap}, {1, kMap}, {2, kMoved + 5}}), 2048),
      2048, true);
  EXPECT_EQ(MapPage(m, 1000, 0, Geometry::Wide16()), want);
  EXPECT_EQ(Delete(m), 0u);
  Stop();

  Config().alloc_fail_at = 1;
  Set("Bad block handling type", kMv);
  Raised r;
  m = MakeCaught(kMv, Geometry::Wide16(), &r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Allocation of BB mark table Failed.");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// Sizes the page or its codes cannot hold are refused in Initialize.
TEST_F(MvRig, RefusesSizesInInitialize) {
  const struct {
    Geometry g;
    const char* text;
  } cases[] = {
      {Geometry::With(1024, 64, 4096, 64, 8, 20), "Spare area too small for the BB table ECC"},
      {Geometry::Small(), "Too few blocks for the reserved block area"},
  };
  for (const auto& c : cases) {
    Set("Bad block handling type", kMv);
    Raised r;
    BadBlockMgr* m = MakeCaught(kMv, c.g, &r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, "..\\BBMgr_Datalight_v3_MVECC.cpp");
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
