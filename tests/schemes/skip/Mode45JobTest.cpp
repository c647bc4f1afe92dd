// Whole jobs of the list-page skip schemes MODE4 (0x35) and MODE5 (0x48) on
// four sockets with a standard FPGA: the list block at physical block 0 of
// each socket with that socket's list, the image skipped after it, what a
// read gives back, and the refusal of a socket too short for the layout.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/skip/Mode45Oracle.h"

namespace enginetest {
namespace {

using mode45oracle::kMode4;
using mode45oracle::kMode5;
using mode45oracle::ListPage;
constexpr u32 kRead = AlgorithmTypes::READ;

class Mode45Job : public JobTest {
 protected:
  // Both maps hold [0, count) and the extra indices.
  void Maps(u32 count, std::vector<u32> extra) {
    before_initialize = [this, count, extra] {
      for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
        for (u32 b = 0; b < host().MapBlocks(); ++b) {
          bool on = b < count;
          for (u32 e : extra) on = on || b == e;
          host().BlockSelect(map, b, on);
        }
    };
  }
  // Every page of the block is the list page.
  Content List(u32 id, const std::vector<u32>& bad) {
    std::map<u32, std::vector<u8>> pages;
    for (u32 p = 0; p < Pages(); ++p) pages[p] = ListPage(id, bad, PageBytes());
    return Pages(pages);
  }
  // The oracle layout of one socket: the list at the first good block, image
  // blocks 0 .. images - 1 on the good blocks after it, every other block of
  // [0, upto) untouched.
  Layout SkipLayout(u32 id, const std::vector<u32>& bad, u32 images, u32 upto) {
    const std::set<u32> b(bad.begin(), bad.end());
    Layout l;
    for (u32 p = 0; p < upto; ++p) l[p] = Nothing();
    u32 logical = 0;
    for (u32 p = 0; p < upto && logical <= images; ++p) {
      if (b.count(p)) continue;
      l[p] = logical == 0 ? List(id, bad) : Img(logical - 1);
      ++logical;
    }
    return l;
  }
  std::string ErrorOf(const sim::OpResult& r) {
    if (!r.error_raised) return "no error";
    return std::to_string(r.error.code) + " " + r.error.text;
  }
};

// MODE4 with maps 0..9 and 1004 (its list block); socket 0 has blocks 5 and
// 300 marked.
TEST_F(Mode45Job, Mode4WritesTheListBlockTheHostSelects) {
  Set("Bad block handling type", kMode4);
  Mark(0, 5);
  Mark(0, 300);
  Maps(10, {1004});
  MakeImage(16);
  PoweredJob();
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet(), 1005u);
  EXPECT_EQ(Logged("Skt4 bad blocks= < 2> 5, 300,"), 1u);
  EXPECT_EQ(Logged("Skt3 bad blocks= < 0>"), 1u);
  ASSERT_TRUE(Erase().ok());
  sim::OpResult r = Program(0, 10);
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Program(1004, 1);
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Verify(0, 10);
  EXPECT_TRUE(r.ok()) << r.Describe();
  r = Verify(1004, 1);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  // Socket 0: "NAND128MMODE4" 00 FF FF 03 00 00 05 00 2C 01, then FF.
  std::vector<u8> page0 = {'N', 'A', 'N', 'D', '1', '2', '8', 'M', 'M', 'O', 'D', 'E', '4',
                           0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01};
  page0.resize(PageBytes(), 0xFF);
  EXPECT_EQ(DevicePage(0, 0, 0), page0);
  EXPECT_EQ(DevicePage(0, 0, 63), page0);
  std::vector<u8> other = {'N', 'A', 'N', 'D', '1', '2', '8', 'M', 'M', 'O', 'D', 'E', '4',
                           0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00};
  other.resize(PageBytes(), 0xFF);
  for (int d = 1; d < 4; ++d) EXPECT_EQ(DevicePage(d, 0, 17), other) << "DUT " << d + 1;

  Layout s0 = SkipLayout(kMode4, {5, 300}, 10, 16);
  EXPECT_EQ(s0[4].img_block, 3u);
  EXPECT_EQ(s0[6].img_block, 4u);
  EXPECT_TRUE(HoldsLayout(0, s0));
  for (int d = 1; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, SkipLayout(kMode4, {}, 10, 16)));

  EXPECT_TRUE(ReadsBack(0, 0, 10, [&](u32 l, u32 p) { return ImagePage(l, p); }));
}

// MODE5 with maps 0..9: Initialize selects index 1004 in both maps itself.
TEST_F(Mode45Job, Mode5SelectsAndWritesItsListBlock) {
  Set("Bad block handling type", kMode5);
  Mark(0, 5);
  Mark(0, 300);
  NarrowMaps(0, 10);
  MakeImage(16);
  StartJob();
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1004));
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, 1004));
  EXPECT_EQ(host().Applies().size(), 1u);
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  ASSERT_TRUE(Erase().ok());
  ASSERT_TRUE(Program(0, 10).ok());
  r = Program(1004, 1);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Verify(1004, 1).ok());

  std::vector<u8> page0 = {'N', 'A', 'N', 'D', '0', '0', '2', 'G', 'M', 'O', 'D', 'E', '5',
                           0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01};
  page0.resize(PageBytes(), 0xFF);
  EXPECT_EQ(DevicePage(0, 0, 0), page0);
  std::vector<u8> other = {'N', 'A', 'N', 'D', '0', '0', '2', 'G', 'M', 'O', 'D', 'E', '5',
                           0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00};
  other.resize(PageBytes(), 0xFF);
  for (int d = 1; d < 4; ++d) EXPECT_EQ(DevicePage(d, 0, 5), other) << "DUT " << d + 1;
  EXPECT_TRUE(HoldsLayout(0, SkipLayout(kMode5, {5, 300}, 10, 16)));
  for (int d = 1; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, SkipLayout(kMode5, {}, 10, 16)));
}

