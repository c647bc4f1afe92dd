// A whole job of Skip_MX51 (0xB1) on a narrowed 4096 + 224-byte description
// (64 blocks of 8 pages, at most 4 bad blocks) with the marked preset (DUT1
// none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks 1 and 63): the boot
// table of image block 60 patched per socket in its four highest good
// blocks, and the "BADT" page of the list block (logical 50) per socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/bbt/SkipMx51Oracle.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

class Mx51Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xB1);
    UseGeometry(bbmtest::Geometry::With(64, 8, 4096, 224, 8, 4));
    UseMarkedPreset();
    MakeImage();
    // The boot table in image block 60: magic, entries 0..4 in use with
    // blocks 10 .. 50, the others unused with block 0; the list block 50
    // starts with "BADT".
    mx51test::WriteBootImage(cfg.host.image, Pages(), PageBytes());
  }
};

TEST_F(Mx51Job, PatchedBootTablesAndBadtPages) {
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  const u32 behind[4] = {56, 57, 58, 57}, e0[4] = {10, 11, 11, 11}, e4[4] = {50, 51, 52, 51};
  const u32 top[4][4] = {{63, 62, 61, 60}, {63, 62, 61, 60}, {63, 62, 61, 60}, {62, 61, 60, 59}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> bad = MarkedBlocks(d);
    EXPECT_TRUE(mx51test::TablesHold(
        bad, {behind[d], e0[d], e4[d], std::vector<u32>(top[d], top[d] + 4)},
        [&](u32 b, u32 p) { return DevicePage(d, b, p); }, [&](u32 b, u32 p) { return ImagePage(b, p); }));
    EXPECT_TRUE(ReadsBack(d, 0, 50, [this](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

}  // namespace
}  // namespace enginetest
