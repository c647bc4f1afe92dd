// Whole jobs of the two-partition skip (0xCB) on four sockets of this
// build's device with a standard FPGA, "Phoenix FileSystem Partition
// Length" 10: logical blocks 0..3 in physical 0..7, logical 4..13 from
// physical 8 on. The erase map is narrowed to the blocks the jobs reach;
// the scheme writes the program map itself. The devices are checked and
// read back afterwards.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kRead = AlgorithmTypes::READ;
const char* const kLength = "Phoenix FileSystem Partition Length";
// With L = 10, logical blocks 0..13 are programmed; the jobs' windows reach
// a little further, to show that nothing else is.
const u32 kLogical = 14;
const u32 kWindow = 20;
const u32 kErased = 26;

class PhoenixJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xCB);
    Set(kLength, 10);
    NarrowMaps(0, kErased);
    MakeImage(kErased);
  }
  // Blocks [first, last] unprogrammed.
  static void NothingIn(Layout& l, u32 first, u32 last) {
    for (u32 b = first; b <= last; ++b) l[b] = Nothing();
  }
  // Image blocks img.. at physical blocks [first, last].
  static void Straight(Layout& l, u32 first, u32 last, u32 img) {
    for (u32 b = first; b <= last; ++b) l[b] = Img(img + b - first);
  }
  // A socket without bad blocks: 0..3 = IMG 0..3, 4..7 unprogrammed,
  // 8..17 = IMG 4..13, nothing after.
  static Layout Clean() {
    Layout l;
    Straight(l, 0, 3, 0);
    NothingIn(l, 4, 7);
    Straight(l, 8, 17, 4);
    NothingIn(l, 18, kErased - 1);
    return l;
  }
  // Image pages for the programmed logical blocks, the host's fill beyond.
  std::vector<u8> Want(u32 l, u32 p) { return l < kLogical ? ImagePage(l, p) : std::vector<u8>(); }

  // The blocks dut's page reads (00h, address, 30h) addressed since TraceOn,
  // and how many page reads there were.
  std::set<u32> BlocksRead(int dut, size_t* reads) {
    const std::vector<sim::NandCycle> c = Cycles(dut);
    std::set<u32> blocks;
    *reads = 0;
    for (size_t i = 0; i < c.size(); ++i) {
      if (c[i].kind != sim::CycleKind::CMD || c[i].value != 0x00) continue;
      std::vector<u16> addr;
      size_t k = i + 1;
      for (; k < c.size() && c[k].kind == sim::CycleKind::ADDR; ++k) addr.push_back(c[k].value);
      if (k >= c.size() || c[k].kind != sim::CycleKind::CMD || c[k].value != 0x30 || addr.size() < 3)
        continue;
      u32 row = 0;
      for (size_t a = addr.size(); a > 2; --a) row = row << 8 | (addr[a - 1] & 0xFF);
      blocks.insert(row / Pages());
      ++*reads;
    }
    return blocks;
  }
};

