// MPF MECC (0xEA) on the rig: its table page in the interleaved format with
// the 4-byte Hamming code of units 0 and 1, the 16-bit page, tables off,
// the geometry refusal, the listing form, the read-back placement and
// lines, the own-block rule, and refused host memory. Also the interleaved
// page format itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_MPF_MECC.h"
#include "schemes/bbt/NfcInterleavedPage.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/NfcRigFixture.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_MPF_MECC) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Bytes;
using bbt0test::Partitions;

const u32 kMecc = 0xEA;
const char* const kMeccFile = "..\\BBMgr_MPF_MECC";
const Partitions kParts1024 = {{0, 511, 500}, {512, 1019, 500}, {1020, 1023, 2}};

class NfcMeccTest : public NfcRigTest {
 protected:
  std::vector<u8> TablePage(const Geometry& g, const std::vector<u32> (&bad)[4], u32 blk) {
    return NfcRigTest::TablePage(kMecc, g, bad[0], blk);
  }
};

TEST(NfcInterleavedPageTest, PlacesDataAndSpareBytesUnitByUnit) {
  EXPECT_EQ(NfcInterleavedPage::UnitAt(3), 1584u);
  EXPECT_EQ(NfcInterleavedPage::DataAt(0), 0u);
  EXPECT_EQ(NfcInterleavedPage::DataAt(511), 511u);
  EXPECT_EQ(NfcInterleavedPage::DataAt(512), 528u);
  EXPECT_EQ(NfcInterleavedPage::DataAt(2047), 2095u);
  EXPECT_EQ(NfcInterleavedPage::SpareAt(0), 512u);
  EXPECT_EQ(NfcInterleavedPage::SpareAt(7), 519u);
  EXPECT_EQ(NfcInterleavedPage::SpareAt(16), 1040u);
  EXPECT_EQ(NfcInterleavedPage::SpareAt(63), 2111u);
  // A view whose byte i holds i's position tag: data d = d & 0xFF, spare j = j.
  std::vector<u8> view(2112), page(2112, 0xEE);
  for (u32 d = 0; d < 2048; ++d) view[d] = (u8)(d * 7);
  for (u32 j = 0; j < 64; ++j) view[2048 + j] = (u8)(0xC0 | j);
  NfcInterleavedPage::Interleave(view.data(), page.data());
  for (u32 u = 0; u < 4; ++u) {
    for (u32 n = 0; n < 512; ++n) ASSERT_EQ(page[528 * u + n], (u8)((512 * u + n) * 7)) << u << " " << n;
    for (u32 j = 0; j < 16; ++j) ASSERT_EQ(page[528 * u + 512 + j], (u8)(0xC0 | (16 * u + j))) << u << " " << j;
  }
}

struct MeccPageCase {
  const char* name;
  Geometry g;
  std::vector<u32> bad;  // socket 0's
  u32 blk;               // 0: the device's last block
  std::map<u32, u8> bytes;  // every other byte of the page is FF
};

void PrintTo(const MeccPageCase& c, std::ostream* os) { *os << c.name; }

class MeccPageTest : public NfcMeccTest, public ::testing::WithParamInterface<MeccPageCase> {};

TEST_P(MeccPageTest, HoldsMarkerBitmapAndCodes) {
  const MeccPageCase& c = GetParam();
  const std::vector<u32> bad[4] = {c.bad, {}, {}, {}};
  const u32 blk = c.blk == 0 ? c.g.blocks - 1 : c.blk;
  const std::vector<u8> page = TablePage(c.g, bad, blk);
  ASSERT_EQ(page.size(), 2112u);
  std::vector<u8> want(2112, 0xFF);
  for (const auto& b : c.bytes) want[b.first] = b.second;
  EXPECT_EQ(page, want);
}

