// The "MTK File Trans format" scheme (0x63) on the scheme rig: its settings
// and the layouts they may describe, the job maps Initialize leaves, the
// per-socket maps of the fixture, the region cases, the region-table values
// and bad blocks a socket cannot hold, translation of unmapped blocks, the
// block-map pages of a partition whose size fills whole pages, and clean-up.
//
// The rig runs this build's block counts on blocks of two pages, so that the
// image holding the region table stays small.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/mediatek/BBMgr_MTK.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/mediatek/MtkFixture.h"

namespace bbmtest {
namespace {

// A BBMgr_MTK that outgrows the LM_Phapi heap size stops the build here, before a test can try to
// create one.
static_assert(sizeof(BBMgr_MTK) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kMtk = 0x63;
constexpr u32 kUnmapped = 0xFFFFFFFFu;
const char kFile[] = "..\\BBMgr_MTK.cpp";

using mtkfixture::Partition;

// The defaults belong together: an FS area at block 100 with 300 logical blocks in two regions, an
// identity region table for those 300 blocks, and that table in block 402. A test that moves or
// resizes the FS partition must change all three, which Fs does; a test may edit parts or table
// directly only while the table block stays where it is.
class MtkTest : public BbmTest {
 protected:
  Geometry geo = Geometry::With(1024, 2, 2048, 64, 8, 20);
  std::vector<Partition> parts = mtkfixture::Partitions();
  std::vector<u32> table = mtkfixture::Identity(300);
  u32 table_block = 402;

  // Turns the current parts, table, table_block and geo into settings and an image, then creates
  // the scheme, so a test must change those fields before the call. Maps are not filled yet; that
  // takes PowerUpSeries.
  BBMgr_MTK* MakeMtk() {
    Set("Bad block handling type", kMtk);
    mtkfixture::Apply(parts, [&](const std::string& n, u32 v) { Set(n, v); });
    // A test may call MakeMtk more than once with another table_block. Without the clear, the
    // earlier table would stay in the image at its old place.
    Config().image.clear();
    // The table starts at page 0 of its block; block 402 with two pages per block begins at page
    // 804. The cast comes first so that the whole product is computed in 64 bits.
    mtkfixture::PutTable(Config().image, (u64)table_block * geo.pages * geo.PageBytes(), table);
    host();
    return static_cast<BBMgr_MTK*>(Make(kMtk, geo));
  }
  Raised MakeRaises() {
    Raised r = Catch([&] { MakeMtk(); });
    return r;
  }
  // The FS partition at start with size blocks and l logical blocks.
  void Fs(u32 start, u32 size, u32 l) {
    // Index 3 is the partition the messages call number 4, as setting names count from 1. CodeFlag
    // 0 makes it the FS partition, and the logical block count travels in the MFlag field.
    parts[3] = {start, size, 0, l};
    table = mtkfixture::Identity(l);
    // The table block follows the logical FS blocks and one pattern block per region of 256
    // blocks. With start 100, size 512 and l 300 that is 100 + 300 + 2 = 402.
    table_block = start + l + size / 256;
  }
};

using mtkfixture::FixtureLayouts;
using mtkfixture::Range;
using mtkfixture::SocketLayout;

TEST_F(MtkTest, MissingSettingIsNamed) {
  Set("Bad block handling type", kMtk);
  mtkfixture::Apply(parts, [&](const std::string& n, u32 v) {
    if (n != "MTK Partition 3 CodeFlag") Set(n, v);
  });
  // Make is called directly because MakeMtk would apply the full list of settings again and fill
  // the gap this test has left.
  Raised r = Catch([&] { Make(kMtk, geo); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: MTK Partition 3 CodeFlag");
  EXPECT_EQ(r.file, kFile);
}

TEST_F(MtkTest, StartAtTheDeviceEndIsAcceptedOnlyForAnUnusedPartition) {
  // Start 1024 equals the block count and passes with size 0 and CodeFlag 0; 1025 does not. The
  // same start with CodeFlag 1 is refused, as the CodeStartAtDeviceEnd case shows.
  parts[4] = {1024, 0, 0, 0};
  EXPECT_FALSE(MakeRaises().raised);
  parts[4] = {1025, 0, 0, 0};
  Raised r = MakeRaises();
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Partition Address exceeds device size.");
  parts[4] = {0, 0, 2, 0};
  EXPECT_EQ(MakeRaises().text, "Parameter out of range: MTK Partition 5 CodeFlag");
}

TEST_F(MtkTest, InitializeSelectsPartitionStartsAndPatternBlocksAndLeavesOutTheRest) {
  Set("Bad block handling type", kMtk);
  mtkfixture::Apply(parts, [&](const std::string& n, u32 v) { Set(n, v); });
  // Starting from a mixed selection shows which flags the scheme changes and which it leaves.
  // Block 401 starts unselected and must become selected, while block 37 starts selected and must
  // be cleared.
  for (u32 b = 0; b < 1024; ++b) host().BlockSelect(BLOCK_MAP_PROGRAM, b, b % 3 == 1);
  sim::ClearDebugLines();
  BBMgr_MTK* m = static_cast<BBMgr_MTK*>(Make(kMtk, geo));
  EXPECT_TRUE(sim::DebugContains("m_region_num = 2, m_logical_blk_num = 300, m_Codepart_num = 3\n"));
  EXPECT_EQ(m->m_FS_Start, 100u);
  EXPECT_TRUE(m->m_bFSUsed);
  for (u32 b = 0; b < 1024; ++b) {
    bool want = b % 3 == 1;
    // Partition starts 0, 8 and 16 and pattern blocks 400 and 401 are forced on. The next check
    // forces off the gap between the last code partition and the FS area, and everything from the
    // table block up.
    if (b == 0 || b == 8 || b == 16 || b == 400 || b == 401) want = true;
    if ((b >= 36 && b < 100) || b >= 402) want = false;
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), want) << "block " << b;
  }
  // One apply closes all the flag changes: 5 selected blocks, 64 left out in 36..99 and 622 left
  // out in 402..1023, so 691 in a single entry.
  EXPECT_EQ(host().Applies(), std::vector<u32>{5 + 64 + 622});
}

TEST_F(MtkTest, MapsEachSocketsCodeAreaByskippingAndItsFsBlocksRegionByRegion) {
  BBMgr_MTK* m = MakeMtk();
  const std::vector<SocketLayout> want = FixtureLayouts();
  const std::vector<u32> bad[4] = {want[0].bad, want[1].bad, want[2].bad, want[3].bad};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  for (int s = 0; s < 4; ++s) {
    std::vector<u32> expect(1024, kUnmapped);
    for (const Range& r : want[s].ranges)
      for (u32 l = r.first; l <= r.last; ++l) expect[l] = r.phys_first + l - r.first;
    for (u32 l = 0; l < 1024; ++l) ASSERT_EQ(m->m_dwBlockMap[s][l], expect[l]) << "socket " << s << " logical " << l;
  }
  EXPECT_EQ(m->m_BadBlksInRegion[1][1], 1u);
  EXPECT_EQ(m->m_BadBlksInRegion[2][0], 1u);
  EXPECT_EQ(m->m_BadBlksInRegion[3][1], 0u);  // 612 lies above the FS area
}

TEST_F(MtkTest, RegionTablesThatSkipARegionOrPlaceNothingStillGiveEveryRegionItsPattern) {
  // Every value in region 1: region 0 holds only its pattern block.
  Fs(100, 512, 56);
  // A region takes 244 table values, so 244..299 all belong to region 1 and region 0 receives no
  // data block.
  for (u32 l = 0; l < 56; ++l) table[l] = 244 + l;
  BBMgr_MTK* m = MakeMtk();
  const std::vector<u32> none[4];
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  // Pattern blocks come after the data in logical order but take the first good block of their
  // region: logical 156 and 157 go to 100 and 356. Data in region 1 therefore starts at 357.
  EXPECT_EQ(m->m_dwBlockMap[0][156], 100u);
  EXPECT_EQ(m->m_dwBlockMap[0][157], 356u);
  for (u32 l = 100; l < 156; ++l) ASSERT_EQ(m->m_dwBlockMap[0][l], 357 + l - 100) << l;
  EXPECT_EQ(m->m_dwBlockMap[0][158], kUnmapped);

  // No logical FS block at all.
  Stop();
  Fs(100, 512, 0);
  m = MakeMtk();
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  EXPECT_EQ(m->m_dwBlockMap[3][100], 100u);
  EXPECT_EQ(m->m_dwBlockMap[3][101], 356u);
  EXPECT_EQ(m->m_dwBlockMap[3][102], kUnmapped);
  EXPECT_EQ(m->m_dwBlockMap[3][99], 99u);
}

TEST_F(MtkTest, TooManyBadBlocksInTheFsAreaFailTheSocket) {
  Fs(100, 512, 480);
  BBMgr_MTK* m = MakeMtk();
  // Two regions of 244 values hold 488 blocks, and 480 are in use, which leaves room for 8 bad
  // ones. Socket 1 has 9 inside 100..611. The bad block 612 of socket 2 lies just past the area
  // and must not count.
  const std::vector<u32> bad[4] = {{}, {100, 150, 200, 250, 300, 356, 400, 500, 611}, {612}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Found too many bad blocks in FS area: 9, on DUT3, max allowed is 8 \n"),
            log.end());
  ASSERT_EQ(Fails().size(), 1u);
  // Mask bit 1 is socket 1, which the log calls DUT3: DUT numbers run from 4 down to 1 as the
  // socket index rises.
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Fails()[0].addr, 0u);
  EXPECT_EQ(Fails()[0].value, 1);
  EXPECT_EQ(m->m_dwBlockMap[1][0], kUnmapped);
  EXPECT_EQ(m->m_dwBlockMap[2][100], 101u);

  // That socket alone: nothing is left.
  Stop();
  // PowerUpSeries returned 0 above because other sockets were still usable. With socket 1 as the
  // only one in the job, the same bad blocks leave none and it returns 1.
  Config().job_sockets = 0x2;
  SetActive(0x2);
  m = MakeMtk();
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
}

// One layout that must be refused: the partitions to replace in the fixture's defaults, the number
// of blocks the image holds, and the exact message.
struct Refusal {
  const char* name;
  std::vector<std::pair<u32, Partition>> parts;  // 0-based index, partition
  u32 img_blocks;
  const char* text;
};

// GoogleTest finds this overload by argument type and prints the case name in failure output
// instead of the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class MtkRefusal : public MtkTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MtkRefusal, RaisesBeforeAnyMapOrJobFlag) {
  const Refusal& c = GetParam();
  for (const auto& p : c.parts) parts[p.first] = p.second;
  geo.img_blocks = c.img_blocks;
  Raised r = MakeRaises();
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, kFile);
  // Both counts must be zero: the layout is checked before the first job flag is set or the first
  // map allocated, so a refusal leaves nothing to undo.
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_EQ(host().LiveBlocks(), 0u);
}

