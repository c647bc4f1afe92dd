// Whole jobs of the SNS skip scheme (0x10D) on four sockets of this build's
// device with a standard FPGA and maps narrowed to blocks 0..3: the skip
// layout, the re-encoded pages of the ranges on every socket, the verify,
// and what a Read gives back. One job per row of ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ecc/bch.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kOff = 0xFFFFFFFFu;
constexpr u32 kLogical = 4;  // logical blocks 0..3 are programmed

using PageSet = std::set<std::pair<u32, u32>>;  // (logical block, page)

// The page as the target expects it: each 1056-byte unit keeps its 1024
// data bytes; its 32 spare bytes become nine 0xFF, the 21 parity bytes of
// (data, nine 0xFF) from the codec library, and two 0xFF.
std::vector<u8> Encoded(std::vector<u8> page) {
  for (size_t u = 0; u + 1056 <= page.size(); u += 1056) {
    u8 spare[32];
    std::fill(spare, spare + 32, 0xFF);
    ecc::SnsCode(page.data() + u, spare);
    std::copy(spare, spare + 32, page.begin() + (long)u + 1024);
  }
  return page;
}

// The plain skip: logical l goes to the (l + 1)-th block not in bad.
u32 SkipPhys(const std::vector<u32>& bad, u32 logical) { return kit::KthGood(bad, logical); }

struct SnsJobCase {
  const char* name;
  std::map<int, std::pair<u32, u32>> ranges;  // range number -> {start, size}
  bool preset;                                // the bench's marked sockets
  PageSet encoded;                            // pages written re-encoded
  PageSet blank;                              // image pages made all 0xFF
  std::vector<std::string> traces;            // debug lines the job writes
};

void PrintTo(const SnsJobCase& c, std::ostream* os) { *os << c.name; }

class SnsJob : public JobTest, public ::testing::WithParamInterface<SnsJobCase> {
 protected:
  void SetUp() override {
    const SnsJobCase& c = GetParam();
    Set("Bad block handling type", 0x10D);
    for (int n = 1; n <= 8; ++n) {
      auto it = c.ranges.find(n);
      Set("SNS Partition " + std::to_string(n) + " Start", it == c.ranges.end() ? kOff : it->second.first);
      Set("SNS Partition " + std::to_string(n) + " Size", it == c.ranges.end() ? 0 : it->second.second);
    }
    if (c.preset) UseMarkedPreset();
    NarrowMaps(0, kLogical);
    // The pattern over the first blocks only (the host pads with 0xFF).
    const u32 all = rec.params.dev_blocks;
    rec.params.dev_blocks = 8;
    MakeImage();
    rec.params.dev_blocks = all;
    for (const auto& lp : c.blank) {
      const u64 off = (u64)Row(lp.first, lp.second) * kPageBytes;
      std::fill(cfg.host.image.begin() + (long)off, cfg.host.image.begin() + (long)(off + kPageBytes), 0xFF);
    }
  }
  std::vector<u8> Want(u32 logical, u32 page) {
    const std::vector<u8> img = ImagePage(logical, page);
    return GetParam().encoded.count({logical, page}) ? Encoded(img) : img;
  }
};

TEST_P(SnsJob, LaysOutTheSkipWithReEncodedPages) {
  const SnsJobCase& c = GetParam();
  PoweredJob();
  sim::ClearDebugLines();
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  r = Program(0, kLogical);
  ASSERT_TRUE(r.ok()) << "program: " << r.Describe();
  r = Verify(0, kLogical);
  EXPECT_TRUE(r.ok()) << "verify: " << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  for (const std::string& t : c.traces) EXPECT_TRUE(sim::DebugContains(t)) << t;
  if (c.encoded.empty()) {
    EXPECT_FALSE(sim::DebugContains("update ECC : "));
  }

  for (int d = 0; d < 4; ++d) {
    const std::vector<u32> bad = c.preset ? MarkedBlocks(d) : std::vector<u32>{};
    Layout l;
    for (u32 b = 0; b <= SkipPhys(bad, kLogical - 1) + 1; ++b)
      if (std::find(bad.begin(), bad.end(), b) == bad.end()) l[b] = Nothing();
    for (u32 lb = 0; lb < kLogical; ++lb) {
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 0; p < Pages(); ++p) pages[p] = Want(lb, p);
      l[SkipPhys(bad, lb)] = Pages(pages);
    }
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  // A Read gives back what the devices hold, through the skip.
  for (int d : c.preset ? std::vector<int>{0, 1, 3} : std::vector<int>{2})
    EXPECT_TRUE(ReadsBack(d, 0, kLogical, [&](u32 lb, u32 p) { return Want(lb, p); }));
}

// This build's device: 2048 words a page, 131072 a block; 272384 is logical
// block 2, page 5.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SnsJob,
    ::testing::Values(
        SnsJobCase{"OnePage", {{1, {272384, 100}}}, false, {{2, 5}}, {},
                   {"update ECC : block = 2, page = 5\n"}},
        SnsJobCase{"OnePageOnTheMarkedSockets", {{1, {272384, 100}}}, true, {{2, 5}}, {},
                   {"update ECC : block = 2, page = 5\n"}},
        SnsJobCase{"BlankPageStaysBlank", {{1, {272384, 100}}}, false, {}, {{2, 5}},
                   {"SN Data is blank : block = 2, page = 5\n"}},
        SnsJobCase{"WholePageFromABoundaryTakesTwo", {{1, {262144, 2048}}}, false, {{2, 0}, {2, 1}},
                   {}, {"update ECC : block = 2, page = 0\n", "update ECC : block = 2, page = 1\n"}},
        SnsJobCase{"TwoRangesOverOnePage", {{3, {272384, 100}}, {7, {272384 - 2048, 2048}}}, false,
                   {{2, 4}, {2, 5}}, {}, {"update ECC : block = 2, page = 4\n"}},
        SnsJobCase{"EighthRangeBesideADisabledOne", {{8, {131072 + 63 * 2048, 10}}, {2, {3 * 131072, 4096}}},
                   true, {{1, 63}}, {}, {}},
        SnsJobCase{"AllDisabledIsTheSkip", {}, true, {}, {}, {}},
        SnsJobCase{"SizeOfTwoPagesDisables", {{1, {272384, 4096}}}, false, {}, {}, {}}),
    [](const ::testing::TestParamInfo<SnsJobCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
