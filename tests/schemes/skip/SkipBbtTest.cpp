// Skip BBT (0xF7) on the rig: the table pages of logical block 0 per socket
// (against an oracle built here from the bad blocks alone), tables longer
// than one page, the program-map edits of "Special partition end block",
// rescans, host memory and its refusals, and the destructor.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_Skip_BBT.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_BBT) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0xF7;
const char* const kFileName = "..\\BBMgr_Skip_BBT";
const char* const kEndSetting = "Special partition end block";
const char* const kAllocText = "Allocation of Skip BBT buffers Failed.";

// The physical blocks of logical blocks 0 .. count - 1 when the blocks in bad
// are skipped from block 0.
std::vector<u32> GoodBlocks(const std::vector<u32>& bad, u32 count) {
  const std::set<u32> b(bad.begin(), bad.end());
  std::vector<u32> v;
  for (u32 phys = 0; v.size() < count; ++phys)
    if (!b.count(phys)) v.push_back(phys);
  return v;
}

// Page p of the table block of a socket with the given bad blocks: entries
// 0 .. n - L - 1 from page 0, E = main / 2 to a page, high byte first; 0xFF
// everywhere else.
std::vector<u8> TablePage(const Geometry& g, const std::vector<u32>& bad, u32 p) {
  const u32 n = g.blocks - g.bad_max;
  const u32 e = g.main_words * g.WordBytes() / 2;
  const u32 listed = (u32)bad.size();
  const std::vector<u32> phys = GoodBlocks(bad, n);
  std::vector<u8> page(g.PageBytes(), 0xFF);
  for (u32 i = p * e; i < (p + 1) * e && i + listed < n; ++i) {
    page[(i - p * e) * 2] = (u8)(phys[i] >> 8);
    page[(i - p * e) * 2 + 1] = (u8)phys[i];
  }
  return page;
}

class SkipBbtTest : public BbmTest {
 protected:
  // Page data of (blk, page) on the rig over window w.
  struct Got {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  };
  static Got Data(BadBlockMgr* m, Window& w, u32 blk, u32 page) {
    Got g;
    m->PageDataGet(blk, page, g.mode, g.data, w.impi);
    return g;
  }
  static std::vector<u8> Bytes(const u8* p, const Geometry& g) {
    return std::vector<u8>(p, p + g.PageBytes());
  }
  // Every page of block 0 on every socket against the oracle.
  void ExpectTables(BadBlockMgr* m, const Geometry& g, const std::vector<u32> (&bad)[4]) {
    Window w(g, 0, 1);
    for (u32 p = 0; p < g.pages; ++p) {
      Got got = Data(m, w, 0, p);
      ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      for (int s = 0; s < 4; ++s) {
        ASSERT_NE(got.data[s], nullptr);
        ASSERT_EQ(Bytes(got.data[s], g), TablePage(g, bad[s], p)) << "socket " << s << " page " << p;
      }
    }
  }
};

// ---- table pages ----

// This build's device: n = 1004 entries fit page 0, pages 1..63 are 0xFF.
// The bytes a target sees, written out for the socket with bad blocks 2 and
// 5 and for a socket without bad blocks.
TEST_F(SkipBbtTest, TablePageHoldsTheFirstEntriesLessTheListedCount) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> bad[4] = {{}, {2, 5}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 0, 1);
  Got got = Data(m, w, 0, 0);
  ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);

  const std::vector<u8> head = {0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x04, 0x00, 0x06, 0x00, 0x07};
  std::vector<u8> s1 = Bytes(got.data[1], Geometry::ThisBuild());
  EXPECT_EQ(std::vector<u8>(s1.begin(), s1.begin() + 12), head);
  for (u32 i = 4; i < 1002; ++i) {
    ASSERT_EQ(s1[2 * i], (u8)((i + 2) >> 8)) << i;
    ASSERT_EQ(s1[2 * i + 1], (u8)(i + 2)) << i;
  }
  EXPECT_EQ(s1[2002], 0x03);
  EXPECT_EQ(s1[2003], 0xEB);
  for (u32 b = 2004; b < kPageBytes; ++b) ASSERT_EQ(s1[b], 0xFF) << b;

  std::vector<u8> s0 = Bytes(got.data[0], Geometry::ThisBuild());
  for (u32 i = 0; i < 1004; ++i) {
    ASSERT_EQ(s0[2 * i], (u8)(i >> 8)) << i;
    ASSERT_EQ(s0[2 * i + 1], (u8)i) << i;
  }
  for (u32 b = 2008; b < kPageBytes; ++b) ASSERT_EQ(s0[b], 0xFF) << b;

  ExpectTables(m, Geometry::ThisBuild(), bad);
}