std::map<u32, u8> With(std::map<u32, u8> base, const std::map<u32, u8>& more) {
  for (const auto& b : more) base[b.first] = b.second;
  return base;
}
const std::map<u32, u8> kMain = {{512, 0x42}, {513, 0x62}, {514, 0x74}, {515, 0x30}, {516, 0x01}};
const std::map<u32, u8> kMirror = {{512, 0x31}, {513, 0x74}, {514, 0x62}, {515, 0x42}, {516, 0x01}};

INSTANTIATE_TEST_SUITE_P(
    Cases, MeccPageTest,
    ::testing::Values(
        // The code of an all-FF unit is FF FF FF FF.
        MeccPageCase{"NoBadBlocksMain", Geometry(), {}, 0, kMain},
        MeccPageCase{"NoBadBlocksMirror", Geometry(), {}, 1022, kMirror},
        MeccPageCase{"Block5", Geometry(), {5}, 0,
                     With(kMain, {{1, 0xF3}, {519, 0xFF}, {520, 0xFE}, {521, 0xFF}, {522, 0xFE}})},
        MeccPageCase{"Block2048In4096", Geometry::With(4096, 4, 2048, 64, 8, 20), {2048}, 0,
                     With(kMain, {{528, 0xFC}, {1047, 0xFF}, {1048, 0xFE}, {1049, 0xFF}, {1050, 0xFE}})}),
    [](const ::testing::TestParamInfo<MeccPageCase>& i) { return std::string(i.param.name); });

// 16-bit: the marker lies pair-swapped on the page, and the codes are those
// of the swapped bytes (taken here with the library over the expected page).
TEST_F(NfcMeccTest, SixteenBitPageIsSwappedBeforeItIsCoded) {
  const std::vector<u32> bad[4] = {{5}, {}, {}, {}};
  const std::vector<u8> page = TablePage(Geometry::Wide16(), bad, 1023);
  ASSERT_EQ(page.size(), 2112u);
  std::vector<u8> want(2112, 0xFF);
  want[0] = 0xF3;  // block 5: bitmap byte 1 = F3, moved to byte 0
  const u8 marker[8] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF, 0xFF};
  std::copy(marker, marker + 8, want.begin() + 512);
  EXPECT_EQ(Bytes(page, 512, 7), Bytes(want, 512, 7));
  ASSERT_TRUE(ecc::MeccCode512(want.data(), want.data() + 519, 0));
  ASSERT_TRUE(ecc::MeccCode512(want.data(), want.data() + 1047, 528));
  EXPECT_EQ(page, want);
}

// Tables off: the top blocks carry the image's page 0, with no page line.
TEST_F(NfcMeccTest, TablesOffGiveTheImagePage) {
  Use(kParts1024, {{"BBT Enabled", 1}});
  BadBlockMgr* m = Make(kMecc, Geometry());
  const std::vector<u32> bad[4] = {{5}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry(), 1020, 4);
  w.Fill(1023, 0, 0x5A);
  Delivered got = PageData(m, w, 1023, 0);
  EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  ASSERT_NE(got.data[0], nullptr);
  EXPECT_EQ(std::vector<u8>(got.data[0], got.data[0] + 2112), std::vector<u8>(2112, 0x5A));
  EXPECT_EQ(LoggedStarting("PageDataGet Blk:"), 0u);
}

TEST_F(NfcMeccTest, TablesOnPostThePageLine) {
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  TablePage(Geometry(), bad, 1023);
  EXPECT_TRUE(Logged("PageDataGet Blk:1023 P:0 S:2112 BBT-enabled? 0"));
}

