// The first-generation i.MX NFC schemes on the rig: 0xAD (table on the
// image's own table page) and 0x10E (main and mirror generated in the top
// four blocks). Their table pages with the Hamming codes on 8- and 16-bit
// buses, the maps of the table blocks and the texts of the refusals, and
// the table read-back with the own-block rule and a device swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX27_BBT.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/ImxHammingOracle.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// The build stops when a scheme object outgrows kPsHeapSize, so a member added to either scheme
// can fail here before a test runs.
static_assert(sizeof(BBMgr_GMPF_NFC_IMX_ECC_BBT) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_GMPF_NFC_IMX27_BBT) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Bytes;

const u32 kImage = 0xAD;
const u32 kGen = 0x10E;
// The refusal tests compare these strings exactly with the file text of the raised error,
// backslash included, so renaming or moving a scheme source means changing them too.
const char* const kImageFile = "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp";
const char* const kGenFile = "..\\BBMgr_GMPF_NFC_IMX27_BBT.cpp";

using imxtest::HammingPage;
using imxtest::kMain;
using imxtest::kMirror;

// The table partition reaches the device's last block with Length = Size
// (0xAD); 0x10E leaves the top four blocks out.
bbt0test::Partitions PartsFor(u32 id, u32 blocks) {
  // On 1024 blocks this gives 500..1023 with Length 524, exactly its Size, so the partition has no
  // spare block and logical 1023 is part of the job.
  if (id == kImage) return {{0, 499, 490}, {500, blocks - 1, blocks - 500}};
  // On 1024 blocks this gives 500..1019, which is 520 blocks with Length 504: 16 spares, and
  // 1020..1023 stay free for the generated tables.
  return {{0, 499, 490}, {500, blocks - 5, blocks - 520}};
}

