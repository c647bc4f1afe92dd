// Whole jobs of the skip schemes that refuse devices: Inventec (0x58) and
// RGB (0x5E) while the engine reports the bad blocks, Check_image_ECC (0xFE)
// and OMAP4FX7500 (0xE4) after the scan, the last two with logical block 0
// pinned to physical block 0. Four sockets, a standard FPGA and narrowed
// maps, on this build's device or on the small one (64 blocks of 8 pages, at
// most 4 bad) where a job needs more bad blocks than a few; the devices are
// read back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kRead = AlgorithmTypes::READ;
constexpr u32 kVerify = AlgorithmTypes::VERIFY;

class SkipRefusalJob : public JobTest {
 protected:
  static Layout NothingIn(u32 first, u32 count) {
    Layout l;
    for (u32 b = first; b < first + count; ++b) l[b] = Nothing();
    return l;
  }
  // A factory-bad block after the engine's bad-block page went over it.
  Content MarkedBadBlock() {
    std::vector<u8> marks(kPageBytes, 0xFF);
    for (u32 i : {2053u, 2069u, 2085u, 2101u}) marks[i] = 0x00;
    std::vector<u8> factory(kPageBytes, 0xFF);
    for (u32 i = 2048; i < kPageBytes; ++i) factory[i] = 0x00;
    std::map<u32, std::vector<u8>> pages;
    for (u32 p = 0; p < Pages(); ++p) pages[p] = p < 2 ? factory : marks;
    return Pages(pages);
  }
  ::testing::AssertionResult NeverErased(int dut, u32 first, u32 count) {
    for (u32 b = first; b < first + count; ++b)
      if (prog().Device(dut)->ErasesOf(b) != 0)
        return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << b << " was erased";
    return ::testing::AssertionSuccess();
  }
};

// Inventec: block 3 is bad on sockets 0 and 2 (one report, mask 0x5), which
// refuses both at the block's address; the blocks 10 and 12 of socket 1 lie
// above the forbidden range and are listed and skipped. An Inventec job's
// first Program also writes the engine's bad-block page (0xFF, 0x00 at bytes
// 2053, 2069, 2085 and 2101) into every page of each initial bad block of
// the sockets still in the job: over the factory marks on pages 0 and 1,
// alone on the others.
TEST_F(SkipRefusalJob, InventecRefusesABadBlockBelowTenAndSkipsThoseAbove) {
  Set("Bad block handling type", 0x58);
  MarkFully(0, 3);
  MarkFully(2, 3);
  MarkFully(1, 10);
  MarkFully(1, 12);
  NarrowMaps(0, 15);
  MakeImage(16);
  PoweredJob();
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{kRead, 0x1, 3 * 4096 + 2048, 0}, {kRead, 0x4, 3 * 4096 + 2048, 0}}));
  EXPECT_EQ(FailedMask(), 0x5);
  EXPECT_TRUE(Listed(0).empty());
  EXPECT_TRUE(Listed(2).empty());
  EXPECT_EQ(Listed(1), (std::vector<u32>{10, 12}));
  EXPECT_EQ(Logged("Skt3 bad blocks= < 2> 10, 12,"), 1u);

  EraseProgramVerify(15);
  EXPECT_EQ(FailReports().size(), 2u);
  for (int d : {0, 2}) {
    EXPECT_TRUE(HoldsLayout(d, NothingIn(0, 17)));
    EXPECT_TRUE(NeverErased(d, 0, 17));
  }
  Layout s1;
  Straight(s1, 0, 10, 0);
  s1[10] = MarkedBadBlock();
  s1[11] = Img(10);
  s1[12] = MarkedBadBlock();
  Straight(s1, 13, 4, 11);
  s1[17] = Nothing();
  EXPECT_TRUE(HoldsLayout(1, s1));
  for (u32 b : {10u, 12u}) EXPECT_TRUE(KeepsFullMark(1, b));
  Layout s3;
  Straight(s3, 0, 15, 0);
  s3[15] = Nothing();
  EXPECT_TRUE(HoldsLayout(3, s3));
}

