// The DPS parameter-page scheme (0x54): the plain skip from block 0 below the
// last four programmed blocks, those four in the last four good blocks of
// each device, and page 0 of each of them rebuilt per socket with its block
// numbers moved past that socket's bad blocks and its Hamming codes
// recomputed. Scheme-level checks on the rig, then whole jobs on four sockets
// of this build's device with a standard FPGA. The expected pages are built
// here from the target's layout and code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "schemes/skip/BBMgr_Skip_DPS.h"
#include "sim/Host.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace {

constexpr u32 kDps = 0x54;
const char* const kFile = "..\\BBMgr_Skip_DPS";
const char* const kAllocText = "Allocation of DPS Failed.";

// ---- the target's parameter page, written out independently ----

u32 GetLe32(const std::vector<u8>& p, size_t at) {
  return (u32)p[at] | (u32)p[at + 1] << 8 | (u32)p[at + 2] << 16 | (u32)p[at + 3] << 24;
}
void PutLe32(std::vector<u8>& p, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) p[at + i] = (u8)(v >> (8 * i));
}
std::vector<u8> Le32(u32 v) { return {(u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)}; }

// Page byte of entry j: 48 bytes apart, entries 9..15 16 bytes further on.
size_t EntryAt(u32 j) { return j < 9 ? 104 + 48 * j : 120 + 48 * j; }

// The 24-bit code of 256 16-bit words: bit p of word k has address 16k + p;
// P(n, v) is the parity of the bits whose address bit n is v; the code is the
// pairs (P(n,0), P(n,1)) for n = 4..11, 0..3, each complemented, from bit 0.
u32 OracleCode(const u16* words) {
  int par[12][2] = {};
  for (u32 k = 0; k < 256; ++k)
    for (u32 p = 0; p < 16; ++p)
      if ((words[k] >> p) & 1u) {
        const u32 a = 16 * k + p;
        for (int n = 0; n < 12; ++n) par[n][(a >> n) & 1u] ^= 1;
      }
  const int order[12] = {4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3};
  u32 c = 0;
  for (int i = 0; i < 12; ++i) {
    c |= (u32)(1 - par[order[i]][0]) << (2 * i);
    c |= (u32)(1 - par[order[i]][1]) << (2 * i + 1);
  }
  return c;
}

// The parameter page a socket with the (ascending) bad blocks bad gets from
// the image page img.
std::vector<u8> OracleParamPage(std::vector<u8> page, const std::vector<u32>& bad) {
  u32 v = GetLe32(page, 52);
  for (u32 b : bad) {
    if (b > v) break;
    ++v;
  }
  PutLe32(page, 52, v);
  PutLe32(page, 68, (u32)bad.size());
  u32 e[16];
  for (u32 j = 0; j < 16; ++j) e[j] = GetLe32(page, EntryAt(j));
  u32 run = 14;
  for (u32 j = 1; j <= 14; ++j)
    if (e[j] <= e[j - 1]) {
      run = j;
      break;
    }
  for (u32 b : bad)
    for (u32 m = 0; m < run; ++m)
      if (b <= e[m]) ++e[m];
  for (auto it = bad.rbegin(); it != bad.rend(); ++it)
    if (*it >= e[15]) --e[15];
  for (u32 m = 0; m < run; ++m) PutLe32(page, EntryAt(m), e[m]);
  PutLe32(page, EntryAt(15), e[15]);
  for (u32 k = 0; k < 4; ++k) {
    u16 w[256];
    for (u32 m = 0; m < 256; ++m)
      w[m] = (u16)(page[528 * k + 2 * m] + 256 * page[528 * k + 2 * m + 1]);
    const u32 c = OracleCode(w);
    page[528 * k + 518] = (u8)c;
    page[528 * k + 519] = (u8)(c >> 8);
    page[528 * k + 520] = (u8)(c >> 16);
  }
  return page;
}

