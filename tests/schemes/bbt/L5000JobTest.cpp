// Whole jobs of "L5000 Multiple Partition style" on the small device (64
// blocks of 8 pages) with the fully marked preset (DUT1 none, DUT2 block 3,
// DUT3 blocks 5 and 17, DUT4 blocks 1 and 63): the partitions from the SMP
// names, the table block with its signature and table pages, and a socket
// refused for four bad blocks in a row.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/L5000Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kNone = 0xFFFFFFFFu;

class L5000Job : public JobTest {
 protected:
  void SmallJob() {
    UseSmallJobDevice();
    Set("Bad block handling type", 0x75);
    const std::vector<std::vector<u32>> parts = {{0, 19, 18}, {20, 39, 18}, {40, 59, 18}};
    for (u32 n = 1; n <= 16; ++n) {
      const std::vector<u32> p = n <= parts.size() ? parts[n - 1] : std::vector<u32>{kNone, kNone, 0};
      const std::string base = "SMP Partition " + std::to_string(n) + " ";
      Set(base + "Start", p[0]);
      Set(base + "End", p[1]);
      Set(base + "Length", p[2]);
    }
    UseMarkedPreset();
    MakeImage();
  }
};

TEST_F(L5000Job, PartitionsAndTheTableBlockOnEverySocket) {
  SmallJob();
  StartJob();
  for (u32 b = 0; b < 64; ++b) {
    const bool on = b <= 17 || (b >= 20 && b <= 37) || (b >= 40 && b <= 57) || b == 63;
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), on) << b;
  }
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  // Image block -> physical block where it leaves its own number.
  const std::vector<std::map<u32, u32>> moved = {
      {},
      {{3, 4}},  // 3..17 at 4..18
      {{5, 6}, {16, 18}},  // 5..15 at 6..16, 16..17 at 18..19
      {{1, 2}}};  // 1..17 at 2..18
  const std::vector<u32> table_block = {63, 63, 63, 62};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    const std::set<u32> bad(marked.begin(), marked.end());
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    for (u32 first : {0u, 20u, 40u})
      for (u32 lb = first; lb < first + 18; ++lb) {
        u32 shift = 0;
        for (const auto& m : moved[d])
          if (lb >= m.first && lb < 18) shift = m.second - m.first;
        l[lb + shift] = Img(lb);
      }
    const std::vector<u8> table = l5000oracle::TablePage(marked);
    std::map<u32, std::vector<u8>> pages = {{0, l5000oracle::SignaturePage()}, {1, table}};
    for (u32 p = 2; p < Pages(); ++p) pages[p] = ImagePage(63, p);
    l[table_block[d]] = Pages(pages);
    EXPECT_TRUE(HoldsLayout(d, l));
    for (u32 b : marked) {
      EXPECT_EQ(table[2 * b + 1], 0x3F) << b;
      EXPECT_TRUE(KeepsFullMark(d, b)) << b;
    }
    for (u32 first : {0u, 20u, 40u})
      EXPECT_TRUE(ReadsBack(d, first, 18, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
    EXPECT_TRUE(ReadsBack(d, 63, 1, [&](u32, u32 p) { return pages.at(p); }));
  }
}

TEST_F(L5000Job, FourBadBlocksInARowFailTheSocketAlone) {
  SmallJob();
  cfg.sockets[2].factory_bad.clear();
  for (u32 b = 10; b <= 13; ++b) MarkFully(2, b);
  PoweredJob();
  EXPECT_EQ(Logged("There are 4 bad blocks straight on SKT 2 \n"), 1u);
  // The partition walk that follows finds DUT3's partition 1 short as well.
  EXPECT_EQ(Logged("Not enough blocks in partition 0 on SKT 2 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x04, 0, 1}, {6, 0x04, 0, 1}}));
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0x04);
  for (u32 b = 0; b < 64; ++b) EXPECT_TRUE(Untouched(2, b)) << b;
  EXPECT_TRUE(ReadsBack(0, 0, 18, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
}

}  // namespace
}  // namespace enginetest