// Each socket gets its own buffer, built from its own list: a mix of bad
// blocks, a run of adjacent ones, one near the end and the full allowance.
TEST_F(SkipBbtTest, EverySocketGetsItsOwnTable) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> twenty;
  for (u32 b = 1; b <= 20; ++b) twenty.push_back(b * 40);
  std::vector<u32> bad[4] = {{7, 8, 9}, {1000, 1023}, twenty, {1}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ExpectTables(m, Geometry::ThisBuild(), bad);
  Window w(Geometry::ThisBuild(), 0, 1);
  Got got = Data(m, w, 0, 0);
  std::set<u8*> distinct(got.data, got.data + 4);
  EXPECT_EQ(distinct.size(), 4u);
  // None of them is the image's page.
  EXPECT_EQ(distinct.count(w.At(0, 0)), 0u);
}

// A socket reporting more bad blocks than allowed keeps 20 listed: its table
// stays inside the device (no error 40) and lists n - 20 entries; the socket
// is refused.
TEST_F(SkipBbtTest, TooManyBadBlocksKeepTheTableInsideTheDevice) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> many;
  for (u32 b = 1000; b < 1024; ++b) many.push_back(b);  // 24 blocks
  std::vector<u32> bad[4] = {{}, {}, many, {}};
  Raised r = Catch([&] { PowerUpSeries(m, bad); });
  ASSERT_FALSE(r.raised) << r.code << " " << r.text;
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x4);
  // Listed: the first 20 (1000..1019); entries 0..983 are the identity.
  std::vector<u32> kept(many.begin(), many.begin() + 20);
  std::vector<u32> oracle[4] = {{}, {}, kept, {}};
  ExpectTables(m, Geometry::ThisBuild(), oracle);
}

// Image blocks other than 0 come from the image window, one buffer for all.
TEST_F(SkipBbtTest, OtherBlocksAreTheImagesPages) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> bad[4] = {{3}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 1, 3);
  for (auto bp : {std::pair<u32, u32>{1, 0}, {2, 17}, {3, 63}}) {
    Got got = Data(m, w, bp.first, bp.second);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(got.data[s], w.At(bp.first, bp.second));
  }
  // Block 0 outside the window still raises the base's 40.
  Raised r = Catch([&] { Data(m, w, 0, 0); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 40u);
}

// Each scan rebuilds the maps: a second power-up with other bad blocks gives
// the new tables, and a socket that lost its bad blocks is the identity again.
TEST_F(SkipBbtTest, EveryScanRebuildsTheTables) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> first[4] = {{2, 5}, {100}, {}, {1023}};
  ASSERT_EQ(PowerUpSeries(m, first), 0);
  ExpectTables(m, Geometry::ThisBuild(), first);
  std::vector<u32> second[4] = {{}, {10, 11}, {900}, {1}};
  ASSERT_EQ(PowerUpSeries(m, second), 0);
  ExpectTables(m, Geometry::ThisBuild(), second);
}

