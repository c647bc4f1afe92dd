// "Mixed style Multiple Partition" (0x9C) on the scheme rig: the settings
// and their checks, the four placements and the block-0 swap, the table page
// against an oracle written here (a plain GF(2^10) division and the bit
// packing), the table read-back, the per-partition limits and the host
// memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ecc/rs.h"
#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_MixedStyleMPF.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/partition/MixedStyleOracle.h"

namespace bbmtest {
namespace {

using namespace mixedtest;

static_assert(sizeof(BBMgr_MixedStyleMPF) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kMixed = 0x9C;
constexpr u32 kNone = 0xFFFFFFFFu;
const char kFile[] = "..\\BBMgr_MixedStyleMPF";
// Compared as a whole with a logged line, so its spelling has to match the scheme's text letter
// for letter.
const char kLegend[] =
    "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
    "supportted!\n";

// One 16-bit value per bus word of an 8-bit bus: the data byte.
std::vector<u16> BusWords(const std::vector<u8>& page) { return std::vector<u16>(page.begin(), page.end()); }

// Here end is the last block of the partition, not a size: {0, 99, 90} has 100 blocks, 90 of them
// with data and ten spare.
struct Part {
  u32 start, end, length;
};

// Setting names count partitions from 1, while the scheme's arrays and its log lines count from 0:
// "QMP Partition 2" is index 1.
class MixedTest : public BbmTest {
 protected:
  // Partitions 1.. as given (the rest unused), with the styles given.
  void Partitions(const std::vector<Part>& parts, const std::vector<u32>& styles = {}) {
    // All 16 entries are rewritten, so a longer table from an earlier call cannot linger. Style is
    // written only where one is given, and maxBB and Attribute are not touched, so a test that
    // reuses the fixture has to erase those itself.
    for (u32 n = 1; n <= 16; ++n) {
      const Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
      Set(Name(n, "Start"), p.start);
      Set(Name(n, "End"), p.end);
      Set(Name(n, "Length"), p.length);
      if (n <= styles.size()) Set(Name(n, "Style"), styles[n - 1]);
    }
  }
  static std::string Name(u32 n, const char* field) {
    return "QMP Partition " + std::to_string(n) + " " + field;
  }
  BBMgr_MixedStyleMPF* Ready(const Geometry& g = Geometry::ThisBuild()) {
    MapsCover(g);
    return static_cast<BBMgr_MixedStyleMPF*>(MakeCaught(kMixed, g, nullptr));
  }
  // Returns only what was raised. The object that was being built stays in the rig's m_live list,
  // where a test can still find and delete it.
  Raised Refused(const Geometry& g = Geometry::ThisBuild()) {
    MapsCover(g);
    Raised r;
    MakeCaught(kMixed, g, &r);
    return r;
  }
  // The job maps cover the device (a change restarts the host).
  void MapsCover(const Geometry& g) {
    const u32 blocks = std::max(g.blocks, kBlocks);
    if (Config().map_blocks == blocks) return;
    Config().map_blocks = blocks;
    if (m_host) Stop();
  }
  std::vector<std::string> Summaries() {
    std::vector<std::string> out;
    for (const std::string& l : EventLog())
      if (l.rfind("Partition#", 0) == 0) out.push_back(l);
    return out;
  }
  // Runs fn while the host's current operation is op.
  void During(AlgorithmTypes::DEV_OP_E op, const std::function<void()>& fn) {
    host().Run(op, [&] {
      fn();
      return 0;
    });
  }
};

// Checks the oracle itself before other tests lean on it: its generator and its parity must agree
// with the ecc library's shift register over 512 varied bytes.
TEST(MixedStyleOracle, DivisionMatchesTheLibraryRegister) {
  const std::vector<u32> g = Generator();
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(g[k], ecc::kRbalge14Rs.g[k]) << k;
  std::vector<u8> data(512);
  for (int i = 0; i < 512; ++i) data[i] = (u8)(i * 37 + 11);
  ecc::RsRegister<ecc::Rbalge14Rs> reg(ecc::kRbalge14Rs);
  for (u8 d : data) reg.Symbol(d);
  std::vector<u8> lib(10, 0);
  // Packs eight 10-bit registers into ten bytes, lowest bit first. Bit k = 10 is bit 0 of register
  // 1 and lands in byte 1 as bit 2.
  for (int k = 0; k < 80; ++k)
    if ((reg.R(k / 10) >> (k % 10)) & 1u) lib[k / 8] |= (u8)(1u << (k % 8));
  EXPECT_EQ(Parity(data.data()), lib);
}

// The oracle and the scheme each derive the nine coefficients of the degree-8 polynomial; a
// difference here would spoil the parity of every table page.
TEST_F(MixedTest, GeneratorIsBuiltFromTheField) {
  Partitions({{0, 99, 90}});
  BBMgr_MixedStyleMPF* m = Ready();
  const std::vector<u32> g = Generator();
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(m->m_rs_generator[k], g[k]) << k;
}

// Style and maxBB from "Style", "maxBB" and the Attribute, in that
// precedence, with the summary lines and the legend.
TEST_F(MixedTest, SettingsPickStyleAndLimit) {
  // The upper half of an Attribute holds maxBB and its low bits the style, with 0x80 as the NO
  // PADDING flag. A Style of all ones counts as not given, so partition 2 takes style 1 from its
  // Attribute, and an upper half of 0xFFFF leaves maxBB at its default, 99 - 90 + 1 = 10.
  Partitions({{0, 99, 90}, {100, 199, 90}, {200, 299, 95}});
  Set(Name(1, "Style"), 3);
  Set(Name(1, "Attribute"), 0x00070001);  // style 1, maxBB 7: Style wins, maxBB from it
  Set(Name(2, "Style"), kNone);
  Set(Name(2, "Attribute"), 0xFFFF0001);  // style 1, default maxBB
  Set(Name(3, "Attribute"), 0x00050082);  // style 2, NO PADDING, maxBB 5 (last partition)
  BBMgr_MixedStyleMPF* m = Ready();
  EXPECT_EQ(m->m_dwPartitionStyle[0], 3u);
  EXPECT_EQ(m->m_dwPartitionMaxBB[0], 7u);
  EXPECT_EQ(m->m_dwPartitionStyle[1], 1u);
  EXPECT_EQ(m->m_dwPartitionMaxBB[1], 10u);  // End - Start - Length + 1
  EXPECT_EQ(m->m_dwPartitionStyle[2], 2u);
  EXPECT_EQ(m->m_dwPartitionMaxBB[2], 5u);
  EXPECT_EQ(m->m_dwDataFileStart[2], 200u);
  const std::vector<std::string> s = Summaries();
  ASSERT_EQ(s.size(), 3u);
  // Lines are cut at 99 characters by the 100-character buffer.
  EXPECT_EQ(s[0], std::string("Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) "
                              "style = 0x3, maxBB = #7 [IN BLOCK]\n").substr(0, 99));
  // The expected text goes through the same cut as the log: the buffer keeps 99 characters and the
  // terminator, so the end of a long line is lost, its newline included.
  EXPECT_EQ(s[2], std::string("Partition#2: start = 0xC8, end = 0x12B, length = 0x5F, (datafile start = #200) "
                              "NO PADDING style = 0x2, maxBB = #5 [IN BLOCK]\n").substr(0, 99));
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), kLegend), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "BB Mark Location = #49, m_bbmarkmask = 0xFF00\n"),
            log.end());
  EXPECT_EQ(m->BB_QueryStyle(), 2);
  EXPECT_TRUE(m->BBMDisturbBlankCheck());
}

