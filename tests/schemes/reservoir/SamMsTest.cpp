// The "Samsung Windows CE style" scheme (0x10): the reserve of the top
// m_blk_bad_max + 1 blocks, the BBFI table in the highest good block and the
// image written one page late. A whole job on the 16-bit preset (1024 x 64
// x (1024 + 32) words, M = 20), then the cases on the rig. Page bytes are
// in buffer order (device word m = bytes 2m, 2m + 1); the table page code
// comes from the codec, called on the expected page.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/free_functions.h"
#include "schemes/reservoir/BBMgr_SamMS.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

namespace {

using gbbm2test::Bytes;
using gbbm2test::Ff;
using gbbm2test::Slice;

constexpr u32 kSamMs = 0x10;
constexpr u32 kPageBytes = 2112;  // (1024 + 32) words of 2 bytes
const std::vector<u32> kBad[4] = {{}, {3}, {5, 17}, {1, 1023}};

// Block j's value position in 16-bit values: one per bus word, the spare
// areas (32 words a page) skipped.
u32 ValueAt(u32 j) { return j < 1023 ? j + 1 : j + 1 + 32 * ((j + 1) / 1024); }

// Table pages 1..63 of the table block: the count, the values, the
// template spare with the code over each value page's first 512 bytes.
std::vector<Bytes> TablePages(u16 count, const std::map<u32, u16>& values, const Bytes& tmpl) {
  Bytes t = Ff(63 * kPageBytes);
  t[0] = (u8)count, t[1] = (u8)(count >> 8);
  for (const auto& v : values) {
    t[2 * ValueAt(v.first)] = (u8)v.second;
    t[2 * ValueAt(v.first) + 1] = (u8)(v.second >> 8);
  }
  std::vector<Bytes> pages;
  for (u32 p = 0; p < 63; ++p) {
    Bytes page = Slice(t, p * kPageBytes, kPageBytes);
    if (p < 2) {
      std::copy(tmpl.begin(), tmpl.end(), page.begin() + 2048);
      make_ecc_512(page.data());
      std::copy(ecc_gen, ecc_gen + 3, page.begin() + 2048 + 8);
    }
    pages.push_back(page);
  }
  return pages;
}

}  // namespace

namespace enginetest {
namespace {

class SamMsJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    UseGeometry(bbmtest::Geometry::Wide16());
    Set("Bad block handling type", kSamMs);
    Set("Check BB Marker In DataFile", 0);
    cfg.host.window_blocks = 16;
    for (int d = 0; d < 4; ++d)
      for (u32 b : kBad[d]) MarkFully(d, b);
    MakeImage(18);
    std::set<u32> selected = {1003, 1020, 1021, 1022, 1023};
    for (u32 b = 0; b < 18; ++b) selected.insert(b);
    SelectMaps(selected, selected);
  }
};

TEST_F(SamMsJob, WritesTheTableAndTheImageOnePageLate) {
  PoweredJob();
  ASSERT_TRUE(FailReports().empty());
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());
  const Bytes tmpl = Slice(ImagePage(0, 0), 2048, 64);
  const struct {
    u32 table;
    u16 count;
    std::map<u32, u16> values;
  } want[4] = {{1023, 0, {}},
               {1023, 1, {{3, 1022}}},
               {1023, 2, {{5, 1022}, {17, 1021}}},
               {1022, 3, {{1, 1021}, {1023, 1020}}}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const auto& w = want[d];
    EXPECT_EQ(DevicePage(d, w.table, 0), ImagePage(0, 0));
    const std::vector<Bytes> table = TablePages(w.count, w.values, tmpl);
    for (u32 p = 1; p < 64; ++p) EXPECT_EQ(DevicePage(d, w.table, p), table[p - 1]) << p;
    // Logical blocks one page late, the last page from the next block (also
    // at the end of a 16-block window).
    for (u32 b : {0u, 3u, 15u, 16u}) {
      const auto it = w.values.find(b);
      const u32 phys = it == w.values.end() ? b : it->second;
      for (u32 p : {0u, 62u, 63u})
        EXPECT_EQ(DevicePage(d, phys, p), p < 63 ? ImagePage(b, p + 1) : ImagePage(b + 1, 0))
            << "block " << b << " page " << p;
    }
  }
  // The values spelled out once.
  EXPECT_EQ(Slice(DevicePage(1, 1023, 1), 0, 10), (Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x03}));
  EXPECT_EQ(Slice(DevicePage(2, 1023, 1), 12, 2), (Bytes{0xFE, 0x03}));
  EXPECT_EQ(Slice(DevicePage(2, 1023, 1), 36, 2), (Bytes{0xFD, 0x03}));
  EXPECT_EQ(Slice(DevicePage(3, 1022, 1), 4, 2), (Bytes{0xFD, 0x03}));
  EXPECT_EQ(Slice(DevicePage(3, 1022, 1), 2046, 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(Slice(DevicePage(3, 1022, 2), 0, 2), (Bytes{0xFC, 0x03}));
  // A read stores device page (b, p) at image page (b, p): the devices in
  // logical order, the table pages at block 1003.
  EXPECT_TRUE(ReadsBack(2, 0, 18, [&](u32 l, u32 p) {
    const u32 phys = l == 5 ? 1022 : l == 17 ? 1021 : l;
    return Slice(DevicePage(2, phys, p), 0, 2048);
  }));
  EXPECT_TRUE(ReadsBack(2, 1003, 1, [&](u32, u32 p) { return Slice(DevicePage(2, 1023, p), 0, 2048); }));
}

}  // namespace
}  // namespace enginetest

