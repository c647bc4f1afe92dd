// Whole SMP jobs on four sockets (the small device: 64 blocks of 8 pages of
// 2048 + 64 bytes, the fully marked preset DUT1 none, DUT2 block 3, DUT3
// blocks 5 and 17, DUT4 blocks 1 and 63): "Skip with Partition style"
// (0x42), its V21 form with a pair range (0xD7), the OMAP boot area (0x78)
// and the variant without it (0x95). Each checks what every device holds
// afterwards and reads the data back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kSmp = 0x42, kV21 = 0xD7, kOmap = 0x78, kNoOmap = 0x95;

struct SmpPages {
  u32 start, end, length;
};

// Image blocks [img, img + count) at physical blocks [phys, phys + count).
struct Span {
  u32 img, phys, count;
};

class SmpJob : public JobTest {
 protected:
  void Job(u32 id, const std::vector<SmpPages>& parts) {
    UseSmallJobDevice();
    Set("Bad block handling type", id);
    Set("SMP Partition Number", (u32)parts.size());
    for (u32 i = 0; i < parts.size(); ++i) {
      const std::string base = "SMP Partition " + std::to_string(i + 1) + " ";
      Set(base + "Start", parts[i].start);
      Set(base + "End", parts[i].end);
      Set(base + "Length", parts[i].length);
    }
    UseMarkedPreset();
  }
  // The two partitions of the 0x42 and 0xD7 jobs: blocks 0..9 with 8 data
  // blocks, blocks 20..39 with 17; DUT3 also bad at 25.
  void TwoPartitionJob(u32 id) {
    Job(id, {{0, 79, 64}, {160, 319, 130}});
    MarkFully(2, 25);
  }
  std::set<u32> Bad(int dut, std::vector<u32> extra = {}) {
    std::vector<u32> v = MarkedBlocks(dut);
    v.insert(v.end(), extra.begin(), extra.end());
    return std::set<u32>(v.begin(), v.end());
  }
  // Every good block of the device: the spans' image blocks, nothing on the
  // others.
  Layout LayoutOf(const std::vector<Span>& spans, const std::set<u32>& bad) {
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    for (const Span& r : spans)
      for (u32 k = 0; k < r.count; ++k) l[r.phys + k] = Img(r.img + k);
    return l;
  }
  // The image, a power-up, then erase, program and verify of the whole
  // device with no socket failed.
  void CleanJob() {
    MakeImage(44);
    PoweredJob();
    EraseProgramVerify(64);
    EXPECT_TRUE(FailReports().empty());
  }
  ::testing::AssertionResult ReadsImage(int dut, u32 first, u32 count) {
    return ReadsBack(dut, first, count, [&](u32 lb, u32 p) { return ImagePage(lb, p); });
  }
  // The 0x42 spans of each socket.
  static std::vector<Span> SkipSpans(int dut) {
    switch (dut) {
      case 0: return {{0, 0, 8}, {20, 20, 17}};
      case 1: return {{0, 0, 3}, {3, 4, 5}, {20, 20, 17}};
      case 2: return {{0, 0, 5}, {5, 6, 3}, {20, 20, 5}, {25, 26, 12}};
      default: return {{0, 0, 1}, {1, 2, 7}, {20, 20, 17}};
    }
  }
};

TEST_F(SmpJob, SkipWithPartitionStyleKeepsEachPartitionInPlace) {
  TwoPartitionJob(kSmp);
  MakeImage(44);
  StartJob();
  for (u32 b = 0; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b <= 7 || (b >= 20 && b <= 36)) << b;
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, LayoutOf(SkipSpans(d), Bad(d, d == 2 ? std::vector<u32>{25} : std::vector<u32>{}))));
    EXPECT_TRUE(ReadsImage(d, 0, 8));
    EXPECT_TRUE(ReadsImage(d, 20, 17));
  }
}

TEST_F(SmpJob, V21MapsItsRangeInPairs) {
  TwoPartitionJob(kV21);
  Set("SWP: Special Range Start Block", 22);
  Set("SWP: Special Range End Block", 25);
  CleanJob();
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    std::vector<Span> spans = SkipSpans(d);
    // DUT3: the pair 24, 25 holds bad block 25, so 24 stays erased and
    // the pair's data go to 26, 27.
    if (d == 2) spans = {{0, 0, 5}, {5, 6, 3}, {20, 20, 4}, {24, 26, 2}, {26, 28, 11}};
    EXPECT_TRUE(HoldsLayout(d, LayoutOf(spans, Bad(d, d == 2 ? std::vector<u32>{25} : std::vector<u32>{}))));
    EXPECT_TRUE(ReadsImage(d, 20, 17));
  }
}

TEST_F(SmpJob, V21FailsASocketWhosePairLossesPassTheEnd) {
  // DUT3 has two bad blocks in partition 2, within its three spares, but
  // both pairs of the range lose: data block 36 would land on 40.
  Job(kV21, {{0, 79, 64}, {160, 319, 130}});
  MarkFully(2, 23);
  MarkFully(2, 25);
  MakeImage(44);
  Set("SWP: Special Range Start Block", 22);
  Set("SWP: Special Range End Block", 25);
  PoweredJob();
  EXPECT_EQ(Logged("Not enough blocks in partition 1 on DUT2 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x04, 0, 1}}));
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0x04);
  for (u32 b = 0; b < 64; ++b) EXPECT_TRUE(Untouched(2, b)) << b;
  for (int d : {0, 1, 3}) EXPECT_TRUE(HoldsLayout(d, LayoutOf(SkipSpans(d), Bad(d))));
}

TEST_F(SmpJob, OmapCopiesBlockZeroIntoTheBootArea) {
  Job(kOmap, {{0, 31, 32}, {32, 319, 256}});
  NarrowMaps(0, 40);
  CleanJob();
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    std::vector<Span> spans = {{4, 4, 32}};
    if (d == 2) spans = {{4, 4, 1}, {5, 6, 11}, {16, 18, 20}};
    Layout l = LayoutOf(spans, Bad(d));
    // Image block 0, page for page, in the first three good blocks.
    for (u32 b : d == 3 ? std::vector<u32>{0, 2, 3} : std::vector<u32>{0, 1, 2}) l[b] = Img(0);
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsImage(d, 4, 32));
  }
}

TEST_F(SmpJob, NoOmapSkipsInsideThePartitionsOnly) {
  Job(kNoOmap, {{64, 95, 32}, {96, 319, 208}});
  NarrowMaps(8, 32);
  CleanJob();
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    std::vector<Span> spans = {{8, 8, 30}};
    if (d == 2) spans = {{8, 8, 9}, {17, 18, 21}};
    EXPECT_TRUE(HoldsLayout(d, LayoutOf(spans, Bad(d))));
    EXPECT_TRUE(ReadsImage(d, 8, 30));
  }
}

}  // namespace
}  // namespace enginetest
