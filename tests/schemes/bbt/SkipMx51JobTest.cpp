// A whole job of Skip_MX51 (0xB1) on a narrowed 4096 + 224-byte description
// (64 blocks of 8 pages, at most 4 bad blocks) with the marked preset (DUT1
// none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks 1 and 63): the boot
// table of image block 60 patched per socket in its four highest good
// blocks, and the "BADT" page of the list block (logical 50) per socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/bbt/Mx51TableBytes.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"

namespace enginetest {
namespace {

using mx51test::Code14;
using mx51test::EntryAt;
using mx51test::Le32;
using mx51test::PutLe32;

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
    std::vector<u8>& img = cfg.host.image;
    u8* t = img.data() + (size_t)60 * Pages() * PageBytes();
    PutLe32(t, 0x400DB1B1);
    for (u32 j = 0; j < 16; ++j) {
      PutLe32(t + EntryAt(j) + 4, j < 5 ? 1 : 255);
      PutLe32(t + EntryAt(j) + 8, j < 5 ? 10 * (j + 1) : 0);
    }
    std::copy_n("BADT", 4, img.begin() + (size_t)50 * Pages() * PageBytes());
  }
  std::vector<u8> Table(int d, u32 phys) {
    std::vector<u8> v;
    for (u32 p = 0; p < 4; ++p) {
      const std::vector<u8> page = DevicePage(d, phys, p);
      v.insert(v.end(), page.begin(), page.end());
    }
    return v;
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
    const std::vector<u8> c = Table(d, top[d][0]);
    ASSERT_EQ(c.size(), 0x4380u);
    EXPECT_EQ(Le32(c.data() + 0), 0x400DB1B1u);
    EXPECT_EQ(Le32(c.data() + 40), 0xCB000002u);
    EXPECT_EQ(Le32(c.data() + 52), behind[d]);
    EXPECT_EQ(Le32(c.data() + 56), 1u);
    EXPECT_EQ(Le32(c.data() + 60), 1u);
    EXPECT_EQ(Le32(c.data() + 68), (u32)bad.size());
    EXPECT_EQ(Le32(c.data() + EntryAt(0) + 8), e0[d]);
    EXPECT_EQ(Le32(c.data() + EntryAt(4) + 8), e4[d]);
    for (u32 u = 0; u < 2; ++u)
      EXPECT_EQ(std::vector<u8>(c.begin() + 538 * u + 524, c.begin() + 538 * u + 538), Code14(c.data() + 538 * u));
    for (u32 k = 1; k < 4; ++k) EXPECT_EQ(Table(d, top[d][k]), c) << top[d][k];
    // Pages 4..7 of the copies' blocks are the image's block 60 onwards.
    EXPECT_EQ(DevicePage(d, top[d][0], 4), ImagePage(63, 4));
    // The list page on the socket's block of logical 50.
    std::vector<u8> want = ImagePage(50, 0);
    if (!bad.empty()) {
      PutLe32(want.data() + 4, (u32)bad.size());
      for (size_t i = 0; i < bad.size(); ++i) PutLe32(want.data() + 8 + 4 * i, bad[i]);
      const std::vector<u8> code = Code14(want.data());
      std::copy(code.begin(), code.end(), want.begin() + 524);
    }
    EXPECT_EQ(DevicePage(d, e4[d], 0), want);
    EXPECT_TRUE(ReadsBack(d, 0, 50, [this](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

}  // namespace
}  // namespace enginetest
