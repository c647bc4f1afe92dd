// Whole jobs on four sockets of this build's device with a standard FPGA,
// one row per scheme that confines the image: the private area (0x6B),
// block 0 only (0xD1) and the two 1000-logical-block zone schemes (0x15,
// 0x36, one zone here). The bench's marked preset gives each socket other
// bad blocks; the maps are narrowed to the blocks the layout touches.
// Erase, Program and Verify must pass; the devices must hold the layout of
// the test's oracle, and a Read from each socket must give the image back.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

struct AreaJobCase {
  const char* name;
  u32 id;
  std::map<std::string, u32> settings;
  u32 maps;        // both maps hold blocks 0 .. maps - 1
  u32 count;       // NumBlocksProgGet and NumBlocksReadGet
  u32 programmed;  // logical blocks 0 .. programmed - 1 are written
};

void PrintTo(const AreaJobCase& c, std::ostream* os) { *os << c.name; }

class ZoneAndAreaJob : public JobTest, public ::testing::WithParamInterface<AreaJobCase> {
 protected:
  // The plain skip from block 0, which every row's layout is on a one-zone
  // device: logical l on the (l + 1)-th good block of the socket.
  static u32 SkipPlace(u32 l, const std::set<u32>& bad) { return kit::KthGood(bad, l); }
};

TEST_P(ZoneAndAreaJob, LaysTheImageOutAndReadsItBack) {
  const AreaJobCase& c = GetParam();
  Set("Bad block handling type", c.id);
  for (const auto& s : c.settings) Set(s.first, s.second);
  UseMarkedPreset();
  NarrowMaps(0, c.maps);
  MakeImage(32);
  PoweredJob();
  BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
  EXPECT_EQ(m->NumBlocksProgGet(), c.count);
  EXPECT_EQ(m->NumBlocksReadGet(), c.count);
  EXPECT_TRUE(FailReports().empty());

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, c.maps);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, c.maps);
  ASSERT_TRUE(r.ok()) << "verify: " << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  const std::vector<u8> erased(PageBytes(), 0xFF);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    const std::set<u32> bad(marked.begin(), marked.end());
    Layout l;
    for (u32 b = 0; b < 32; ++b) l[b] = Nothing();
    for (u32 logical = 0; logical < c.programmed; ++logical) l[SkipPlace(logical, bad)] = Img(logical);
    EXPECT_TRUE(HoldsLayout(d, l));
    // Past the read count the window keeps the host's fill; blocks the job
    // left out read erased.
    EXPECT_TRUE(ReadsBack(d, 0, c.maps, [&](u32 logical, u32 p) {
      if (logical >= c.count) return std::vector<u8>();
      return logical < c.programmed ? ImagePage(logical, p) : erased;
    }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ZoneAndAreaJob,
    ::testing::Values(
        // Logical 8..12 are selected but lie outside the area.
        AreaJobCase{"PrivateArea", 0x6B, {{"Blocks of Private Area", 8}}, 13, 8, 8},
        // The narrowed map leaves the last block out as well: block 0 alone.
        AreaJobCase{"Block0Only", 0xD1, {}, 13, 1024, 1},
        AreaJobCase{"Zone1000", 0x15, {}, 19, 1001, 19},
        AreaJobCase{"Zone1000Second", 0x36, {}, 19, 1000, 19}),
    [](const ::testing::TestParamInfo<AreaJobCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