class ImxHammingTest : public BbmTest {
 protected:
  // Extras are written after the partition settings, so they win on the same key. Keys set by an
  // earlier call are overwritten but not removed here. Call it before Make, so that the scheme is
  // built with these values.
  void Use(const bbt0test::Partitions& parts, const std::map<std::string, u32>& extra = {}) {
    for (const auto& s : bbt0test::PartitionSettings(parts)) Config().settings[s.first] = s.second;
    for (const auto& s : extra) Config().settings[s.first] = s.second;
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    // The whole line has to match, so trailing blanks and a final newline belong in the expected
    // text.
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // A window over the top four blocks whose logical top block page 0
  // carries the image's table page: the main marker, then a pattern.
  static void ImageTablePage(Window& w, u32 top) {
    u8* p = w.At(top, 0);
    // The pattern repeats every 256 bytes and is rarely FF, so a byte kept from the image is easy
    // to tell from one the scheme filled. Byte 523, the first behind the codes, is 11 * 7 + 3 =
    // 0x50.
    for (u32 i = 0; i < w.geo.PageBytes(); ++i) p[i] = (u8)(i * 7 + 3);
    // The image carries its marker at offset 0, where the bitmap goes later; in the finished page
    // the marker stands behind the bitmap.
    std::copy(kMain.begin(), kMain.end(), p);
  }
  // Socket 0's page 0 of logical blk after a power-up with socket 0's bad
  // blocks bad0.
  std::vector<u8> TablePage(u32 id, const Geometry& g, const std::vector<u32>& bad0, u32 blk) {
    Use(PartsFor(id, g.blocks));
    Config().map_blocks = g.blocks;
    BadBlockMgr* m = Make(id, g);
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    Window w(g, g.blocks - 4, 4);
    ImageTablePage(w, g.blocks - 1);
    // Copied before the scheme is asked for the page, so the comparison uses the image as it went
    // in.
    image = w.Page(g.blocks - 1, 0);
    Delivered got = PageData(m, w, blk, 0);
    // Each socket has its own bad blocks, so one page shared by all sockets could not carry the
    // table.
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (got.data[0] == nullptr) return {};
    return std::vector<u8>(got.data[0], got.data[0] + g.PageBytes());
  }
  std::vector<u8> image;
};

TEST_F(ImxHammingTest, ImageTablePageKeepsTheImageBehindTheCodes) {
  const std::vector<u8> page = TablePage(kImage, Geometry(), {0, 1, 2, 3, 5}, 1023);
  ASSERT_EQ(page.size(), 2112u);
  // Blocks 0 to 3 fill the four bit pairs of byte 0, which becomes 00. Block 5 is pair 1 of byte
  // 1: FF & ~(3 << 2) = F3.
  EXPECT_EQ(page[0], 0x00);
  EXPECT_EQ(page[1], 0xF3);
  EXPECT_EQ(Bytes(page, 512, 6), kMain);
  // Behind the marker at 512 the sector code takes 518..520 and the marker code 521..522, so the
  // image shows again from 523.
  EXPECT_EQ(Bytes(page, 523, 2112 - 523), Bytes(image, 523, 2112 - 523));
  EXPECT_EQ(page, HammingPage(image, 512, kMain, {0, 1, 2, 3, 5}, false));
}

TEST_F(ImxHammingTest, GeneratedMainAndMirrorAreFfBehindTheCodes) {
  const std::vector<u8> ff(2112, 0xFF);
  EXPECT_EQ(TablePage(kGen, Geometry(), {0, 1, 2, 3, 5}, 1023), HammingPage(ff, 512, kMain, {0, 1, 2, 3, 5}, false));
  // Ends the first scheme before TablePage makes a second one on the same rig.
  Stop();
  const std::vector<u8> mirror = TablePage(kGen, Geometry(), {5}, 1022);
  EXPECT_EQ(Bytes(mirror, 512, 6), kMirror);
  EXPECT_EQ(mirror, HammingPage(ff, 512, kMirror, {5}, false));
}

// 1024 + 32 words: n = 256, the codes are those of the swapped page.
TEST_F(ImxHammingTest, SixteenBitPageIsSwappedBeforeItsCodes) {
  const Geometry g = Geometry::Wide16();
  const std::vector<u8> page = TablePage(kGen, g, {5, 1000}, 1023);
  ASSERT_EQ(page.size(), 2112u);
  // 1024 blocks at two bits each need 256 bytes, so the marker follows the bitmap directly. Block
  // 1000 is pair 0 of byte 250, which the swap moves to byte 251.
  EXPECT_EQ(page, HammingPage(std::vector<u8>(2112, 0xFF), 256, kMain, {5, 1000}, true));
  EXPECT_EQ(page[0], 0xF3) << "byte 1 of the bitmap, swapped";
  // The marker 42 62 74 30 with each pair of bytes swapped.
  EXPECT_EQ(Bytes(page, 256, 4), (std::vector<u8>{0x62, 0x42, 0x30, 0x74}));
}

TEST_F(ImxHammingTest, ImagePageWithoutTheMarkerStopsTheJob) {
  Use(PartsFor(kImage, 1024));
  BadBlockMgr* m = Make(kImage);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  // Power-up succeeds without a look at the image; the missing marker is noticed when page 0 of
  // the table block is requested.
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry(), 1020, 4);
  const Raised r = Catch([&] { PageData(m, w, 1023, 0); });
  EXPECT_TRUE(Logged("BB-TABLE not found in image.bin - 0"));
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "Bbt0 Signature not found in image.bin");
  EXPECT_EQ(r.file, kImageFile);
}

// ---- maps and texts ----

struct MapCase {
  const char* name;
  u32 id;
  bbt0test::Partitions parts;
  std::vector<u32> bad0;
  std::map<u32, u32> translate;  // socket 0: logical -> physical
  std::string line;              // posted
  std::vector<FailCall> fails;
};

// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class ImxHammingMapTest : public ImxHammingTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(ImxHammingMapTest, MapsTableBlocksOrFailsTheSocket) {
  const MapCase& c = GetParam();
  Use(c.parts);
  SetActive(0x1);
  BadBlockMgr* m = Make(c.id);
  const std::vector<u32> bad[4] = {c.bad0, {}, {}, {}};
  // The result is not checked, because some cases fail the socket on purpose; the mappings, the
  // line and the fail calls decide.
  PowerUpSeries(m, bad);
  for (const auto& t : c.translate) {
    EXPECT_EQ(Translate(m, t.first).phys[0], t.second) << t.first;
  }
  if (!c.line.empty()) {
    EXPECT_TRUE(Logged(c.line)) << c.line;
  }
  const std::vector<FailCall> got = Fails();
  // Stops here on a different count, since the loop below indexes both lists with the same i.
  ASSERT_EQ(got.size(), c.fails.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].op, c.fails[i].op);
    EXPECT_EQ(got[i].mask, c.fails[i].mask);
    EXPECT_EQ(got[i].addr, c.fails[i].addr);
    EXPECT_EQ(got[i].value, c.fails[i].value);
  }
}