// A style-0 partition of 100 blocks defaults to 99 bad blocks, while styles 1 and 2 default to
// their ten spares. An explicit 50 is cut to ten for style 1, whose data must fit the good blocks,
// but stands for style 3. The one-block partition ends up with a limit of 0.
TEST_F(MixedTest, DefaultLimitsByStyleAndTheSkipCap) {
  Partitions({{0, 99, 90}, {100, 199, 90}, {200, 299, 90}, {300, 399, 90}, {400, 400, 1}},
             {0, 1, 2, 3, 3});
  Set(Name(2, "maxBB"), 50);  // beyond the ten spares: capped
  Set(Name(4, "maxBB"), 50);  // style 3 keeps it
  BBMgr_MixedStyleMPF* m = Ready();
  const u32 want[5] = {99, 10, 10, 50, 0};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(m->m_dwPartitionMaxBB[i], want[i]) << i;
}

TEST_F(MixedTest, BrokenTablesAreRefused) {
  struct Case {
    std::vector<Part> parts;
    u32 no_padding_attr;  // Attribute of partition 1, 0 = none
    const char* text;
  };
  // Each case breaks one rule. Block 1024 is one past the last; 0 to 9 holds ten blocks, not 11;
  // the third partition shares only block 99 with the first, so the overlap check cannot stop at
  // neighbours. In the last case NO PADDING drops the ten spares of partition 1, which would pull
  // the data start of partition 2 from 100 to 90.
  const Case cases[] = {
      {{{0, 1024, 10}}, 0, "Partition End Address exceeds device size."},
      {{{0, kNone, 10}}, 0, "Partition End Address exceeds device size."},
      {{{50, 40, 1}}, 0, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, 0, "Partition length exceeds partition size."},
      {{{0, 99, 10}, {200, 299, 10}, {99, 150, 10}}, 0, "Partition overlap."},
      {{{0, 99, 90}, {100, 199, 90}}, 0x81,
       "NO PADDING layout not supported: QMP Partition 2 data start below its Start"},
  };
  for (const Case& c : cases) {
    Partitions(c.parts);
    if (c.no_padding_attr) Set(Name(1, "Attribute"), c.no_padding_attr);
    const Raised r = Refused();
    EXPECT_TRUE(r.raised) << c.text;
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, c.text);
    Stop();
    // The raise leaves a partly built object behind; once the rig has stopped, nothing of it may
    // remain in the pool.
    EXPECT_EQ(PoolLive(), 0);
    // Partitions() does not clear the Attribute, so without this the flag would carry over into
    // the next case.
    m_cfg.settings.erase(Name(1, "Attribute"));
  }
}

