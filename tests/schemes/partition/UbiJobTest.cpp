// Whole jobs (erase, program, verify) of the UBI image schemes 0x11A, 0xFA
// and 0x104 on the small job device with the marked preset (DUT2 block 3;
// DUT3 blocks 5 and 17; DUT4 blocks 1 and 63). The image's block 0 holds the
// header: a plain partition {0, 10, 1, 12} and two UBI partitions {10, 10,
// 13, 20} and {20, 5, 33, 31}: data logical 1..25, fills 26..35 and 36..61.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/partition/UbiHeaderImage.h"
#include "tests/schemes/partition/UbiPlacement.h"

namespace enginetest {
namespace {

using ubitest::Part;
const std::vector<Part>& kParts = ubitest::SmallJobParts();
const std::vector<u32>& kFillFirst = ubitest::SmallJobFills();

class UbiJob : public JobTest, public ::testing::WithParamInterface<u32> {
 protected:
  bool Blanks() const { return GetParam() != 0x11A; }

  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", GetParam());
    UseSmallJobDevice();
    UseMarkedPreset();
    MakeImage(36);
    std::vector<u8>& img = cfg.host.image;
    const u32 pb = PageBytes(), bb = 8 * pb;
    std::fill(img.begin(), img.begin() + bb, 0xFF);
    ubitest::WriteHeader(img, kParts);
    for (u32 i = 0; i < 3; ++i)
      std::fill(&img[(i + 1) * pb], &img[(i + 1) * pb + 2048], (u8)(0x40 + i));  // spare FF: no mark
    // The fill places blank but logical 30's page 0; image block 15's page 0 blank.
    std::fill(img.begin() + 26 * bb, img.end(), 0xFF);
    std::fill(&img[30 * bb], &img[30 * bb + 2048], 0x5A);
    std::fill(&img[15 * bb], &img[15 * bb + pb], 0xFF);
  }
  std::vector<u8> Template(u32 i) {
    if (GetParam() != 0xFA) return ImagePage(0, i + 1);
    return {};
  }
};

TEST_P(UbiJob, PartitionsAndFillBlocksOnEverySocket) {
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u8> erased(PageBytes(), 0xFF);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> bad = MarkedBlocks(d);
    std::set<u32> used;
    for (const ubitest::Placed& b : ubitest::Placement(kParts, kFillFirst, bad)) {
      const u32 l = b.logical, phys = b.phys;
      used.insert(phys);
      if (!b.fill) {
        if (Blanks() && l == 15) {
          EXPECT_TRUE(Programmed(d, phys, 0));
          EXPECT_EQ(DevicePage(d, phys, 0)[0], GetParam() == 0xFA ? 0x23 : 0x41);
          for (u32 pg = 1; pg < 8; ++pg) EXPECT_FALSE(Programmed(d, phys, pg)) << pg;
        } else {
          EXPECT_TRUE(Holds(d, l, phys)) << l;
        }
        continue;
      }
      SCOPED_TRACE("fill " + std::to_string(l) + " at " + std::to_string(phys));
      if (Blanks() && l == 30) {
        EXPECT_TRUE(Untouched(d, phys));
        continue;
      }
      const std::vector<u8> t = DevicePage(d, phys, 0);
      if (GetParam() == 0xFA) {
        EXPECT_EQ(std::vector<u8>(t.begin(), t.begin() + 4), (std::vector<u8>{0x23, 0x49, 0x42, 0x55}));
      } else {
        EXPECT_EQ(t, Template(b.part));
      }
      for (u32 pg = 1; pg < 8; ++pg) EXPECT_FALSE(Programmed(d, phys, pg)) << pg;
    }
    // Physical 0, the plain partition's spare blocks and every block no map
    // entry reached are never written.
    for (u32 b = 0; b < 64; ++b)
      if (!used.count(b)) {
        EXPECT_TRUE(Untouched(d, b)) << b;
      }
  }
  // Read from each socket alone gives the image on every data block that
  // was given image data (under the blank rules, block 15 got the template).
  const auto image = [&](u32 l, u32 p) { return ImagePage(l, p); };
  for (int d = 0; d < 4; ++d) {
    if (Blanks()) {
      EXPECT_TRUE(ReadsBack(d, 1, 14, image));
      EXPECT_TRUE(ReadsBack(d, 16, 10, image));
    } else {
      EXPECT_TRUE(ReadsBack(d, 1, 25, image));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, UbiJob, ::testing::Values(0x11Au, 0xFAu, 0x104u));

// 0xFD on this build's device, both maps narrowed to blocks 0..23: a plain
// partition {0, 4, 1, 6} and UBI partitions {4, 6, 8, 10} and {10, 3, 20, 6}
// (data 1..13, fills 14..17 and 18..20). Page 0 of physical block 0 holds
// each socket's boot record; the header block is never copied.
class Ip8855eJob : public JobTest {};

TEST_F(Ip8855eJob, BootRecordPerSocketInBlockZero) {
  Set("Bad block handling type", 0xFD);
  UseMarkedPreset();
  MakeImage(14);
  std::vector<u8>& img = cfg.host.image;
  const u32 pb = PageBytes();
  std::fill(img.begin(), img.begin() + 64 * pb, 0xFF);
  const std::vector<Part>& parts = ubitest::BootRecordJobParts();
  ubitest::WriteHeader(img, parts);
  NarrowMaps(0, 24);
  PoweredJob();
  EraseProgramVerify(24);
  EXPECT_TRUE(FailReports().empty());
  const u8 starts[4][8] = {{0x00, 0x02, 0, 0, 0x00, 0x05, 0, 0},
                           {0x40, 0x02, 0, 0, 0x40, 0x05, 0, 0},
                           {0x40, 0x02, 0, 0, 0x80, 0x05, 0, 0},
                           {0x40, 0x02, 0, 0, 0x40, 0x05, 0, 0}};
  const u8 head[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                       0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    std::vector<u8> want(head, head + 24);
    want.insert(want.end(), starts[d], starts[d] + 8);
    want.insert(want.end(), 16, 0xFF);
    const u8 tail4[] = {0x00, 0x04, 0x00, 0x00};
    want.insert(want.end(), tail4, tail4 + 4);
    want.insert(want.end(), 8, 0xFF);
    const std::vector<u8> b0 = DevicePage(d, 0, 0);
    EXPECT_EQ(std::vector<u8>(b0.begin(), b0.begin() + 60), want);
    EXPECT_EQ(std::vector<u8>(b0.begin() + 60, b0.begin() + 2048), std::vector<u8>(2048 - 60, 0xFF));
    for (u32 pg = 1; pg < 64; ++pg) EXPECT_FALSE(Programmed(d, 0, pg)) << pg;
    const std::vector<u32> bad = MarkedBlocks(d);
    for (u32 i = 0; i < 3; ++i)
      for (u32 k = 0; k < parts[i].lsize; ++k)
        EXPECT_TRUE(Holds(d, parts[i].lstart + 1 + k, kit::KthGood(bad, k, parts[i].pstart)));
  }
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(ReadsBack(d, 1, 13, [&](u32 l, u32 p) { return ImagePage(l, p); }));
  // DUT3 (block 17 bad): entry 1's last fill block has no room, 8..16 hold
  // data and three fills, 17 nothing.
  EXPECT_TRUE(Untouched(2, 17));
  EXPECT_TRUE(Programmed(2, 16, 0));
  EXPECT_TRUE(Programmed(0, 17, 0));
}

}  // namespace
}  // namespace enginetest
