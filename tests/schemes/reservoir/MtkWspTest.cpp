// The "WSP NAND Training" scheme (0x94): bad user blocks replaced from the
// bottom of a reserve of "Bad Block Table Size" + 2 blocks, and the two
// highest good blocks carrying the image's pages with the next replacement
// block, the bit-mask table and the bad-block table patched in. A whole job
// on this build's device, then the cases on the rig. The page code comes
// from the codec, called on the expected page.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "schemes/reservoir/BBMgr_MTK_WSP.h"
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

constexpr u32 kWsp = 0x94;
const char* const kBbtSize = "Bad Block Table Size";
const char* const kBitMaskSize = "Bit Mask Table Size";
const std::vector<u32> kBad[4] = {{}, {3}, {5, 17}, {1, 1023}};

// An image page with its first bytes replaced, then the page code.
Bytes Patched(Bytes page, u32 at, const Bytes& patch) {
  std::copy(patch.begin(), patch.end(), page.begin() + at);
  ecc::WspUpdate(page.data(), page.data() + 2048);
  return page;
}

}  // namespace

namespace enginetest {
namespace {

class MtkWspJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kWsp);
    Set(kBbtSize, 20);
    Set(kBitMaskSize, 128);
    cfg.host.window_blocks = 16;
    for (int d = 0; d < 4; ++d)
      for (u32 b : kBad[d]) MarkFully(d, b);
    MakeImage(18);
    std::set<u32> selected = {17, 1002, 1003, 1022, 1023};
    for (u32 b = 0; b < 8; ++b) selected.insert(b);
    SelectMaps(selected, selected);
  }
};

TEST_F(MtkWspJob, PatchesBothTableBlocksOfEverySocket) {
  PoweredJob();
  ASSERT_TRUE(FailReports().empty());
  EraseProgramVerify(1024);
  EXPECT_TRUE(FailReports().empty());
  const struct {
    u32 tables[2];  // logical 1023, 1022
    u16 next;
    Bytes bitmask_head, table_head;
    std::vector<std::pair<u32, u32>> placed;
  } want[4] = {
      {{1023, 1022}, 0x3EA, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}, {{3, 3}}},
      {{1023, 1022}, 0x3EB, {0xF7, 0xFF, 0xFF}, {0x03, 0x00, 0xFF}, {{3, 1002}}},
      {{1023, 1022}, 0x3EC, {0xDF, 0xFF, 0xFD}, {0x05, 0x00, 0x11, 0x00, 0xFF}, {{5, 1002}, {17, 1003}}},
      {{1022, 1021}, 0x3EB, {0xFD, 0xFF, 0xFF}, {0x01, 0x00, 0xFF}, {{1, 1002}}}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const auto& w = want[d];
    Bytes bitmask = Ff(128), table = Ff(20);
    std::copy(w.bitmask_head.begin(), w.bitmask_head.end(), bitmask.begin());
    std::copy(w.table_head.begin(), w.table_head.end(), table.begin());
    for (u32 t = 0; t < 2; ++t) {
      const u32 phys = w.tables[t], logical = 1023 - t;
      EXPECT_EQ(DevicePage(d, phys, 0),
                Patched(ImagePage(logical, 0), 12, {(u8)w.next, (u8)(w.next >> 8)}));
      EXPECT_EQ(DevicePage(d, phys, 3), Patched(ImagePage(logical, 3), 0, bitmask));
      EXPECT_EQ(DevicePage(d, phys, 4), Patched(ImagePage(logical, 4), 0, table));
      for (u32 p : {1u, 2u, 5u}) EXPECT_EQ(DevicePage(d, phys, p), ImagePage(logical, p)) << p;
    }
    for (const auto& lp : w.placed) EXPECT_TRUE(Holds(d, lp.first, lp.second));
    EXPECT_TRUE(ReadsBack(d, 0, 3, [&](u32 l, u32 p) { return Slice(ImagePage(l, p), 0, 2048); }));
    EXPECT_TRUE(ReadsBack(d, 1022, 2, [&](u32 l, u32 p) {
      return Slice(DevicePage(d, w.tables[1023 - l], p), 0, 2048);
    }));
  }
  // The spare code bytes of a patched page, spelled out by position.
  const Bytes p0 = DevicePage(1, 1023, 0);
  Bytes code = Ff(64);
  ecc::WspUpdate(p0.data(), code.data());
  for (u32 at : {8u, 12u, 24u, 28u, 40u, 44u, 56u, 60u})
    EXPECT_EQ(Slice(p0, 2048 + at, 4), Slice(code, at, 4)) << at;
}

}  // namespace
}  // namespace enginetest