// Partition 1 is full, 90 data blocks in 0 to 89, so NO PADDING has nothing to drop and the data
// of partition 2 still starts at 100. The unowned blocks 90 to 99 do not count as padding.
TEST_F(MixedTest, NoPaddingThatLowersNothingPasses) {
  Partitions({{0, 89, 90}, {100, 199, 90}});
  Set(Name(1, "Attribute"), 0x81);
  Set(Name(5, "End"), 5000);  // an unused entry is not checked
  BBMgr_MixedStyleMPF* m = Ready();
  EXPECT_EQ(m->m_dwDataFileStart[1], 100u);
  ASSERT_EQ(Summaries().size(), 2u);
  EXPECT_NE(Summaries()[0].find("NO PADDING "), std::string::npos);
}

// Style 1 skips upwards: with 5 and 17 bad on socket 1, logical 16 first moves to 17 and then on
// to 18. Style 2 keeps its data at the end and skips downwards, so with 62 and 63 bad on socket 2,
// logical 63 goes to 61 and 62 to 60. Style 0 does not move block 25 although it is bad on socket
// 0.
TEST_F(MixedTest, TranslationByStyle) {
  Partitions({{0, 19, 18}, {20, 29, 10}, {30, 39, 2}, {40, 63, 2}}, {1, 0, 3, 2});
  BBMgr_MixedStyleMPF* m = Ready();
  Report(m, {{0x2, 5}, {0x2, 17}, {0x4, 62}, {0x4, 63}, {0x1, 25}});
  struct Case {
    u32 logical, s0, s1, s2;
  };
  const Case cases[] = {{4, 4, 4, 4},     {5, 5, 6, 5},     {16, 16, 18, 16}, {17, 17, 19, 17},
                        {25, 25, 25, 25}, {31, 31, 31, 31}, {62, 62, 62, 60}, {63, 63, 63, 61}};
  for (const Case& c : cases) {
    const Placed p = Translate(m, c.logical);
    ASSERT_FALSE(p.error.raised) << c.logical;
    EXPECT_EQ(p.phys[0], c.s0) << c.logical;
    EXPECT_EQ(p.phys[1], c.s1) << c.logical;
    EXPECT_EQ(p.phys[2], c.s2) << c.logical;
  }
  // Spares (18, 19), blocks of the reverse partition below its data (40, 61) and a block outside
  // every partition (64) have no translation and raise code 40.
  for (u32 l : {18u, 19u, 40u, 61u, 64u}) {
    const Placed p = Translate(m, l);
    EXPECT_TRUE(p.error.raised) << l;
    EXPECT_EQ(p.error.code, 40u);
  }
  // Deselected: the blocks in no partition's data.
  for (u32 b : {18u, 19u, 40u, 61u}) EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b : {0u, 30u, 31u, 62u, 63u}) EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  EXPECT_EQ(m->m_dwBBMapBlock, 63);
}

