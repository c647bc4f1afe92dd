// Whole jobs of the skip schemes that find factory-bad blocks through their
// own mark tables: the special-mark skip (0x3C), Magellan (0x96) and EMP for
// SDKR2A (0x92), with EMP's refusals of its MBBS and IFBS blocks.
// Each job runs on four sockets with a standard FPGA and narrowed maps (this
// build's device, or the small one for the table of marks), and the devices
// are read back afterwards.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kRead = AlgorithmTypes::READ;

class SkipMarkJob : public JobTest {
 protected:
};

// 0x3C with "Bad Block Marker Offset" 2 compares spare bytes 0, 2 and 5, all
// of which must carry the mark. Socket 0's fully marked block 5 is listed
// and skipped; socket 1's block 7, marked in byte 0 only, is a good block
// there: it is erased (losing the byte on this device) and programmed. The
// erase map is over physical blocks; socket 0's phys 10, where the skip puts
// logical 9, lies outside it and is programmed fresh from the factory.
TEST_F(SkipMarkJob, SpecialMarkSkipListsOnlyFullyMarkedBlocks) {
  Set("Bad block handling type", 0x3C);
  Set("Bad Block Marker Offset", 2);
  MarkFully(0, 5);
  MarkByte(1, 7, 0);
  ClearMarksOnErase(1);
  NarrowMaps(0, 10);
  MakeImage(16);
  PoweredJob();
  EXPECT_EQ(Listed(0), std::vector<u32>{5});
  for (int s = 1; s < 4; ++s) EXPECT_TRUE(Listed(s).empty()) << "socket " << s;
  EXPECT_EQ(Logged("Skt4 bad blocks= < 1> 5,"), 1u);
  EXPECT_EQ(Logged("Skt3 bad blocks= < 0>"), 1u);

  EraseProgramVerify(10);
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(FailedMask(), 0);

  Layout s0;
  Straight(s0, 0, 5, 0);
  s0[5] = Nothing();
  Straight(s0, 6, 5, 5);
  EXPECT_TRUE(HoldsLayout(0, s0));
  EXPECT_EQ(prog().Device(0)->ErasesOf(5), 0u);
  EXPECT_TRUE(KeepsFullMark(0, 5));
  for (int d = 1; d < 4; ++d) {
    Layout l;
    Straight(l, 0, 10, 0);
    l[10] = Nothing();
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  EXPECT_EQ(prog().Device(1)->ErasesOf(7), 1u);
}

// Which spare bytes of page 0 make a mark-table scheme take a block as bad:
// every byte its table compares must carry the mark (0x3C: bytes 0, 5 and
// the offset; Magellan: byte 5; EMP: bytes 0, 1 and 5). One job per row on
// the small device, socket 0's block 5 marked with 0x00 in the given bytes
// (a good block loses them when it is erased); maps 0..6.
struct MarkCase {
  const char* name;
  u32 id;
  u32 offset;              // "Bad Block Marker Offset" (0x3C only)
  std::vector<u32> bytes;  // marked spare bytes of page 0
  bool bad;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class SkipMarkBytes : public SkipMarkJob, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SkipMarkBytes, DecideWhereTheImageGoes) {
  const MarkCase& c = GetParam();
  UseSmallJobDevice();
  Set("Bad block handling type", c.id);
  if (c.id == 0x3C) Set("Bad Block Marker Offset", c.offset);
  for (u32 n : c.bytes) MarkByte(0, 5, n);
  ClearMarksOnErase(0);
  NarrowMaps(0, 7);
  PoweredJob();
  EXPECT_EQ(Listed(0), c.bad ? std::vector<u32>{5} : std::vector<u32>{});
  EraseProgramVerify(6);
  EXPECT_TRUE(FailReports().empty());
  Layout l;
  Straight(l, 0, 5, 0);
  if (c.bad) {
    l[5] = Nothing();
    l[6] = Img(5);
  } else {
    l[5] = Img(5);
    l[6] = Nothing();
  }
  EXPECT_TRUE(HoldsLayout(0, l));
  EXPECT_EQ(prog().Device(0)->ErasesOf(5), c.bad ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, SkipMarkBytes,
    ::testing::Values(MarkCase{"SpecialAllThree", 0x3C, 2, {0, 2, 5}, true},
                      MarkCase{"SpecialOffsetByteMissing", 0x3C, 2, {0, 5}, false},
                      MarkCase{"SpecialByteFiveMissing", 0x3C, 2, {0, 2}, false},
                      MarkCase{"SpecialByteZeroMissing", 0x3C, 2, {2, 5}, false},
                      MarkCase{"SpecialOffsetElsewhere", 0x3C, 3, {0, 2, 5}, false},
                      MarkCase{"SpecialOffsetZeroAddsNothing", 0x3C, 0, {0, 5}, true},
                      MarkCase{"SpecialOffsetFiveAddsNothing", 0x3C, 5, {0, 5}, true},
                      MarkCase{"SpecialOffsetThirtyOneAddsNothing", 0x3C, 31, {0, 5}, true},
                      MarkCase{"MagellanByteFive", 0x96, 0, {5}, true},
                      MarkCase{"MagellanByteZero", 0x96, 0, {0, 1, 2, 3, 4, 6}, false},
                      MarkCase{"EmpAllThree", 0x92, 0, {0, 1, 5}, true},
                      MarkCase{"EmpByteOneMissing", 0x92, 0, {0, 2, 3, 4, 5}, false},
                      MarkCase{"EmpByteZeroMissing", 0x92, 0, {1, 5}, false},
                      MarkCase{"EmpByteFiveMissing", 0x92, 0, {0, 1}, false}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

// EMP compares spare bytes 0, 1 and 5. A bad block 1 (the IFBS block)
// refuses its socket after the scan; the job goes on with the others, which
// get the plain skip (no bad block: phys b = IMG b).
TEST_F(SkipMarkJob, EmpRefusesTheSocketWhoseIfbsBlockIsBad) {
  Set("Bad block handling type", 0x92);
  MarkFully(2, 1);
  NarrowMaps(0, 10);
  MakeImage(16);
  PoweredJob();
  EXPECT_EQ(Listed(2), std::vector<u32>{1});
  EXPECT_EQ(Logged("\tIFBS block of DUT3\tis bad\n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x4, 0, 0}}));
  EXPECT_EQ(FailedMask(), 0x4);

  EraseProgramVerify(10);
  EXPECT_EQ(FailReports().size(), 1u);
  Layout none, straight;
  for (u32 b = 0; b < 11; ++b) none[b] = Nothing();
  Straight(straight, 0, 10, 0);
  straight[10] = Nothing();
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, d == 2 ? none : straight));
  for (u32 b = 0; b < 10; ++b) EXPECT_EQ(prog().Device(2)->ErasesOf(b), 0u) << "block " << b;
}

// A bad block 0 (the MBBS block) is reported twice: first by the base check
// (socket shown as 4 - n), then by EMP's own line, each with its own call.
TEST_F(SkipMarkJob, EmpReportsABadMbbsBlockAfterTheBaseCheck) {
  Set("Bad block handling type", 0x92);
  MarkFully(3, 0);
  NarrowMaps(0, 10);
  MakeImage(16);
  PoweredJob();
  const std::vector<std::string>& log = EventLog();
  auto at = [&](const std::string& line) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i] == line) return (int)i;
    return -1;
  };
  const int base = at("Block 0 is bad on Skt1"), own = at("\tMBBS block of DUT4\tis bad\n");
  EXPECT_GE(base, 0);
  EXPECT_GT(own, base);
  EXPECT_EQ(Logged("\tMBBS block of DUT4\tis bad\n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x8, 0, 1}, {kRead, 0x8, 0, 0}}));
  EXPECT_EQ(FailedMask(), 0x8);

  EraseProgramVerify(10);
  EXPECT_EQ(FailReports().size(), 2u);
  Layout none, straight;
  for (u32 b = 0; b < 11; ++b) none[b] = Nothing();
  Straight(straight, 0, 10, 0);
  straight[10] = Nothing();
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, d == 3 ? none : straight));
  EXPECT_TRUE(KeepsFullMark(3, 0));
}

// When the base check has already refused the last socket, EMP stops there
// (no MBBS line) and the power-up ends the job.
TEST_F(SkipMarkJob, EmpWithItsOnlySocketRefusedEndsThePowerUp) {
  Set("Bad block handling type", 0x92);
  cfg.host.job_sockets = 0x8;
  MarkFully(3, 0);
  NarrowMaps(0, 10);
  MakeImage(16);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(Logged("Block 0 is bad on Skt1"), 1u);
  EXPECT_EQ(Logged("\tMBBS block of DUT4\tis bad\n"), 0u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x8, 0, 1}}));
}

// EMP's own refusal of the last socket (bad IFBS block) ends the job too.
TEST_F(SkipMarkJob, EmpRefusingItsOnlySocketForTheIfbsBlockEndsThePowerUp) {
  Set("Bad block handling type", 0x92);
  cfg.host.job_sockets = 0x8;
  MarkFully(3, 1);
  NarrowMaps(0, 10);
  MakeImage(16);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(Logged("\tIFBS block of DUT4\tis bad\n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x8, 0, 0}}));
}

}  // namespace
}  // namespace enginetest
