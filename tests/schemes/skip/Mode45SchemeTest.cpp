// The list-page skip schemes MODE4 (0x35) and MODE5 (0x48) on the scheme
// rig: block counts and translations with and without "device blocks
// offset", the list page bytes, the job-map edits, the refusal of sockets
// whose good blocks cannot hold the layout, page-data limits, and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_MODE4.h"
#include "schemes/skip/BBMgr_MODE5.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/skip/Mode45Oracle.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_MODE4) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_MODE5) <= LM_Phapi::kPsHeapSize, "pool");

using mode45oracle::kMode4;
using mode45oracle::kMode5;
constexpr int kRead = AlgorithmTypes::READ;
const char* const kOffset = "device blocks offset";

std::string FileOf(u32 id) { return id == kMode4 ? "..\\BBMgr_MODE4" : "..\\BBMgr_MODE5"; }

// The list page on this build's page.
std::vector<u8> ListPage(u32 id, const std::vector<u32>& bad, u32 page_bytes = kPageBytes) {
  return mode45oracle::ListPage(id, bad, page_bytes);
}

class Mode45Test : public BbmTest {
 protected:
  // Every page of the block at index blk, as the scheme hands it out.
  struct Got {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    Raised error;
  };
  Got PageOf(BadBlockMgr* m, u32 blk, u32 page, ImagePageInfo& impi) {
    Got g;
    g.error = Catch([&] { m->PageDataGet(blk, page, g.mode, g.data, impi); });
    return g;
  }
  // Socket s's list page as the scheme hands it out at index blk, page p.
  ::testing::AssertionResult HandsOut(BadBlockMgr* m, u32 blk, u32 page, u32 s,
                                      const std::vector<u8>& want) {
    ImagePageInfo none{};
    Got g = PageOf(m, blk, page, none);
    if (g.error.raised) return ::testing::AssertionFailure() << "raised " << g.error.code;
    if (g.mode != BadBlockMgr::DATA_MODE_PER_SOCKET)
      return ::testing::AssertionFailure() << "not per socket";
    if (g.data[s] == nullptr) return ::testing::AssertionFailure() << "no buffer for socket " << s;
    for (size_t i = 0; i < want.size(); ++i)
      if (g.data[s][i] != want[i])
        return ::testing::AssertionFailure() << "socket " << s << " page " << page << " byte " << i
                                             << ": 0x" << std::hex << (int)g.data[s][i] << ", want 0x"
                                             << (int)want[i];
    return ::testing::AssertionSuccess();
  }
  // The physical block of socket s, or ~0 when the translation raised.
  u32 PhysOf(BadBlockMgr* m, u32 idx, u32 s) {
    Placed p = Translate(m, idx);
    return p.error.raised ? ~0u : p.phys[s];
  }
};

// ---- counts, translations and offsets ----