// All four blocks are bad on socket 0, so the downward walk from block 3 runs out at block 0 and
// must raise rather than wrap to a huge block number.
TEST_F(MixedTest, ReverseSkipBelowBlockZeroRaises) {
  Partitions({{0, 3, 2}}, {2});
  BBMgr_MixedStyleMPF* m = Ready();
  Report(m, {{0x1, 0}, {0x1, 1}, {0x1, 2}, {0x1, 3}});
  u32 phys[4];
  const Raised r = Catch([&] { m->Skip_Rev(3, phys, 3); });
  EXPECT_EQ(r.code, 40u);
  SetActive(0xE);  // an inactive socket's walk does not count
  EXPECT_FALSE(Catch([&] { m->Skip_Rev(3, phys, 3); }).raised);
}

// Under PROGRAM, logical 0 and the table block 31 trade places, both in translation and in page
// data. The caller's window holds the page of the walk position, so the swapped page has to be
// fetched from the host's image instead.
TEST_F(MixedTest, ProgramWalksSwapBlockZeroAndTheTableBlock) {
  Partitions({{0, 19, 18}, {30, 39, 2}}, {1, 3});
  BBMgr_MixedStyleMPF* m = Ready();
  Report(m, {});
  ASSERT_EQ(m->m_dwBBMapBlock, 31);
  Window w(Geometry::ThisBuild(), 0, 32);
  During(AlgorithmTypes::PROGRAM, [&] {
    EXPECT_EQ(Translate(m, 0).phys[0], 31u);
    EXPECT_EQ(Translate(m, 31).phys[0], 0u);
    // Block 0's walk position delivers block 31's table page, built on the
    // image's page from the host; block 31's position the image of block 0.
    Delivered d = PageData(m, w, 0, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    ASSERT_NE(d.data[0], nullptr);
    EXPECT_EQ(std::vector<u8>(d.data[0] + 514, d.data[0] + 518), k1tbB);
    d = PageData(m, w, 31, 2);
    ASSERT_NE(d.data[0], nullptr);
    EXPECT_EQ(d.data[0][0], 0xFF);  // the host's image (all FF here), not the window's pattern
  });
  // VERIFY walks without the swap: each block translates to itself and block 0 gets its data from
  // the window again.
  During(AlgorithmTypes::VERIFY, [&] {
    EXPECT_EQ(Translate(m, 0).phys[0], 0u);
    EXPECT_EQ(Translate(m, 31).phys[0], 31u);
    const Delivered d = PageData(m, w, 0, 2);
    EXPECT_EQ(d.data[0], w.At(0, 2));
  });
}

// The swap needs block 0 to belong to a partition's data. Here it does not, so block 31 keeps its
// own place and its window data even under PROGRAM, and asking for block 0 raises code 40.
TEST_F(MixedTest, BlockZeroOutsideEveryPartitionIsNotSwapped) {
  Partitions({{10, 19, 8}, {30, 39, 2}}, {1, 3});
  BBMgr_MixedStyleMPF* m = Ready();
  Report(m, {});
  Window w(Geometry::ThisBuild(), 0, 32);
  During(AlgorithmTypes::PROGRAM, [&] {
    EXPECT_EQ(Translate(m, 31).phys[0], 31u);
    EXPECT_EQ(Translate(m, 0).error.code, 40u);
    const Raised r = Catch([&] { PageData(m, w, 0, 0); });
    EXPECT_EQ(r.code, 40u);
    const Delivered d = PageData(m, w, 31, 1);
    EXPECT_EQ(d.data[0], w.At(31, 1));
  });
}

// Socket 2 with only block 5 bad, a block of a style-3 partition.
TEST_F(MixedTest, TablePageOfAStyle3Block) {
  // The bitmap has two bits per block, four blocks to a byte, and 11 means good. Block 5 is byte
  // 1, pair 1, so clearing bits 2 and 3 turns 0xFF into 0xF3.
  Partitions({{1000, 1023, 24}}, {3});
  BBMgr_MixedStyleMPF* m = Ready();
  Report(m, {{0x4, 5}});
  Window w(Geometry::ThisBuild(), 1000, 24);
  for (u32 blk : {1000u, 1023u}) {
    const Delivered d = PageData(m, w, blk, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const std::vector<u8> page(d.data[2], d.data[2] + kPageBytes);
    EXPECT_EQ(page[1], 0xF3);
    for (u32 i = 0; i < 512; ++i) {
      if (i == 1) continue;
      ASSERT_EQ(page[i], 0xFF) << i;
    }
    // The device's last block, 1023, carries a different signature from block 1000; the signature
    // sits at bytes 514 to 517 of the unit, right before the parity.
    EXPECT_EQ(std::vector<u8>(page.begin() + 514, page.begin() + 518), blk == 1023 ? kBbt0 : k1tbB);
    EXPECT_EQ(std::vector<u8>(page.begin() + 518, page.begin() + 528), Parity(page.data()));
    EXPECT_EQ(page[1040], 0x01);
    // A page is four units of 528 bytes, each with 512 bytes of bitmap and its own parity at 518
    // to 527, so units that list no bad block need a valid parity too.
    for (u32 u = 0; u < 4; ++u)
      EXPECT_EQ(std::vector<u8>(page.begin() + 528 * u + 518, page.begin() + 528 * u + 528),
                Parity(page.data() + 528 * u)) << u;
    EXPECT_EQ(page, TablePage(w.Page(blk, 0), {5}, 0, kMain, kBlocks, blk == 1023));
    EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + kPageBytes),
              TablePage(w.Page(blk, 0), {}, 0, kMain, kBlocks, blk == 1023));
    // 1024 blocks fit in the table on page 0, so page 1 is plain image data, the same for all
    // sockets.
    const Delivered d1 = PageData(m, w, blk, 1);
    EXPECT_EQ(d1.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(d1.data[2], w.At(blk, 1));
  }
}

// A bad block that stays in place must not be programmed, so its socket gets a null pointer while
// the others get data. This holds for the table page as well: block 1001 is bad on socket 3, which
// gets no table there.
TEST_F(MixedTest, BadBlockOfAnInPlacePartitionGetsNothing) {
  Partitions({{1000, 1023, 24}, {0, 99, 100}}, {3, 0});
  BBMgr_MixedStyleMPF* m = Ready();
  Report(m, {{0x4, 5}, {0x8, 1001}});
  Window w(Geometry::ThisBuild(), 0, 1024);
  Delivered d = PageData(m, w, 5, 3);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(d.data[2], nullptr);
  EXPECT_EQ(d.data[1], w.At(5, 3));
  d = PageData(m, w, 1001, 0);
  EXPECT_EQ(d.data[3], nullptr);
  EXPECT_NE(d.data[2], nullptr);
}

// One unit covers 512 * 4 = 2048 blocks and a page of four units covers 8192, so one page holds
// the whole table. Page 1 is built as a table page all the same; its range starts at block 8192,
// so it lists nothing.
TEST_F(MixedTest, LargeDeviceWritesPageOneAsATablePage) {
  Geometry g = Geometry::With(8192, 4, 2048, 64, 8, 20);
  Partitions({{8000, 8191, 10}}, {3});
  BBMgr_MixedStyleMPF* m = Ready(g);
  Report(m, {{0x1, 2050}, {0x1, 5000}});
  EXPECT_EQ(m->m_BBTablepagesPerBlock, 1u);
  Window w(g, 8000, 10);
  const Delivered d0 = PageData(m, w, 8000, 0);
  const std::vector<u8> p0(d0.data[0], d0.data[0] + kPageBytes);
  EXPECT_EQ(p0, TablePage(w.Page(8000, 0), {2050, 5000}, 0, kMain, 8192, false));
  EXPECT_EQ(p0[528], 0xCF);            // block 2050: unit 1, byte 0, pair 2
  EXPECT_EQ(p0[2 * 528 + 226], 0xFC);  // block 5000: unit 2, byte 226, pair 0
  const Delivered d1 = PageData(m, w, 8000, 1);
  ASSERT_EQ(d1.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const std::vector<u8> p1(d1.data[0], d1.data[0] + kPageBytes);
  EXPECT_EQ(p1, TablePage(w.Page(8000, 1), {}, 1, kMain, 8192, false));
  const Delivered d2 = PageData(m, w, 8000, 2);
  EXPECT_EQ(d2.data[0], w.At(8000, 2));
}

TEST_F(MixedTest, SixteenBitPagesAreBuiltBetweenTwoPairSwaps) {
  const Geometry g = Geometry::Wide16();
  Partitions({{1000, 1023, 24}}, {3});
  BBMgr_MixedStyleMPF* m = Ready(g);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Warning: Mixed style for 16bit device has not been implemented yet. Only "
                      "support remapping function under 16bit mode.\n"),
            log.end());
  Report(m, {{0x1, 5}});
  Window w(g, 1000, 24);
  const Delivered d = PageData(m, w, 1000, 0);
  // Swaps the two bytes of each word. Applied once before the table is built and once after, it
  // restores the image bytes and leaves the table bytes in bus order.
  auto swap = [](std::vector<u8> v) {
    for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
    return v;
  };
  const std::vector<u8> want = swap(TablePage(swap(w.Page(1000, 0)), {5}, 0, 2048, kBlocks, false));
  EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + g.PageBytes()), want);
}

