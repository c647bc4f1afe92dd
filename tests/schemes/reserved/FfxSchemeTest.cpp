// The FlashFX block-map schemes on the rig: refused sizes, the map-block
// pair and the replacements at the edges of the reserved area, refused
// sockets, the 16-bit page and mark table, and the pool.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_Datalight_v3.h"
#include "schemes/reserved/BBMgr_Datalight_v41.h"
#include "schemes/reserved/BBMgr_Datalight_v41_OMAP.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reserved/FfxOracle.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgrDatalight_v3) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrDatalight_v41) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrDatalight_v41_OMAP) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kV3 = 0x4C, kV41 = 0xD2, kOmap = 0xD4;
const u32 kNone = 0xFFFF;  // no status byte
const u32 kMap = 0x7FFFFFFF, kBadRba = 0x7FFFFFFE, kMoved = 0x80000000;

class FfxRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 8192;
  }
  BadBlockMgr* MakeV3(const Geometry& g = Geometry::ThisBuild()) {
    Set("Bad block handling type", kV3);
    return MakeCaught(kV3, g, nullptr);
  }
  // Page 0 of logical block blk as delivered for socket s.
  std::vector<u8> MapPage(BadBlockMgr* m, u32 blk, int s) {
    Window w(Geometry::ThisBuild(), 0, 1);
    const Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    return std::vector<u8>(d.data[s], d.data[s] + m->m_page_sz_bytes);
  }
  size_t Lines(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

struct SizeCase {
  const char* name;
  Geometry g;
  const char* text;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

Geometry FewImageBlocks() {
  Geometry g = Geometry::ThisBuild();
  g.img_blocks = 23;
  return g;
}

class FfxSizes : public FfxRig, public ::testing::WithParamInterface<SizeCase> {};

// Layouts the map page cannot describe are refused in Initialize, and the
// scheme still leaves the pool and the host clean.
TEST_P(FfxSizes, RefusesInInitialize) {
  const SizeCase& c = GetParam();
  Set("Bad block handling type", kV3);
  Raised r;
  BadBlockMgr* m = MakeCaught(kV3, c.g, &r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, "..\\BBMgr_Datalight_v3.cpp");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    V3, FfxSizes,
    ::testing::Values(
        SizeCase{"SmallDevice", Geometry::Small(), "Too few blocks for the reserved block area"},
        SizeCase{"SmallPages8192", Geometry::With(8192, 32, 512, 16, 8, 192),
                 "Reserved block area too large for the block map page"},
        SizeCase{"FewImageBlocks", FewImageBlocks(), "Image blks too few for the RBA area"}),
    [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

struct EdgeCase {
  const char* name;
  std::vector<u32> bad;         // socket 0's bad blocks
  std::map<u32, u32> entries;   // expected entries besides the free ones
  u32 copy0;                    // physical block of copy 0
  std::map<u32, u32> moved;     // logical -> physical
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class FfxEdges : public FfxRig, public ::testing::WithParamInterface<EdgeCase> {};

// The pair takes the first two adjacent free blocks from the top, and the
// replacements take the free blocks from the top down, around the pair.
TEST_P(FfxEdges, PlacesPairAndReplacements) {
  const EdgeCase& c = GetParam();
  BadBlockMgr* m = MakeV3();
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {c.bad, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(MapPage(m, 1000, 0), ffxtest::Page(ffxtest::Header(), 0, c.entries));
  EXPECT_EQ(MapPage(m, 1001, 0), ffxtest::Page(ffxtest::Header(), 1, c.entries));
  EXPECT_EQ(Translate(m, 1000).phys[0], c.copy0);
  EXPECT_EQ(Translate(m, 1001).phys[0], c.copy0 + 1);
  EXPECT_EQ(Translate(m, 1000).phys[1], 1022u);
  for (const auto& mv : c.moved) {
    const Placed p = Translate(m, mv.first);
    EXPECT_EQ(p.phys[0], mv.second) << mv.first;
    EXPECT_EQ(p.phys[1], mv.first) << mv.first;
  }
}

INSTANTIATE_TEST_SUITE_P(
    V3, FfxEdges,
    ::testing::Values(
        EdgeCase{"NoBadBlocks", {}, {{0, kMap}, {1, kMap}}, 1022, {{7, 7}}},
        EdgeCase{"LastBlockBad",
                 {9, 1023},
                 {{0, kBadRba}, {1, kMap}, {2, kMap}, {3, kMoved + 9}},
                 1021,
                 {{9, 1020}, {10, 10}}},
        EdgeCase{"SecondLastBad",
                 {9, 12, 1022},
                 {{0, kMoved + 9}, {1, kBadRba}, {2, kMap}, {3, kMap}, {4, kMoved + 12}},
                 1020,
                 {{9, 1023}, {12, 1019}}}),
    [](const ::testing::TestParamInfo<EdgeCase>& i) { return std::string(i.param.name); });

// 22 listed blocks fit; 23 fail that socket alone with the line, and it
// gets no map (its map blocks go to the pair's default place).
TEST_F(FfxRig, TwentyThreeListedBlocksFailOnlyThatSocket) {
  BadBlockMgr* m = MakeV3();
  ASSERT_NE(m, nullptr);
  std::vector<u32> bad[4];
  for (u32 b = 0; b < 22; ++b) bad[0].push_back(100 + b);
  bad[1] = bad[0];
  bad[1].push_back(300);
  Raised r = Catch([&] { EXPECT_EQ(PowerUpSeries(m, bad), 0); });
  EXPECT_FALSE(r.raised) << r.text;
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x2);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Lines("Reserved block array too small, need:23 blocks on DUT2 \n"), 1u);
  // Socket 0: the 22 blocks fill entries 2..23 from the top down.
  const std::vector<u8> p0 = MapPage(m, 1000, 0);
  EXPECT_EQ(p0[32 + 4 * 23], 121);  // block 121 at entry 23, phys 1000
  EXPECT_EQ(Translate(m, 121).phys[0], 1000u);
  EXPECT_EQ(Translate(m, 1000).phys[1], 1022u);
  EXPECT_EQ(MapPage(m, 1000, 1), std::vector<u8>(m->m_page_sz_bytes, 0xFF));
}

// Bad blocks on every other block of the top leave no adjacent free pair:
// the socket fails with its line.
TEST_F(FfxRig, NoFreePairFailsTheSocket) {
  BadBlockMgr* m = MakeV3();
  ASSERT_NE(m, nullptr);
  std::vector<u32> bad[4];
  for (u32 b = 1001; b < 1024; b += 2) bad[2].push_back(b);
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x4);
  EXPECT_EQ(Lines("No free block pair for the block map on DUT3 \n"), 1u);
  EXPECT_EQ(MapPage(m, 1000, 2), std::vector<u8>(m->m_page_sz_bytes, 0xFF));
}

// On a 16-bit bus the whole map page sits pair-exchanged in the buffer, and
// the special mark table compares words 0 and 2.
TEST_F(FfxRig, WideBusExchangesPairsAndBuildsTheMarkTable) {
  BadBlockMgr* m = MakeV3(Geometry::Wide16());
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->HasSpecialBBmark());
  const u16* t = m->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::vector<u16>(t, t + 7), (std::vector<u16>{3, 0, 3, 0, 0, 0, 15}));
  const std::vector<u32> bad[4] = {{5}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::Wide16(), 0, 1);
  const Delivered d = PageData(m, w, 1000, 0);
  const std::vector<u8> got(d.data[0], d.data[0] + m->m_page_sz_bytes);
  const std::vector<u8> want = ffxtest::PairExchanged(
      ffxtest::Page(ffxtest::Header(), 0, {{0, kMap}, {1, kMap}, {2, kMoved + 5}}), 2048);
  EXPECT_EQ(std::vector<u8>(got.begin(), got.begin() + 8),
            (std::vector<u8>{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
  EXPECT_EQ(got, want);
}

// A refused mark table stops Initialize with 553 on a 16-bit bus.
TEST_F(FfxRig, RefusedMarkTableRaises) {
  Config().alloc_fail_at = 1;
  Set("Bad block handling type", kV3);
  Raised r;
  BadBlockMgr* m = MakeCaught(kV3, Geometry::Wide16(), &r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Allocation of BB mark table Failed.");
  EXPECT_EQ(Delete(m), 0u);
}

// The other pages of the map blocks are one 0xFF page for all sockets; a
// block past the copies is an assertion.
TEST_F(FfxRig, MapBlocksOtherPagesAndCopyAssertion) {
  BadBlockMgr* m = MakeV3();
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 0, 1);
  const Delivered d = PageData(m, w, 1001, 5);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  ASSERT_NE(d.data[0], nullptr);
  EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + m->m_page_sz_bytes),
            std::vector<u8>(m->m_page_sz_bytes, 0xFF));
  const Raised r = Catch([&] { PageData(m, w, 1002, 0); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: bmp_copy<2 && bmp_copy>=0");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}


struct V41Case {
  const char* name;
  std::vector<std::pair<const char*, u32>> settings;
  u32 status, ecc1, ecc2, sectors;  // the expected header spare
  std::vector<std::string> lines;
};
void PrintTo(const V41Case& c, std::ostream* os) { *os << c.name; }

class FfxV41Settings : public FfxRig, public ::testing::WithParamInterface<V41Case> {
 protected:
  std::vector<std::string> SchemeLines() {
    std::vector<std::string> v;
    for (const std::string& l : EventLog())
      if (l.rfind("Bad blocking scheme = ", 0) != 0 && l.rfind("Max user data size", 0) != 0)
        v.push_back(l);
    return v;
  }
};

// The settings place the status byte and the two code copies; a second
// request writes the same bytes, and data pages stay the image's.
TEST_P(FfxV41Settings, PlacesStatusAndCodes) {
  const V41Case& c = GetParam();
  Set("Bad block handling type", kV41);
  for (const auto& st : c.settings) Set(st.first, st.second);
  BadBlockMgr* m = MakeCaught(kV41, Geometry::ThisBuild(), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(SchemeLines(), c.lines);
  const std::vector<u32> bad[4] = {{}, {6}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const std::map<u32, u32> entries[2] = {{{0, kMap}, {1, kMap}},
                                         {{0, kMap}, {1, kMap}, {2, kMoved + 6}}};
  for (int s = 0; s < 2; ++s) {
    for (int copy = 0; copy < 2; ++copy) {
      const std::vector<u8> want = ffxtest::WithHeaderSpare(
          ffxtest::Page(ffxtest::Header(), copy, entries[s]), 2048, c.status, c.ecc1, c.ecc2,
          c.sectors);
      EXPECT_EQ(MapPage(m, 1000 + copy, s), want) << "socket " << s << " copy " << copy;
      EXPECT_EQ(MapPage(m, 1000 + copy, s), want) << "again, socket " << s << " copy " << copy;
    }
  }
  Window w(Geometry::ThisBuild(), 0, 8);
  for (u32 b = 0; b < 8; ++b) w.Fill(b, 0, (u8)(0x30 + b));
  const Delivered d = PageData(m, w, 6, 0);
  ASSERT_NE(d.data[0], nullptr);
  EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + m->m_page_sz_bytes), w.Page(6, 0));
}

const char* const kDefaultCopies =
    "Two copies of ECC result stored from #12 and #8 of spare area, 0 based.";

INSTANTIATE_TEST_SUITE_P(
    V41, FfxV41Settings,
    ::testing::Values(
        V41Case{"Defaults", {}, 7, 12, 8, 1,
                {kDefaultCopies,
                 "Block Status is stored at #7th byte of spare area, 0 based. will be updated"}},
        V41Case{"Copies32And16", {{"ECC1 store from", 32}, {"ECC2 store from", 16}}, 15, 32, 16, 4,
                {"Two copies of ECC result stored from #32 and #16 of spare area, 0 based.",
                 "Block Status is stored at #15th byte of spare area, 0 based. will be updated"}},
        V41Case{"Ecc2AtZero", {{"ECC2 store from", 0}}, kNone, 12, 0, 4,
                {"Two copies of ECC result stored from #12 and #0 of spare area, 0 based."}},
        V41Case{"PastTheSpareIgnored", {{"ECC1 store from", 62}}, 7, 12, 8, 1,
                {kDefaultCopies,
                 "Block Status is stored at #7th byte of spare area, 0 based. will be updated"}},
        V41Case{"HardwareEcc", {{"Hardware ECC", 1}}, 3, 12, 8, 0,
                {"HW ECC will be used for the header.",
                 "Block Status is stored at #3th byte of spare area, 0 based. will be updated"}},
        V41Case{"HeaderEccOff", {{"FlashFX: Header ECC", 0}}, kNone, 12, 8, 0,
                {kDefaultCopies,
                 "Block Status is stored at #7th byte of spare area, 0 based. will be updated"}},
        V41Case{"StatusInsideACopy", {{"Block Status Position", 9}}, 9, 12, 8, 1,
                {kDefaultCopies,
                 "Block Status is stored at #9th byte of spare area, 0 based. will be updated"}}),
    [](const ::testing::TestParamInfo<V41Case>& i) { return std::string(i.param.name); });

// On a 16-bit bus the status byte sits at buffer byte M + 7 and the codes,
// computed on the page in target order, sit pair-exchanged in the buffer.
TEST_F(FfxRig, V41WideBusPlacesCodesInTargetOrder) {
  Set("Bad block handling type", kV41);
  BadBlockMgr* m = MakeCaught(kV41, Geometry::Wide16(), nullptr);
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::Wide16(), 0, 1);
  const Delivered d = PageData(m, w, 1000, 0);
  const std::vector<u8> got(d.data[0], d.data[0] + m->m_page_sz_bytes);
  const std::vector<u8> target = ffxtest::WithHeaderSpare(
      ffxtest::Page(ffxtest::Header(), 0, {{0, kMap}, {1, kMap}}), 2048, kNone, 12, 8, 1);
  std::vector<u8> want = ffxtest::PairExchanged(target, target.size());
  want[2048 + 7] = 0x0F;
  EXPECT_EQ(got, want);
}

// OMAP: spare byte 3 of both copies is 0x00 in target order (buffer spare
// byte 2 on a 16-bit bus), everything else as the 3.0 page; the on-chip ECC
// from block 4 on.
TEST_F(FfxRig, OmapClearsSpareByteThreeAndAnswersOnChipEcc) {
  for (const Geometry& g : {Geometry::ThisBuild(), Geometry::Wide16()}) {
    Set("Bad block handling type", kOmap);
    BadBlockMgr* m = MakeCaught(kOmap, g, nullptr);
    ASSERT_NE(m, nullptr);
    const std::vector<u32> bad[4] = {};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    const bool wide = g.bus_width == 16;
    for (int copy = 0; copy < 2; ++copy) {
      Window w(g, 0, 1);
      const Delivered d = PageData(m, w, 1000 + copy, 0);
      const std::vector<u8> got(d.data[3], d.data[3] + m->m_page_sz_bytes);
      std::vector<u8> want = ffxtest::Page(ffxtest::Header(), copy, {{0, kMap}, {1, kMap}});
      if (wide) want = ffxtest::PairExchanged(want, 2048);
      want[2048 + (wide ? 2 : 3)] = 0x00;
      EXPECT_EQ(got, want) << "wide " << wide << " copy " << copy;
    }
    for (int b : {0, 3}) EXPECT_EQ(m->QueryExpOnChipECCState(b), 0) << b;
    for (int b : {4, 1000}) EXPECT_EQ(m->QueryExpOnChipECCState(b), 0xF) << b;
    EXPECT_EQ(Lines("OMAP ECC result store from #2 byte of spare area, 0 based.\n"), 1u);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// "ECC store from" must leave room for the target's codes: 51 is taken on
// a 2048 + 64 page, 52 is reported and the default stays.
TEST_F(FfxRig, OmapChecksEccStoreFrom) {
  for (u32 v : {51u, 52u}) {
    Set("Bad block handling type", kOmap);
    Set("ECC store from", v);
    BadBlockMgr* m = MakeCaught(kOmap, Geometry::ThisBuild(), nullptr);
    ASSERT_NE(m, nullptr);
    const bool taken = v == 51;
    EXPECT_EQ(Lines("WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n"),
              taken ? 0u : 1u);
    EXPECT_EQ(Lines(taken ? "OMAP ECC result store from #51 byte of spare area, 0 based.\n"
                          : "OMAP ECC result store from #2 byte of spare area, 0 based.\n"),
              1u);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// 0xD2 built by id on a record that covers part of a device, while another
// scheme lives in the pool: its counts, its map blocks in the record's
// numbering and its map page come from the record alone, and both objects
// leave the pool and the host clean.
TEST_F(FfxRig, V41AsAnInnerSchemeUsesOnlyItsRecord) {
  Set("Bad block handling type", 0x6C);
  Set("MON: Number of Reserved blocks", 16);
  BadBlockMgr* outer = MakeCaught(0x6C, Geometry::ThisBuild(), nullptr);
  ASSERT_NE(outer, nullptr);
  BadBlockMgr::BB_QUERY_FP q = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0xD2, &q));
  Geometry g = Geometry::ThisBuild();
  g.blocks = g.img_blocks = 1013;
  BadBlockMgr::BB_SCHEME_PARAMS p = Params(g);
  BadBlockMgr* inner = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &p, &inner));
  ASSERT_NE(inner, nullptr);
  const Raised r = Catch([&] { inner->Initialize(); });
  ASSERT_FALSE(r.raised) << r.text;
  EXPECT_EQ(inner->m_blk_bad_max, 23u);
  EXPECT_EQ(inner->NumBlocksReadGet(), 990u);
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 990));
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 991));
  const std::vector<u32> bad[4] = {};
  EXPECT_EQ(PowerUpSeries(inner, bad), 0);
  EXPECT_EQ(Translate(inner, 990).phys[0], 1011u);
  const std::vector<u8> page = MapPage(inner, 990, 0);
  EXPECT_EQ(std::vector<u8>(page.begin() + 8, page.begin() + 12),
            (std::vector<u8>{0xDE, 0x03, 0x00, 0x80}));
  EXPECT_EQ(std::vector<u8>(page.begin() + 26, page.begin() + 28), (std::vector<u8>{0x17, 0x80}));
  Delete(outer);
  inner->DeleteObj();
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(host().LiveBlocks(), 0u);
}

}  // namespace
}  // namespace bbmtest