struct CountCase {
  const char* name;
  u32 id;
  u32 img_blocks;
  u32 offset;  // ~0: setting absent
  u32 prog, read;
  u32 list_index;  // ~0: no list block
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Mode45Count : public Mode45Test, public ::testing::WithParamInterface<CountCase> {};

// Socket 1 has bad blocks 2 and 6; the others none. Image block b lies at
// logical b + offset + 1 (the (b + offset + 2)-th good block), and the list
// block, when there is one, at logical 0.
TEST_P(Mode45Count, CountsAndPlacesEveryBlock) {
  const CountCase& c = GetParam();
  if (c.offset != ~0u) Set(kOffset, c.offset);
  BadBlockMgr* m = Make(c.id, c.img_blocks);
  const std::vector<u32> bad[4] = {{}, {2, 6}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), c.prog);
  EXPECT_EQ(m->NumBlocksReadGet(), c.read);
  const u32 k = c.offset == ~0u ? 0 : c.offset;
  // The oracle: the (l + 1)-th good block of socket 1.
  auto good = [](u32 l) {
    u32 b = 0;
    for (u32 seen = 0;; ++b)
      if (b != 2 && b != 6 && seen++ == l) return b;
  };
  for (u32 idx : {0u, 1u, 2u, 5u, c.prog - 2, c.prog - 1}) {
    const u32 logical = idx == c.list_index ? 0 : idx + k + 1;
    EXPECT_EQ(PhysOf(m, idx, 0), logical) << "index " << idx;
    EXPECT_EQ(PhysOf(m, idx, 1), good(logical)) << "index " << idx;
  }
  // Only the list index hands out per-socket pages.
  if (c.list_index != ~0u) {
    EXPECT_TRUE(HandsOut(m, c.list_index, 0, 1, ListPage(c.id, {2, 6})));
  } else {
    Window w(Geometry::ThisBuild(), c.prog - 1, 1);
    Got g = PageOf(m, c.prog - 1, 0, w.impi);
    ASSERT_FALSE(g.error.raised);
    EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(g.data[1], w.At(c.prog - 1, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rig, Mode45Count,
    ::testing::Values(
        // MODE4 adds the list block to the image; MODE5 puts it in place of
        // the last image block when the image is the smaller value.
        CountCase{"Mode4Image100", kMode4, 100, ~0u, 101, 100, 100},
        CountCase{"Mode5Image100", kMode5, 100, ~0u, 100, 100, 99},
        CountCase{"Mode4Image2000", kMode4, 2000, ~0u, 1005, 1004, 1004},
        CountCase{"Mode5Image2000", kMode5, 2000, ~0u, 1005, 1004, 1004},
        CountCase{"Mode4OffsetZeroSet", kMode4, 100, 0, 101, 100, 100},
        CountCase{"Mode4Offset3", kMode4, 2000, 3, 1001, 1001, ~0u},
        CountCase{"Mode5Offset3", kMode5, 2000, 3, 1001, 1001, ~0u},
        CountCase{"Mode5Offset3ShortImage", kMode5, 100, 3, 100, 100, ~0u}),
    [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

// Offset 3: image block 0 goes to the 5th good block.
TEST_F(Mode45Test, OffsetThreePutsImageBlockZeroOnTheFifthGoodBlock) {
  for (u32 id : {kMode4, kMode5}) {
    Set(kOffset, 3);
    BadBlockMgr* m = Make(id, 2000);
    const std::vector<u32> bad[4] = {{1}, {}, {0, 4}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0) << id;
    Placed p = Translate(m, 0);
    ASSERT_FALSE(p.error.raised);
    EXPECT_EQ(p.phys[0], 5u) << id;
    EXPECT_EQ(p.phys[1], 4u) << id;
    EXPECT_EQ(p.phys[2], 6u) << id;
    Stop();
  }
}

struct MapCase {
  const char* name;
  u32 id;
  u32 img_blocks;
  u32 offset;
  int selected;  // index selected in both maps; -1: no map edit
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class Mode45Maps : public Mode45Test, public ::testing::WithParamInterface<MapCase> {};

// The host deselected every block; MODE5 selects index NumBlocksProgGet() - 1
// in both maps with one apply, MODE4 touches no map.
TEST_P(Mode45Maps, SelectsTheListIndexInBothMaps) {
  const MapCase& c = GetParam();
  Set("Bad block handling type", c.id);
  Set(kOffset, c.offset);
  for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
    for (u32 b = 0; b < host().MapBlocks(); ++b) host().BlockSelect(map, b, false);
  Make(c.id, c.img_blocks);
  u32 selected[2] = {0, 0};
  for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
    for (u32 b = 0; b < host().MapBlocks(); ++b)
      if (host().BlockSelected(map, b)) {
        ++selected[map];
        EXPECT_EQ((int)b, c.selected) << "map " << map;
      }
  const u32 want = c.selected < 0 ? 0 : 1;
  EXPECT_EQ(selected[0], want);
  EXPECT_EQ(selected[1], want);
  if (c.id == kMode5)
    EXPECT_EQ(host().Applies(), std::vector<u32>{2 * want});
  else
    EXPECT_TRUE(host().Applies().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rig, Mode45Maps,
    ::testing::Values(MapCase{"Mode5FullImage", kMode5, 1024, 0, 1004},
                      MapCase{"Mode5ShortImage", kMode5, 100, 0, 99},
                      MapCase{"Mode5Offset3", kMode5, 1024, 3, 1000},
                      // Offset 1004 leaves no block: nothing to select.
                      MapCase{"Mode5NoRoom", kMode5, 1024, 1004, -1},
                      MapCase{"Mode4", kMode4, 1024, 0, -1}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

// An offset past the room the allowed bad blocks leave would wrap the count.
TEST_F(Mode45Test, OffsetPastTheRoomOfTheDeviceIsRefused) {
  for (u32 id : {kMode4, kMode5}) {
    Set(kOffset, 1005);
    Raised r = Catch([&] { Make(id, 1024); });
    EXPECT_TRUE(r.raised) << id;
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Parameter out of range: device blocks offset");
    EXPECT_EQ(r.file, FileOf(id));
    EXPECT_TRUE(host().Applies().empty());
    Stop();
    // The largest value still leaves a count of 0 without wrapping.
    Set(kOffset, 1004);
    BadBlockMgr* m = nullptr;
    ASSERT_FALSE(Catch([&] { m = Make(id, 1024); }).raised) << id;
    EXPECT_EQ(m->NumBlocksProgGet(), 0u);
    EXPECT_EQ(m->NumBlocksReadGet(), 0u);
    Stop();
  }
}

// ---- list pages ----

// Socket 0 has blocks 5 and 300 bad; the others none. Every page of the list
// block, 0 to the last, carries the same page.
TEST_F(Mode45Test, ListPagesCarryEachSocketsOwnList) {
  for (u32 id : {kMode4, kMode5}) {
    BadBlockMgr* m = Make(id, 1024);
    const std::vector<u32> bad[4] = {{300, 5}, {}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    const u32 list = m->NumBlocksProgGet() - 1;
    EXPECT_EQ(list, 1004u);
    for (u32 page : {0u, 1u, 31u, 63u}) {
      EXPECT_TRUE(HandsOut(m, list, page, 0, ListPage(id, {5, 300}))) << id;
      for (u32 s = 1; s < 4; ++s) EXPECT_TRUE(HandsOut(m, list, page, s, ListPage(id, {}))) << id;
    }
    Stop();
  }
}

TEST_F(Mode45Test, ListPageBytesAsTheTargetReadsThem) {
  BadBlockMgr* m4 = Make(kMode4, 1024);
  const std::vector<u32> bad[4] = {{300, 5}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m4, bad), 0);
  std::vector<u8> want = {'N', 'A', 'N', 'D', '1', '2', '8', 'M', 'M', 'O', 'D', 'E', '4',
                          0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01};
  want.resize(kPageBytes, 0xFF);
  EXPECT_TRUE(HandsOut(m4, 1004, 0, 0, want));
  want = {'N', 'A', 'N', 'D', '1', '2', '8', 'M', 'M', 'O', 'D', 'E', '4', 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00};
  want.resize(kPageBytes, 0xFF);
  EXPECT_TRUE(HandsOut(m4, 1004, 0, 3, want));
  Stop();

  BadBlockMgr* m5 = Make(kMode5, 1024);
  ASSERT_EQ(PowerUpSeries(m5, bad), 0);
  want = {'N', 'A', 'N', 'D', '0', '0', '2', 'G', 'M', 'O', 'D', 'E', '5',
          0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01};
  want.resize(kPageBytes, 0xFF);
  EXPECT_TRUE(HandsOut(m5, 1004, 0, 0, want));
  want = {'N', 'A', 'N', 'D', '0', '0', '2', 'G', 'M', 'O', 'D', 'E', '5', 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00};
  want.resize(kPageBytes, 0xFF);
  EXPECT_TRUE(HandsOut(m5, 1004, 0, 2, want));
}

// 255 listed blocks: MODE5's count 256 needs its high byte; MODE4 keeps the
// low 8 bits. Block numbers above 255 keep their high byte too.
TEST_F(Mode45Test, CountWidthOfTheTwins) {
  Geometry g = Geometry::With(1024, 4, 2048, 64, 8, 300);
  std::vector<u32> many;
  for (u32 b = 1; b <= 254; ++b) many.push_back(b);
  many.push_back(0x3A5);
  for (u32 id : {kMode4, kMode5}) {
    BadBlockMgr* m = Make(id, g);
    const std::vector<u32> bad[4] = {many, {}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    const u32 list = m->NumBlocksProgGet() - 1;
    ImagePageInfo none{};
    Got got = PageOf(m, list, 0, none);
    ASSERT_FALSE(got.error.raised);
    const u8* p = got.data[0];
    if (id == kMode4) {
      EXPECT_EQ(p[16], 0x00);
      EXPECT_EQ(p[17], 0x00);
      EXPECT_EQ(p[19], 0x01);
      EXPECT_EQ(p[19 + 2 * 254], 0xA5);
      EXPECT_EQ(p[19 + 2 * 254 + 1], 0x03);
      EXPECT_EQ(p[19 + 2 * 255], 0xFF);
    } else {
      EXPECT_EQ(p[16], 0x00);
      EXPECT_EQ(p[17], 0x01);
      EXPECT_EQ(p[20], 0x01);
      EXPECT_EQ(p[20 + 2 * 254], 0xA5);
      EXPECT_EQ(p[20 + 2 * 254 + 1], 0x03);
      EXPECT_EQ(p[20 + 2 * 255], 0xFF);
    }
    EXPECT_TRUE(HandsOut(m, list, 0, 0, ListPage(id, many))) << id;
    Stop();
  }
}

// The pages describe the devices of the latest scan, also after a scan
// that found fewer bad blocks; and a 16-bit device's page is main plus spare
// in bytes.
TEST_F(Mode45Test, ListPagesAreRebuiltAtEveryScan) {
  for (u32 id : {kMode4, kMode5}) {
    Geometry g = Geometry::Wide16();
    BadBlockMgr* m = Make(id, g);
    const u32 bytes = g.PageBytes();
    const std::vector<u32> first[4] = {{7, 9, 11}, {3}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, first), 0);
    const u32 list = m->NumBlocksProgGet() - 1;
    EXPECT_TRUE(HandsOut(m, list, 0, 0, ListPage(id, {7, 9, 11}, bytes)));
    const std::vector<u32> second[4] = {{12}, {}, {}, {400}};
    ASSERT_EQ(PowerUpSeries(m, second), 0);
    EXPECT_TRUE(HandsOut(m, list, 0, 0, ListPage(id, {12}, bytes))) << id;
    EXPECT_TRUE(HandsOut(m, list, 0, 1, ListPage(id, {}, bytes))) << id;
    EXPECT_TRUE(HandsOut(m, list, 0, 3, ListPage(id, {400}, bytes))) << id;
    Stop();
  }
}

// ---- refusals ----

struct ShortCase {
  const char* name;
  u32 id;
  u32 img_blocks;
  u32 offset;
  u32 bad_on_2;     // bad blocks 100, 101, ... on socket 2
  u32 need;         // 0: socket 2 is kept
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class Mode45Short : public Mode45Test, public ::testing::WithParamInterface<ShortCase> {};

// A socket whose good blocks cannot hold every block the layout places is
// refused after the base checks, and no block translates past its device.
TEST_P(Mode45Short, RefusesASocketTooShortForTheLayout) {
  const ShortCase& c = GetParam();
  Set(kOffset, c.offset);
  BadBlockMgr* m = Make(c.id, c.img_blocks);
  std::vector<u32> bad[4];
  for (u32 i = 0; i < c.bad_on_2; ++i) bad[2].push_back(100 + i);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::string line =
      "Not enough good blocks on Skt2, need:" + std::to_string(c.need) + " blocks";
  const std::vector<std::string> log = EventLog();
  if (c.need == 0) {
    EXPECT_TRUE(Fails().empty());
    for (const std::string& l : log) EXPECT_EQ(l.find("Not enough"), std::string::npos) << l;
  } else {
    ASSERT_EQ(Fails().size(), 1u);
    EXPECT_EQ(Fails()[0].op, kRead);
    EXPECT_EQ(Fails()[0].mask, 0x4);
    EXPECT_EQ(Fails()[0].addr, 0u);
    EXPECT_EQ(Fails()[0].value, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
  }
  // Every index translates: the other sockets hold the layout, the refused
  // one is out.
  for (u32 idx = 0; idx < m->NumBlocksProgGet(); ++idx) {
    Placed p = Translate(m, idx);
    ASSERT_FALSE(p.error.raised) << "index " << idx;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rig, Mode45Short,
    ::testing::Values(
        ShortCase{"Mode4TwentyBad", kMode4, 1024, 0, 20, 1005},
        ShortCase{"Mode5TwentyBad", kMode5, 2000, 0, 20, 1005},
        ShortCase{"Mode4NineteenBadFits", kMode4, 1024, 0, 19, 0},
        ShortCase{"Mode4ShortImageFits", kMode4, 100, 0, 20, 0},
        // With an offset k the layout places k + count + 1 blocks.
        ShortCase{"Mode4Offset3TwentyBad", kMode4, 1024, 3, 20, 1005},
        ShortCase{"Mode5Offset3ShortImageFits", kMode5, 100, 3, 20, 0}),
    [](const ::testing::TestParamInfo<ShortCase>& i) { return std::string(i.param.name); });

// The refused socket alone: the host answers that no socket is left, the
// scheme stops and builds no list page.
TEST_F(Mode45Test, RefusingTheLastSocketStops) {
  for (u32 id : {kMode4, kMode5}) {
    Config().job_sockets = 0x4;
    SetActive(0x4);
    BadBlockMgr* m = Make(id, 1024);
    std::vector<u32> bad[4];
    for (u32 b = 100; b < 120; ++b) bad[2].push_back(b);
    EXPECT_EQ(PowerUpSeries(m, bad), 1) << id;
    ASSERT_EQ(Fails().size(), 1u);
    EXPECT_EQ(Fails()[0].mask, 0x4);
    ImagePageInfo none{};
    Got g = PageOf(m, 1004, 0, none);
    ASSERT_NE(g.data[2], nullptr);
    EXPECT_EQ(g.data[2][0], 0xFF) << "no list page built";
    Stop();
  }
}

// A socket the base checks refused (too many bad blocks) is not refused a
// second time.
TEST_F(Mode45Test, ASocketTheBaseRefusedIsReportedOnce) {
  BadBlockMgr* m = Make(kMode4, 1024);
  std::vector<u32> bad[4];
  for (u32 b = 100; b < 121; ++b) bad[1].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x2);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "To many bad blocks on Skt3, need:22 blocks"), 1);
  for (const std::string& l : log) EXPECT_EQ(l.find("Not enough"), std::string::npos) << l;
}

// The base checks end the scan: no list page either.
TEST_F(Mode45Test, BaseCheckStoppingTheJobBuildsNoListPage) {
  Config().job_sockets = 0x1;
  SetActive(0x1);
  BadBlockMgr* m = Make(kMode5, 1024);
  const std::vector<u32> bad[4] = {{0}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Block 0 is bad on Skt4"), 1);
  ImagePageInfo none{};
  Got g = PageOf(m, 1004, 0, none);
  ASSERT_NE(g.data[0], nullptr);
  EXPECT_EQ(g.data[0][0], 0xFF);
}

// An active socket that the refusal did not cover still raises 40 when a
// block runs past its device (lists set by hand, without the checks), and
// the same socket out of the job does not.
TEST_F(Mode45Test, PastTheDeviceOnAnActiveSocketRaises) {
  BadBlockMgr* m = Make(kMode4, 1024);
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  std::vector<std::pair<u16, u32>> many;
  for (u32 b = 100; b < 120; ++b) many.push_back({0x8, b});
  Report(m, many);  // not followed by the checks
  Placed p = Translate(m, 1003);
  EXPECT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, "..\\BBMgr_MODE4");
  SetActive(0x7);
  EXPECT_FALSE(Translate(m, 1003).error.raised);
}

// ---- page-data limits ----

TEST_F(Mode45Test, PageDataPastTheLimitsRaises) {
  for (u32 id : {kMode4, kMode5}) {
    BadBlockMgr* m = Make(id, 100);
    const std::vector<u32> none[4] = {{}, {}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, none), 0);
    const u32 count = m->NumBlocksProgGet();
    ImagePageInfo impi{};
    for (auto bp : {std::pair<u32, u32>{count + 1, 0}, {0, kPages + 1}, {count - 1, kPages + 1},
                    {0xFFFFFFFFu, 0}}) {
      Got g = PageOf(m, bp.first, bp.second, impi);
      EXPECT_TRUE(g.error.raised) << id << " " << bp.first << "/" << bp.second;
      EXPECT_EQ(g.error.code, 40u);
      EXPECT_EQ(g.error.file, FileOf(id));
      EXPECT_TRUE(g.error.text.empty());
    }
    // An image block goes through the base, window and all.
    Window w(Geometry::ThisBuild(), 3, 1);
    Got g = PageOf(m, 3, 7, w.impi);
    ASSERT_FALSE(g.error.raised);
    EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(g.data[0], w.At(3, 7));
    Stop();
  }
}

// ---- memory ----

// The heap refusing the n-th list page.
template <class X>
class HeapRefusing : public X {
 public:
  using X::X;
  static inline u32 fail_at = 0;
  static inline u32 calls = 0;

 protected:
  u8* ListPageAlloc(u32 bytes) override {
    if (++calls == fail_at) return nullptr;
    return X::ListPageAlloc(bytes);
  }
};

class Mode45Memory : public Mode45Test {
 protected:
  // Initialize with the n-th list page refused, n = 1..4: 553, and after
  // DeleteObj nothing left in the host or the pool (the pages taken before
  // the refusal go with the object; the sanitizer build's leak check sees
  // any left behind).
  template <class X>
  void RefusedAllocations(const std::string& file) {
    BadBlockMgr::BB_SCHEME_PARAMS p = Params(1024);
    const int pool_before = PoolLive();
    for (u32 n = 1; n <= 4; ++n) {
      HeapRefusing<X>::fail_at = n;
      HeapRefusing<X>::calls = 0;
      BadBlockMgr* m = BadBlockMgr::ConstructScheme<HeapRefusing<X>>(&p);
      ASSERT_NE(m, nullptr);
      Raised r = Catch([&] { m->Initialize(); });
      EXPECT_TRUE(r.raised) << n;
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, "Allocation of list page Failed.");
      EXPECT_EQ(r.file, file);
      EXPECT_EQ(HeapRefusing<X>::calls, n);
      EXPECT_EQ(Delete(m), 0u);
      EXPECT_EQ(PoolLive(), pool_before);
    }
    HeapRefusing<X>::fail_at = 0;
  }
};

TEST_F(Mode45Memory, RefusedListPagesRaiseAndLeaveNothing) {
  RefusedAllocations<BBMgr_MODE4>("..\\BBMgr_MODE4");
  RefusedAllocations<BBMgr_MODE5>("..\\BBMgr_MODE5");
}

// After a whole scan and DeleteObj nothing of the scheme is left; the host's
// memory is not used at all, so injected host refusals change nothing.
TEST_F(Mode45Test, DeleteLeavesNothingBehind) {
  for (u32 id : {kMode4, kMode5}) {
    Config().alloc_fail_at = 1;
    Config().alloc_fail_sticky = true;
    Set("Bad block handling type", id);
    const int pool_before = PoolLive();
    BadBlockMgr* m = nullptr;
    ASSERT_FALSE(Catch([&] { m = Make(id, 1024); }).raised) << id;
    const std::vector<u32> bad[4] = {{5}, {}, {9}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), pool_before);
    EXPECT_TRUE(sim::DebugContains(id == kMode4 ? "BBMgr_MODE4: dtor\n" : "BBMgr_MODE5: dtor\n"));
    Stop();
    Config().alloc_fail_at = 0;
    Config().alloc_fail_sticky = false;
  }
}

}  // namespace
}  // namespace bbmtest