// Only the first table partition is queried, so neither the style-1 partition before it nor the
// one at 200 adds to the count. Style 3 has its two data blocks at the start (100, 101), style 2
// at the end (108, 109). With two pages per block, index 3 is the second block, page 1, and index
// 4 is past the end.
TEST_F(MixedTest, TableQueryNamesTheFirstBbmapPartition) {
  const Geometry g = Geometry::With(16384, 4, 2048, 64, 8, 20);
  struct Case {
    u32 style;
    int blk0, blk3;  // blocks of walk indexes 0 and 3
  };
  for (const Case& c : {Case{3, 100, 101}, Case{2, 108, 109}}) {
    Partitions({{0, 99, 100}, {100, 109, 2}, {200, 209, 5}}, {1, c.style, 3});
    BBMgr_MixedStyleMPF* m = Ready(g);
    EXPECT_EQ(m->BB_TableGetNumPages(), 4);  // two pages per block, two blocks
    int blk = 0, page = 0;
    ASSERT_EQ(m->BB_TableQueryPage(0, blk, page), 1);
    EXPECT_EQ(blk, c.blk0);
    EXPECT_EQ(page, 0);
    ASSERT_EQ(m->BB_TableQueryPage(3, blk, page), 1);
    EXPECT_EQ(blk, c.blk3);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(m->BB_TableQueryPage(4, blk, page), 0);
    Stop();
  }
}

