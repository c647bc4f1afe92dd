// A whole job of the ADI HiFFS scheme (0xA3, two map blocks, four boot code
// blocks) on four sockets with the bench's fully marked preset (DUT1 none,
// DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks 1 and 1023): boot code on
// the first good blocks, the rest of the boot area empty, replacements from
// the device end down, both map copies, and the verify.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;

u32 Le32(const std::vector<u8>& v, size_t at) {
  return (u32)v[at] | (u32)v[at + 1] << 8 | (u32)v[at + 2] << 16 | (u32)v[at + 3] << 24;
}

class AdiHiffsJob : public JobTest {};

TEST_F(AdiHiffsJob, BootCodeReplacementsAndMapCopies) {
  Set("Bad block handling type", 0xA3);
  Set("HiFFS Version", 0);
  Set("BootCode SizeBlock", 4);
  NarrowMaps(0, kUsed);
  MakeImage(kUsed + 4);
  UseMarkedPreset();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  ASSERT_TRUE(Erase().ok());
  sim::OpResult r = Program(0, Blocks());
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Verify(0, Blocks());
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  // physical -> image block, for the blocks that move; 0xFFFFFFFF: empty.
  const u32 kEmpty = 0xFFFFFFFFu;
  const std::map<u32, u32> placed[4] = {
      {},
      {{3, kEmpty}, {4, 3}},
      {{17, kEmpty}, {1023, 17}},
      {{1, kEmpty}, {2, 1}, {3, 2}, {4, 3}},
  };
  for (int d = 0; d < 4; ++d) {
    Layout l;
    Straight(l, 0, 4, 0);
    for (u32 b = 4; b < 8; ++b) l[b] = Nothing();
    Straight(l, 8, kUsed - 8, 8);
    for (u32 b = 1004; b < 1023; ++b) l[b] = Nothing();
    for (const auto& p : placed[d]) l[p.first] = p.second == kEmpty ? Nothing() : Img(p.second);
    if (d == 2) l.erase(5);  // bad, its marks stay
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
    for (u32 copy = 0; copy < 2; ++copy) {
      const std::vector<u8> page = DevicePage(d, 1002 + copy, 0);
      EXPECT_EQ(Le32(page, 0), 0x5DB3C70Eu);
      EXPECT_EQ(Le32(page, 4), copy) << "DUT " << d + 1;
      EXPECT_EQ(Le32(page, 12), 0x00FFFFFCu);
      EXPECT_EQ(Le32(page, 12 + 4 * 21), d == 2 ? 17u : 0x00FFFFFFu) << "DUT " << d + 1;
      EXPECT_EQ(DevicePage(d, 1002 + copy, 1), std::vector<u8>(PageBytes(), 0xFF));
    }
  }
}

}  // namespace
}  // namespace enginetest