const Partition kNone = {0xFFFFFFFFu, 0, 0, 0};

// Most cases sit at or just past a limit. Two regions hold 488 FS blocks, so 489 is refused. For
// start 768, size 256 and 244 blocks the table lands in 768 + 244 + 1 = 1013, beyond the 1004
// programmable blocks. An image of 402 blocks ends at 401, one short of the default table block.
// In BlockMapPastDevice the partition itself ends with the device, but its map lists blocks start
// + 1 to start + size, so the last entry would need block 1024.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MtkRefusal,
    ::testing::Values(
        Refusal{"CodePartitionNotInUse", {{1, {0xFFFFFFFFu, 8, 1, 1}}}, 1024,
                "MTK Partition 2 Start: code partition not in use"},
        Refusal{"CodeIntoFsArea", {{2, {16, 90, 1, 1}}}, 1024,
                "MTK Partition 3 overlaps the FS area or the device end"},
        Refusal{"CodePastDeviceWithoutFs", {{3, {1000, 30, 1, 0}}}, 1024,
                "MTK Partition 4 overlaps the FS area or the device end"},
        Refusal{"CodeStartAtDeviceEnd", {{3, {1024, 0, 1, 0}}}, 1024,
                "MTK Partition 4 overlaps the FS area or the device end"},
        Refusal{"BlockMapPastDevice", {{3, {1000, 24, 1, 1}}}, 1024,
                "MTK Partition 4 overlaps the FS area or the device end"},
        Refusal{"FsAreaPastDevice", {{3, {600, 512, 0, 10}}}, 1024,
                "Partition Address exceeds device size."},
        Refusal{"MoreFsBlocksThanRegionsHold", {{3, {100, 512, 0, 489}}}, 1024,
                "MTK Partition 4 MFlag exceeds the FS area capacity"},
        Refusal{"TableBlockPastProgrammedRange", {{3, {768, 256, 0, 244}}}, 1024,
                "Region table block 1013 lies outside the image or the programmed range"},
        Refusal{"TableBlockPastImage", {}, 402,
                "Region table block 402 lies outside the image or the programmed range"}));