TEST_F(MixedTest, ReadBackTakesWholeCheckedPagesOnly) {
  Partitions({{0, 99, 90}, {100, 109, 2}}, {1, 3});
  BBMgr_MixedStyleMPF* m = Ready();
  const std::vector<u8> blank(kPageBytes, 0x5A);
  std::vector<u8> a = TablePage(blank, {5, 700}, 0, kMain, kBlocks, false);
  // Any pair other than 11 must count as bad. Block 15 is byte 3, pair 3, where clearing bit 7
  // leaves 01; block 17 is byte 4, pair 1, where clearing bit 2 leaves 10. The edits invalidate
  // the parity, so it is computed again below.
  a[3] = (u8)(a[3] & 0x7F);  // block 15: 01, a target's worn-out mark
  a[4] = (u8)(a[4] & 0xFB);  // block 17: 10
  {
    const std::vector<u8> par = Parity(a.data());
    std::copy(par.begin(), par.end(), a.begin() + 518);
  }
  const std::vector<u8> b = TablePage(blank, {6}, 0, kMain, kBlocks, true);
  std::vector<u8> bad_sig = b;
  bad_sig[515] = 0x00;
  std::vector<u8> bad_par = b;
  bad_par[527] ^= 0x01;
  std::vector<u16> wa = BusWords(a), wb = BusWords(b), ws = BusWords(bad_sig), wp = BusWords(bad_par);

  m->BB_InitialHandleBBMark();
  // One entry per socket. Sockets 0 and 1 read good pages, socket 2 a broken signature and socket
  // 3 a broken parity. In the second copy socket 1 has no data at all, so its result rests on the
  // first copy alone.
  u16* copy0[4] = {wa.data(), wa.data(), ws.data(), wp.data()};
  u16* copy1[4] = {wb.data(), nullptr, ws.data(), wp.data()};
  sim::ClearDebugLines();
  // The return value tells whether the page index belongs to the table, not whether the sockets'
  // pages checked: index 0 gives 1 despite two rejected pages, and index 2 gives 0 because there
  // are just two table pages.
  EXPECT_EQ(m->BB_TableAnalyzeResult(0, copy0), 1);
  EXPECT_EQ(m->BB_TableAnalyzeResult(1, copy1), 1);
  EXPECT_EQ(m->BB_TableAnalyzeResult(2, copy1), 0);
  EXPECT_TRUE(sim::DebugContains("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n"));
  EXPECT_TRUE(sim::DebugContains("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n"));
  EXPECT_EQ(m->m_dwTablePageRead[0], 0);
  EXPECT_EQ(m->m_dwTablePageRead[2], -1);
  EXPECT_EQ(m->m_dwTablePageRead[3], -1);
  // Filled with a non-zero pattern to prove that good blocks are written as 0 and not merely left
  // alone.
  std::vector<u8> info(kBlocks, 0xEE);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);  // sockets 2 and 3 have no whole table
  SetActive(0x3);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  std::map<u32, u8> marked;
  for (u32 blk = 0; blk < kBlocks; ++blk)
    if (info[blk]) marked[blk] = info[blk];
  // Each byte is a mask of sockets, and a socket's list joins all its checked copies: block 6
  // stands only in the second copy, which socket 1 did not read, hence 0x1.
  EXPECT_EQ(marked, (std::map<u32, u8>{{5, 0x3}, {6, 0x1}, {15, 0x3}, {17, 0x3}, {700, 0x3}}));
  // The next scan starts cleared.
  m->BB_InitialHandleBBMark();
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  const std::vector<u8> clean = TablePage(blank, {}, 0, kMain, kBlocks, false);
  std::vector<u16> wc = BusWords(clean);
  u16* copy2[4] = {wc.data(), wc.data(), nullptr, nullptr};
  m->BB_TableAnalyzeResult(0, copy2);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(std::count(info.begin(), info.end(), 0), (long)kBlocks);
}

