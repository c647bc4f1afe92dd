// Read in standard mode on the simulated programmer: the scheme's read range
// from the host's read socket into the window, the read-mode brackets, pages
// the scheme leaves out, the window bound of the page length, and blocks a
// scheme maps to no block on the read socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/engine/JobScheme.h"

namespace enginetest {
namespace {

// 64 blocks of 8 pages; socket 2 with factory marks in blocks 5 and 17, and
// the host reading from socket 2.
class ReadJob : public JobTest {
 protected:
  void SetUp() override {
    UseSmallJobDevice();
    Mark(2, 5);
    Mark(2, 17);
    cfg.adapter.read_dut = 2;
    JobScheme::hooks = JobSchemeHooks();
  }
  void Programmed() {
    PoweredJob();
    sim::OpResult r = Program(0, 64);
    ASSERT_TRUE(r.ok()) << r.Describe();
  }
  std::vector<u8> ReadBackPage(u32 block, u32 page) {
    return host().ReadBack((u64)Row(block, page) * kPageBytes, kPageBytes);
  }
  void UseJobScheme() {
    JobScheme::Register();
    Set("Bad block handling type", kJobSchemeId);
  }
};

TEST_F(ReadJob, ReadsTheImageBackFromTheReadSocket) {
  Programmed();
  // The read walk consults no block map.
  for (u32 b = 0; b < 64; b += 2) host().BlockSelect(BLOCK_MAP_PROGRAM, b, false);
  sim::ClearDebugLines();
  sim::OpResult r = Read(0, 64);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand::Read()  blk 0 to 59 (paging end block is 63)\n"));
  for (u32 l = 0; l < 60; ++l)
    for (u32 p = 0; p < Pages(); ++p)
      ASSERT_EQ(ReadBackPage(l, p), ImagePage(l, p)) << "block " << l << " page " << p;
  // Past the read range the window keeps the host's fill.
  EXPECT_EQ(ReadBackPage(60, 0), std::vector<u8>(kPageBytes, 0xA5));
}

// Each page's set-up goes to every socket (read mode off), its data comes
// from the read socket (read mode on); the closing reset is bracketed too.
TEST_F(ReadJob, EachSetUpIsBracketedByTheReadMode) {
  UseJobScheme();
  Programmed();
  const int notified = JobScheme::hooks.notified;
  size_t from = host().HwCalls().size();
  ASSERT_TRUE(Read(10, 2).ok());
  std::vector<u32> modes;
  for (size_t i = from; i < host().HwCalls().size(); ++i) {
    const sim::HwCall& c = host().HwCalls()[i];
    if (c.op == sim::HwOp::ReadModeSet && !c.by_host) modes.push_back(c.args[0]);
  }
  std::vector<u32> want;
  for (u32 n = 0; n < 2 * Pages() + 1; ++n) want.insert(want.end(), {1, 2});
  EXPECT_EQ(modes, want);
  EXPECT_EQ(JobScheme::hooks.notified, notified + 1);
  EXPECT_EQ(ReadBackPage(11, 7), ImagePage(11, 7));
}

TEST_F(ReadJob, PagesTheSchemeLeavesOutKeepTheWindow) {
  UseJobScheme();
  Programmed();
  JobScheme::hooks.page_read = [](u32, u32 page, u8*& dst) {
    if (page == 3) dst = nullptr;
  };
  ASSERT_TRUE(Read(0, 4).ok());
  EXPECT_EQ(ReadBackPage(2, 3), std::vector<u8>(kPageBytes, 0xA5));
  EXPECT_EQ(ReadBackPage(2, 2), ImagePage(2, 2));
  EXPECT_EQ(ReadBackPage(2, 4), ImagePage(2, 4));
}

TEST_F(ReadJob, APageLengthPastTheWindowIsRefused) {
  UseJobScheme();
  Programmed();
  // The last page of the window, placed 100 bytes later, would end past it.
  JobScheme::hooks.page_read = [](u32 blk, u32 page, u8*& dst) {
    if (blk == 3 && page == 7) dst += 100;
  };
  sim::OpResult r = Read(0, 4);
  EXPECT_EQ(ErrorOf(r), "40");
  EXPECT_EQ(ReadBackPage(3, 6), ImagePage(3, 6));
}

// None_IgnoreBB maps block 5, bad on the read socket, to no block there: the
// window keeps it erased instead of block 0's data.
TEST_F(ReadJob, ABlockDroppedOnTheReadSocketReadsErased) {
  Set("Bad block handling type", 0x111);
  Programmed();
  ASSERT_TRUE(Read(0, 64).ok());
  for (u32 p = 0; p < Pages(); ++p) {
    EXPECT_EQ(ReadBackPage(5, p), std::vector<u8>(kPageBytes, 0xFF)) << "page " << p;
    EXPECT_EQ(ReadBackPage(4, p), ImagePage(4, p));
    EXPECT_EQ(ReadBackPage(6, p), ImagePage(6, p));
  }
  EXPECT_EQ(ReadBackPage(0, 0), ImagePage(0, 0));
}

}  // namespace
}  // namespace enginetest