TEST_F(MtkTest, RegionTableValuesASocketCannotHoldFailIt) {
  struct Case {
    const char* name;
    std::vector<u32> values;
    std::string line;  // %d: the DUT number
  };
  // Values may not decrease from one FS block to the next. In RegionOverfull all values name
  // region 0, which takes FS blocks 0..243, so block 244 is the first that does not fit.
  std::vector<Case> cases = {{"PastTheLastRegion", mtkfixture::Identity(300), "Region table value 1000 of FS block 299"},
                             {"Decreasing", mtkfixture::Identity(300), "Region table value 5 of FS block 250"},
                             {"RegionOverfull", std::vector<u32>(300, 0), "Region table value 0 of FS block 244"}};
  cases[0].values[299] = 1000;
  cases[1].values[250] = 5;
  for (const Case& c : cases) {
    Stop();
    table = c.values;
    BBMgr_MTK* m = MakeMtk();
    const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 1) << c.name;
    const std::vector<std::string> log = EventLog();
    for (int s = 0; s < 4; ++s) {
      const std::string line = c.line + " does not fit on DUT" + std::to_string(4 - s) + " \n";
      EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << c.name << ": " << line;
      // A bad table value costs the socket its whole map, the code area included: logical 0 falls
      // back to the last block just as logical 100 does.
      EXPECT_EQ(Translate(m, 100).phys[s], 1023u) << c.name;
      EXPECT_EQ(Translate(m, 0).phys[s], 1023u) << c.name;
    }
    ASSERT_EQ(Fails().size(), 4u) << c.name;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Fails()[s].mask, 1u << s) << c.name;
  }
}

