// Whole jobs of the MLC page-skipping schemes on four sockets of this
// build's device, a standard FPGA and narrowed maps: the pages each leaves
// unprogrammed stay erased on every device, the blocks lie where the skip
// puts them, the verify passes and a read gives back the image with the
// pages left out reading 0xFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kMlc = 0x62, kMlc2 = 0x8A, kMlc3 = 0x8B, kMlc4 = 0xB0, kMlc5 = 0xBA;

using kit::TraceCount;

// Debug lines of 0x8B's page rule, for any block and page.
size_t SkipTraces() { return kit::TracesStartingWith("Page Skip on Blk = "); }

class MlcJob : public JobTest {
 protected:
  // The plain skip from block 0 over the socket's bad blocks.
  static u32 SkipOf(u32 logical, const std::vector<u32>& bad) {
    u32 phys = 0;
    for (u32 l = 0;; ++phys) {
      bool is_bad = false;
      for (u32 b : bad) is_bad |= b == phys;
      if (is_bad) continue;
      if (l == logical) return phys;
      ++l;
    }
  }
  // Image page (block, page) all 0xFF; its last spare byte last when given.
  void Blank(u32 block, u32 page, int last = -1) {
    const u32 bytes = PageBytes();
    std::vector<u8>& img = cfg.host.image;
    const size_t off = (size_t)Row(block, page) * bytes;
    std::fill(img.begin() + off, img.begin() + off + bytes, 0xFF);
    if (last >= 0) img[off + bytes - 1] = (u8)last;
  }
  // No program operation reached any of the pages of phys on dut.
  ::testing::AssertionResult NeverProgrammed(int dut, u32 phys, const std::set<u32>& pages) {
    for (u32 p : pages)
      if (prog().Device(dut)->ProgramsOf(Row(phys, p)) != 0)
        return ::testing::AssertionFailure()
               << "DUT " << dut + 1 << " block " << phys << " page " << p << " was programmed";
    return ::testing::AssertionSuccess();
  }
};

// 0x8A over logical blocks 0..2, DUT 4 with block 1 bad: pages 4..9 of
// logical block 0 get no program operation on any socket; the read from
// DUT 1 shows them erased.
TEST_F(MlcJob, Mlc2LeavesPages4To9OfBlock0Erased) {
  Set("Bad block handling type", kMlc2);
  Mark(3, 1);
  NarrowMaps(0, 3);
  PoweredJob();
  EraseProgramVerify(3);
  EXPECT_TRUE(FailReports().empty());

  std::map<u32, std::vector<u8>> block0;
  for (u32 p = 0; p < Pages(); ++p)
    if (p < 4 || p > 9) block0[p] = ImagePage(0, p);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    Layout l;
    l[0] = Pages(block0);
    if (d == 3) {
      l[1] = Nothing();
      l[2] = Img(1);
      l[3] = Img(2);
    } else {
      l[1] = Img(1);
      l[2] = Img(2);
      l[3] = Nothing();
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(NeverProgrammed(d, 0, {4, 5, 6, 7, 8, 9}));
  }
  EXPECT_TRUE(ReadsBack(0, 0, 3, [&](u32 l, u32 p) {
    return l == 0 && p >= 4 && p <= 9 ? std::vector<u8>(PageBytes(), 0xFF) : ImagePage(l, p);
  }));
}

// 0x8B over logical blocks 0..7: image page (7, 12) all 0xFF is left out on
// every socket with one trace line; (7, 13), which differs in its last spare
// byte only, is programmed. The verify passes over the erased page.
TEST_F(MlcJob, Mlc3LeavesOutOnlyTheWhollyErasedPage) {
  Set("Bad block handling type", kMlc3);
  NarrowMaps(0, 8);
  MakeImage();
  Blank(7, 12);
  Blank(7, 13, 0xFE);
  PoweredJob();
  ASSERT_TRUE(Erase().ok());
  sim::ClearDebugLines();
  sim::OpResult r = Program(0, 8);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(TraceCount("Page Skip on Blk = 7, Page = 12\n"), 1u);
  EXPECT_EQ(SkipTraces(), 1u);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_EQ(prog().Device(d)->ProgramsOf(Row(7, 12)), 0u);
    EXPECT_EQ(prog().Device(d)->ProgramsOf(Row(7, 13)), 1u);
    std::map<u32, std::vector<u8>> pages;
    for (u32 p = 0; p < Pages(); ++p) pages[p] = ImagePage(7, p);  // page 12: erased = 0xFF
    Layout l;
    for (u32 b = 0; b < 7; ++b) l[b] = Img(b);
    l[7] = Pages(pages);
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  r = Verify(0, 8);
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
}

