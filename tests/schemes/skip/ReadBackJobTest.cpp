// Whole jobs of the read-back scheme (0x8C) on four sockets with a standard
// FPGA: read jobs of a moved window on this build's device and on the small
// one (its end, and its mark table), and a program, verify and read job in
// place on the bench's marked sockets. The devices are read back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

class ReadBackJob : public JobTest {
 protected:
  void SetUp() override { Set("Bad block handling type", 0x8C); }
  // What the read socket's device holds in its blocks before the job: a
  // pattern that differs per block, page and byte, the spare area 0xFF.
  std::vector<u8> Dev(u32 block, u32 page) {
    std::vector<u8> v(PageBytes(), 0xFF);
    for (u32 i = 0; i < rec.params.mainarea_sz; ++i) v[i] = (u8)(i * 5 + block * 29 + page * 3 + 1);
    return v;
  }
  // Starts the job with a one-block image (a read job needs none), writes
  // the pattern into the main areas of blocks [first, first + count) of
  // dut's device (spare areas keep their factory marks), and powers up.
  void ReadJob(int dut, u32 first, u32 count) {
    const u32 all = rec.params.dev_blocks;
    rec.params.dev_blocks = 1;
    MakeImage();
    rec.params.dev_blocks = all;
    StartJob();
    for (u32 b = first; b < first + count; ++b)
      for (u32 p = 0; p < Pages(); ++p) {
        std::vector<u8> v = Dev(b, p);
        v.resize(rec.params.mainarea_sz);
        prog().Device(dut)->Poke(Row(b, p), 0, v);
      }
    sim::OpResult r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.Describe();
  }
};

// Chip blocks 100..149 go to image blocks 0..49; the fully marked chip block
// 120 leaves image block 20 as the host filled it, and the window's blocks
// past the read range too. A bad block 0 on another socket refuses nothing.
TEST_F(ReadBackJob, MovedWindowReadsChipBlocksIntoImageBlock0On) {
  Set("BBM RB: Move Read Blocks", 1);
  Set("BBM RB: Read Chip Blocks From", 100);
  Set("BBM RB: Total Read Blocks", 50);
  MarkFully(0, 120);
  MarkFully(1, 0);
  ReadJob(0, 100, 50);
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(FailedMask(), 0);
  EXPECT_EQ(Logged("Only blocks #100th ~ #149th of the chip will be read and other location of "
                   "the image file is meaningless\n"),
            1u);
  EXPECT_EQ(Logged("#100th ~ #149th blocks of the chip will located from 0th ~ #49th blocks of "
                   "the image file.\n"),
            1u);
  EXPECT_TRUE(ReadsBack(0, 0, 60, [&](u32 l, u32 p) {
    return l < 50 && l != 20 ? Dev(100 + l, p) : std::vector<u8>();
  }));
  EXPECT_TRUE(FailReports().empty());
}

// Moving without a count on the small device (64 blocks): the window ends
// at the device's end, so image blocks 54..63 are never translated past it
// and keep the host's fill. The one-word mark table replaces the engine's
// own mark: spare byte 10 marks block 20, spare byte 0 marks nothing.
TEST_F(ReadBackJob, MovedWindowWithoutCountEndsAtTheDevice) {
  UseSmallJobDevice();
  Set("BBM RB: Move Read Blocks", 1);
  Set("BBM RB: Read Chip Blocks From", 10);
  Set("BBM RB: BB Mark Style", 3);
  Set("BBM RB: BB Mark Location", 10);
  MarkByte(0, 20, 10);
  MarkByte(0, 30, 0);
  ReadJob(0, 10, 54);
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksReadGet(), 54u);
  EXPECT_EQ(Logged("BB mark located at #10th of spare area, style is 0x3\n"), 1u);
  // Block 30 keeps its factory byte in spare 0 and reads like any other.
  std::vector<u8> b30 = Dev(30, 0);
  b30[2048] = 0x00;
  EXPECT_TRUE(ReadsBack(0, 0, 64, [&](u32 l, u32 p) {
    if (l >= 54 || l == 10) return std::vector<u8>();
    return l == 20 && p == 0 ? b30 : Dev(10 + l, p);
  }));
  EXPECT_TRUE(FailReports().empty());
}

// In place on the bench's four marked sockets, maps 0..19: Program writes
// image block b at chip block b unless b is bad on some socket (1, 3, 5 and
// 17), which then stays unprogrammed on every socket; the verify passes and
// a Read from any socket leaves those blocks as the host filled them.
TEST_F(ReadBackJob, InPlaceLeavesBlocksBadOnAnySocketOutEverywhere) {
  UseMarkedPreset();
  NarrowMaps(0, 20);
  const u32 all = rec.params.dev_blocks;
  rec.params.dev_blocks = 21;
  MakeImage();
  rec.params.dev_blocks = all;
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, 20);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, 20);
  EXPECT_TRUE(r.ok()) << "verify: " << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  const std::vector<u32> left_out = {1, 3, 5, 17};
  auto out = [&](u32 b) { return std::find(left_out.begin(), left_out.end(), b) != left_out.end(); };
  for (int d = 0; d < 4; ++d) {
    Layout l;
    for (u32 b = 0; b <= 20; ++b) l[b] = b < 20 && !out(b) ? Img(b) : Nothing();
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  for (int d : {0, 2})
    EXPECT_TRUE(ReadsBack(d, 0, 20, [&](u32 b, u32 p) {
      return out(b) ? std::vector<u8>() : ImagePage(b, p);
    }));
}

}  // namespace
}  // namespace enginetest
