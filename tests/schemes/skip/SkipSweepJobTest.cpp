// One whole job per skip-style scheme id, on the small device (64 blocks of
// 8 pages, at most 4 bad) with the fully marked preset: DUT 1 no bad block,
// DUT 2 block 3, DUT 3 blocks 5 and 17, DUT 4 blocks 1 and 63. Erase,
// Program and Verify over the whole device, then every socket left in the
// job is read back alone. The expected layout is worked out here: logical
// block L goes to the (L + 1)-th block of the socket that is not bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kRead = AlgorithmTypes::READ;

struct SweepCase {
  const char* name;
  u32 id;
  std::map<std::string, u32> settings;
  u8 refused;                        // sockets refused at power-up
  std::vector<FailReport> reports;   // the host's failure calls of the whole job
  u32 extra = 0;                     // logical blocks counted past the plain skip
  bool erases_mapped_only = false;   // the engine erases only the mapped blocks
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class SkipSweepJob : public JobTest, public ::testing::WithParamInterface<SweepCase> {
 protected:
  // Physical block of logical l among the sorted bad blocks of a socket.
  static u32 SkipOf(u32 l, const std::vector<u32>& bad) { return kit::KthGood(bad, l); }
};

TEST_P(SkipSweepJob, LaysTheImageOutAroundThePresetBadBlocks) {
  const SweepCase& c = GetParam();
  UseSmallJobDevice();
  Set("Bad block handling type", c.id);
  for (const auto& s : c.settings) Set(s.first, s.second);
  UseMarkedPreset();
  PoweredJob();
  EXPECT_EQ(FailedMask(), c.refused);

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, 64);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, 64);
  ASSERT_TRUE(r.ok()) << "verify: " << r.Describe();
  EXPECT_EQ(FailReports(), c.reports);
  EXPECT_EQ(FailedMask(), c.refused);

  const u32 count = 64 - 4 + c.extra;  // min(image, device - max bad) + extra
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    sim::NandDevice& dev = *prog().Device(d);
    if (c.refused & (1u << d)) {
      // A refused device is left as it came.
      for (u32 b = 0; b < 64; ++b) {
        EXPECT_TRUE(Untouched(d, b));
        EXPECT_EQ(dev.ErasesOf(b), 0u) << "block " << b;
      }
      continue;
    }
    std::vector<u32> bad = MarkedBlocks(d);
    std::sort(bad.begin(), bad.end());
    Layout l;
    for (u32 b = 0; b < 64; ++b) l[b] = Nothing();
    std::vector<bool> mapped(64, false);
    for (u32 lb = 0; lb < count; ++lb) {
      const u32 phys = SkipOf(lb, bad);
      ASSERT_LT(phys, 64u);
      l[phys] = Img(lb);
      mapped[phys] = true;
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    for (u32 b = 0; b < 64; ++b) {
      const bool is_bad = std::binary_search(bad.begin(), bad.end(), b);
      const u32 want = is_bad ? 0 : (mapped[b] || !c.erases_mapped_only) ? 1 : 0;
      EXPECT_EQ(dev.ErasesOf(b), want) << "block " << b;
    }
    EXPECT_TRUE(ReadsBack(d, 0, 64, [&](u32 lb, u32 p) {
      return lb < count ? ImagePage(lb, p) : std::vector<u8>();
    }));
  }
}

// Refusals: EMP refuses DUT 4 for its bad block 1 (the IFBS block); Inventec
// refuses every socket with a bad block in 0..9 at the block's address, in
// the order the engine reports the blocks; RGB with the area 15..19 refuses
// DUT 3 for block 17. OMAP4FX7500 refuses a bad block 0 only, which no
// socket has here. No socket has block 0 bad, so the two schemes that pin
// logical 0 to block 0 get the plain layout.
INSTANTIATE_TEST_SUITE_P(
    Sweep, SkipSweepJob,
    ::testing::Values(
        SweepCase{"SpecialMarkSkip", 0x3C, {{"Bad Block Marker Offset", 2}}, 0, {}},
        SweepCase{"ThalesNavSkip", 0x17, {}, 0, {}},
        SweepCase{"MagellanNavSkip", 0x96, {}, 0, {}},
        SweepCase{"EmpSdkr2a", 0x92, {}, 0x8, {{kRead, 0x8, 0, 0}}},
        SweepCase{"SkipBch24", 0xFB, {}, 0, {}},
        SweepCase{"SkipReedSolomon", 0xF2, {}, 0, {}, 1},
        SweepCase{"AtmelLargepageAlias", 0xB5, {}, 0, {}},
        SweepCase{"ThreeByteEccAlias", 0x116, {}, 0, {}},
        SweepCase{"SkipWithEccAlias", 0x12B, {}, 0, {}},
        SweepCase{"Inventec", 0x58, {}, 0xE,
                  {{kRead, 0x8, 1 * 4096 + 2048, 0},
                   {kRead, 0x2, 3 * 4096 + 2048, 0},
                   {kRead, 0x4, 5 * 4096 + 2048, 0}}},
        SweepCase{"RequiredGood",
                  0x5E,
                  {{"Required good block area: Start block", 15},
                   {"Required good block area: Number of blocks", 5}},
                  0x4,
                  {{kRead, 0x4, 17 * 4096 + 2048, 0}}},
        SweepCase{"CheckImageEcc", 0xFE, {}, 0, {}, 0, true},
        SweepCase{"Omap4fx7500", 0xE4, {}, 0, {}}),
    [](const ::testing::TestParamInfo<SweepCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