namespace bbmtest {
namespace {

class SamMsRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Set("Bad block handling type", kSamMs);
  }
  BBMgr_SamMS* MakeSamMs() {
    auto* m = dynamic_cast<BBMgr_SamMS*>(Make(kSamMs, Geometry::Wide16()));
    EXPECT_NE(m, nullptr);
    return m;
  }
  static void ExpectRaised(const Raised& r, u32 code, const std::string& text) {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.file, kSamMsFile);
  }
};

TEST_F(SamMsRig, TranslatesThroughTheTable) {
  BBMgr_SamMS* m = MakeSamMs();
  EXPECT_EQ(m->GetBadBlockMarkOffset(), 2u);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  const std::vector<u32> bad[4] = {{}, {}, {}, {1, 1023}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 1).phys[3], 1021u);
  EXPECT_EQ(Translate(m, 1).phys[0], 1u);
  EXPECT_EQ(Translate(m, 1003).phys[3], 1022u);
  EXPECT_EQ(Translate(m, 1003).phys[0], 1023u);
  ExpectRaised(Translate(m, 1004).error, 40, "");
}

// Bad reserve blocks count once from the top and again in the scan: nine
// pass with 18, ten reach 20 and fail that socket alone.
TEST_F(SamMsRig, CountsBadReserveBlocksTwice) {
  BBMgr_SamMS* m = MakeSamMs();
  std::vector<u32> bad[4];
  for (u32 b = 1015; b < 1024; ++b) bad[0].push_back(b);
  for (u32 b = 1014; b < 1024; ++b) bad[1].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->m_bbfi_count[0], 18u);
  EXPECT_EQ(m->m_bbfi_blk[0], 1014u);
  EXPECT_EQ(m->m_bbfi_count[1], 20u);
  EXPECT_TRUE(gbbm2test::FailedAlone(EventLog(), Fails(),
                                     "Number of bad blocks exceeds maximum on dut3", 0x02));
  EXPECT_EQ(m->m_bbfi_blk[2], 1023u);
}

struct RefusalCase {
  const char* name;
  Geometry g;
  u32 alloc_fail_at;
  u32 copy_cap;
  u32 code;
  const char* text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SamMsRefusal : public SamMsRig, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SamMsRefusal, RaisesInInitializeAndCleansUp) {
  const RefusalCase& c = GetParam();
  Config().alloc_fail_at = c.alloc_fail_at;
  Config().image_copy_cap = c.copy_cap;
  Stop();
  Raised r;
  BadBlockMgr* m = MakeCaught(kSamMs, c.g, &r);
  ExpectRaised(r, c.code, c.text);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

Geometry ShortImage() {
  Geometry g = Geometry::Wide16();
  g.img_blocks = 1000;
  return g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamMsRefusal,
    ::testing::Values(
        RefusalCase{"EightBitBus", Geometry::ThisBuild(), 0, 0, 552,
                    "BBFI table not defined for 8-bit devices"},
        RefusalCase{"FirstAllocFails", Geometry::Wide16(), 1, 0, 553,
                    "Allocation of BBFI buffers Failed."},
        RefusalCase{"TableAllocFails", Geometry::Wide16(), 4, 0, 553,
                    "Allocation of BBFI buffers Failed."},
        RefusalCase{"ShortImageCopy", Geometry::Wide16(), 0, 100, 553, "ImageBufGet failed"},
        RefusalCase{"ImageOf1000Blocks", ShortImage(), 0, 0, 553,
                    "Image blks too few for the BBFI table block"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// The next block's first page outside the window's range: a short copy is
// refused.
TEST_F(SamMsRig, RefusesAShortCopyOfTheNextBlocksFirstPage) {
  BBMgr_SamMS* m = MakeSamMs();
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::Wide16(), 0, 4);
  EXPECT_EQ(PageData(m, w, 2, 63).data[0], w.At(3, 0));
  host().SetImageCopyCap(100);
  ExpectRaised(Catch([&] { PageData(m, w, 3, 63); }), 553, "ImageBufGet failed");
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(kit::TraceCount("BBMgr_SamMS: dtor\n"), 1u);
}

}  // namespace
}  // namespace bbmtest