// Inventec refusing the last socket answers 1 from ReportBadBlock, and the
// engine ends the power-up.
TEST_F(SkipRefusalJob, InventecRefusingItsOnlySocketEndsThePowerUp) {
  Set("Bad block handling type", 0x58);
  cfg.host.job_sockets = 0x1;
  MarkFully(0, 9);
  NarrowMaps(0, 15);
  MakeImage(16);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 Unknown error calling ReportBadBlock");
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x1, 9 * 4096 + 2048, 0}}));
}

// RGB with the required-good area 15..19 on the small device: a bad block
// on either end of the area refuses its socket (15 on socket 3, 19 on socket
// 0, in block order), while the blocks just outside it (14 on socket 2, 20 on
// socket 1) are listed and skipped.
TEST_F(SkipRefusalJob, RequiredGoodRefusesBothEndsOfItsAreaAndSkipsTheNeighbours) {
  UseSmallJobDevice();
  Set("Bad block handling type", 0x5E);
  Set("Required good block area: Start block", 15);
  Set("Required good block area: Number of blocks", 5);
  MarkFully(0, 19);
  MarkFully(1, 20);
  MarkFully(2, 14);
  MarkFully(3, 15);
  NarrowMaps(0, 22);
  PoweredJob();
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x8, 15 * 4096 + 2048, 0},
                                                    {kRead, 0x1, 19 * 4096 + 2048, 0}}));
  EXPECT_EQ(FailedMask(), 0x9);
  EXPECT_EQ(Listed(1), std::vector<u32>{20});
  EXPECT_EQ(Listed(2), std::vector<u32>{14});
  EXPECT_TRUE(Listed(0).empty());
  EXPECT_TRUE(Listed(3).empty());

  EraseProgramVerify(22);
  EXPECT_EQ(FailReports().size(), 2u);
  for (int d : {0, 3}) {
    EXPECT_TRUE(HoldsLayout(d, NothingIn(0, 64)));
    EXPECT_TRUE(NeverErased(d, 0, 64));
  }
  Layout s1;
  Straight(s1, 0, 20, 0);
  s1[20] = Nothing();
  Straight(s1, 21, 2, 20);
  s1[23] = Nothing();
  EXPECT_TRUE(HoldsLayout(1, s1));
  Layout s2;
  Straight(s2, 0, 14, 0);
  s2[14] = Nothing();
  Straight(s2, 15, 8, 14);
  s2[23] = Nothing();
  EXPECT_TRUE(HoldsLayout(2, s2));
  EXPECT_TRUE(KeepsFullMark(1, 20));
  EXPECT_TRUE(KeepsFullMark(2, 14));
}

// Check_image_ECC on socket 1 with bad blocks 0 and 4: block 0 refuses
// nothing; logical 0 is written on it anyway while the skip of every other
// logical block still passes over it. The engine erases only the blocks the
// scheme maps, so pre-programmed data above them survives.
class SkipCheckImageEccJob : public SkipRefusalJob {
 protected:
  void SetUp() override {
    Set("Bad block handling type", 0xFE);
    MarkFully(1, 0);
    MarkFully(1, 4);
    ClearMarksOnErase(1);  // block 0 loses its marks in the erase; 4 is never erased
    NarrowMaps(0, 6);
  }
  // The job up to its power-up, with the set-up of the test.
  void Begin() {
    MakeImage(16);
    StartJob();
    // Blocks 6..9 of every device hold Q before the job.
    for (int d = 0; d < 4; ++d)
      for (u32 b = 6; b < 10; ++b)
        for (u32 p = 0; p < Pages(); ++p) prog().Device(d)->Poke(Row(b, p), 0, Q(b, p));
    sim::OpResult r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.Describe();
  }
  static std::vector<u8> Q(u32 b, u32 p) {
    std::vector<u8> v(kPageBytes, 0xFF);
    for (u32 i = 0; i < 2048; ++i) v[i] = (u8)(0xC3 ^ (i * 11) ^ (b << 3) ^ p);
    return v;
  }
  Content QOf(u32 b) {
    std::map<u32, std::vector<u8>> pages;
    for (u32 p = 0; p < Pages(); ++p) pages[p] = Q(b, p);
    return Pages(pages);
  }
  // Socket 1 after the job: logical 0..5 at 0, 2, 3, 5, 6, 7.
  Layout Socket1() {
    Layout l;
    l[0] = Img(0);
    l[1] = Nothing();
    l[2] = Img(1);
    l[3] = Img(2);
    l[4] = Nothing();
    l[5] = Img(3);
    l[6] = Img(4);
    l[7] = Img(5);
    l[8] = QOf(8);
    l[9] = QOf(9);
    return l;
  }
  Layout Others() {
    Layout l;
    Straight(l, 0, 6, 0);
    for (u32 b = 6; b < 10; ++b) l[b] = QOf(b);
    return l;
  }
};

