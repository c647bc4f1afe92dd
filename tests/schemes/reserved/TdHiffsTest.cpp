// The HiFFS map-block scheme (0xD6) on the rig: the map blocks and their
// job-map selection, the limit, the replacements counted down from the
// device end, the map sectors of both copies with their checksums, the
// reserve blocks that are left out, and the image sizes Initialize refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_TD_HIFFS.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_TD_HIFFS) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kTd = 0xD6;
const char kFile[] = "..\\BBMgr_TD_HIFFS.cpp";

// The preset's sockets: none, 3, 5 and 17, 1 and 1023.
const std::vector<u32> kPreset[4] = {{}, {3}, {5, 17}, {1, 1023}};

void Le32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}

// The expected sector of map block 2 (sequence 1) over a page of 0xFF, with
// the slot values given (the others: 0x00FFFFFF for the 22 area blocks,
// 0xFFFFFFFF above) and the checksum given.
std::vector<u8> Sector(const std::vector<std::pair<u32, u32>>& slots, u32 sum, u32 seq = 1) {
  std::vector<u8> v(kPageBytes, 0xFF);
  const u8 magic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
  std::copy(magic, magic + 4, v.begin());
  Le32(v, 4, seq);
  Le32(v, 8, 0);
  for (u32 k = 0; k < 120; ++k) Le32(v, 12 + 4 * k, k < 22 ? 0x00FFFFFFu : 0xFFFFFFFFu);
  for (const auto& s : slots) Le32(v, 12 + 4 * s.first, s.second);
  std::fill(v.begin() + 492, v.begin() + 508, 0);
  Le32(v, 508, sum);
  return v;
}

// The checksum oracle: the 127 little-endian words at bytes 0..507.
u32 Sum(const std::vector<u8>& v) {
  u32 sum = 0;
  for (size_t i = 0; i < 508; i += 4)
    sum += (u32)v[i] | (u32)v[i + 1] << 8 | (u32)v[i + 2] << 16 | (u32)v[i + 3] << 24;
  return sum;
}

class TdRig : public BbmTest {
 protected:
  BadBlockMgr* MakeTd(const Geometry& g = Geometry::ThisBuild(), Raised* r = nullptr) {
    Set("Bad block handling type", kTd);
    return MakeCaught(kTd, g, r);
  }
  std::vector<u32> Phys(BadBlockMgr* m, u32 logical) {
    const Placed p = Translate(m, logical);
    EXPECT_FALSE(p.error.raised) << logical;
    return std::vector<u32>(p.phys, p.phys + 4);
  }
  size_t Lines(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return (size_t)std::count(log.begin(), log.end(), line);
  }
};

// Initialize: both lines, the two logical map blocks selected with one
// apply; a limit of 120 passes, 121 is refused with its line.
TEST_F(TdRig, InitializeLinesMapsAndLimit) {
  BadBlockMgr* m = MakeTd();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Lines("The two sectors(#1003, #1002) of sector table are reserved as 'BBM map "
                  "blocks' and there should be empty in your data file\n"),
            1u);
  EXPECT_EQ(Lines("Blocks #1004 to #1023 of the image lie in the reserve area and are not "
                  "programmed\n"),
            1u);
  const std::vector<FlagCall>& calls = FlagCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].map, BLOCK_MAP_PROGRAM);
  EXPECT_EQ(calls[0].block, 1003u);
  EXPECT_TRUE(calls[0].on);
  EXPECT_EQ(calls[1].block, 1002u);
  EXPECT_TRUE(calls[1].on);
  EXPECT_TRUE(calls[2].apply);
  EXPECT_EQ(m->NumBlocksProgGet(), 1024u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1024u);
  EXPECT_EQ(Delete(m), 0u);
  Stop();

  Raised r;
  m = MakeTd(Geometry::With(1024, 64, 2048, 64, 8, 120), &r);
  EXPECT_FALSE(r.raised) << r.text;
  if (m != nullptr) {
    EXPECT_EQ(Delete(m), 0u);
  }
  Stop();
  m = MakeTd(Geometry::With(1024, 64, 2048, 64, 8, 121), &r);
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Too many bad block allowed");
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(Lines("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max "
                  "= #121\n"),
            1u);
  EXPECT_TRUE(FlagCalls().empty());
  if (m != nullptr) {
    EXPECT_EQ(Delete(m), 0u);
  }
  EXPECT_EQ(PoolLive(), 0);
}

// An image smaller than the reserve is refused before any flag is set; one
// just large enough is served, and an image below the reserve leaves no
// block out.
TEST_F(TdRig, ImageSizes) {
  Geometry g = Geometry::ThisBuild();
  g.img_blocks = 21;
  Raised r;
  BadBlockMgr* m = MakeTd(g, &r);
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Image blks too few for the BBM map blocks");
  EXPECT_TRUE(FlagCalls().empty());
  if (m != nullptr) {
    EXPECT_EQ(Delete(m), 0u);
  }
  EXPECT_EQ(PoolLive(), 0);
  Stop();

  g.img_blocks = 500;
  m = MakeTd(g, &r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Lines("The two sectors(#479, #478) of sector table are reserved as 'BBM map "
                  "blocks' and there should be empty in your data file\n"),
            1u);
  for (const std::string& l : EventLog()) EXPECT_EQ(l.find("reserve area"), std::string::npos);
  EXPECT_EQ(Delete(m), 0u);
}

