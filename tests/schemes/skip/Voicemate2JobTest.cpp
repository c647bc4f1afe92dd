// Whole jobs of BBMgr_Voicemate2 on four sockets of 2048-block devices (8
// pages a block, to keep the image small) with the bench's marked preset:
// the devices against the test's own region map and management pages.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/skip/Voicemate2Oracle.h"

namespace enginetest {
namespace {

using voicemate2oracle::kBlocks;
using voicemate2oracle::kPagesPer;
using voicemate2oracle::ManagementPage;
using voicemate2oracle::Place;
using voicemate2oracle::RegionMap;
const u32 kR0 = 524;

class Voicemate2Job : public JobTest {
 protected:
  void SetUpJob() {
    Set("Bad block handling type", 0x33);
    UseGeometry(bbmtest::Geometry::With(kBlocks, kPagesPer, 2048, 64, 8, 40));
    UseMarkedPreset();
    before_initialize = [this] {
      auto in = [](u32 b) {
        return b <= 3 || (b >= 60 && b <= 84) || (b >= 190 && b <= 195) ||
               (b >= kR0 && b <= kR0 + 3) || b == kR0 + 68 || b == kR0 + 69 ||
               b >= kBlocks - 3;
      };
      for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
        for (u32 b = 0; b < host().MapBlocks(); ++b) host().BlockSelect(map, b, in(b));
    };
    MakeImage();
  }
};

TEST_F(Voicemate2Job, PresetJobMatchesTheRegionMap) {
  SetUpJob();
  PoweredJob();
  EraseProgramVerify(kBlocks);
  EXPECT_TRUE(FailReports().empty());

  const std::vector<u32> checked = [] {
    std::vector<u32> v;
    for (u32 l = 0; l < 4; ++l) v.push_back(l);
    for (u32 l = 60; l <= 195; ++l) v.push_back(l);
    for (u32 l = kBlocks - 3; l < kBlocks; ++l) v.push_back(l);
    return v;
  }();
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    const std::set<u32> bad(marked.begin(), marked.end());
    Layout layout;
    std::set<u32> sat_out;
    for (u32 l : checked) {
      const Place p = RegionMap(l, bad);
      if (p.sits_out) {
        sat_out.insert(l);
        continue;
      }
      // Per-socket pages and copies are checked apart.
      if (l == 0 || l == 65 || l == 79 || l == 80) continue;
      layout[p.phys] = Img(l);
    }
    for (u32 b = 85; b < 190; ++b) layout[b] = Nothing();
    const std::vector<u8> page = ManagementPage(bad, marked);
    layout[0] = Pages({{0, page}, {1, ImagePage(0, 1)}});
    layout[65] = Pages({{0, page}, {1, ImagePage(65, 1)}});
    EXPECT_TRUE(HoldsLayout(d, layout));

    // The clamped tails of 1..64 (and 2047 on DUT 4, whose block 2047 is
    // bad) sit out; logical 82..191 sit out everywhere.
    std::set<u32> want_out;
    for (u32 l = 82; l < 192; ++l) want_out.insert(l);
    if (d == 1 || d == 3) want_out.insert(64);
    if (d == 2) want_out.insert({63, 64});
    if (d == 3) want_out.insert(kBlocks - 1);
    EXPECT_EQ(sat_out, want_out);

    // Read-back: the image, except the per-socket pages and copies; blocks
    // that share a physical block give back its owner's data.
    auto want = [&](u32 l, u32 p) {
      if (l == 65 && p == 0) return page;
      const Place pl = RegionMap(l, bad);
      u32 owner = l;
      if (pl.sits_out && l >= 82 && l <= 192) owner = 192;
      if (pl.sits_out && l <= 64)
        for (u32 o = 1; o <= 64; ++o)
          if (RegionMap(o, bad).phys == pl.phys && !RegionMap(o, bad).sits_out) owner = o;
      return ImagePage(owner, p);
    };
    EXPECT_TRUE(ReadsBack(d, 60, 19, want));
    EXPECT_TRUE(ReadsBack(d, 81, 4, want));

  }
}

}  // namespace
}  // namespace enginetest
