// Whole jobs of Block 0 only (0xD1) on four sockets of the bench's small
// device (64 blocks of 8 pages, at most 4 bad blocks) with a standard FPGA.
// The scheme leaves the host's selection of the last block as it is: with it
// selected, the image reaches that block, and a socket with a bad block runs
// it past the device.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

struct JobCase {
  const char* name;
  std::vector<u32> bad_on_socket2;  // fully marked blocks of socket 2
  bool host_keeps_last;             // the host's map selects block 63
  u32 img_blocks;
  bool fails_at_last;               // Program ends with error 40 at logical 63
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class Block0OnlyJob : public JobTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(Block0OnlyJob, ProgramsBlockZeroAndTheLastBlockTheHostKeeps) {
  const JobCase& c = GetParam();
  Set("Bad block handling type", 0xD1);
  UseSmallJobDevice();
  rec.params.img_blocks = c.img_blocks;
  for (u32 b : c.bad_on_socket2) MarkFully(2, b);
  if (!c.host_keeps_last)
    before_initialize = [this] { host().BlockSelect(BLOCK_MAP_PROGRAM, 63, false); };
  PoweredJob();
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet(), c.img_blocks);

  // The erase map is the host's: every good block is erased.
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  for (int d = 0; d < 4; ++d) {
    const std::set<u32> bad = d == 2 ? std::set<u32>(c.bad_on_socket2.begin(), c.bad_on_socket2.end())
                                     : std::set<u32>();
    for (u32 b = 0; b < Blocks(); ++b)
      ASSERT_EQ(prog().Device(d)->ErasesOf(b), bad.count(b) ? 0u : 1u) << "DUT " << d + 1 << " block " << b;
  }

  const bool last = c.host_keeps_last && c.img_blocks == 64;
  r = Program(0, c.img_blocks);
  if (c.fails_at_last) {
    ASSERT_TRUE(r.error_raised) << r.Describe();
    EXPECT_EQ(r.error.code, 40u);
    EXPECT_FALSE(r.error.has_text);
    EXPECT_EQ(r.error.file, "..\\BBMgr_Skip");
  } else {
    ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
    r = Verify(0, c.img_blocks);
    EXPECT_TRUE(r.ok()) << "verify: " << r.Describe();
  }
  EXPECT_TRUE(FailReports().empty());

  // Block 0 holds image block 0; block 63 the last image block when the
  // host kept it and the skip found it on every socket; nothing else.
  for (int d = 0; d < 4; ++d) {
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b) l[b] = Nothing();
    l[0] = Img(0);
    if (last && !c.fails_at_last) l[63] = Img(63);
    EXPECT_TRUE(HoldsLayout(d, l));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, Block0OnlyJob,
    ::testing::Values(
        JobCase{"HostMapNoBadBlock", {}, true, 64, false},
        JobCase{"HostMapBadBlockRunsTheLastPastTheDevice", {20}, true, 64, true},
        JobCase{"LastDeselectedBadBlock", {20}, false, 64, false},
        JobCase{"ShortImageBadBlock", {20}, true, 32, false},
        JobCase{"ShortImageNoBadBlock", {}, true, 32, false}),
    [](const ::testing::TestParamInfo<JobCase>& i) { return std::string(i.param.name); });

class Block0OnlyReadJob : public JobTest {};

// Read ignores the program map: every logical block is read from where the
// skip puts it, and the blocks the map left out read erased.
TEST_F(Block0OnlyReadJob, ReadsTheProgrammedBlocksBackAndTheOthersErased) {
  Set("Bad block handling type", 0xD1);
  UseSmallJobDevice();
  PoweredJob();
  ASSERT_TRUE(Erase().ok());
  ASSERT_TRUE(Program(0, 64).ok());
  const std::vector<u8> erased(PageBytes(), 0xFF);
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(ReadsBack(d, 0, 64, [&](u32 l, u32 p) {
      return l == 0 || l == 63 ? ImagePage(l, p) : erased;
    }));
}

// With a bad block on one socket the last logical block lies past that
// device, so a read of the whole image ends with the same error 40, on
// whichever socket the host reads from; a read that stops before the last
// block passes.
TEST_F(Block0OnlyReadJob, ReadingTheWholeImageMeetsTheBlockPastTheDevice) {
  Set("Bad block handling type", 0xD1);
  UseSmallJobDevice();
  MarkFully(2, 20);
  before_initialize = [this] { host().BlockSelect(BLOCK_MAP_PROGRAM, 63, false); };
  PoweredJob();
  ASSERT_TRUE(Erase().ok());
  ASSERT_TRUE(Program(0, 64).ok());
  const std::vector<u8> erased(PageBytes(), 0xFF);
  EXPECT_TRUE(ReadsBack(0, 0, 63, [&](u32 l, u32 p) { return l == 0 ? ImagePage(l, p) : erased; }));
  prog().SetReadDut(0);
  sim::OpResult r = Read(0, 64);
  prog().SetReadDut(-1);
  ASSERT_TRUE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.error.code, 40u);
  EXPECT_FALSE(r.error.has_text);
}

}  // namespace
}  // namespace enginetest
