// Whole jobs of Skip With ReedSolomonECC (0xF2), which counts one logical
// block more than the plain skip: on the small device (64 blocks of 8 pages,
// at most 4 bad) with an image of 64 blocks the count is 61, and logical 60
// is placed by the plain skip and written from the image like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

class SkipExtraBlockJob : public JobTest {
 protected:
  void SetUp() override {
    UseSmallJobDevice();
    Set("Bad block handling type", 0xF2);
  }
};

// Socket 2 with two bad blocks below the top: logical 58..60 go to 60..62
// there and stay at 58..60 elsewhere. The maps hold 58..63 only.
TEST_F(SkipExtraBlockJob, TheBlockPastThePlainCountHoldsItsImageBlock) {
  MarkFully(2, 10);
  MarkFully(2, 40);
  NarrowMaps(58, 6);
  PoweredJob();
  BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
  EXPECT_EQ(m->NumBlocksProgGet(), 61u);
  EXPECT_EQ(m->NumBlocksReadGet(), 61u);

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Program(0, 64);
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Verify(0, 64);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    Layout l;
    const u32 shift = d == 2 ? 2 : 0;
    for (u32 b = 56; b < 64; ++b) l[b] = Nothing();
    for (u32 lb = 58; lb <= 60; ++lb) l[lb + shift] = Img(lb);
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  // The read range is the same 61 blocks: past it the window keeps the
  // host's fill.
  for (int d : {0, 2}) {
    EXPECT_TRUE(ReadsBack(d, 58, 6, [this](u32 l, u32 p) {
      return l <= 60 ? ImagePage(l, p) : std::vector<u8>();
    }));
  }
}

// With four bad blocks on socket 1 logical 60 would lie at 64, past the
// device: the program ends with 40 (no text) before anything is written.
TEST_F(SkipExtraBlockJob, TheBlockPastThePlainCountRunsOffASocketWithFourBadBlocks) {
  for (u32 b : {2u, 20u, 40u, 50u}) MarkFully(1, b);
  NarrowMaps(60, 1);
  PoweredJob();
  sim::OpResult r = Program(0, 64);
  ASSERT_TRUE(r.error_raised) << r.Describe();
  EXPECT_EQ(ErrorOf(r), "40");
  EXPECT_FALSE(r.error.has_text);
  for (int d = 0; d < 4; ++d)
    for (u32 b = 56; b < 64; ++b) EXPECT_TRUE(Untouched(d, b));
}

// With an image of 10 blocks the count is 11: the extra block lies past the
// image, so the program writes the image's ten blocks and ends with 40 (no
// text) when it asks for the page data of logical 10.
TEST_F(SkipExtraBlockJob, TheBlockPastAShortImageEndsTheProgram) {
  rec.params.img_blocks = 10;
  MakeImage();
  cfg.host.image.resize(10 * 8 * kPageBytes);
  NarrowMaps(0, 11);
  PoweredJob();
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet(), 11u);
  sim::OpResult r = Program(0, 16);
  ASSERT_TRUE(r.error_raised) << r.Describe();
  EXPECT_EQ(ErrorOf(r), "40");
  EXPECT_FALSE(r.error.has_text);
  for (int d = 0; d < 4; ++d) {
    Layout l;
    for (u32 b = 0; b < 10; ++b) l[b] = Img(b);
    l[10] = Nothing();
    EXPECT_TRUE(HoldsLayout(d, l));
  }
}

}  // namespace
}  // namespace enginetest
