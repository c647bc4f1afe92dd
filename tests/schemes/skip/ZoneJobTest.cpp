// Whole jobs of the 1000-logical-block zone schemes on four sockets with a
// standard FPGA: variant 1 (0x15) moving the engine's mark to spare byte 53
// on this build's device, and both variants across the zone boundary of a
// two-zone device. The devices are checked and read back afterwards.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

class ZoneJob : public JobTest {
 protected:
  // An image of end blocks: those in the ranges [first, first + count) carry
  // a main area unique to block, page and byte and a spare area of 0xFF;
  // the others are 0xFF throughout, like the host's padding. Building only
  // what a job touches keeps the jobs on large devices small.
  void PatternImage(u32 end, const std::vector<std::pair<u32, u32>>& ranges) {
    const u32 page_bytes = PageBytes();
    const u32 main_bytes = rec.params.mainarea_sz * (rec.parms.data_width == 16 ? 2 : 1);
    std::vector<u8>& img = cfg.host.image;
    img.assign((size_t)end * Pages() * page_bytes, 0xFF);
    for (const auto& r : ranges)
      for (u32 b = r.first; b < r.first + r.second && b < end; ++b)
        for (u32 p = 0; p < Pages(); ++p) {
          u8* page = &img[(size_t)Row(b, p) * page_bytes];
          for (u32 i = 0; i < main_bytes; ++i) page[i] = (u8)(i * 7 + b * 13 + p * 29 + (i >> 8));
          page[0] = (u8)b;
          page[1] = (u8)(b >> 8);
          page[2] = (u8)p;
        }
  }
  // Both job maps hold only the given ranges.
  void MapsOf(const std::vector<std::pair<u32, u32>>& ranges) {
    before_initialize = [this, ranges] {
      for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
        for (u32 b = 0; b < host().MapBlocks(); ++b) {
          bool on = false;
          for (const auto& r : ranges) on = on || (b >= r.first && b - r.first < r.second);
          host().BlockSelect(map, b, on);
        }
    };
  }
};

// "Bad Block Marker Offset" 1: the engine reads the mark at spare byte 53.
// Socket 0's block 9 carries 0x00 in every spare byte and is bad; its block
// 7 carries it in byte 0 only, is good at offset 53, and is erased (losing
// the byte) and programmed. Maps 0..12 and 998..1000, the last of which is
// logical 1000, zone 0's last block.
TEST_F(ZoneJob, Variant1MovesTheMarkTo53AndSkipsInsideZone0) {
  Set("Bad block handling type", 0x15);
  Set("Bad Block Marker Offset", 1);
  MarkFully(0, 9);
  MarkByte(0, 7, 0);
  ClearMarksOnErase(0);
  MapsOf({{0, 13}, {998, 3}});
  cfg.host.window_blocks = 64;
  PatternImage(1001, {{0, 13}, {998, 3}});
  PoweredJob();
  BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
  EXPECT_EQ(m->GetBadBlockMarkOffset(), 53u);
  EXPECT_EQ(StdNandPeek::m_BadBlkmarkOffset(eng), 53u);
  EXPECT_EQ(Listed(0), std::vector<u32>{9});
  for (int s = 1; s < 4; ++s) EXPECT_TRUE(Listed(s).empty()) << "socket " << s;
  EXPECT_EQ(m->NumBlocksProgGet(), 1001u);

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, 1001);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, 1001);
  EXPECT_TRUE(r.ok()) << "verify: " << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  Layout s0;
  for (u32 b = 0; b < 9; ++b) s0[b] = Img(b);
  s0[9] = Nothing();
  for (u32 b = 10; b < 14; ++b) s0[b] = Img(b - 1);
  s0[14] = Nothing();
  s0[998] = Nothing();
  for (u32 b = 999; b < 1002; ++b) s0[b] = Img(b - 1);
  s0[1002] = Nothing();
  EXPECT_TRUE(HoldsLayout(0, s0));
  Layout others;
  for (u32 b = 0; b < 13; ++b) others[b] = Img(b);
  others[13] = Nothing();
  others[997] = Nothing();
  for (u32 b = 998; b < 1001; ++b) others[b] = Img(b);
  others[1001] = Nothing();
  for (int d = 1; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, others));
}

// Where logical l lies on a socket with the bad blocks bad (the test's own
// account of the zone layout): its zone and place by the variant, then the
// (place + 1)-th good block from the zone's first block.
u32 ZonePlace(u32 id, u32 l, const std::set<u32>& bad) {
  const u32 zone = id == 0x15 ? (l == 0 ? 0 : (l - 1) / 1000) : l / 1000;
  const u32 place = id == 0x15 ? (zone == 0 ? l : (l - 1) % 1000) : l % 1000;
  return kit::KthGood(bad, place, zone * 1024);
}

class ZoneBoundaryJob : public ZoneJob, public ::testing::WithParamInterface<u32> {};

// A device of two zones (2048 blocks of 8 pages, at most 40 bad blocks);
// the maps hold logical 990..1009, around the zone boundary. Socket 0's bad
// block 995 shifts the rest of zone 0 only, socket 1's bad block 1025 zone 1
// only; socket 2's 22 bad blocks below the maps push zone 0's last logical
// blocks into its spares, as far as variant 1 allows.
TEST_P(ZoneBoundaryJob, SkipsInsideEachZoneOnTheDevices) {
  const u32 id = GetParam();
  Set("Bad block handling type", id);
  bbmtest::Geometry g = bbmtest::Geometry::With(2048, 8, 2048, 64, 8, 40);
  UseGeometry(g);
  std::vector<std::vector<u32>> bad = {{995}, {1025}, {}, {}};
  for (u32 b = 970; b < 992; ++b) bad[2].push_back(b);
  for (int d = 0; d < 4; ++d)
    for (u32 b : bad[d]) MarkFully(d, b);
  NarrowMaps(990, 20);
  PatternImage(1010, {{990, 20}});
  PoweredJob();
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet(), id == 0x15 ? 2001u : 2000u);

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, 1010);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, 1010);
  EXPECT_TRUE(r.ok()) << "verify: " << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> b(bad[d].begin(), bad[d].end());
    Layout l;
    for (u32 p = 980; p < 1040; ++p) l[p] = Nothing();
    for (u32 logical = 990; logical < 1010; ++logical) l[ZonePlace(id, logical, b)] = Img(logical);
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsBack(d, 990, 20, [&](u32 logical, u32 p) { return ImagePage(logical, p); }));
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZoneBoundaryJob, ::testing::Values(0x15u, 0x36u),
                         [](const ::testing::TestParamInfo<u32>& i) {
                           return std::string(i.param == 0x15 ? "Variant1" : "Variant2");
                         });

}  // namespace
}  // namespace enginetest
