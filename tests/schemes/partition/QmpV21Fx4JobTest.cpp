// A whole job of "Qualcomm V2.1 FlashFXPro 4" (0x117) on this build's device
// (1024 blocks of 64 pages of 2048 + 64 bytes) with the bench's marked
// preset (DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks 1 and 1023):
// partitions {0, 511, 500} and {512, 1023, 500}, so the FlashFX region is
// 512 .. 1023 with its map blocks at image blocks 1012 and 1013. The job
// covers image blocks 0..7, 512..519 and the two map blocks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kFx4 = 0x117;

struct Span {
  u32 first, count;
};
const std::vector<Span> kWindows = {{0, 8}, {512, 8}, {1012, 2}};

class Fx4Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kFx4);
    Set("QMP Max Partitions", 2);
    Set("QMP Data Offset", 0);
    const u32 parts[2][3] = {{0, 511, 500}, {512, 1023, 500}};
    for (u32 i = 0; i < 2; ++i) {
      const std::string base = "QMP Partition " + std::to_string(i) + " ";
      Set(base + "Start", parts[i][0]);
      Set(base + "End", parts[i][1]);
      Set(base + "Length", parts[i][2]);
    }
    std::set<u32> program, erase;
    for (const Span& w : kWindows)
      for (u32 b = w.first; b < w.first + w.count; ++b) program.insert(b);
    // Erased: the spans, the blocks their data may move to, the reserve's top.
    for (u32 b = 0; b <= 8; ++b) erase.insert(b);
    for (u32 b = 512; b < 520; ++b) erase.insert(b);
    for (u32 b = 1012; b < 1024; ++b) erase.insert(b);
    SelectMaps(program, erase);
    UseMarkedPreset();
    SpanImage();
  }
  // The pattern on the spans' blocks only; every other byte 0xFF.
  void SpanImage() {
    const size_t block_bytes = (size_t)Pages() * PageBytes();
    std::vector<u8>& img = cfg.host.image;
    img.assign(1014 * block_bytes, 0xFF);
    for (const Span& w : kWindows)
      for (u32 b = w.first; b < w.first + w.count; ++b)
        for (u32 p = 0; p < Pages(); ++p) {
          u8* page = img.data() + (size_t)Row(b, p) * PageBytes();
          for (u32 i = 0; i < 2048; ++i) page[i] = (u8)(i * 7 + b * 13 + p * 29 + (i >> 8));
        }
  }
  static std::vector<u8> Slice(const std::vector<u8>& v, size_t at, size_t n) {
    return std::vector<u8>(v.begin() + at, v.begin() + at + n);
  }
};

TEST_F(Fx4Job, QmpBelowTheRegionAndMapPagesAtItsTop) {
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Logged("RBA area bad blocks - Skt:3 Index:0"), 1u);
  EXPECT_EQ(Erase().ok(), true);
  for (const Span& w : kWindows) {
    sim::OpResult r = Program(w.first, w.count);
    ASSERT_TRUE(r.ok()) << "program " << w.first << ": " << r.Describe();
  }
  for (const Span& w : kWindows) {
    sim::OpResult r = Verify(w.first, w.count);
    ASSERT_TRUE(r.ok()) << "verify " << w.first << ": " << r.Describe();
  }
  EXPECT_EQ(FailedMask(), 0);

  // Where image blocks 0..7 went, per DUT.
  const std::vector<std::vector<u32>> low = {{0, 1, 2, 3, 4, 5, 6, 7},
                                             {0, 1, 2, 4, 5, 6, 7, 8},
                                             {0, 1, 2, 3, 4, 6, 7, 8},
                                             {0, 2, 3, 4, 5, 6, 7, 8}};
  const std::vector<u8> signature = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  const std::vector<u8> tag = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    for (u32 l = 0; l < 8; ++l) EXPECT_TRUE(Holds(d, l, low[d][l]));
    for (u32 l = 512; l < 520; ++l) EXPECT_TRUE(Holds(d, l, l));
    // Blocks 500 and 501, which the FlashFX scheme named in its own
    // numbering, stay out of the job.
    EXPECT_TRUE(Untouched(d, 500));
    EXPECT_TRUE(Untouched(d, 501));

    const u32 copy0 = d == 3 ? 1021 : 1022;
    const std::vector<u8> table =
        d == 3 ? std::vector<u8>{0xFE, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}
               : std::vector<u8>{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F};
    for (u32 copy = 0; copy < 2; ++copy) {
      SCOPED_TRACE("copy " + std::to_string(copy));
      const u32 phys = copy0 + copy;
      const std::vector<u8> page = DevicePage(d, phys, 0);
      EXPECT_EQ(Slice(page, 0, 8), signature);
      EXPECT_EQ(Slice(page, 14, 2), std::vector<u8>(2, copy == 0 ? 0x00 : 0xFF));
      EXPECT_EQ(Slice(page, 32, table.size()), table);
      EXPECT_EQ(Slice(page, 2048, 8), tag);
      EXPECT_EQ(Slice(page, 2048 + 8, 3), Slice(page, 2048 + 12, 3));
      for (u32 p = 1; p < Pages(); ++p)
        ASSERT_EQ(DevicePage(d, phys, p), ImagePage(1012 + copy, p)) << "page " << p;
    }
    for (const Span& w : {kWindows[0], kWindows[1]})
      EXPECT_TRUE(ReadsBack(d, w.first, w.count, [&](u32 l, u32 p) { return ImagePage(l, p); }));
    EXPECT_TRUE(ReadsBack(d, 1012, 2, [&](u32 l, u32 p) {
      return p == 0 ? DevicePage(d, copy0 + (l - 1012), 0) : ImagePage(l, p);
    }));
  }
}

}  // namespace
}  // namespace enginetest
