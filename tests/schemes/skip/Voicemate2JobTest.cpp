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

namespace enginetest {
namespace {

const u32 kBlocks = 2048;
const u32 kPagesPer = 8;
const u32 kA = 2048 * kPagesPer;  // block address unit
const u32 kR0 = 524;

void PutBe32(u8* p, u32 v) {
  p[0] = (u8)(v >> 24);
  p[1] = (u8)(v >> 16);
  p[2] = (u8)(v >> 8);
  p[3] = (u8)v;
}

// The test's own region map for the blocks the job checks: the owner's
// physical block, and whether logical l sits out (clamped, or piled under
// another logical block).
struct Place {
  u32 phys;
  bool sits_out;
};
Place RegionMap(u32 l, const std::set<u32>& bad) {
  auto nth_good = [&](u32 from, u32 n) {
    for (u32 b = from;; ++b)
      if (!bad.count(b) && n-- == 0) return b;
  };
  if (l >= 1 && l <= 64) {
    const u32 b = nth_good(1, l - 1);
    return b > 64 ? Place{64, true} : Place{b, false};
  }
  if (l >= 82 && l <= 192) return {192, l != 192};
  if (l >= kBlocks - 330) {
    const u32 b = nth_good(kBlocks - 330, l - (kBlocks - 330));
    return b > kBlocks - 1 ? Place{kBlocks - 1, true} : Place{b, false};
  }
  return {l, false};  // no bad block near the other checked blocks
}

std::vector<u8> ManagementPage(const std::set<u32>& bad, const std::vector<u32>& listed) {
  auto good_from = [&](u32 b) {
    while (bad.count(b)) ++b;
    return b;
  };
  std::vector<u8> p(2112, 0xFF);
  std::memcpy(p.data(), "Voicemate2", 10);
  const u32 e[26] = {good_from(1), 65, 65, 67, 67, 69, 69, 71, 71, 73, 73, 75, 75, 77, 77, 79,
                     79, 82, 82, 193, good_from(193), 449, good_from(449), 513, 1718, 2048};
  for (u32 k = 0; k < 26; ++k) PutBe32(&p[10 + 4 * k], e[k] * kA);
  PutBe32(&p[124], ecc::Voicemate2Code(p.data(), 128));
  const u32 dyn[18] = {524,  526,  592,  592,  593,  922,  922,  924,  990,
                       990,  991,  1320, 1320, 1322, 1388, 1388, 1389, 1718};
  for (u32 k = 0; k < 18; ++k) PutBe32(&p[128 + 4 * k], dyn[k] * kA);
  PutBe32(&p[252], ecc::Voicemate2Code(p.data() + 128, 128));
  for (size_t j = 0; j < listed.size(); ++j) PutBe32(&p[256 + 4 * j], listed[j] * kA);
  return p;
}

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