// Under another host operation than a program (op 10 here) 0x8B programs the
// erased image page like any other.
TEST_F(MlcJob, Mlc3ProgramsErasedPagesUnderOp10) {
  Set("Bad block handling type", kMlc3);
  NarrowMaps(7, 1);
  MakeImage();
  Blank(7, 12);
  PoweredJob();
  sim::ClearDebugLines();
  std::vector<sim::OpResult> rs = host().RunPaged(AlgorithmTypes::DEV_OP_10, 7, 1,
                                                  [&](ImagePageInfo& w) { return eng->Program(w); });
  ASSERT_FALSE(rs.empty());
  ASSERT_TRUE(rs.back().ok()) << rs.back().Describe();
  EXPECT_EQ(SkipTraces(), 0u);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(prog().Device(d)->ProgramsOf(Row(7, 12)), 1u) << "DUT " << d + 1;
    EXPECT_TRUE(HoldsLayout(d, {{7, Img(7)}}));
  }
}

// ---- one whole job per scheme ----

struct WholeCase {
  u32 id;
  std::set<u32> left_out;  // pages of logical block 0 never programmed
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << "id 0x" << std::hex << c.id; }

class MlcWholeJob : public MlcJob, public ::testing::WithParamInterface<WholeCase> {};

constexpr u32 kLogical = 7;  // logical blocks 0..6; the skip reaches phys 7

// The bench's marked preset (DUT 2 block 3, DUT 3 blocks 5 and 17, DUT 4
// block 1 and the last). For 0x8B image page (3, 5) is all 0xFF: logical
// block 3 lies at phys 3 on DUTs 1 and 3 and at phys 4 on DUTs 2 and 4.
TEST_P(MlcWholeJob, DevicesHoldTheLayoutAndReadBack) {
  const WholeCase& c = GetParam();
  Set("Bad block handling type", c.id);
  UseMarkedPreset();
  NarrowMaps(0, kLogical + 1);
  MakeImage();
  const bool mlc3 = c.id == kMlc3;
  if (mlc3) Blank(3, 5);
  // (logical, page) pairs left unprogrammed.
  auto left_out = [&](u32 l, u32 p) {
    return mlc3 ? l == 3 && p == 5 : l == 0 && c.left_out.count(p) != 0;
  };
  PoweredJob();
  EraseProgramVerify(kLogical);
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(FailedMask(), 0);

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> bad = MarkedBlocks(d);
    Layout layout;
    for (u32 b = 0; b <= SkipOf(kLogical - 1, bad) + 1; ++b) layout[b] = Nothing();
    for (u32 l = 0; l < kLogical; ++l) {
      std::map<u32, std::vector<u8>> pages;
      std::set<u32> out;
      for (u32 p = 0; p < Pages(); ++p) {
        if (left_out(l, p))
          out.insert(p);
        else
          pages[p] = ImagePage(l, p);
      }
      const u32 phys = SkipOf(l, bad);
      layout[phys] = Pages(pages);
      EXPECT_TRUE(NeverProgrammed(d, phys, out)) << "logical " << l;
    }
    EXPECT_TRUE(HoldsLayout(d, layout));
    EXPECT_TRUE(ReadsBack(d, 0, kLogical, [&](u32 l, u32 p) {
      return left_out(l, p) ? std::vector<u8>(PageBytes(), 0xFF) : ImagePage(l, p);
    }));
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, MlcWholeJob,
                         ::testing::Values(WholeCase{kMlc, {2, 3, 4, 5}},
                                           WholeCase{kMlc2, {4, 5, 6, 7, 8, 9}},
                                           WholeCase{kMlc4, {4, 5, 6, 7, 8, 9}},
                                           WholeCase{kMlc5, {4, 5, 6, 7, 8, 9}},
                                           WholeCase{kMlc3, {}}));

}  // namespace
}  // namespace enginetest