TEST_F(MtkTest, ShortRegionTableReadRaises) {
  // Creation still succeeds, since it checks only where the table block lies. The table is read
  // from the image during power-up, so the short copy raises there.
  Config().image_copy_cap = 1000;
  BBMgr_MTK* m = MakeMtk();
  const std::vector<u32> none[4];
  Raised r = Catch([&] { PowerUpSeries(m, none); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Region table read failed.");
}

TEST_F(MtkTest, WithoutACodeFlagZeroPartitionTheWholeDeviceIsSkipMapped) {
  // CodeFlag 1 is needed here, because an FS area is taken from a partition with CodeFlag 0. With
  // none found, m_FS_Start becomes the block count and skip mapping runs to the device end.
  for (u32 i = 3; i < 16; ++i) parts[i] = {0xFFFFFFFFu, 0, 1, 0};
  BBMgr_MTK* m = MakeMtk();
  EXPECT_FALSE(m->m_bFSUsed);
  EXPECT_EQ(m->m_Codepart_num, 3u);
  EXPECT_EQ(m->m_FS_Start, 1024u);
  // The three partition starts, closed by one apply; nothing left out.
  EXPECT_EQ(host().Applies(), std::vector<u32>{3});
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 1023}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  for (u32 l : {0u, 2u, 3u, 16u, 500u, 1003u}) {
    const Placed p = Translate(m, l);
    EXPECT_EQ(p.phys[0], l);
    EXPECT_EQ(p.phys[1], l < 3 ? l : l + 1);
    // Socket 2 has bad blocks 5 and 17. Logical 15 maps to 16, but logical 16 would land on 17 and
    // moves on to 18, so the second shift starts at 16 and not at 17.
    EXPECT_EQ(p.phys[2], l < 5 ? l : l < 16 ? l + 1 : l + 2);
    EXPECT_EQ(p.phys[3], l < 1 ? l : l + 1);
  }
}

TEST_F(MtkTest, CodeBlocksPushedIntoTheFsAreaFailTheSocket) {
  // The partition ends exactly at the FS start, so it fits only a socket without bad blocks in
  // front of it. Bad block 3 on socket 1 would push logical 99 to block 100.
  parts[2] = {16, 84, 1, 1};
  BBMgr_MTK* m = MakeMtk();
  const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Code partitions reach the FS area on DUT3 \n"), log.end());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  const Placed p = Translate(m, 99);
  EXPECT_EQ(p.phys[0], 99u);
  EXPECT_EQ(p.phys[1], 1023u);
  EXPECT_EQ(Translate(m, 100).phys[0], 101u);
}

TEST_F(MtkTest, RefusedBlockMapRaisesAndLeaksNothing) {
  // Initialize allocates one map per socket. Failing the first request leaves no map, failing the
  // third leaves two, and deleting the object must cope with both.
  for (u32 at : {1u, 3u}) {
    Stop();
    Config().alloc_fail_at = at;
    Raised r = MakeRaises();
    EXPECT_EQ(r.code, 553u) << at;
    EXPECT_EQ(r.text, "No enough memory for block map") << at;
    EXPECT_EQ(r.file, kFile);
    // The raise leaves the scheme object alive, so the test has to delete it before it can check
    // that the pool is empty.
    ASSERT_EQ(m_live.size(), 1u);
    EXPECT_EQ(Delete(m_live.back()), 0u) << at;
    EXPECT_EQ(PoolLive(), 0);
  }
}

TEST_F(MtkTest, UnmappedBlockTranslatesToTheLastBlockWithATrace) {
  BBMgr_MTK* m = MakeMtk();
  const std::vector<u32> none[4];
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  sim::ClearDebugLines();
  const Placed p = Translate(m, 500);
  EXPECT_FALSE(p.error.raised);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], 1023u);
  EXPECT_TRUE(sim::DebugContains("unused 500 blk in 0 has called\n"));
  EXPECT_TRUE(sim::DebugContains("unused 500 blk in 3 has called\n"));
  // An unmapped block inside the device gets a substitute address and a trace; a logical block
  // outside the device raises 40 instead.
  EXPECT_EQ(Translate(m, 1024).error.code, 40u);
}

