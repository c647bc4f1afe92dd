// The "Samsung GBBM2" scheme (0x21) in whole jobs on this build's device,
// four sockets with different factory bad blocks: the user blocks in place
// with their replacements out of the RBA, verify, read-back from every
// socket, and the PCB pages this device's page size has no place for.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "sim/Host.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

namespace enginetest {
namespace {

using namespace gbbm2test;

class Gbbm2Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kGbbm2);
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    cfg.host.window_blocks = 64;
    for (int d = 0; d < 4; ++d)
      for (u32 b : kBad[d]) MarkFully(d, b);
  }
  // An image of the user blocks, 0xFF but for a pattern in the main area of
  // the blocks the job selects.
  void UserImage(const std::set<u32>& selected) {
    const u32 page_bytes = PageBytes();
    std::vector<u8>& img = cfg.host.image;
    img.assign((size_t)1004 * Pages() * page_bytes, 0xFF);
    for (u32 b : selected)
      for (u32 p = 0; p < Pages(); ++p) {
        u8* page = &img[(size_t)Row(b, p) * page_bytes];
        for (u32 i = 0; i < 2048; ++i) page[i] = (u8)(i * 7 + b * 13 + p * 29 + (i >> 8));
      }
  }
  // What each socket must hold: the selected image blocks where the
  // reservoir put them, nothing on its bad and PCB blocks.
  Layout Expected(int d, const std::set<u32>& selected) {
    const Reservoir r(std::set<u32>(kBad[d].begin(), kBad[d].end()), 1024, 1004, 512);
    Layout l;
    for (u32 b : selected) l[r.Place(b)] = Img(b);
    for (u32 b : kBad[d]) l[b] = Nothing();
    for (u32 b : {r.upcb1, r.upcb2, r.lpcb}) l[b] = Nothing();
    return l;
  }

  const std::vector<u32> kBad[4] = {{}, {3, 1004}, {5, 17, 600}, {1, 1023}};
};

// Blocks 0..7, 15..18, 598..601 and 1000..1003 of the user area: the ones
// the four sockets' replacements touch, and the last ones before the RBA.
std::set<u32> JobBlocks() {
  std::set<u32> s;
  for (u32 first : {0u, 15u, 598u, 1000u})
    for (u32 b = first; b < first + (first == 0 ? 8 : 4); ++b) s.insert(b);
  return s;
}

TEST_F(Gbbm2Job, ProgramsUserBlocksWithReplacementsOnFourSockets) {
  const std::set<u32> selected = JobBlocks();
  SelectMaps(selected, selected);
  UserImage(selected);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());

  // The replacements, spelled out once; the layout then covers the rest.
  EXPECT_TRUE(Holds(1, 3, 1022));
  EXPECT_TRUE(Holds(2, 5, 1022));
  EXPECT_TRUE(Holds(2, 17, 1021));
  EXPECT_TRUE(Holds(2, 600, 1006));
  EXPECT_TRUE(Holds(3, 1, 1021));
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Expected(d, selected)));

  // Each socket alone gives back the image.
  for (int d = 0; d < 4; ++d)
    for (u32 first : {0u, 15u, 598u, 1000u})
      EXPECT_TRUE(ReadsBack(d, first, first == 0 ? 8 : 4,
                            [&](u32 l, u32 p) { return ImagePage(l, p); }));

  // A window reaching the PCB blocks writes the user blocks before them and
  // stops at the first PCB page, which this page size cannot carry.
  ASSERT_TRUE(Erase().ok());
  const sim::OpResult r = Program(1000, 7);
  ASSERT_TRUE(r.error_raised) << r.Describe();
  EXPECT_EQ(ErrorOf(r), "552 Under development.");
  EXPECT_EQ(r.error.file, kFile);
  EXPECT_NE(r.error.line, 0);
  for (int d = 0; d < 4; ++d) {
    for (u32 b = 1000; b < 1004; ++b) EXPECT_TRUE(Holds(d, b, b));
    const Reservoir res(std::set<u32>(kBad[d].begin(), kBad[d].end()), 1024, 1004, 512);
    for (u32 b : {res.upcb1, res.upcb2, res.lpcb}) EXPECT_TRUE(Untouched(d, b));
  }
}

}  // namespace
}  // namespace enginetest