// Writes the fields of a parameter page into an image page.
struct Fields {
  u32 block_word;
  std::vector<u32> entries;  // E0, E1, ...; the rest 0
  u32 e15;
};
void PutFields(u8* page, const Fields& f) {
  std::vector<u8> p(page, page + 2112);
  PutLe32(p, 52, f.block_word);
  for (u32 j = 0; j < 15; ++j) PutLe32(p, EntryAt(j), j < f.entries.size() ? f.entries[j] : 0);
  PutLe32(p, EntryAt(15), f.e15);
  std::copy(p.begin(), p.end(), page);
}

// The oracle's own check against the code's known vectors: a single 1 at
// word address 0 and at word address 8.
TEST(DpsOracle, CodeMatchesKnownVectors) {
  u16 w[256] = {};
  EXPECT_EQ(OracleCode(w), 0xFFFFFFu);
  w[0] = 0x0001;
  EXPECT_EQ(OracleCode(w), 0xAAAAAAu);
  w[0] = 0x0100;
  EXPECT_EQ(OracleCode(w), 0x6AAAAAu);
}

}  // namespace

// =================== scheme-level checks on the rig ===================

namespace bbmtest {
namespace {

class DpsRig : public BbmTest {
 protected:
  BBMgr_Skip_DPS* MakeDps(const Geometry& g) {
    BadBlockMgr* m = Make(kDps, g);
    BBMgr_Skip_DPS* d = dynamic_cast<BBMgr_Skip_DPS*>(m);
    EXPECT_NE(d, nullptr);
    return d;
  }
  static Geometry Image(u32 img_blocks, Geometry g = Geometry::ThisBuild()) {
    g.img_blocks = img_blocks;
    return g;
  }
};

struct PlaceCase {
  const char* name;
  u32 img_blocks;
  std::vector<u32> bad[4];
  u32 prog, read;
  std::vector<std::pair<u32, std::vector<u32>>> placed;  // logical -> phys per socket
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class DpsPlacement : public DpsRig, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(DpsPlacement, PlacesTheSkipRangeAndTheLastFourBlocks) {
  const PlaceCase& c = GetParam();
  BBMgr_Skip_DPS* m = MakeDps(Image(c.img_blocks));
  ASSERT_EQ(PowerUpSeries(m, c.bad), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), c.prog);
  EXPECT_EQ(m->NumBlocksReadGet(), c.read);
  for (const auto& p : c.placed) {
    Placed got = Translate(m, p.first);
    ASSERT_FALSE(got.error.raised) << "logical " << p.first << ": " << got.error.code;
    EXPECT_EQ(std::vector<u32>(got.phys, got.phys + 4), p.second) << "logical " << p.first;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DpsPlacement,
    ::testing::Values(
        PlaceCase{"HundredBlocksNoBadBlocks",
                  100,
                  {},
                  100,
                  96,
                  {{0, {0, 0, 0, 0}},
                   {95, {95, 95, 95, 95}},
                   {96, {1020, 1020, 1020, 1020}},
                   {97, {1021, 1021, 1021, 1021}},
                   {98, {1022, 1022, 1022, 1022}},
                   {99, {1023, 1023, 1023, 1023}}}},
        PlaceCase{"BadBlock1022OnOneSocket",
                  100,
                  {{1022}, {}, {}, {}},
                  100,
                  96,
                  {{96, {1019, 1020, 1020, 1020}},
                   {97, {1020, 1021, 1021, 1021}},
                   {98, {1021, 1022, 1022, 1022}},
                   {99, {1023, 1023, 1023, 1023}}}},
        // The whole device's image: P = 1024 - 20.
        PlaceCase{"FullImageWithBadBlocksOnBothSides",
                  1024,
                  {{15, 25, 1022}, {}, {1020, 1021, 1022, 1023}, {0, 1023}},
                  1004,
                  1000,
                  {{14, {14, 14, 14, 15}},
                   {15, {16, 15, 15, 16}},
                   {24, {26, 24, 24, 25}},
                   {25, {27, 25, 25, 26}},
                   {999, {1001, 999, 999, 1000}},
                   {1000, {1019, 1020, 1016, 1019}},
                   {1001, {1020, 1021, 1017, 1020}},
                   {1002, {1021, 1022, 1018, 1021}},
                   {1003, {1023, 1023, 1019, 1022}}}},
        // Fewer than four blocks: nothing is read back, and every block is
        // a plain skip block.
        PlaceCase{"ThreeBlockImage",
                  3,
                  {{1}, {}, {0, 2}, {}},
                  3,
                  0,
                  {{0, {0, 0, 1, 0}}, {1, {2, 1, 3, 1}}, {2, {3, 2, 4, 2}}}},
        PlaceCase{"FourBlockImage",
                  4,
                  {{1022}, {}, {}, {}},
                  4,
                  0,
                  {{0, {1019, 1020, 1020, 1020}}, {3, {1023, 1023, 1023, 1023}}}}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

// The three-argument form skips only the bad blocks at or above its start.
TEST_F(DpsRig, SkipFromAStartIgnoresBadBlocksBelowIt) {
  BBMgr_Skip_DPS* m = MakeDps(Image(1024));
  const std::vector<u32> bad[4] = {{15, 25}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  u32 phys[4] = {};
  m->BlockNumTranslate(24, phys, 20);
  EXPECT_EQ(phys[0], 24u);
  m->BlockNumTranslate(25, phys, 20);
  EXPECT_EQ(phys[0], 26u);
  m->BlockNumTranslate(25, phys, 0);
  EXPECT_EQ(phys[0], 27u);
}

// A block past the programmed range has no place: error 40.
TEST_F(DpsRig, LogicalPastTheProgrammedRangeRaises40) {
  BBMgr_Skip_DPS* m = MakeDps(Image(100));
  const std::vector<u32> bad[4] = {};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Placed p = Translate(m, 100);
  EXPECT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, kFile);
}

// ---- the parameter pages ----

class DpsPages : public DpsRig {
 protected:
  // P = 100: blocks 96..99 are the parameter blocks; the window also holds
  // block 95.
  void SetUp() override {
    DpsRig::SetUp();
    m = MakeDps(Image(100, g));
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
  }
  std::vector<u8> Got(u8* data) { return std::vector<u8>(data, data + g.PageBytes()); }

  Geometry g = Geometry::ThisBuild();
  std::vector<u32> bad[4] = {{15, 25}, {1000, 1023}, {}, {3, 15, 25, 1000, 1022, 1023}};
  BBMgr_Skip_DPS* m = nullptr;
  Window w{g, 95, 5};
};

// Each socket's copy of page 0 is adjusted for its own list; the image page
// itself is left as it was.
TEST_F(DpsPages, AdjustsEachSocketsCopyOfPage0) {
  PutFields(w.At(96, 0), Fields{500, {10, 20, 30, 5}, 1023});
  const std::vector<u8> image = w.Page(96, 0);
  const std::vector<u8> before = w.buf;

  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
  u8* data[4] = {};
  Raised r = Catch([&] { m->PageDataGet(96, 0, mode, data, w.impi); });
  ASSERT_FALSE(r.raised) << r.code << " " << r.text;
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(w.buf, before) << "the image page was changed";

  std::vector<u8> s0 = Got(data[0]);
  // The fields, spelled out once.
  EXPECT_EQ(std::vector<u8>(s0.begin() + 52, s0.begin() + 56), Le32(502));
  EXPECT_EQ(std::vector<u8>(s0.begin() + 68, s0.begin() + 72), Le32(2));
  EXPECT_EQ(GetLe32(s0, 104), 10u);
  EXPECT_EQ(GetLe32(s0, 152), 21u);
  EXPECT_EQ(GetLe32(s0, 200), 32u);
  EXPECT_EQ(GetLe32(s0, 248), 5u);
  EXPECT_EQ(GetLe32(s0, 840), 1023u);
  std::vector<u8> s1 = Got(data[1]);
  EXPECT_EQ(GetLe32(s1, 52), 500u);
  EXPECT_EQ(GetLe32(s1, 840), 1022u);
  EXPECT_EQ(GetLe32(s1, 152), 20u);

  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(Got(data[s]), OracleParamPage(image, bad[s])) << "socket " << s;
    for (int t = 0; t < s; ++t) EXPECT_NE(data[s], data[t]);
  }
}

// Entries past the leading ascending run keep their image values, however
// many bad blocks lie below them; the run is at most 14 entries long.
TEST_F(DpsPages, AdjustsOnlyTheLeadingAscendingRun) {
  struct Case {
    std::vector<u32> entries;
    std::vector<u32> want;  // socket 3 (3, 15, 25, 1000, 1022, 1023)
  };
  const Case cases[] = {
      {{10, 20, 30, 5, 40}, {11, 22, 33, 5, 40}},
      {{4, 4, 100}, {5, 4, 100}},
      // An ascending run of all 15: only E0..E13 move, E14 stays. Bad
      // blocks are taken in list order against the moving value: E13 = 14
      // passes 3, and then 15 too.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 15}},
  };
  for (const Case& c : cases) {
    PutFields(w.At(97, 0), Fields{0, c.entries, 0});
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    m->PageDataGet(97, 0, mode, data, w.impi);
    std::vector<u8> s3 = Got(data[3]);
    for (u32 j = 0; j < c.want.size(); ++j) EXPECT_EQ(GetLe32(s3, EntryAt(j)), c.want[j]) << j;
    EXPECT_EQ(s3, OracleParamPage(w.Page(97, 0), bad[3]));
  }
}

// A zero page with one bit set in unit 2 (bit 8 of its word 0): that unit's
// code is 6AAAAA, the all-zero units' codes FFFFFF, low byte first.
TEST_F(DpsPages, WritesEachUnitsCodeLowByteFirst) {
  std::fill(w.At(98, 0), w.At(98, 0) + g.PageBytes(), 0);
  w.At(98, 0)[528 * 2 + 1] = 0x01;
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  m->PageDataGet(98, 0, mode, data, w.impi);
  const std::vector<u8> p = Got(data[2]);  // socket 2: no bad blocks
  const std::vector<u8> ones = {0xFF, 0xFF, 0xFF}, unit2 = {0xAA, 0xAA, 0x6A};
  for (u32 k = 0; k < 4; ++k)
    EXPECT_EQ(std::vector<u8>(p.begin() + 528 * k + 518, p.begin() + 528 * k + 521),
              k == 2 ? unit2 : ones)
        << "unit " << k;
  std::vector<u8> want(g.PageBytes(), 0);
  want[528 * 2 + 1] = 0x01;
  for (u32 k = 0; k < 4; ++k)
    for (u32 i = 0; i < 3; ++i) want[528 * k + 518 + i] = k == 2 ? unit2[i] : ones[i];
  EXPECT_EQ(p, want);
}

// Other pages of a parameter block, and page 0 of the block before them,
// are the image's own for every socket; a read gives the image's page.
TEST_F(DpsPages, LeavesEveryOtherPageToTheImage) {
  const std::pair<u32, u32> pages[] = {{96, 1}, {99, 63}, {95, 0}};
  for (const auto& bp : pages) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    u8* data[4] = {};
    m->PageDataGet(bp.first, bp.second, mode, data, w.impi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(data[s], w.At(bp.first, bp.second));
  }
  u8* dst = nullptr;
  m->PageDataGetRead(96, 0, dst, w.impi);
  EXPECT_EQ(dst, w.At(96, 0));
}

// The pages follow the current lists and image at every request.
TEST_F(DpsPages, RebuildsThePageAtEachRequest) {
  PutFields(w.At(99, 0), Fields{500, {10, 20, 30}, 1023});
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  m->PageDataGet(99, 0, mode, data, w.impi);
  EXPECT_EQ(GetLe32(Got(data[0]), 52), 502u);

  PutFields(w.At(99, 0), Fields{10, {10, 20, 30}, 1023});
  const std::vector<u32> other[4] = {{5}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, other), 0);
  m->PageDataGet(99, 0, mode, data, w.impi);
  EXPECT_EQ(Got(data[0]), OracleParamPage(w.Page(99, 0), {5}));
  EXPECT_EQ(GetLe32(Got(data[0]), 52), 11u);
  EXPECT_EQ(GetLe32(Got(data[0]), 68), 1u);
}

// A page longer than the parameter page: only its first 2112 bytes are
// adjusted, the rest is the image's.
TEST_F(DpsRig, AdjustsOnlyTheFirst2112BytesOfALongerPage) {
  const Geometry g = Geometry::Large4K();
  BBMgr_Skip_DPS* m = MakeDps(Image(100, g));
  const std::vector<u32> bad[4] = {{15, 25}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(g, 96, 1);
  PutFields(w.At(96, 0), Fields{500, {10, 20, 30, 5}, 4095});
  const std::vector<u8> image = w.Page(96, 0);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  m->PageDataGet(96, 0, mode, data, w.impi);
  std::vector<u8> got(data[0], data[0] + g.PageBytes());
  std::vector<u8> want = OracleParamPage(std::vector<u8>(image.begin(), image.begin() + 2112),
                                         bad[0]);
  want.insert(want.end(), image.begin() + 2112, image.end());
  EXPECT_EQ(got, want);
}

// ---- mark table, refusals and memory ----

TEST_F(DpsRig, GivesTheMarkTableOfSpareBytes0And53) {
  BBMgr_Skip_DPS* m = MakeDps(Geometry::ThisBuild());
  EXPECT_TRUE(m->HasSpecialBBmark());
  const u16* t = m->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  std::vector<u16> want(56, 0);
  want[0] = 3;
  want[53] = 3;
  want[54] = 15;
  EXPECT_EQ(std::vector<u16>(t, t + 56), want);
}

struct RefusedCase {
  const char* name;
  Geometry g;
  u32 refuse_alloc;  // the n-th MemAlloc of Initialize fails (0: none)
  u32 code;
  const char* text;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class DpsRefused : public DpsRig, public ::testing::WithParamInterface<RefusedCase> {};

// Each refusal raises its error at the first Initialize, and DeleteObj then
// leaves no host memory and no pool block behind.
TEST_P(DpsRefused, RaisesAndLeavesNothingAfterDeleteObj) {
  const RefusedCase& c = GetParam();
  BadBlockMgr* m = Construct(kDps, c.g);
  if (c.refuse_alloc) host().SetAllocFailure(host().AllocCalls() + c.refuse_alloc, false);
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(Delete(m), 0u) << "host memory left after DeleteObj";
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

const Geometry kThis = Geometry::ThisBuild();
INSTANTIATE_TEST_SUITE_P(
    Cases, DpsRefused,
    ::testing::Values(
        RefusedCase{"SixteenBitDevice", Geometry::Wide16(), 0, 553,
                    "device data width specified niether 16 nor 8!?"},
        RefusedCase{"SmallPage", Geometry::With(1024, 32, 512, 16, 8, 20), 0, 552,
                    "DPS parameter page needs pages of 2112 bytes or more"},
        RefusedCase{"MarkTableAllocation", kThis, 1, 553, kAllocText},
        RefusedCase{"FirstPageBuffer", kThis, 2, 553, kAllocText},
        RefusedCase{"LastPageBuffer", kThis, 5, 553, kAllocText}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// A later Initialize keeps the table and buffers; DeleteObj frees them all.
TEST_F(DpsRig, FreesEverythingAtDeleteObj) {
  BBMgr_Skip_DPS* m = MakeDps(Geometry::ThisBuild());
  const u16* table = m->GetSpecialBBmark();
  const u8* buf0 = m->m_page_buf_p[0];
  const size_t live = host().LiveBlocks();
  EXPECT_EQ(live, 5u);
  m->Initialize();
  EXPECT_EQ(host().LiveBlocks(), live);
  EXPECT_EQ(m->GetSpecialBBmark(), table);
  EXPECT_EQ(m->m_page_buf_p[0], buf0);
  const std::vector<u32> bad[4] = {{7}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

}  // namespace
}  // namespace bbmtest

// =================== whole jobs ===================

namespace enginetest {
namespace {

using Ranges = std::vector<std::pair<u32, u32>>;

class DpsJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kDps);
    cfg.host.window_blocks = 64;
  }
  // Both job maps hold only the given ranges.
  void MapsOf(const Ranges& ranges) {
    before_initialize = [this, ranges] {
      for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
        for (u32 b = 0; b < host().MapBlocks(); ++b) host().BlockSelect(map, b, In(ranges, b));
    };
  }
  static bool In(const Ranges& ranges, u32 b) {
    for (const auto& r : ranges)
      if (b >= r.first && b - r.first < r.second) return true;
    return false;
  }
  // An image of end blocks, a pattern in the main area of the blocks in the
  // ranges (0xFF elsewhere, like the host's padding), and the parameter
  // fields f in page 0 of the last four blocks.
  void ParamImage(u32 end, const Ranges& ranges, const Fields& f) {
    const u32 page_bytes = PageBytes();
    std::vector<u8>& img = cfg.host.image;
    img.assign((size_t)end * Pages() * page_bytes, 0xFF);
    for (u32 b = 0; b < end; ++b) {
      if (!In(ranges, b)) continue;
      for (u32 p = 0; p < Pages(); ++p) {
        u8* page = &img[(size_t)Row(b, p) * page_bytes];
        for (u32 i = 0; i < 2048; ++i) page[i] = (u8)(i * 7 + b * 13 + p * 29 + (i >> 8));
        page[0] = (u8)b;
        page[1] = (u8)(b >> 8);
        page[2] = (u8)p;
      }
    }
    for (u32 b = end - 4; b < end; ++b) PutFields(&img[(size_t)Row(b, 0) * page_bytes], f);
  }
  // Where logical l lies on a socket with the (ascending) bad blocks bad.
  static u32 Place(u32 l, const std::vector<u32>& bad, u32 prog, u32 dev) {
    if (l + 4 >= prog) {
      u32 n = prog - l, b = dev;
      while (n > 0) {
        --b;
        if (std::find(bad.begin(), bad.end(), b) == bad.end()) --n;
      }
      return b;
    }
    return kit::KthGood(bad, l);
  }
  // The layout of the mapped logical blocks on a socket: image blocks, the
  // parameter page on page 0 of the last four, nothing on the other blocks
  // from 0 to last.
  Layout Expected(const std::vector<u32>& bad, const Ranges& ranges, u32 prog, u32 last) {
    Layout l;
    for (u32 b = 0; b <= last; ++b) l[b] = Nothing();
    for (u32 lb = 0; lb < prog; ++lb) {
      if (!In(ranges, lb)) continue;
      const u32 phys = Place(lb, bad, prog, Blocks());
      if (lb + 4 < prog) {
        l[phys] = Img(lb);
        continue;
      }
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 0; p < Pages(); ++p)
        pages[p] = p == 0 ? OracleParamPage(ImagePage(lb, 0), bad) : ImagePage(lb, p);
      l[phys] = Pages(pages);
    }
    return l;
  }
};

const Ranges kPlacementMaps = {{0, 10}, {14, 3}, {24, 3}, {1000, 4}};

// Socket 0 with blocks 15, 25 and 1022 fully marked: its skip range moves
// past 15 and 25, the parameter blocks land in 1019, 1020, 1021, 1023, and
// their page 0 carries the adjusted fields; the other sockets keep the
// identity below and 1020..1023 at the end, with only the count and codes
// changed. The verify passes.
TEST_F(DpsJob, PlacesAndAdjustsTheParameterBlocks) {
  for (u32 b : {15u, 25u, 1022u}) MarkFully(0, b);
  MapsOf(kPlacementMaps);
  ParamImage(1004, kPlacementMaps, Fields{500, {10, 20, 30, 5}, 1023});
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1000u);
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());

  Layout s0 = Expected({15, 25, 1022}, kPlacementMaps, 1004, 30);
  const std::pair<u32, u32> moved[] = {{14, 14}, {15, 16}, {16, 17}, {24, 26}, {25, 27}, {26, 28}};
  for (const auto& lp : moved) EXPECT_TRUE(Holds(0, lp.first, lp.second));
  for (u32 b = 1016; b < 1024; ++b) s0.emplace(b, Nothing());
  EXPECT_TRUE(HoldsLayout(0, s0));
  Layout others = Expected({}, kPlacementMaps, 1004, 30);
  for (u32 b = 1016; b < 1020; ++b) others.emplace(b, Nothing());
  for (int d = 1; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, others)) << "DUT " << d + 1;

  // The fields of socket 0 as the target reads them.
  const struct {
    size_t at;
    std::vector<u8> bytes;
  } fields[] = {{52, {0xF6, 0x01, 0x00, 0x00}}, {68, {0x03, 0x00, 0x00, 0x00}},
                {104, {0x0A, 0x00, 0x00, 0x00}}, {152, {0x15, 0x00, 0x00, 0x00}},
                {200, {0x20, 0x00, 0x00, 0x00}}, {248, {0x05, 0x00, 0x00, 0x00}},
                {840, {0xFF, 0x03, 0x00, 0x00}}};
  const u32 phys0[4] = {1019, 1020, 1021, 1023};
  for (u32 i = 0; i < 4; ++i) {
    const std::vector<u8> page = DevicePage(0, phys0[i], 0);
    for (const auto& f : fields)
      EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), page.begin() + f.at))
          << "block " << phys0[i] << " byte " << f.at;
    const std::vector<u8> other = DevicePage(2, 1020 + i, 0);
    EXPECT_EQ(GetLe32(other, 52), 500u);
    EXPECT_EQ(GetLe32(other, 68), 0u);
    EXPECT_EQ(GetLe32(other, 152), 20u);
  }
}