// The preset: map blocks 1002 and 1003 everywhere, bad user blocks to the
// good blocks counted down from 1023, and the sectors of both copies; page
// 1 of a map block and the blocks of the reserve.
TEST_F(TdRig, MapBlocksReplacementsAndSectors) {
  BadBlockMgr* m = MakeTd();
  EXPECT_EQ(PowerUpSeries(m, kPreset), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(Phys(m, 1002), (std::vector<u32>{1002, 1002, 1002, 1002}));
  EXPECT_EQ(Phys(m, 1003), (std::vector<u32>{1003, 1003, 1003, 1003}));
  EXPECT_EQ(Phys(m, 3), (std::vector<u32>{3, 1023, 3, 3}));
  EXPECT_EQ(Phys(m, 5), (std::vector<u32>{5, 5, 1023, 5}));
  EXPECT_EQ(Phys(m, 17), (std::vector<u32>{17, 17, 1022, 17}));
  EXPECT_EQ(Phys(m, 1), (std::vector<u32>{1, 1, 1, 1022}));
  EXPECT_EQ(Phys(m, 1001), (std::vector<u32>{1001, 1001, 1001, 1001}));

  const std::vector<std::pair<u32, u32>> base = {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}};
  std::vector<std::pair<u32, u32>> slots[4] = {base, base, base, base};
  slots[1].push_back({21, 3});
  slots[2].push_back({21, 5});
  slots[2].push_back({20, 17});
  slots[3].push_back({20, 1});
  slots[3].push_back({21, 0x00FFFFF9});
  const u32 sums[4] = {0x73B3C691, 0, 0x71B3C6A9, 0x72B3C68D};  // socket 1: the oracle's

  const Geometry g = Geometry::ThisBuild();
  Window w(g, 1002, 2);
  const Delivered two = PageData(m, w, 1002, 0);
  const Delivered one = PageData(m, w, 1003, 0);
  ASSERT_EQ(two.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  ASSERT_EQ(one.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (int s = 0; s < 4; ++s) {
    std::vector<u8> want = Sector(slots[s], 0);
    const u32 sum = sums[s] ? sums[s] : Sum(want);
    EXPECT_EQ(Sum(want), sum) << s;
    want = Sector(slots[s], sum);
    ASSERT_NE(two.data[s], nullptr);
    ASSERT_NE(one.data[s], nullptr);
    EXPECT_EQ(std::vector<u8>(two.data[s], two.data[s] + kPageBytes), want) << "socket " << s;
    EXPECT_EQ(std::vector<u8>(one.data[s], one.data[s] + kPageBytes), Sector(slots[s], sum - 1, 0))
        << "socket " << s;
  }
  const Delivered page1 = PageData(m, w, 1002, 1);
  EXPECT_EQ(page1.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(page1.data[0], w.At(1002, 1));

  Window top(g, 1004, 20);
  for (u32 b : {1004u, 1010u, 1023u}) {
    const Delivered d = PageData(m, top, b, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], nullptr) << b;
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(kit::TraceCount("BBMgr_TD_HIFFS: dtor\n"), 1u);
}

// Bad blocks inside the area: the map blocks move up past them, their slots
// are marked bad, and replacements pass over them.
TEST_F(TdRig, BadAreaBlocks) {
  BadBlockMgr* m = MakeTd();
  const std::vector<u32> bad[4] = {{1002}, {}, {5, 9, 1023}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(m, 1002), (std::vector<u32>{1003, 1002, 1002, 1002}));
  EXPECT_EQ(Phys(m, 1003), (std::vector<u32>{1004, 1003, 1003, 1003}));
  EXPECT_EQ(Phys(m, 5), (std::vector<u32>{5, 5, 1022, 5}));
  EXPECT_EQ(Phys(m, 9), (std::vector<u32>{9, 9, 1021, 9}));
  const Geometry g = Geometry::ThisBuild();
  Window w(g, 1002, 2);
  const Delivered two = PageData(m, w, 1002, 0);
  ASSERT_EQ(two.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  std::vector<u8> want = Sector({{0, 0x00FFFFF9}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}}, 0);
  want = Sector({{0, 0x00FFFFF9}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}}, Sum(want));
  EXPECT_EQ(std::vector<u8>(two.data[0], two.data[0] + kPageBytes), want);
  want = Sector({{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {20, 5}, {19, 9}, {21, 0x00FFFFF9}}, 0);
  want = Sector({{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {20, 5}, {19, 9}, {21, 0x00FFFFF9}}, Sum(want));
  EXPECT_EQ(std::vector<u8>(two.data[2], two.data[2] + kPageBytes), want);
  EXPECT_EQ(Delete(m), 0u);
}

}  // namespace
}  // namespace bbmtest