TEST_F(MtkTest, PagesPastTheBlockOrTheProgrammedRangeRaise40) {
  BBMgr_MTK* m = MakeMtk();
  Window w(geo, 0, 2);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  // Blocks have two pages, so page 2 is the first invalid one. Block 1004 is the first past the
  // programmed range, the 1024 blocks less the 20 given in geo.
  EXPECT_EQ(Catch([&] { m->PageDataGet(1, 2, mode, data, w.impi); }).code, 40u);
  EXPECT_EQ(Catch([&] { m->PageDataGet(1004, 0, mode, data, w.impi); }).code, 40u);
  EXPECT_FALSE(Catch([&] { m->PageDataGet(1, 1, mode, data, w.impi); }).raised);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
}

// A partition of 512 blocks with block-map pages: 512 entries fill page 0,
// page 1 still exists (p * 512 <= 512) with no entry, page 2 is the image's.
TEST_F(MtkTest, BlockMapOfAnExactMultipleEndsWithAPageWithoutEntries) {
  // Four pages per block instead of two, so that page 2 exists and can show where the generated
  // pages end.
  geo = Geometry::With(1024, 4, 2048, 64, 8, 20);
  parts[2] = {16, 512, 1, 1};
  Fs(600, 256, 100);
  BBMgr_MTK* m = MakeMtk();
  const std::vector<u32> none[4];
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  Window w(geo, 16, 1);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  m->PageDataGet(16, 0, mode, data, w.impi);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (u32 k = 0; k < 512; ++k) {
    const u8* e = data[0] + 4 * k;
    // Entries are four bytes, low byte first, and hold physical blocks. Block 16 carries the map
    // itself, so entry 0 describes logical block 17, which stays 17 on a device without bad
    // blocks.
    ASSERT_EQ((u32)(e[0] | e[1] << 8 | e[2] << 16 | (u32)e[3] << 24), 17 + k) << k;
  }
  m->PageDataGet(16, 1, mode, data, w.impi);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const std::vector<u8> img = w.Page(16, 1);
  EXPECT_EQ(std::memcmp(data[0], img.data(), 2048), 0);
  u8 code[4];
  ecc::MtkCode512(img.data() + 512, code);
  // The main area is the image's, yet the spare is generated: sector codes start at spare byte 44
  // in steps of 4, so the code of sector 1 is at 48.
  EXPECT_EQ(std::memcmp(data[0] + 2048 + 48, code, 4), 0);
  EXPECT_NE(std::memcmp(data[0] + 2048, img.data() + 2048, 64), 0);
  m->PageDataGet(16, 2, mode, data, w.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  // From page 2 on the caller gets a pointer into the image window itself, not a copy.
  EXPECT_EQ(data[0], w.At(16, 2));
}

// Devices whose pages cannot hold the generated pages are refused before
// any map or page exists.
TEST_F(MtkTest, RefusesPagesTooSmallForTheGeneratedPages) {
  struct Case {
    Geometry g;
    const char* text;
  };
  // Each geometry must reach its own check. The last one has the 16 spare bytes of a small page,
  // so only its main area can be the reason for the refusal.
  for (const Case& c : {Case{Geometry::With(1024, 2, 2048, 32, 8, 20), "MTK spare layout needs 64 spare bytes"},
                        Case{Geometry::With(1024, 2, 512, 8, 8, 20), "MTK spare layout needs 16 spare bytes"},
                        Case{Geometry::With(1024, 2, 256, 16, 8, 20), "MTK pages need a main area of 512 bytes or more"}}) {
    Stop();
    geo = c.g;
    Raised r = MakeRaises();
    EXPECT_EQ(r.code, 552u) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(host().LiveBlocks(), 0u) << c.text;
  }
  // This build's 16-bit device: 1024 + 32 words is a small page in form A,
  // whose 64 spare bytes hold the layout.
  Stop();
  geo = Geometry::With(1024, 2, 1024, 32, 16, 20);
  EXPECT_FALSE(MakeRaises().raised);
}

TEST_F(MtkTest, DeleteObjTracesTheChainAndGivesEverythingBack) {
  BBMgr_MTK* m = MakeMtk();
  const std::vector<u32> none[4];
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  // The four blocks are the block maps, one per socket.
  EXPECT_EQ(host().LiveBlocks(), 4u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  const std::vector<std::string> lines = sim::DebugLines();
  const std::vector<std::string> chain = {"BBMgr_MTK: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                          "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};
  // Matches the destructor traces as an ordered subsequence: other debug lines may come between
  // them, but a missing trace or a base class traced before its derived class leaves at short of
  // the chain's length.
  size_t at = 0;
  for (const std::string& l : lines)
    if (at < chain.size() && l == chain[at]) ++at;
  EXPECT_EQ(at, chain.size());
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_TRUE(host().Leaks().empty());
}

}  // namespace
}  // namespace bbmtest