// A read over image blocks 996..1003 reads 996..999 from each socket and
// leaves the parameter blocks' part of the window as the host filled it.
TEST_F(DpsJob, ReadLeavesOutTheParameterBlocks) {
  const Ranges maps = {{0, 4}, {996, 8}};
  MarkFully(0, 997);
  MapsOf(maps);
  ParamImage(1004, maps, Fields{500, {10, 20}, 1023});
  PoweredJob();
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(ReadsBack(d, 996, 8, [&](u32 l, u32 p) {
      return l < 1000 ? ImagePage(l, p) : std::vector<u8>();
    })) << "DUT " << d + 1;
}

// A verify that is part of a read-back job walks the P - 4 blocks only: a
// changed parameter page goes unnoticed there, but not by a plain verify.
TEST_F(DpsJob, ReadBackVerifyWalksTheReadRange) {
  const Ranges maps = {{0, 4}, {1000, 4}};
  MapsOf(maps);
  ParamImage(1004, maps, Fields{500, {10, 20}, 1023});
  PoweredJob();
  EraseProgramVerify(1004);
  ASSERT_TRUE(FailReports().empty());
  prog().Device(1)->Poke(Row(1023, 0), 100, {0x00});
  ASSERT_TRUE(Verify(0, 1004, AlgorithmTypes::DEV_OP_13).ok());
  EXPECT_TRUE(FailReports().empty());
  ASSERT_TRUE(Verify(0, 1004).ok());
  ASSERT_EQ(FailReports().size(), 1u);
  EXPECT_EQ(FailReports()[0].mask, 0x02);
}