// Log texts number the sockets downwards, so socket 0 is DUT4 or SKT:4 while its mask is 0x01.
// With 1021 and 1023 bad, the image table goes to 1022, while 1021 in the table partition still
// maps to itself and 5 in the ordinary partition skips to 6. The generated scheme needs two good
// blocks among 1020..1023: with 1023 bad, main and mirror move to 1022 and 1021; with three bad,
// only 1020 is left and the socket fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImxHammingMapTest,
    ::testing::Values(
        MapCase{"OneBlockTablePartition", kImage, {{0, 999, 990}, {1023, 1023, 1}}, {}, {}, "Too many bad (0) blocks in partition 1 on DUT4", {{6, 0x01, 0, 0x4444}, {6, 0x02, 0, 0x4444}, {6, 0x04, 0, 0x4444}, {6, 0x08, 0, 0x4444}}},
        MapCase{"ImageTableToTopGoodBlock", kImage, {{0, 999, 990}, {1000, 1023, 24}}, {1021, 1023, 5}, {{1023, 1022}, {1021, 1021}, {5, 6}}, "Mapped socket: 4  BB/PP-table blocks to: 1022 ", {{6, 0x01, 0, 1}}},
        MapCase{"GeneratedTopBlockBad", kGen, {{0, 999, 990}, {1000, 1019, 10}}, {1023}, {{1023, 1022}, {1022, 1021}}, "SKT:4 BBT[0] mapped 1023 --> 1022, BBT[1] mapped 1022 --> 1021\n", {}},
        MapCase{"GeneratedThreeTopBlocksBad", kGen, {{0, 999, 990}, {1000, 1019, 10}}, {1021, 1022, 1023}, {}, "Too many bad (3) blocks in BBTs reserved blocks on DUT4", {{6, 0x01, 3, 0x5555}}},
        MapCase{"GeneratedSkipsInEveryPartition", kGen, {{0, 999, 990}, {1000, 1019, 10}}, {1000}, {{1000, 1001}, {1023, 1023}, {1022, 1022}}, "", {}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

struct RefusalCase {
  const char* name;
  u32 id;
  Geometry geo;
  bbt0test::Partitions parts;
  std::map<std::string, u32> extra;
  u32 code;
  std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ImxHammingRefusalTest : public ImxHammingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ImxHammingRefusalTest, RefusesWithTheProgramMapUntouched) {
  const RefusalCase& c = GetParam();
  Use(c.parts, c.extra);
  Config().map_blocks = c.geo.blocks;
  Raised r;
  // The refusal has to come while the scheme is being made; the test never powers up.
  MakeCaught(c.id, c.geo, &r);
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, c.id == kImage ? kImageFile : kGenFile);
  // No block flag may have been changed by the time the scheme refuses.
  EXPECT_TRUE(FlagCalls().empty());
}

// Several cases sit right at a limit: Length 101 in the 100 blocks 0..99, End 1020 one block into
// the top four, and block 100 shared by two partitions. 2048 blocks need 2048 / 4 = 512 bitmap
// bytes, the whole data area of the small page.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImxHammingRefusalTest,
    ::testing::Values(
        RefusalCase{"NoUsedPartition", kImage, Geometry(), {}, {}, 553, "No used partition: QMP Partition 1 Start is -1."},
        RefusalCase{"NoUsedPartitionGenerated", kGen, Geometry(), {}, {}, 553, "No used partition: QMP Partition 1 Start is -1."},
        RefusalCase{"LengthAboveSize", kImage, Geometry(), {{0, 99, 101}, {100, 1023, 924}}, {}, 553, "Partition length exceeds partition size."},
        RefusalCase{"MarkOffset63", kGen, Geometry(), {{0, 99, 90}}, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, 553, "Invalid setting for \"Bad Block Marker Offset\""},
        RefusalCase{"MoreBlocksThanThePageHolds", kImage, Geometry::With(2048, 4, 512, 16, 8, 20), {{0, 99, 90}}, {}, 552, "Device has more blocks than the BB-table page holds."},
        RefusalCase{"GeneratedTablesWithoutRoom", kGen, Geometry(), {{0, 999, 990}, {1000, 1020, 10}}, {}, 553, "There are no enough blocks for BBTs."},
        RefusalCase{"Overlap", kGen, Geometry(), {{0, 100, 90}, {100, 200, 10}}, {}, 553, "Partition overlap."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// The accepted side of the limit: End 1019 passes, while End 1020 is refused in the cases above.
TEST_F(ImxHammingTest, GeneratedTablesFitBelowTheTopFourBlocks) {
  Use({{0, 999, 990}, {1000, 1019, 10}});
  Raised r;
  MakeCaught(kGen, Geometry(), &r);
  EXPECT_FALSE(r.raised) << r.text;
}

// ---- the read-back ----

std::vector<u16> Values(const std::vector<u8>& page) { return std::vector<u16>(page.begin(), page.end()); }

// A table page as a target holds it: all FF, marker at 512, bitmap bytes.
std::vector<u8> TargetPage(const std::map<u32, u8>& bitmap, const std::vector<u8>& marker = kMain) {
  std::vector<u8> page(2112, 0xFF);
  std::copy(marker.begin(), marker.end(), page.begin() + 512);
  for (const auto& b : bitmap) page[b.first] = b.second;
  return page;
}

class ImxHammingReadTest : public ImxHammingTest {
 protected:
  BadBlockMgr* MakeFor(u32 id, const std::map<std::string, u32>& extra = {}) {
    Use(PartsFor(id, 1024), extra);
    return Make(id);
  }
  // The four-page walk; pages[i][s] empty: an erased page. The results.
  std::vector<int> Walk(BadBlockMgr* m, const std::vector<std::vector<std::vector<u8>>>& pages) {
    m->BB_InitialHandleBBMark();
    std::vector<int> results;
    // One step more than there are blocks: 0xAD still answers 1 for index 3 and gives its 0 on the
    // fifth call.
    for (int i = 0; i < 5; ++i) {
      std::vector<std::vector<u16>> v(4);
      u16* data[4];
      for (int s = 0; s < 4; ++s) {
        v[s] = i < (int)pages.size() && !pages[i][s].empty() ? Values(pages[i][s]) : std::vector<u16>(1056, 0xFF);
        v[s].resize(2112, 0xFF);
        // Taken after the resize, which may move the vector's storage.
        data[s] = v[s].data();
      }
      const int r = m->BB_TableAnalyzeResult(i, data);
      results.push_back(r);
      if (r == 0) break;
    }
    return results;
  }
  // The info array has one byte per block, with bit s set when the block is bad on socket s.
  static std::set<u32> BadOn(const std::vector<u8>& info, u32 s) {
    std::set<u32> v;
    for (u32 b = 0; b < info.size(); ++b)
      if (info[b] & (1u << s)) v.insert(b);
    return v;
  }
};

// Socket 0's table at 1023 (index 3) names 5 (cleared), 150 (01), 151
// (10); socket 1's at 1021 names 0. Socket 2 has none and fails; the
// others keep their own bits.
TEST_F(ImxHammingReadTest, OrsTheTablesAndFailsTheFreshSocket) {
  SetActive(0x7);
  BadBlockMgr* m = MakeFor(kImage);
  // 9F is the pairs 11, 11, 01, 10 from the low end. Byte 37 starts at block 148, so the third and
  // fourth pairs are blocks 150 and 151; a pair counts as bad as soon as one of its bits is
  // cleared.
  const std::vector<u8> t0 = TargetPage({{1, 0xF3}, {37, 0x9F}});
  const std::vector<u8> t1 = TargetPage({{0, 0xFC}});
  EXPECT_EQ(Walk(m, {{{}, {}, {}, {}}, {{}, t1, {}, {}}, {{}, {}, {}, {}}, {t0, {}, {}, {}}}),
            (std::vector<int>{1, 1, 1, 1, 0}));
  // EE presets the bits of sockets 1 to 3, so the checks below also show that old contents of the
  // array do not survive.
  std::vector<u8> info(1024, 0xEE);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(BadOn(info, 0), (std::set<u32>{5, 150, 151}));
  EXPECT_EQ(BadOn(info, 1), (std::set<u32>{0}));
  EXPECT_TRUE(BadOn(info, 2).empty());
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed 3"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  // Socket 3 has no table either, but it is not active and so is not failed.
  EXPECT_EQ(f[0].mask, 0x04);
  EXPECT_EQ(f[0].addr, 0x4242u);
  EXPECT_EQ(f[0].value, 1);
}

// The generated scheme stops once every active socket has a table; a
// mirror counts while the socket has none yet.
TEST_F(ImxHammingReadTest, GeneratedWalkStopsWhenEverySocketHasATable) {
  SetActive(0x3);
  BadBlockMgr* m = MakeFor(kGen);
  const std::vector<u8> mirror = TargetPage({{2, 0x3F}}, kMirror);
  // 3F in byte 2 clears its top pair, block 2 * 4 + 3 = 11. Both sockets find their mirror at
  // index 2, so index 3, the main table's usual place, is not asked for.
  EXPECT_EQ(Walk(m, {{{}, {}, {}, {}}, {{}, {}, {}, {}}, {mirror, mirror, {}, {}}}), (std::vector<int>{1, 1, 0}));
  std::vector<u8> info(1024, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(BadOn(info, 0), (std::set<u32>{11}));
  EXPECT_TRUE(Fails().empty());
}

// 0xAD's table at 1023 names 1023 itself: level 0 does nothing, 1 takes the
// table block out of both maps, 2 puts it in.
TEST_F(ImxHammingReadTest, OwnBlockRuleByDebugLevel) {
  // Byte 255, top pair: 255 * 4 + 3 = 1023, the block the table itself is in.
  const std::vector<u8> page = TargetPage({{255, 0x3F}});
  for (u32 level : {0u, 1u, 2u}) {
    SCOPED_TRACE(level);
    BadBlockMgr* m = MakeFor(kImage, {{"Debug Messages in Eventlog", level}});
    // Counted after the scheme is made, so that flag calls from its set-up are not taken for the
    // walk's.
    const size_t before = FlagCalls().size();
    Walk(m, {{{}, {}, {}, {}}, {{}, {}, {}, {}}, {{}, {}, {}, {}}, {page, {}, {}, {}}});
    std::vector<FlagCall> calls(FlagCalls().begin() + (long)before, FlagCalls().end());
    std::vector<u8> info(1024, 0);
    m->BB_GetBadBlockInfo(info.data());
    EXPECT_TRUE(BadOn(info, 0).empty()) << "the table block is not recorded";
    if (level == 0) {
      EXPECT_TRUE(calls.empty());
    } else {
      // One call for each map and then one that applies the change.
      ASSERT_EQ(calls.size(), 3u);
      EXPECT_EQ(calls[0].map, BLOCK_MAP_ERASE);
      EXPECT_EQ(calls[1].map, BLOCK_MAP_PROGRAM);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(calls[k].block, 1023u);
        EXPECT_EQ(calls[k].on, level == 2);
      }
      EXPECT_TRUE(calls[2].apply);
      EXPECT_TRUE(Logged(std::string("BBmark found: s:4 b:1023 i:3, ") + (level == 2 ? "Enabling" : "Disabling") +
                         " Erase & Program for BBTABLE block."));
    }
    Stop();
  }
}

// A second scan of the same object after socket 1's device was swapped for
// a fresh one: the earlier find does not carry over.
TEST_F(ImxHammingReadTest, SecondScanFailsTheSwappedSocket) {
  SetActive(0x3);
  BadBlockMgr* m = MakeFor(kImage);
  // A table that names no block still marks its socket as already programmed, so the first scan
  // fails nobody.
  const std::vector<u8> t = TargetPage({});
  Walk(m, {{{}, {}, {}, {}}, {{}, {}, {}, {}}, {{}, {}, {}, {}}, {t, t, {}, {}}});
  std::vector<u8> info(1024, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_TRUE(Fails().empty());
  // Same object, no new Make: Walk begins with BB_InitialHandleBBMark, and from there socket 1 has
  // to count as having no table.
  Walk(m, {{{}, {}, {}, {}}, {{}, {}, {}, {}}, {{}, {}, {}, {}}, {t, {}, {}, {}}});
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x02);
}

}  // namespace
}  // namespace bbmtest
