// A whole job of Skip_MX31 (0x86) on the bench's small description with the
// marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks
// 1 and 63): the image area 0..55 past each socket's bad blocks, logical
// 56..59 left out, and the image's boot table (block 60) patched per socket
// in its four highest good blocks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "tests/schemes/bbt/Mx31BootTable.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

u32 Le32(const std::vector<u8>& v, size_t at) {
  return (u32)v[at] | (u32)v[at + 1] << 8 | (u32)v[at + 2] << 16 | (u32)v[at + 3] << 24;
}
using mx31test::EntryAt;

class Mx31Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x86);
    UseSmallJobDevice();
    UseMarkedPreset();
    MakeImage();
    // The boot table in image block 60: magic, entry 0 {1, 10}, entry 1
    // {1, 20}, entry 2 {255, 30}, 255 in every other entry.
    mx31test::WriteBootTable(cfg.host.image, (size_t)60 * Pages() * PageBytes());
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  std::vector<u8> Block(int d, u32 phys) {
    std::vector<u8> v;
    for (u32 p = 0; p < Pages(); ++p) {
      const std::vector<u8> page = DevicePage(d, phys, p);
      v.insert(v.end(), page.begin(), page.end());
    }
    return v;
  }
};

TEST_F(Mx31Job, PatchedBootTablesOnTheFourTopGoodBlocks) {
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  const u32 behind[4] = {0x38, 0x39, 0x3A, 0x39}, counts[4] = {0, 1, 2, 2};
  const u32 e0[4] = {10, 11, 11, 11}, e1[4] = {20, 21, 22, 21};
  const u32 top[4][4] = {{63, 62, 61, 60}, {63, 62, 61, 60}, {63, 62, 61, 60}, {62, 61, 60, 59}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> bad = Factory(d);
    const std::vector<u8> c = Block(d, top[d][0]);
    EXPECT_EQ(Le32(c, 0), 0x400DB1B1u);
    EXPECT_EQ(Le32(c, 52), behind[d]);
    EXPECT_EQ(Le32(c, 68), counts[d]);
    EXPECT_EQ(Le32(c, EntryAt(0) + 8), e0[d]);
    EXPECT_EQ(Le32(c, EntryAt(1) + 8), e1[d]);
    EXPECT_EQ(Le32(c, EntryAt(2) + 8), 30u);
    for (u32 k = 0; k < 12; ++k) {
      const u32 main = ecc::ImxCode512(c.data() + 528 * k), spare = ecc::ImxCode3(c.data() + 528 * k + 512);
      const std::vector<u8> want = {(u8)main, (u8)(main >> 8), (u8)(main >> 16), (u8)spare, (u8)(spare >> 8)};
      EXPECT_EQ(std::vector<u8>(c.begin() + 528 * k + 518, c.begin() + 528 * k + 523), want) << k;
    }
    for (u32 k = 1; k < 4; ++k) EXPECT_EQ(Block(d, top[d][k]), c) << top[d][k];
    // The image area past the bad blocks, nothing on logical 56..59.
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b) l[b] = Nothing();
    for (u32 img = 0; img < 56; ++img) l[kit::KthGood(bad, img)] = Img(img);
    for (u32 k = 0; k < 4; ++k) l.erase(top[d][k]);
    for (u32 b : bad) l.erase(b);
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsBack(d, 0, 56, [this](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

}  // namespace
}  // namespace enginetest
