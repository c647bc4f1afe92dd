// Multiple Partition Uboot (0xB8) on the rig: the main and mirror table
// pages with the code of every unit, the FF pages behind them, the page
// check of three words, the table-area failure, the geometry refusals, and
// a socket whose data would reach the table blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_MPF_Uboot.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// Drives the 0xB8 manager directly, without a whole job. A test stores the partition settings,
// makes the manager, feeds it each socket's bad blocks through PowerUpSeries, and then looks at
// delivered pages, translations, event-log lines or recorded fail calls. The settings have to come
// first, because a refusal is raised while the manager is being made. Two parameterized fixtures
// run one body over page cases and geometry cases. The assertion here stops the build if the
// manager outgrows kPsHeapSize.
static_assert(sizeof(BBMgr_MPF_Uboot) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::AllAre;
using bbt0test::Bytes;

const u32 kUboot = 0xB8;
// Each triple is first block, last block and number of data blocks: {500, 1019, 500} spans 520
// blocks and so leaves 20 to replace bad ones. Ending at 1019 keeps 1020 .. 1023 out of the
// partitions.
const bbt0test::Partitions kParts = {{0, 499, 490}, {500, 1019, 500}};

class UbootTest : public BbmTest {
 protected:
  void Use(const bbt0test::Partitions& parts = kParts) {
    for (const auto& s : bbt0test::PartitionSettings(parts)) Config().settings[s.first] = s.second;
  }
  // Matches the whole line, so a message that ends in a space and a newline must be given with
  // both.
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  std::vector<u8> TablePage(const std::vector<u32>& bad0, u32 blk, u32 page = 0) {
    Use();
    BadBlockMgr* m = Make(kUboot);
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    PowerUpSeries(m, bad);
    Window w(Geometry(), 1020, 4);
    Delivered got = PageData(m, w, blk, page);
    // Copied here because a delivered pointer can point into the window's buffer, which ends with
    // this function.
    return std::vector<u8>(got.data[0], got.data[0] + 2112);
  }
};

struct PageCase {
  const char* name;
  std::vector<u32> bad;
  u32 blk;
  std::vector<u8> unit0;  // bytes 512 .. 527
  u8 byte0;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class UbootPageTest : public UbootTest, public ::testing::WithParamInterface<PageCase> {};

// Units 1 .. 3 stay FF, their codes included; table bytes 256 .. 511 are FF.
TEST_P(UbootPageTest, MainAndMirrorPages) {
  const PageCase& c = GetParam();
  const std::vector<u8> page = TablePage(c.bad, c.blk);
  std::vector<u8> want(2112, 0xFF);
  want[0] = c.byte0;
  std::copy(c.unit0.begin(), c.unit0.end(), want.begin() + 512);
  EXPECT_EQ(page, want);
}

// Two bits stand for a block, so bad block 3 clears bits 6 and 7 of byte 0: 0xFF becomes 0x3F.
// Main and mirror hold the same table bytes, yet their codes differ from the second code byte on,
// because the marker bytes are coded too.
INSTANTIATE_TEST_SUITE_P(
    Cases, UbootPageTest,
    ::testing::Values(
        PageCase{"MainBlock3", {3}, 1023, {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0x75, 0xEB, 0xBB, 0x73, 0x7E, 0xC0, 0x84, 0x28, 0x09}, 0x3F},
        PageCase{"MirrorBlock3", {3}, 1022, {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0x75, 0xBC, 0x91, 0x19, 0xBB, 0x83, 0x0D, 0x04, 0xD7}, 0x3F},
        PageCase{"MainNoBad", {}, 1023, {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}, 0xFF},
        PageCase{"MirrorNoBad", {}, 1022, {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}, 0xFF}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

TEST_F(UbootTest, LaterPagesOfTheTableBlocksAreFf) {
  EXPECT_TRUE(AllAre(TablePage({3}, 1022, 5), 0, 2112, 0xFF));
}

// Words 512, 517 and 2048 all differing give the socket's bit; two of three
// give none.
TEST_F(UbootTest, PageCheckNeedsAllThreeWords) {
  Use();
  BadBlockMgr* m = Make(kUboot);
  EXPECT_EQ(m->BB_QueryStyle(), 1);
  EXPECT_EQ(m->BB_MarkGetNumPages(7), 1);
  std::vector<u16> values(2112), masks(2112);
  int page = -1;
  EXPECT_EQ(m->BB_MarkQueryPage(0, 7, page, values.data(), masks.data()), 1);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(masks[512], 0);
  EXPECT_EQ(masks[2048], 0);
  EXPECT_EQ(masks[513], 0x00FF);
  EXPECT_EQ(values[100], 0x00FF);
  m->BB_InitialHandleBBMark();
  std::vector<u16> status(2112, 0);
  // Each bit of a status word is one socket; 0x4 is socket index 2, and the same bit comes back in
  // info[7].
  status[512] = status[517] = status[2048] = 0x4;
  m->BB_MarkAnalyzePageResult(0, 7, status.data());
  status[2048] = 0;
  m->BB_MarkAnalyzePageResult(0, 8, status.data());
  // Filled with 0xEE so that the 0x00 expected for block 8 must have been written by the call.
  std::vector<u8> info(1024, 0xEE);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(info[7], 0x04);
  EXPECT_EQ(info[8], 0x00);
}

TEST_F(UbootTest, BadBlockInTheTableAreaFailsTheSocket) {
  for (u32 b : {1020u, 1021u, 1022u, 1023u}) {
    SCOPED_TRACE(b);
    Use();
    BadBlockMgr* m = Make(kUboot);
    const std::vector<u32> bad[4] = {{}, {b}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    // This line prints the zero-based index, 1 for mask 0x02, whereas the overlap line calls
    // socket index 0 "SKT 4".
    EXPECT_TRUE(Logged("Device failed due to bad block in table area: skt:1 blkNum:" + std::to_string(b)));
    const std::vector<FailCall> f = Fails();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].op, 7);
    EXPECT_EQ(f[0].mask, 0x02);
    EXPECT_EQ(f[0].addr, 0u);
    EXPECT_EQ(f[0].value, 0);
    Stop();
  }
}

// The last partition's data reach 1022 and 1023 on socket 0 (bad blocks
// 900..903): that socket fails with the overlap line, the others go on.
TEST_F(UbootTest, DataOnTheTableBlocksFailsTheSocket) {
  // Data fill logical 900 .. 1019. Four bad blocks at the start shift socket 0 by four, so 1018
  // lands on 1022; the other sockets end at 1019, below the table blocks.
  Use({{0, 499, 490}, {900, 1023, 120}});
  BadBlockMgr* m = Make(kUboot);
  const std::vector<u32> bad[4] = {{900, 901, 902, 903}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 1018).phys[0], 1022u);
  EXPECT_EQ(Translate(m, 1019).phys[0], 1023u);
  EXPECT_TRUE(Logged("Image data and BB-table share block 1022 on SKT 4 \n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x01);
}

struct GeometryCase {
  const char* name;
  Geometry geo;
  u32 code;
  std::string text;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class UbootGeometryTest : public UbootTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(UbootGeometryTest, RefusesOtherGeometries) {
  const GeometryCase& c = GetParam();
  Use({{0, 99, 90}});
  Config().map_blocks = c.geo.blocks;
  Raised r;
  MakeCaught(kUboot, c.geo, &r);
  EXPECT_EQ(r.raised, c.code != 0);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.text, c.text);
}

// At two bits a block, 8192 blocks take 2048 bytes and just fill the page's main area, while 16384
// would need 4096. Code 0 stands for a geometry that is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, UbootGeometryTest,
    ::testing::Values(
        GeometryCase{"Blocks16384", Geometry::With(16384, 2, 2048, 64, 8, 20), 553, "Bad block manager does not support creating tables larger than 1 page."},
        GeometryCase{"Blocks8192", Geometry::With(8192, 2, 2048, 64, 8, 20), 0, ""},
        GeometryCase{"SmallPage", Geometry::With(1024, 32, 512, 16, 8, 20), 552, "U-Boot BB-table needs 8-bit 2048+64 byte pages"},
        GeometryCase{"SixteenBit", Geometry::Wide16(), 552, "U-Boot BB-table needs 8-bit 2048+64 byte pages"}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace bbmtest
