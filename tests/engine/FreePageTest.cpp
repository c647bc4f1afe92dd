// Free-page analysis on the simulated programmer: which pages of a block the
// program walks leave out under "Skip Free Pages" and "Skip Last Free Space",
// from the data the scheme gives for the current window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "frame/DeviceDef.h"
#include "tests/schemes/kit/EngineFixture.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/engine/TestScheme.h"

namespace enginetest {
namespace {

constexpr u32 kPerSocketSchemeId = 0x7F16;
constexpr u32 kPages = devdef::kPagesPerBlock;
constexpr u32 kPageBytes = devdef::kPageBytes;

// A skip scheme that delivers every page one buffer per socket, from the
// window as the default does.
class PerSocketScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<PerSocketScheme>(p);
  }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override {
    BBMgr_Skip::PageDataGet(blk, page, mode, data, impi);
    mode = DATA_MODE_PER_SOCKET;
  }
  static bool Query(BB_SUPPORT_QUERY_E q, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(q, answer, "Per-socket test scheme", kPerSocketSchemeId,
                                          "FreePageTest.cpp", &PerSocketScheme::Construct);
  }
  static void Register() {
    RegisterSchemeOnce<&Query>();
  }
};

// One image block in a window of its own, all 0xFF but for the pages given.
struct BlockWindow {
  BlockWindow(u32 block, const std::vector<u32>& data_pages, u8 fill = 0x5A)
      : bytes(kPages * kPageBytes, 0xFF) {
    for (u32 p : data_pages) bytes[p * kPageBytes + kPageBytes / 2] = fill;
    win = ImagePageInfo{};
    win.beg_data_p = bytes.data();
    win.end_data_p = bytes.data() + bytes.size() - 1;
    win.first_sector = block;
    win.num_sectors = 1;
    win.beg_offset64 = (u64)block * kPages * kPageBytes;
  }
  std::vector<u8> bytes;
  ImagePageInfo win;
};

class FreePages : public EngineTest {
 protected:
  void StartWith(bool skip_free, bool skip_last) {
    Set("Skip Free Pages", skip_free);
    Set("Skip Last Free Space", skip_last);
    Start();
    sim::OpResult r = Initialize();
    ASSERT_TRUE(r.ok()) << r.Describe();
  }
  // Analyses the block in w and returns the pages the walk would skip.
  std::vector<u32> Skipped(BlockWindow& w) {
    std::vector<u32> out;
    sim::OpResult r = Run([&] {
      eng->CheckBlockFreePages(w.win, w.win.first_sector);
      for (u32 p = 0; p < kPages; ++p)
        if (eng->SkipPageAsFree(w.win.first_sector, p)) out.push_back(p);
      return 0;
    });
    EXPECT_TRUE(r.ok()) << r.Describe();
    return out;
  }
  static std::vector<u32> Range(u32 from, u32 to) {
    std::vector<u32> v;
    for (u32 p = from; p <= to; ++p) v.push_back(p);
    return v;
  }
};

TEST_F(FreePages, SkipFreePagesLeavesOutEveryAllFFPage) {
  StartWith(true, false);
  std::vector<u32> data = Range(0, kPages - 1);
  data.erase(data.begin() + 10);
  BlockWindow w(3, data);
  EXPECT_EQ(Skipped(w), std::vector<u32>{10});
  // A single non-0xFF byte in the last byte of the page makes it data.
  BlockWindow last(4, data);
  last.bytes[10 * kPageBytes + kPageBytes - 1] = 0xFE;
  EXPECT_TRUE(Skipped(last).empty());
}

TEST_F(FreePages, SkipLastFreeSpaceLeavesOutOnlyTheTrailingRun) {
  StartWith(false, true);
  std::vector<u32> data = Range(0, 39);
  data.erase(data.begin() + 20);
  BlockWindow run(7, data);
  EXPECT_EQ(Skipped(run), Range(40, kPages - 1));
  // The last page holds data: no trailing run, nothing skipped.
  BlockWindow none(8, {0, kPages - 1});
  EXPECT_TRUE(Skipped(none).empty());
  // Other blocks are not affected by the analysis of these two.
  EXPECT_FALSE(eng->SkipPageAsFree(9, kPages - 1));
}

TEST_F(FreePages, EachAnalysisFollowsTheCurrentWindow) {
  StartWith(true, true);
  BlockWindow first(5, {0, 1});
  EXPECT_EQ(Skipped(first), Range(2, kPages - 1));
  // The same block in a later window holds data where it was free.
  BlockWindow second(5, {2, 30});
  std::vector<u32> want = Range(0, kPages - 1);
  want.erase(want.begin() + 30);
  want.erase(want.begin() + 2);
  EXPECT_EQ(Skipped(second), want);
}