// The bench's fully marked preset (DUT 1 none, DUT 2 block 3, DUT 3 blocks 5
// and 17, DUT 4 blocks 1 and 1023): every socket holds its own layout and
// parameter pages, and reads back the image over the P - 4 blocks.
TEST_F(DpsJob, LaysOutThePresetAndReadsItBack) {
  const Ranges maps = {{0, 20}, {996, 8}};
  UseMarkedPreset();
  MapsOf(maps);
  ParamImage(1004, maps, Fields{2, {1, 4, 17, 40, 3}, 1022});
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    const std::vector<u32> bad = MarkedBlocks(d);
    Layout l = Expected(bad, maps, 1004, 22);
    for (u32 b = 990; b < 1024; ++b) l.emplace(b, Nothing());
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, 20, [&](u32 lb, u32 p) { return ImagePage(lb, p); }))
        << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 996, 8, [&](u32 lb, u32 p) {
      return lb < 1000 ? ImagePage(lb, p) : std::vector<u8>();
    })) << "DUT " << d + 1;
  }
  // DUT 4's last parameter block moves down past its bad block 1023, and
  // its entry 15 (1022) moves down once for it.
  const std::vector<u8> last = DevicePage(3, 1022, 0);
  EXPECT_EQ(GetLe32(last, 840), 1021u);
  EXPECT_EQ(GetLe32(last, 68), 2u);
}

}  // namespace
}  // namespace enginetest