TEST_F(SkipCheckImageEccJob, PinsBlockZeroAndErasesOnlyTheMappedBlocks) {
  Begin();
  EXPECT_EQ(Listed(1), (std::vector<u32>{0, 4}));
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Logged("Block 0 is bad on Skt3"), 0u);

  EraseProgramVerify(6);
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(FailedMask(), 0);
  for (int d = 0; d < 4; ++d) {
    const std::vector<u32> erased =
        d == 1 ? std::vector<u32>{0, 2, 3, 5, 6, 7} : std::vector<u32>{0, 1, 2, 3, 4, 5};
    for (u32 b = 0; b < 12; ++b) {
      const bool want = std::find(erased.begin(), erased.end(), b) != erased.end();
      EXPECT_EQ(prog().Device(d)->ErasesOf(b), want ? 1u : 0u) << "DUT " << d + 1 << " block " << b;
    }
    // Nothing above the mapped blocks is erased, the spare pool included.
    EXPECT_EQ(prog().Device(d)->ErasesOf(Blocks() - 1), 0u);
    EXPECT_TRUE(HoldsLayout(d, d == 1 ? Socket1() : Others()));
  }
  EXPECT_TRUE(KeepsFullMark(1, 4));
}

// Block 0 of socket 1 lost its marks in the erase. The power-down rescan
// sees the change and fails socket 1; after the next power-up the others
// still verify.
TEST_F(SkipCheckImageEccJob, ThePowerDownRescanFailsTheSocketWhoseBlockZeroWasErased) {
  Begin();
  EraseProgramVerify(6);
  ASSERT_TRUE(PowerDown().ok());
  EXPECT_EQ(Logged("Inconsistent Bad Block Info: Block 0 was 0x2, now it's 0x0\n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x2, 0, 0}}));
  EXPECT_EQ(FailedMask(), 0x2);
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Verify(0, 6);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(FailReports().size(), 1u);
  EXPECT_EQ(FailedMask(), 0x2);
}

// Without that rescan, the next power-up finds block 0 good: the list is
// {4}, the skip no longer passes over block 0, and logical 1 is looked for
// on phys 1, never written, where socket 1 fails the verify.
TEST_F(SkipCheckImageEccJob, TheErasedBlockZeroIsGoodAtTheNextPowerUp) {
  Set("Check BB Marker In DataFile", 0);
  Begin();
  EraseProgramVerify(6);
  ASSERT_TRUE(PowerDown().ok());
  EXPECT_TRUE(FailReports().empty());
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Listed(1), std::vector<u32>{4});
  r = Verify(0, 6);
  EXPECT_TRUE(r.ok()) << r.Describe();
  ASSERT_EQ(FailReports().size(), 1u);
  const FailReport f = FailReports()[0];
  EXPECT_EQ(f.op, kVerify);
  EXPECT_EQ(f.mask, 0x2);
  EXPECT_EQ(f.addr, 0x1000u);
  EXPECT_EQ(FailedMask(), 0x2);
}

// On a device that keeps a factory mark through the erase, the logical block
// 0 that Check_image_ECC writes on a bad block 0 keeps the mark bytes (0x00
// in the spare area): the job's own verify fails that socket at logical 0,
// page 0, and only there.
TEST_F(SkipRefusalJob, CheckImageEccOnABlockZeroThatKeepsItsMarkFailsTheVerify) {
  UseSmallJobDevice();
  Set("Bad block handling type", 0xFE);
  MarkFully(1, 0);
  NarrowMaps(0, 4);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Program(0, 4);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(prog().Device(1)->ErasesOf(0), 1u);
  EXPECT_TRUE(KeepsFullMark(1, 0));
  r = Verify(0, 4);
  EXPECT_TRUE(r.ok()) << r.Describe();
  ASSERT_EQ(FailReports().size(), 1u);
  EXPECT_EQ(FailReports()[0].op, kVerify);
  EXPECT_EQ(FailReports()[0].mask, 0x2);
  EXPECT_EQ(FailReports()[0].addr, 0u);
  EXPECT_EQ(FailedMask(), 0x2);
}

// The checks after the scan of the two schemes with block 0 pinned, on the
// small device with the required-good area 0..3: socket 1 has bad block 0,
// socket 2 bad block 2, socket 3 five bad blocks (one more than allowed).
// Check_image_ECC passes over block 0 in the area check; OMAP4FX7500 refuses
// it. Both refuse the others, and the job goes on with what is left.
struct PinnedCase {
  const char* name;
  u32 id;
  std::vector<std::string> lines;    // event-log lines of the refusals
  std::vector<FailReport> reports;
  u8 refused;
};

void PrintTo(const PinnedCase& c, std::ostream* os) { *os << c.name; }

class SkipPinnedChecks : public SkipRefusalJob, public ::testing::WithParamInterface<PinnedCase> {};

TEST_P(SkipPinnedChecks, RefuseAfterTheScan) {
  const PinnedCase& c = GetParam();
  UseSmallJobDevice();
  Set("Bad block handling type", c.id);
  Set("Required good block area: Start block", 0);
  Set("Required good block area: Number of blocks", 4);
  MarkFully(1, 0);
  ClearMarksOnErase(1);
  MarkFully(2, 2);
  for (u32 b : {10u, 20u, 30u, 40u, 50u}) MarkFully(3, b);
  NarrowMaps(0, 8);
  PoweredJob();
  for (const std::string& line : c.lines) EXPECT_EQ(Logged(line), 1u) << line;
  EXPECT_EQ(FailReports(), c.reports);
  EXPECT_EQ(FailedMask(), c.refused);

  EraseProgramVerify(7);
  EXPECT_EQ(FailReports(), c.reports);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    if (c.refused & (1u << d)) {
      EXPECT_TRUE(HoldsLayout(d, NothingIn(0, 64)));
      EXPECT_TRUE(NeverErased(d, 0, 64));
      continue;
    }
    Layout l;
    if (d == 1) {  // logical 0 on the bad block 0, the others past it
      l[0] = Img(0);
      l[1] = Nothing();
      Straight(l, 2, 6, 1);
    } else {
      Straight(l, 0, 7, 0);
      l[7] = Nothing();
    }
    EXPECT_TRUE(HoldsLayout(d, l));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ids, SkipPinnedChecks,
    ::testing::Values(
        PinnedCase{"CheckImageEcc",
                   0xFE,
                   {"Bad block in Required good block area on Skt2", "To many bad blocks on Skt1, need:6 blocks"},
                   {{kRead, 0x4, 0, 1}, {kRead, 0x8, 0, 1}},
                   0xC},
        PinnedCase{"Omap4fx7500",
                   0xE4,
                   {"Block 0 is bad on Skt3", "Bad block in Required good block area on Skt2",
                    "To many bad blocks on Skt1, need:6 blocks"},
                   {{kRead, 0x2, 0, 1}, {kRead, 0x4, 0, 1}, {kRead, 0x8, 0, 1}},
                   0xE}),
    [](const ::testing::TestParamInfo<PinnedCase>& i) { return std::string(i.param.name); });

// OMAP4FX7500 keeps the base checks: the same socket 1 is refused for its
// bad block 0 (shown as Skt3) and the others get the plain layout.
TEST_F(SkipRefusalJob, OmapRefusesTheSocketWhoseBlockZeroIsBad) {
  Set("Bad block handling type", 0xE4);
  MarkFully(1, 0);
  MarkFully(1, 4);
  NarrowMaps(0, 6);
  MakeImage(16);
  PoweredJob();
  EXPECT_EQ(Logged("Block 0 is bad on Skt3"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x2, 0, 1}}));
  EXPECT_EQ(FailedMask(), 0x2);

  EraseProgramVerify(6);
  EXPECT_EQ(FailReports().size(), 1u);
  EXPECT_TRUE(HoldsLayout(1, NothingIn(0, 8)));
  EXPECT_TRUE(NeverErased(1, 0, Blocks()));
  for (u32 b : {0u, 4u}) EXPECT_TRUE(KeepsFullMark(1, b));
  Layout l;
  Straight(l, 0, 6, 0);
  l[6] = Nothing();
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, l));
}

}  // namespace
}  // namespace enginetest