TEST_F(FreePages, NothingIsSkippedWithoutTheSettings) {
  StartWith(false, false);
  BlockWindow w(3, {});
  EXPECT_TRUE(Skipped(w).empty());
}

TEST_F(FreePages, PagesDeliveredPerSocketAreAlwaysWritten) {
  PerSocketScheme::Register();
  Set("Bad block handling type", kPerSocketSchemeId);
  StartWith(true, true);
  BlockWindow w(3, {});
  EXPECT_TRUE(Skipped(w).empty());
}

TEST_F(FreePages, BlocksOutsideTheImageAreNotAnalysed) {
  StartWith(true, true);
  // A block past the image tables (a pre-program block may lie there).
  BlockWindow w(devdef::kNumBlocks + 976, {});
  EXPECT_TRUE(Skipped(w).empty());
}

// Whole jobs on this build's device: blocks 3 and 4 of an image of five
// blocks, block 3 with an all-0xFF page 10, block 4 with all-0xFF pages 20
// and 40..63. The pages left out are never programmed, every other page
// holds the image, and the devices verify against the image.
struct FreeJobCase {
  const char* name;
  const char* setting;
  u16 version;
  u8 revision;
  std::vector<u32> skipped;  // block * kPages + page
};

class FreePageJob : public JobTest, public ::testing::WithParamInterface<FreeJobCase> {
 protected:
  static constexpr u32 kImageBlocks = 5;
  void MakeFreeImage() {
    std::vector<u8>& img = cfg.host.image;
    img.resize((size_t)kImageBlocks * kPages * kPageBytes);
    for (size_t i = 0; i < img.size(); ++i) img[i] = (u8)(i * 7 + (i >> 11));
    for (u32 b = 0; b < kImageBlocks; ++b)
      for (u32 p = 0; p < 2; ++p) img[(size_t)Row(b, p) * kPageBytes + 2048] = 0xFF;
    auto free_page = [&](u32 b, u32 p) {
      memset(&img[(size_t)Row(b, p) * kPageBytes], 0xFF, kPageBytes);
    };
    free_page(3, 10);
    free_page(4, 20);
    for (u32 p = 40; p < kPages; ++p) free_page(4, p);
  }
};

TEST_P(FreePageJob, FreePagesAreLeftOutAndTheDevicesStillVerify) {
  const FreeJobCase& c = GetParam();
  Set(c.setting, 1);
  cfg.fpga.version = c.version;
  cfg.fpga.revision = c.revision;
  MakeFreeImage();
  PoweredJob();
  sim::OpResult r = Program(3, 2);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  for (int d = 0; d < 4; ++d)
    for (u32 b : {3u, 4u})
      for (u32 p = 0; p < kPages; ++p) {
        const bool skip =
            std::find(c.skipped.begin(), c.skipped.end(), b * kPages + p) != c.skipped.end();
        ASSERT_EQ(prog().Device(d)->ProgramsOf(Row(b, p)), skip ? 0u : 1u)
            << "DUT " << d + 1 << " block " << b << " page " << p;
        ASSERT_EQ(DevicePage(d, b, p), ImagePage(b, p))
            << "DUT " << d + 1 << " block " << b << " page " << p;
      }
  EXPECT_TRUE(FailReports().empty());
  r = Verify(3, 2);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FailReports().empty());
}

std::vector<u32> PageRange(u32 block, u32 from, u32 to) {
  std::vector<u32> v;
  for (u32 p = from; p <= to; ++p) v.push_back(block * kPages + p);
  return v;
}

std::vector<u32> EveryFreePage() {
  std::vector<u32> v = PageRange(4, 40, kPages - 1);
  v.push_back(3 * kPages + 10);
  v.push_back(4 * kPages + 20);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, FreePageJob,
    ::testing::Values(
        FreeJobCase{"SkipFreeStandard", "Skip Free Pages", 0x9, 0, EveryFreePage()},
        FreeJobCase{"SkipLastStandard", "Skip Last Free Space", 0x9, 0, PageRange(4, 40, kPages - 1)},
        FreeJobCase{"SkipFreeSequencer", "Skip Free Pages", 0xF116, 5, EveryFreePage()},
        FreeJobCase{"SkipLastSequencer", "Skip Last Free Space", 0xF116, 5,
                    PageRange(4, 40, kPages - 1)}),
    [](const ::testing::TestParamInfo<FreeJobCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