// Socket 0 has blocks 2, 9 and 10 marked: partition 0 skips 2, partition 1
// skips the run 9, 10; the other sockets lay the image out around the gap
// of partition 0. The host's program map selects logical 0..13 only. A read
// of 21 blocks from socket 0 gives the image back for 0..13 and addresses
// only their blocks: 14..20 keep the host's fill.
TEST_F(PhoenixJob, LaysOutBothPartitionsAndReadsOnlyTheLayout) {
  MarkFully(0, 2);
  MarkFully(0, 9);
  MarkFully(0, 10);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  for (u32 b = 0; b < host().MapBlocks(); ++b) {
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < kLogical) << "program map block " << b;
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_ERASE, b), b < kErased) << "erase map block " << b;
  }
  EraseProgramVerify(kWindow);

  Layout s0;
  Straight(s0, 0, 1, 0);
  Straight(s0, 3, 4, 2);
  NothingIn(s0, 5, 7);
  s0[8] = Img(4);
  Straight(s0, 11, 19, 5);
  NothingIn(s0, 20, kErased - 1);
  EXPECT_TRUE(HoldsLayout(0, s0));
  for (int d = 1; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Clean()));

  prog().Device(0)->ResetCounters();
  EXPECT_TRUE(ReadsBack(0, 0, 21, [&](u32 l, u32 p) { return Want(l, p); }));
  EXPECT_EQ(prog().Device(0)->Counters().pages_read, (u64)kLogical * Pages());
  // The addresses, over the last programmed block and the seven after it
  // (a shorter read keeps the cycle trace whole).
  TraceOn();
  EXPECT_TRUE(ReadsBack(0, 13, 8, [&](u32 l, u32 p) { return Want(l, p); }));
  size_t reads = 0;
  EXPECT_EQ(BlocksRead(0, &reads), std::set<u32>{19});
  EXPECT_EQ(reads, (size_t)Pages());
  EXPECT_EQ(prog().GetTrace().Dropped(), 0u);
}

// Socket 1 has blocks 1..5 marked: five in partition 0, which may hold
// four. It is refused at address 0 with value 1 and the job goes on without
// it: nothing is erased or programmed there, the others get the layout.
TEST_F(PhoenixJob, RefusesASocketForPartitionZeroAndGoesOn) {
  for (u32 b = 1; b <= 5; ++b) MarkFully(1, b);
  PoweredJob();
  EXPECT_EQ(Logged("Not enough blocks in partition 0 on skt 3 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x2, 0, 1}}));
  EXPECT_EQ(FailedMask(), 0x2);
  EraseProgramVerify(kWindow);
  EXPECT_EQ(FailReports().size(), 1u);
  Layout none;
  NothingIn(none, 0, kErased - 1);
  EXPECT_TRUE(HoldsLayout(1, none));
  for (u32 b = 0; b < kErased; ++b) EXPECT_EQ(prog().Device(1)->ErasesOf(b), 0u) << "block " << b;
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Clean()));
}

// The same socket alone in the job: the host answers that no socket is
// left, and the engine ends the power-up.
TEST_F(PhoenixJob, RefusingTheOnlySocketEndsThePowerUp) {
  cfg.host.job_sockets = 0x2;
  for (u32 b = 1; b <= 5; ++b) MarkFully(1, b);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(Logged("Not enough blocks in partition 0 on skt 3 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x2, 0, 1}}));
}

// The bench's preset: DUT 1 none, DUT 2 block 3, DUT 3 blocks 5 and 17,
// DUT 4 blocks 1 and 1023, all fully marked. Each socket's two partitions
// skip its own blocks, and a read from each gives the image back.
TEST_F(PhoenixJob, LaysOutThePresetOnEverySocketAndReadsItBack) {
  UseMarkedPreset();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(kWindow);

  Layout s1;  // block 3 bad
  Straight(s1, 0, 2, 0);
  s1[4] = Img(3);
  NothingIn(s1, 5, 7);
  Straight(s1, 8, 17, 4);
  NothingIn(s1, 18, kErased - 1);
  Layout s2;  // blocks 5 and 17 bad
  Straight(s2, 0, 3, 0);
  s2[4] = Nothing();
  NothingIn(s2, 6, 7);
  Straight(s2, 8, 16, 4);
  s2[18] = Img(13);
  NothingIn(s2, 19, kErased - 1);
  Layout s3;  // blocks 1 and 1023 bad
  s3[0] = Img(0);
  Straight(s3, 2, 4, 1);
  NothingIn(s3, 5, 7);
  Straight(s3, 8, 17, 4);
  NothingIn(s3, 18, kErased - 1);
  const Layout want[4] = {Clean(), s1, s2, s3};
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, want[d]));
    EXPECT_TRUE(ReadsBack(d, 0, kLogical + 2, [&](u32 l, u32 p) { return Want(l, p); }));
  }
}

}  // namespace
}  // namespace enginetest