namespace bbmtest {
namespace {

class MtkWspRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Set("Bad block handling type", kWsp);
    Set(kBbtSize, 20);
    Set(kBitMaskSize, 128);
  }
  BBMgr_MTK_WSP* MakeWsp(const Geometry& g) {
    auto* m = dynamic_cast<BBMgr_MTK_WSP*>(Make(kWsp, g));
    EXPECT_NE(m, nullptr);
    return m;
  }
  static void ExpectRaised(const Raised& r, u32 code, const std::string& text) {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.file, kMtkWspFile);
  }
};

// The reserve starts at 1002: the program map leaves out 1002..1021 and
// takes the two table blocks.
TEST_F(MtkWspRig, SetsTheProgramMapOnly) {
  BBMgr_MTK_WSP* m = MakeWsp(Geometry::ThisBuild());
  EXPECT_EQ(m->m_core.m_usRBAStartNo, 1002u);
  EXPECT_EQ(m->m_blk_bad_max, 20u);
  const std::vector<FlagCall>& got = FlagCalls();
  ASSERT_EQ(got.size(), 23u);
  for (u32 i = 0; i < 22; ++i) {
    EXPECT_EQ(got[i].map, BLOCK_MAP_PROGRAM);
    EXPECT_EQ(got[i].block, 1002 + i);
    EXPECT_EQ(got[i].on, i >= 20);
  }
  EXPECT_TRUE(got[22].apply);
}