// Socket 2 with exactly 20 bad blocks has 1004 good blocks, one fewer than
// the 1005 that MODE4 places: it is refused at power-up, and the job goes
// on with the others up to the last index without error 40.
TEST_F(Mode45Job, ASocketTooShortForTheLayoutIsRefused) {
  Set("Bad block handling type", kMode4);
  for (u32 b = 100; b < 120; ++b) Mark(2, b);
  Maps(10, {1003, 1004});
  MakeImage(16);
  PoweredJob();
  EXPECT_EQ(Logged("Not enough good blocks on Skt2, need:1005 blocks"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x4, 0, 1}}));
  ASSERT_TRUE(Erase().ok());
  sim::OpResult r = Program(0, 10);
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Program(1003, 2);
  ASSERT_TRUE(r.ok()) << ErrorOf(r) << " " << r.Describe();
  r = Verify(1003, 2);
  EXPECT_TRUE(r.ok()) << r.Describe();

  for (int d : {0, 1, 3}) {
    Layout l = SkipLayout(kMode4, {}, 10, 16);
    l[1004] = Img(1003);
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  for (u32 b = 0; b < Blocks(); ++b)
    for (u32 p = 0; p < Pages(); ++p)
      ASSERT_EQ(prog().Device(2)->ProgramsOf(Row(b, p)), 0u) << "DUT 3 block " << b << " page " << p;
}

// The same socket alone: no socket is left and the power-up ends.
TEST_F(Mode45Job, RefusingTheOnlySocketEndsThePowerUp) {
  Set("Bad block handling type", kMode4);
  cfg.host.job_sockets = 0x4;
  for (u32 b = 100; b < 120; ++b) Mark(2, b);
  MakeImage(16);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x4, 0, 1}}));
}

// The bench's preset (DUT 1 none, DUT 2 block 3, DUT 3 blocks 5 and 17,
// DUT 4 blocks 1 and 1023, fully marked): each socket's list and skipped
// image, and a read from each gives the image back.
class Mode45PresetJob : public Mode45Job, public ::testing::WithParamInterface<u32> {};

TEST_P(Mode45PresetJob, LaysOutThePresetAndReadsItBack) {
  const u32 id = GetParam();
  Set("Bad block handling type", id);
  UseMarkedPreset();
  Maps(20, {1004});
  MakeImage(16);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  ASSERT_TRUE(Erase().ok());
  ASSERT_TRUE(Program(0, 20).ok());
  ASSERT_TRUE(Program(1004, 1).ok());
  EXPECT_TRUE(Verify(0, 20).ok());
  EXPECT_TRUE(Verify(1004, 1).ok());
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, SkipLayout(id, MarkedBlocks(d), 20, 24))) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, 16, [&](u32 l, u32 p) { return ImagePage(l, p); }));
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, Mode45PresetJob, ::testing::Values(kMode4, kMode5),
                         [](const ::testing::TestParamInfo<u32>& i) {
                           return std::string(i.param == kMode4 ? "Mode4" : "Mode5");
                         });

// The small device (64 blocks, at most 4 bad) with a 32-block image: MODE5
// counts 32 blocks, the list block taking index 31, so image block 31 is
// never programmed. MODE4 counts 33 and reads the image back whole.
class Mode45SmallJob : public Mode45Job, public ::testing::WithParamInterface<u32> {
 protected:
  void ShortImageJob(u32 id) {
    Set("Bad block handling type", id);
    UseSmallJobDevice();
    rec.params.img_blocks = 32;
    Mark(1, 4);
    PoweredJob();
    count = StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet();
    ASSERT_TRUE(Erase().ok());
    sim::OpResult r = Program(0, count);
    ASSERT_TRUE(r.ok()) << r.Describe();
    EXPECT_TRUE(Verify(0, count).ok());
  }
  std::vector<u32> Bad(int d) { return d == 1 ? std::vector<u32>{4} : std::vector<u32>{}; }
  u32 count = 0;
};

TEST_P(Mode45SmallJob, ShortImageOnTheSmallDevice) {
  const u32 id = GetParam();
  ShortImageJob(id);
  EXPECT_EQ(count, id == kMode4 ? 33u : 32u);
  const u32 images = count - 1;
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, SkipLayout(id, Bad(d), images, 64))) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, images, [&](u32 l, u32 p) { return ImagePage(l, p); }));
  }
}

// MODE5's read of index 31 is the list block, at physical block 0 of every
// socket: the read should give each socket's list page in place of image
// block 31, so that a read-back image reprograms the same devices. Block 0
// is not logical block 0's place here, so the read walk must not take the
// translation to block 0 for a dropped block.
TEST_F(Mode45SmallJob, Mode5ReadsTheListPageInPlaceOfTheLastImageBlock) {
  ShortImageJob(kMode5);
  ASSERT_EQ(count, 32u);
  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> list = ListPage(kMode5, Bad(d), PageBytes());
    EXPECT_TRUE(ReadsBack(d, 31, 1, [&](u32, u32) { return list; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, Mode45SmallJob, ::testing::Values(kMode4, kMode5),
                         [](const ::testing::TestParamInfo<u32>& i) {
                           return std::string(i.param == kMode4 ? "Mode4" : "Mode5");
                         });

}  // namespace
}  // namespace enginetest