// 16384 blocks: two pages per block of four units each; the reader stays in
// the page (sanitizers) and takes blocks of the last unit and of page 1.
TEST_F(MixedTest, ReadBackOnALargeDeviceStaysInThePage) {
  // The chosen blocks lie on the seams: 8191 is the last pair of page 0, 8192 the first of page 1
  // and 16383 the last of all. Half a table is no answer, so the query returns 0 until page 1 has
  // been read.
  const Geometry g = Geometry::With(16384, 4, 2048, 64, 8, 20);
  Partitions({{100, 109, 2}}, {3});
  BBMgr_MixedStyleMPF* m = Ready(g);
  SetActive(0x1);
  m->BB_InitialHandleBBMark();
  const std::vector<u8> blank(kPageBytes, 0xFF);
  std::vector<u16> p0 = BusWords(TablePage(blank, {7000, 8191}, 0, kMain, 16384, false));
  std::vector<u16> p1 = BusWords(TablePage(blank, {8192, 16383}, 1, kMain, 16384, false));
  u16* d0[4] = {p0.data(), nullptr, nullptr, nullptr};
  u16* d1[4] = {p1.data(), nullptr, nullptr, nullptr};
  EXPECT_EQ(m->BB_TableAnalyzeResult(0, d0), 1);
  std::vector<u8> info(16384, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);  // page 1 not read yet
  EXPECT_EQ(m->BB_TableAnalyzeResult(1, d1), 1);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  std::vector<u32> bad;
  for (u32 b = 0; b < 16384; ++b)
    if (info[b]) bad.push_back(b);
  EXPECT_EQ(bad, (std::vector<u32>{7000, 8191, 8192, 16383}));
}