// A table longer than one page: 1052 blocks of 32 pages of 512 + 16 bytes,
// 20 allowed, so n = 1032 and E = 256. The table of a socket with L listed
// bad blocks holds entries 0 .. 1031 - L, 256 to a page.
TEST_F(SkipBbtTest, LongTablesRunOverSeveralPagesAndEndLEntriesShort) {
  const Geometry g = Geometry::With(1052, 32, 512, 16, 8, 20);
  BadBlockMgr* m = Make(kId, g);
  std::vector<u32> ten = {3, 50, 51, 52, 300, 600, 770, 1000, 1040, 1051};
  std::vector<u32> five = {4, 256, 512, 768, 1024};
  std::vector<u32> bad[4] = {ten, five, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ExpectTables(m, g, bad);

  Window w(g, 0, 1);
  // L = 10: pages 0..2 full, page 3 entries 768..1021 and two 0xFF
  // positions, page 4 all 0xFF.
  const std::vector<u32> phys10 = GoodBlocks(ten, 1032);
  for (u32 p = 0; p < 3; ++p) {
    std::vector<u8> page = Bytes(Data(m, w, 0, p).data[0], g);
    for (u32 i = 0; i < 256; ++i) ASSERT_EQ(page[2 * i] << 8 | page[2 * i + 1], (int)phys10[p * 256 + i]);
    for (u32 b = 512; b < 528; ++b) ASSERT_EQ(page[b], 0xFF);
  }
  std::vector<u8> p3 = Bytes(Data(m, w, 0, 3).data[0], g);
  for (u32 i = 0; i < 254; ++i) ASSERT_EQ(p3[2 * i] << 8 | p3[2 * i + 1], (int)phys10[768 + i]);
  for (u32 b = 508; b < 528; ++b) ASSERT_EQ(p3[b], 0xFF) << b;
  EXPECT_EQ(Bytes(Data(m, w, 0, 4).data[0], g), std::vector<u8>(528, 0xFF));

  // L = 5: page 4 holds entries 1024..1026, then 0xFF.
  const std::vector<u32> phys5 = GoodBlocks(five, 1032);
  std::vector<u8> p4 = Bytes(Data(m, w, 0, 4).data[1], g);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(p4[2 * i] << 8 | p4[2 * i + 1], (int)phys5[1024 + i]);
  for (u32 b = 6; b < 528; ++b) ASSERT_EQ(p4[b], 0xFF) << b;
  // L = 0: page 4 holds entries 1024..1031.
  std::vector<u8> z4 = Bytes(Data(m, w, 0, 4).data[2], g);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(z4[2 * i] << 8 | z4[2 * i + 1], (int)(1024 + i));
  for (u32 b = 16; b < 528; ++b) ASSERT_EQ(z4[b], 0xFF) << b;
}

// A 16-bit device: E = main bytes / 2 = 1024 entries, the page buffer is
// 2112 bytes and the entries are still high byte first.
TEST_F(SkipBbtTest, SixteenBitDeviceTable) {
  const Geometry g = Geometry::Wide16();
  BadBlockMgr* m = Make(kId, g);
  std::vector<u32> bad[4] = {{}, {2, 5}, {1000}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ExpectTables(m, g, bad);
}

// A maximum of bad blocks that takes the whole device leaves no entry: no
// block is programmed and the table block is all 0xFF, instead of a count
// wrapped to 2^32.
TEST_F(SkipBbtTest, NoEntriesWhenTheAllowanceTakesTheDevice) {
  const Geometry g = Geometry::With(16, 8, 2048, 64, 8, 16);
  BadBlockMgr* m = Make(kId, g);
  EXPECT_EQ(m->NumBlocksProgGet(), 0u);
  EXPECT_EQ(m->NumBlocksReadGet(), 0u);
  std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ExpectTables(m, g, bad);
}

// ---- block counts ----

TEST_F(SkipBbtTest, CountsAreTheImageUpToTheEntries) {
  struct Case {
    u32 img;
    u32 count;
  };
  for (const Case& c : {Case{1024, 1004}, Case{1004, 1004}, Case{1003, 1003}, Case{10, 10}, Case{0, 0}}) {
    BadBlockMgr* m = Make(kId, c.img);
    EXPECT_EQ(m->NumBlocksProgGet(), c.count) << c.img;
    EXPECT_EQ(m->NumBlocksReadGet(), c.count) << c.img;
    Stop();
  }
}

// ---- "Special partition end block" ----

struct EndCase {
  const char* name;
  bool present;
  u32 value;
  u32 first_out;  // first deselected block; 1024: none
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SkipBbtEndBlock : public SkipBbtTest, public ::testing::WithParamInterface<EndCase> {};

// Blocks from the end block to the device end are left out, block 0 is in
// even when the host had left it out, and the rest keep the host's choice.
TEST_P(SkipBbtEndBlock, LeavesTheEndOutAndBlockZeroIn) {
  const EndCase& c = GetParam();
  if (c.present) Set(kEndSetting, c.value);
  Set("Bad block handling type", kId);
  host().BlockSelect(BLOCK_MAP_PROGRAM, 0, false);
  host().BlockSelect(BLOCK_MAP_PROGRAM, 3, false);
  BadBlockMgr* m = Make(kId);
  ASSERT_NE(m, nullptr);
  for (u32 b = 0; b < kBlocks; ++b) {
    const bool want = b == 0 || (b != 3 && b < c.first_out);
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), want) << "block " << b;
  }
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, kBlocks - 1));
  ASSERT_FALSE(host().Applies().empty());
  EXPECT_EQ(static_cast<BBMgr_Skip_BBT*>(m)->m_end_block,
            c.present ? (u16)c.value : (u16)kBlocks);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SkipBbtEndBlock,
    ::testing::Values(EndCase{"Absent", false, 0, 1024}, EndCase{"Block600", true, 600, 600},
                      EndCase{"Block6", true, 6, 6}, EndCase{"Block1", true, 1, 1},
                      EndCase{"Block0", true, 0, 1}, EndCase{"LastBlock", true, 1023, 1023},
                      EndCase{"DeviceEnd", true, 1024, 1024}, EndCase{"Above", true, 5000, 1024},
                      EndCase{"Low16Bits600", true, 0x10000 + 600, 600},
                      EndCase{"Low16BitsZero", true, 0x20000, 1},
                      EndCase{"AllOnes", true, 0xFFFFFFFFu, 1024}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// ---- host memory ----

// Four maps of n + 1 entries and four page buffers of the page plus 100
// bytes; a second Initialize takes no more; DeleteObj leaves nothing.
TEST_F(SkipBbtTest, BuffersAreTakenOnceAndFreedByTheDestructor) {
  BadBlockMgr* m = Make(kId);
  EXPECT_EQ(host().LiveBlocks(), 8u);
  EXPECT_EQ(host().LiveBytes(), 4u * (2u * 1005u) + 4u * (kPageBytes + 100u));
  m->Initialize();
  EXPECT_EQ(host().LiveBlocks(), 8u);
  std::vector<u32> bad[4] = {{2}, {}, {}, {9}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ExpectTables(m, Geometry::ThisBuild(), bad);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  const std::vector<std::string> chain = {"BBMgr_Skip: dtor\n", "BBMgr_Skip: dtor\n",
                                          "BadBlockMgr: dtor\n"};
  EXPECT_EQ(sim::DebugLines(), chain);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

class SkipBbtAllocFailure : public SkipBbtTest, public ::testing::WithParamInterface<u32> {};

// Whichever of the eight allocations the host refuses: 553 with the
// scheme's text and file, and DeleteObj frees what was taken.
TEST_P(SkipBbtAllocFailure, RaisesAndLeavesNothing) {
  BadBlockMgr* m = Construct(kId, Geometry::ThisBuild());
  host().SetAllocFailure(host().AllocCalls() + GetParam(), false);
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, kAllocText);
  EXPECT_EQ(r.file, kFileName);
  EXPECT_EQ(host().LiveBlocks(), GetParam() - 1);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

INSTANTIATE_TEST_SUITE_P(Nth, SkipBbtAllocFailure, ::testing::Range(1u, 9u));

}  // namespace
}  // namespace bbmtest