struct GeometryCase {
  const char* name;
  Geometry g;
  u32 bbt_enabled;
  bool refused;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class MeccGeometryTest : public NfcMeccTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(MeccGeometryTest, RefusesWhatThePageCannotHold) {
  const GeometryCase& c = GetParam();
  UseFor(c.g, {{"BBT Enabled", c.bbt_enabled}});
  Raised r;
  MakeCaught(kMecc, c.g, &r);
  EXPECT_EQ(r.raised, c.refused);
  if (!c.refused) return;
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "MECC BB-table needs 2048+64 byte pages and at most 4096 blocks");
  EXPECT_EQ(r.file, kMeccFile);
  // Refused right after the banner: the job map was never touched.
  EXPECT_TRUE(FlagCalls().empty());
  EXPECT_EQ(LoggedStarting("BBMgr_MPF_MECC was built on "), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeccGeometryTest,
    ::testing::Values(GeometryCase{"SmallPage", Geometry::With(1024, 32, 512, 16, 8, 20), 0, true},
                      GeometryCase{"Blocks4097", Geometry::With(4097, 4, 2048, 64, 8, 20), 0, true},
                      GeometryCase{"Blocks4096", Geometry::With(4096, 4, 2048, 64, 8, 20), 0, false},
                      GeometryCase{"SmallPageTablesOff", Geometry::With(1024, 32, 512, 16, 8, 20), 1, false}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

// The listing always names the block a listed block is mapped to, also a
// table-partition block that stays in place.
TEST_F(NfcMeccTest, ListingAlwaysNamesTheTarget) {
  Use(kParts1024);
  BadBlockMgr* m = Make(kMecc, Geometry());
  const std::vector<u32> bad[4] = {{5, 1021}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Logged("SKT:4, Blocks mapped 5 --> 6"));
  EXPECT_TRUE(Logged("SKT:4, Blocks mapped 1021 --> 1021"));
  EXPECT_EQ(LoggedStarting("SKT:4, Blocks mapped 1021 --> Not used"), 0u);
  EXPECT_EQ(static_cast<BBMgr_MPF_MECC*>(m)->GetNumBlocksPreProg(), 1u);
}

// ---- the read-back ----

class MeccReadBackTest : public NfcMeccTest {
 protected:
  int Analyze(BadBlockMgr* m, int idx, u32 s, const std::vector<u8>& page) {
    std::vector<std::vector<u16>> values(4, std::vector<u16>(2112, 0x00FF));
    if (!page.empty()) values[s].assign(page.begin(), page.end());
    u16* data[4] = {values[0].data(), values[1].data(), values[2].data(), values[3].data()};
    return m->BB_TableAnalyzeResult(idx, data);
  }
  static std::vector<u8> TargetPage(const std::map<u32, u8>& bitmap) {
    std::vector<u8> page(2112, 0xFF);
    const u8 marker[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
    std::copy(marker, marker + 6, page.begin() + 512);
    for (const auto& b : bitmap) page[b.first] = b.second;
    return page;
  }
  static std::set<u32> BadOn(GmpfBbtFramework* m, u32 s) {
    std::vector<u8> info(m->m_dev_blocks);
    EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
    std::set<u32> v;
    for (u32 b = 0; b < info.size(); ++b)
      if (info[b] & (1u << s)) v.insert(b);
    return v;
  }
};

// Table byte 1100 lies at page byte 1116: only unit 0's spare is passed over.
TEST_F(MeccReadBackTest, ReadsTheBitmapPastUnitZerosSpare) {
  UseFor(Geometry::With(8192, 4, 2048, 64, 8, 20), {{"BBT Enabled", 1}});
  auto* m = static_cast<GmpfBbtFramework*>(Make(kMecc, Geometry::With(8192, 4, 2048, 64, 8, 20)));
  m->BB_InitialHandleBBMark();
  EXPECT_EQ(Analyze(m, 2, 1, TargetPage({{1116, 0xCF}, {1132, 0x00}, {7, 0x3F}})), 1);
  EXPECT_EQ(BadOn(m, 1), (std::set<u32>{31, 4402, 4464, 4465, 4466, 4467}));
}

// The lines by debug level: the search line at index 0 (and up to 9 above
// level 2), the page line above level 1, the found line at level 1 and up.
TEST_F(MeccReadBackTest, PostsItsSearchLines) {
  for (u32 level : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Use(kParts1024, {{"Debug Messages in Eventlog", level}});
    BadBlockMgr* m = Make(kMecc, Geometry());
    m->BB_InitialHandleBBMark();
    for (int i = 0; i < 4; ++i) Analyze(m, i, 2, i == 1 ? TargetPage({}) : std::vector<u8>{});
    EXPECT_EQ(Analyze(m, 4, 2, {}), 0);
    EXPECT_EQ(Logged("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#0 Blk#:3fc Psize:800"), level != 0);
    EXPECT_EQ(LoggedStarting("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#"), level == 0 ? 0u : level > 2 ? 5u : 1u);
    EXPECT_EQ(Logged("BBMgr_MPF_MECC- Hello=>Dut:2 Page:3fd indx:1 p_size:800 A_dut:f dut:2,42 62"), level > 1);
    EXPECT_EQ(LoggedStarting("BBMgr_MPF_MECC- Hello=>"), level > 1 ? 16u : 0u);
    EXPECT_EQ(Logged("BB-Signature found in device: 2  block: 1021  index: 1"), level != 0);
    Stop();
  }
}

// A table that lists its own block: at debug level 1 the main table block
// is selected for erase and program, with its line; at level 0 nothing.
TEST_F(MeccReadBackTest, OwnBlockSelectsTheMainTableBlock) {
  for (u32 level : {0u, 1u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Use(kParts1024, {{"Debug Messages in Eventlog", level}});
    auto* m = static_cast<GmpfBbtFramework*>(Make(kMecc, Geometry()));
    m->BB_InitialHandleBBMark();
    const size_t before = FlagCalls().size();
    EXPECT_EQ(Analyze(m, 0, 1, TargetPage({{255, 0xFC}})), 1);  // block 1020, read at index 0
    const std::vector<FlagCall> calls(FlagCalls().begin() + (long)before, FlagCalls().end());
    EXPECT_EQ(Logged("BBmark found: s:3 b:1020 i:0, Enabling Erase & Program for BBTABLE block."), level == 1);
    if (level == 0) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 3u);
      EXPECT_EQ(calls[0].map, BLOCK_MAP_ERASE);
      EXPECT_EQ(calls[1].map, BLOCK_MAP_PROGRAM);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(calls[k].block, 1023u);
        EXPECT_TRUE(calls[k].on);
      }
      EXPECT_TRUE(calls[2].apply);
    }
    EXPECT_TRUE(BadOn(m, 1).empty());
    Stop();
  }
}

struct AllocCase {
  const char* name;
  u32 id;
  const char* file;
};

void PrintTo(const AllocCase& c, std::ostream* os) { *os << c.name; }

class NfcAllocTest : public NfcRigTest, public ::testing::WithParamInterface<AllocCase> {};

// Four table pages, the table info, four maps and the mark table.
TEST_P(NfcAllocTest, EveryRefusedAllocationRaisesAndLeavesNothing) {
  u32 n = 1;
  for (;; ++n) {
    Config().alloc_fail_at = n;
    Use(kParts1024);
    const int pool_before = PoolLive();
    BadBlockMgr* m = Construct(GetParam().id, Geometry());
    Raised r = Catch([&] { m->Initialize(); });
    if (!r.raised) {
      EXPECT_EQ(Delete(m), 0u);
      Stop();
      break;
    }
    EXPECT_EQ(r.code, 553u) << n;
    EXPECT_EQ(r.text, "Malloc is not successful.") << n;
    EXPECT_EQ(r.file, GetParam().file) << n;
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), pool_before) << n;
    Stop();
  }
  EXPECT_EQ(n, 11u);
  Config().alloc_fail_at = 0;
}

INSTANTIATE_TEST_SUITE_P(Members, NfcAllocTest,
                         ::testing::Values(AllocCase{"Mecc", kMecc, kMeccFile},
                                           AllocCase{"Imx35", 0xDC, "..\\BBMgr_GMPF_NFC_IMX35_BBT"}),
                         [](const ::testing::TestParamInfo<AllocCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace bbmtest