// A maxBB of 5 is cut to the two spares of partition 0. Socket 1 has three bad blocks there and
// fails. Socket 2 also has three, but block 22 counts against partition 1, so it stays in the job.
TEST_F(MixedTest, TooManyBadBlocksFailTheSocketWithTheCappedLimit) {
  Partitions({{0, 19, 18}, {20, 29, 10}}, {1, 0});
  Set(Name(1, "maxBB"), 5);
  BBMgr_MixedStyleMPF* m = Ready();
  const std::vector<u32> bad[4] = {{3}, {3, 4, 5}, {3, 4, 22}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "There are too many bad blocks(3) in partition#0 on DUT1, only #2 BB allowed\n"),
            log.end());
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, (int)AlgorithmTypes::BB_DETECT);
  EXPECT_EQ(f[0].mask, 0x2);
  EXPECT_EQ(f[0].addr, 0u);
  EXPECT_EQ(f[0].value, 1u);
}

// With the only socket of the job over its limit, nothing is left to run and the series returns 1;
// the test above returns 0 because three sockets remain.
TEST_F(MixedTest, NoSocketLeftEndsTheLimitCheck) {
  Partitions({{0, 19, 18}}, {1});
  SetActive(0x1);
  Config().job_sockets = 0x1;
  BBMgr_MixedStyleMPF* m = Ready();
  const std::vector<u32> bad[4] = {{3, 4, 5}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
}

TEST_F(MixedTest, EveryRefusedAllocationRaisesAndLeaksNothing) {
  Partitions({{0, 19, 18}, {30, 39, 2}}, {1, 3});
  // Each round fails one of the six allocations. The first five are reported as 553, the sixth by
  // an assert with code 32; in each round the partly built object must still delete without a
  // leak.
  for (u32 at = 1; at <= 6; ++at) {
    Config().alloc_fail_at = at;
    Stop();
    const Raised r = Refused();
    EXPECT_TRUE(r.raised) << at;
    if (at <= 5) {
      EXPECT_EQ(r.code, 553u) << at;
      EXPECT_EQ(r.text, "Malloc is not successful.") << at;
    } else {
      EXPECT_EQ(r.code, 32u);
      EXPECT_EQ(r.text, "assert failed: m_BadBlockInfo_p");
    }
    EXPECT_EQ(r.file, kFile);
    ASSERT_EQ(m_live.size(), 1u);
    EXPECT_EQ(Delete(m_live.back()), 0u) << at;
    EXPECT_EQ(PoolLive(), 0);
  }
  Config().alloc_fail_at = 0;
}

// The swap copies a page from the host's image, and the cap of 100 bytes makes that copy shorter
// than a page. It has to raise instead of delivering a partly filled buffer.
TEST_F(MixedTest, ShortImageCopyOfTheSwapRaises) {
  Partitions({{0, 19, 18}, {30, 39, 2}}, {1, 3});
  Config().image_copy_cap = 100;
  BBMgr_MixedStyleMPF* m = Ready();
  Report(m, {});
  Window w(Geometry::ThisBuild(), 0, 32);
  Raised r;
  During(AlgorithmTypes::PROGRAM, [&] { r = Catch([&] { PageData(m, w, 0, 0); }); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "ImageBufGet failed");
  EXPECT_EQ(Delete(m), 0u);
}

// A style-1 partition answers false and a style-0 one true. Creating them in turn catches an
// answer that is kept in shared state and survives from the first object.
TEST_F(MixedTest, BlankCheckAnswerBelongsToEachObject) {
  Partitions({{0, 19, 18}}, {1});
  BBMgr_MixedStyleMPF* a = Ready();
  EXPECT_FALSE(a->BBMDisturbBlankCheck());
  Stop();
  Partitions({{0, 19, 18}}, {0});
  BBMgr_MixedStyleMPF* b = Ready();
  EXPECT_TRUE(b->BBMDisturbBlankCheck());
  EXPECT_EQ(b->BB_QueryStyle(), 0);
}

}  // namespace
}  // namespace bbmtest
