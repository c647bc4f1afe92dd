// The WCT FMD 5 job of "MTK WCT/SE2/CS5 Style V306" (0xB9) and of the first
// WCT scheme (0xB2) with the host's job maps left as they come (every block
// selected), on the small device: the layout ends with the FS partition at
// block 27, and the blocks above it are no block of the layout. They must
// stay out of the job (erased, never programmed, read back erased) rather
// than all being written onto the device's last block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/mediatek/MtkJobOracle.h"
#include "tests/schemes/mediatek/MtkWctV306Oracle.h"

namespace enginetest {
namespace {

// DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 block 1: the FMD 5
// job's bad blocks that lie on the small device, so each socket holds the
// layout's logical blocks where the V306 job test has them (P3 with
// attribute 0x40 goes round by one on 0xB9).
const std::vector<u32> kBad[4] = {{}, {3}, {5, 17}, {1}};

class MtkWctWholeMapJob : public WctFmd5JobTest {
 protected:
  u32 Phys(int s, u32 l) override { return mtkoracle::PhysIn(mtkoracle::V306Layout(s), l); }
  // 0xB9 patches each ex-header copy in its own block.
  u32 ExHeaderSource(u32 l) override { return l; }

  // The fixture's settings and image on the small device: the code-block
  // table in block 1, so the map table offset is one block of main bytes.
  void Run(u32 id) {
    UseSmallJobDevice();
    Set("Bad block handling type", id);
    mtkoracle::WctFmd5Settings([&](const std::string& n, u32 v) { Set(n, v); }, 0x40);
    Set("Map Table Offset", Pages() * mtkoracle::kMain);
    MakeImage();
    mtkoracle::WctFmd5Image(cfg.host.image, (u64)Pages() * PageBytes());
    for (int s = 0; s < 4; ++s)
      for (u32 b : kBad[s]) MarkFully(s, b);
    PoweredJob();
    ASSERT_TRUE(FailReports().empty());
    EraseProgramVerify(Blocks() - rec.params.blk_bad_max);
  }
};

// Every device holds the layout and nothing else: the last block and every
// block no logical block is placed on stay unprogrammed; the read-back of
// each socket gives the layout's pages and erased pages above it.
TEST_F(MtkWctWholeMapJob, BlocksAboveTheFsPartitionStayOutOfTheJob) {
  Run(0xB9);
  if (HasFatalFailure()) return;
  for (int s = 0; s < 4; ++s) {
    const Layout layout = mtkoracle::WctFmd5Layout<Layout>(
        Blocks(), Pages(), [&](u32 l, u32 p) { return Want(s, l, p); }, [&](u32 l) { return Phys(s, l); });
    EXPECT_TRUE(HoldsLayout(s, layout)) << "socket " << s;
    EXPECT_TRUE(ReadsBack(s, 0, Blocks() - rec.params.blk_bad_max, [&](u32 l, u32 p) {
      return InJob(l) ? Want(s, l, p) : std::vector<u8>(PageBytes(), 0xFF);
    })) << "socket " << s;
  }
}

// The first WCT scheme shares the layout: nothing lands above its highest
// block (the mapping-table block 41), the last block included.
TEST_F(MtkWctWholeMapJob, FirstWctSchemeLeavesTheSameBlocksOut) {
  Run(0xB2);
  if (HasFatalFailure()) return;
  for (int s = 0; s < 4; ++s)
    for (u32 b = 42; b < Blocks(); ++b) EXPECT_TRUE(Untouched(s, b)) << "socket " << s << " block " << b;
}

}  // namespace
}  // namespace enginetest