// 1500 table bytes in chunks of 1024: page 4 and page 5 (476 bytes, then
// the image); a bad block in the reserve stays where it is, in no table.
TEST_F(MtkWspRig, SplitsALargeTableOverPagesAndKeepsReserveBlocksOut) {
  Set(kBbtSize, 1500);
  Config().map_blocks = 2048;
  Stop();
  BBMgr_MTK_WSP* m = MakeWsp(Geometry::Large2K());
  const std::vector<u32> bad[4] = {{7, 600, 2047}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->m_bad_list_p[0][1].aux, 600u);
  EXPECT_EQ(Translate(m, 7).phys[0], 546u);
  EXPECT_EQ(Translate(m, 2047).phys[0], 2046u);
  EXPECT_EQ(Translate(m, 600).phys[0], 600u);
  Bytes table = Ff(1500);
  table[0] = 7, table[1] = 0;
  Window w(Geometry::Large2K(), 2040, 8);
  for (u32 p : {4u, 5u}) {
    const Delivered got = PageData(m, w, 2047, p);
    ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const u32 n = p == 4 ? 1024 : 476;
    const Bytes page = Bytes(got.data[0], got.data[0] + 2112);
    EXPECT_EQ(Slice(page, 0, n), Slice(table, (p - 4) * 1024, n)) << p;
    EXPECT_EQ(Slice(page, n, 2048 - n), Slice(w.Page(2047, p), n, 2048 - n)) << p;
  }
  EXPECT_EQ(PageData(m, w, 2047, 6).mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(Bytes(m->m_bitmask_p[0], m->m_bitmask_p[0] + 2), (Bytes{0x7F, 0xFF}));
  ExpectRaised(Catch([&] { PageData(m, w, 2047, 64); }), 40, "");
  ExpectRaised(Catch([&] { PageData(m, w, 2048, 0); }), 40, "");
}

struct RefusalCase {
  const char* name;
  Geometry g;
  const char* setting;
  u32 value;  // ~0: the setting is missing
  u32 code;
  const char* text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class MtkWspRefusal : public MtkWspRig, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MtkWspRefusal, RaisesInInitializeAndCleansUp) {
  const RefusalCase& c = GetParam();
  if (c.value == ~0u)
    Config().settings.erase(c.setting);
  else
    Set(c.setting, c.value);
  Stop();
  Raised r;
  BadBlockMgr* m = MakeCaught(kWsp, c.g, &r);
  ExpectRaised(r, c.code, c.text);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MtkWspRefusal,
    ::testing::Values(
        RefusalCase{"MissingTableSize", Geometry::ThisBuild(), kBbtSize, ~0u, 553,
                    "Missing parameter: Bad Block Table Size"},
        RefusalCase{"MissingMaskSize", Geometry::ThisBuild(), kBitMaskSize, ~0u, 553,
                    "Missing parameter: Bit Mask Table Size"},
        RefusalCase{"NoUserArea", Geometry::ThisBuild(), kBbtSize, 1022, 553,
                    "Parameter out of range: Bad Block Table Size"},
        RefusalCase{"TablePastTheBlock", Geometry::With(4096, 8, 512, 16, 8, 20), kBbtSize, 1100,
                    553, "Parameter out of range: Bad Block Table Size"},
        RefusalCase{"MaskBelowTheUserBlocks", Geometry::ThisBuild(), kBitMaskSize, 125, 553,
                    "Parameter out of range: Bit Mask Table Size"},
        RefusalCase{"MaskPastThePage", Geometry::ThisBuild(), kBitMaskSize, 2049, 553,
                    "Parameter out of range: Bit Mask Table Size"},
        RefusalCase{"SmallSpareOnALargePage", Geometry::With(1024, 64, 2048, 32, 8, 20),
                    kBitMaskSize, 128, 552, "Not defined spare area."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// More bad user blocks than the table holds fail that socket alone.
TEST_F(MtkWspRig, FailsTheSocketWhoseTableOverflows) {
  Set(kBbtSize, 4);
  BBMgr_MTK_WSP* m = MakeWsp(Geometry::ThisBuild());
  const std::vector<u32> bad[4] = {{9}, {1, 2, 3}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(gbbm2test::FailedAlone(EventLog(), Fails(),
                                     "Bad block Table overflow : 3 bad blocks on DUT2 \n", 0x02));
  EXPECT_EQ(Bytes(m->m_bbt_p[0], m->m_bbt_p[0] + 4), (Bytes{0x09, 0x00, 0xFF, 0xFF}));
}

// On a 16-bit bus the patch is made in the exchanged copy: device word 6
// of page 0 reads the next replacement block, the rest is the image's.
TEST_F(MtkWspRig, PatchesTheExchangedCopyOnA16BitBus) {
  BBMgr_MTK_WSP* m = MakeWsp(Geometry::Wide16());
  const std::vector<u32> bad[4] = {{3}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::Wide16(), 1016, 8);
  const Delivered got = PageData(m, w, 1023, 0);
  const Bytes page(got.data[0], got.data[0] + 2112);
  EXPECT_EQ((u32)(page[12] << 8 | page[13]), 1003u);
  Bytes want = w.Page(1023, 0);
  want[12] = 0x03, want[13] = 0xEB;
  ecc::WspUpdate(want.data(), want.data() + 2048);
  EXPECT_EQ(page, want);
}

TEST_F(MtkWspRig, TracesAndFreesItsBuffers) {
  sim::ClearDebugLines();
  BBMgr_MTK_WSP* m = MakeWsp(Geometry::ThisBuild());
  EXPECT_EQ(m->SwapWord(0x1234), 0x3412);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  for (const char* line : {"BBMgr_MTK_WSP::ctor\n", "m_usBBTSize = 20\n", "m_usBitMaskSize = 128\n",
                           "BBMgr_MTK_WSP: dtor\n"})
    EXPECT_EQ(kit::TraceCount(line), 1u) << line;
}

}  // namespace
}  // namespace bbmtest
