// The pair-mapped partition-table scheme (0xB7) on the scheme rig, on the
// 4096-block device of 128 pages of 4096 + 128 bytes: the settings and their
// ranges, the pair maps and counts, the table pages each socket is given
// (fields and sector codes against an oracle of the test's own), a partition
// that does not fit, the devices refused, and the host memory after
// DeleteObj.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "tests/schemes/skip/PartitionTableOracle.h"
#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_Skip_Partition_Table.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// Stops the build when the scheme object outgrows kPsHeapSize, so a field added to the class shows
// up here before a test runs.
static_assert(sizeof(BBMgr_Skip_Partition_Table) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kTable = 0xB7;
constexpr u32 kUnused = 0xFFFFFFFFu;
// Raised errors are compared with this text character for character, leading dots and backslashes
// included.
const char kFileName[] = "..\\BBMgr_Skip_Partition_Table";
// These names serve twice: as keys into Config().settings and as the tail of the "Parameter out of
// range: " text. Their spelling, "Numer" included, has to stay the same as the scheme's.
const char kStartName[] = "SPWT:Table Partition Start Block";
const char kLengthName[] = "SPWT:Table Partition Block Number";
const char kDataName[] = "SPWT:Data Partition Start Block";
const char kFreeName[] = "SPWT:Free Block Numer";

using partitiontableoracle::Expected;
using partitiontableoracle::PairMap;
using partitiontableoracle::TablePage;

// Spells each value as four bytes, lowest first, for comparison with raw page bytes: 3890 is 0xF32
// and gives 32 0F 00 00. It shares no code with the oracle's Field, so the spelled-out checks do
// not lean on it.
std::vector<u8> Le(std::initializer_list<u32> values) {
  std::vector<u8> out;
  for (u32 v : values)
    for (int i = 0; i < 4; ++i) out.push_back((u8)(v >> (8 * i)));
  return out;
}

class PartitionTableTest : public BbmTest {
 protected:
  // The host's block maps have to span all 4096 blocks of the device, because the tests select and
  // read back flags up to block 4095.
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 4096;
  }
  // The cast is unchecked and holds only because kTable is the type asked for. Settings have to be
  // in Config() before this call.
  BBMgr_Skip_Partition_Table* MakeTable(const Geometry& g = Geometry::Large4K()) {
    return static_cast<BBMgr_Skip_Partition_Table*>(Make(kTable, g));
  }
  // The ASSERT ends this helper at the first wrong entry, so a shifted map gives one message
  // instead of thousands. The counts of that socket are then not compared, but the caller still
  // goes on to the next socket.
  void ExpectSocket(BBMgr_Skip_Partition_Table* m, int s, const Expected& e) {
    for (u32 l = 0; l < 4096; ++l) ASSERT_EQ(m->m_map_p[s][l], e.map[l]) << "socket " << s << " logical " << l;
    EXPECT_EQ(m->m_extra_pairs[s], e.extra) << s;
    EXPECT_EQ(m->m_lost_blocks[s], e.lost) << s;
    EXPECT_EQ(m->m_good_blocks[s], e.good) << s;
  }
  // Starts as "same for all" with null pointers, so a pointer found in data afterwards was put
  // there by PageDataGet.
  struct Given {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  };
  static Given Get(BadBlockMgr* m, Window& w, u32 blk, u32 page) {
    Given g;
    m->PageDataGet(blk, page, g.mode, g.data, w.impi);
    return g;
  }
};

// ---- maps and counts ----

TEST_F(PartitionTableTest, DefaultsWithoutBadBlocksAreTheIdentity) {
  sim::ClearDebugLines();
  // Construct and Initialize are called apart here, so that the program map can be filled in
  // between.
  auto* m = static_cast<BBMgr_Skip_Partition_Table*>(Construct(kTable, Geometry::Large4K()));
  ASSERT_NE(m, nullptr);
  // With every block selected beforehand, the deselection of blocks 0..63 by Initialize becomes
  // visible; blocks from 64 up have to stay selected.
  for (u32 b = 0; b < 4096; ++b) host().BlockSelect(BLOCK_MAP_PROGRAM, b, true);
  ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);
  for (u32 b = 0; b < 4096; ++b) ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b >= 64) << b;
  const std::vector<std::string> log = EventLog();
  for (const char* line :
       {"Partition 0 nStart Block = 0x0, Length = 0x0, Free Block Num = 0xD0, Data Start block = 0x70\n",
        "Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0, Data Start block = 0x70\n"})
    EXPECT_NE(std::find(log.begin(), log.end(), std::string(line)), log.end()) << line;

  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Expected e = PairMap({}, 4096);
  // Checks the oracle itself before the scheme is measured against it: without bad blocks each
  // logical block is its own physical block.
  for (u32 l = 0; l < 4096; ++l) ASSERT_EQ(e.map[l], l);
  // Partition 1 ends at 4096 - 208 = 3888, which leaves 208 blocks, or 104 pairs, for the extra
  // area. The 4032 good blocks below are 4096 less the 64 ahead of the table.
  EXPECT_EQ(e.extra, 104u);
  for (int s = 0; s < 4; ++s) ExpectSocket(m, s, e);
  EXPECT_EQ(m->m_good_blocks[0], 4032u);
  EXPECT_EQ(m->NumBlocksProgGet(), 3888u);
}

struct PairCase {
  const char* name;
  std::vector<u32> bad[4];
};
// Makes gtest show the case name in failures instead of a dump of the struct's bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class PartitionTablePairs : public PartitionTableTest,
                            public ::testing::WithParamInterface<PairCase> {};

TEST_P(PartitionTablePairs, SkipsEveryPairWithABadBlock) {
  const PairCase& c = GetParam();
  BBMgr_Skip_Partition_Table* m = MakeTable();
  ASSERT_EQ(PowerUpSeries(m, c.bad), 0);
  for (int s = 0; s < 4; ++s)
    ExpectSocket(m, s, PairMap(std::set<u32>(c.bad[s].begin(), c.bad[s].end()), 4096));
}

// Losses count whole pairs from block 64 up. 100 and 101 together lose 2 blocks, as 101 does
// alone; 3 and 63 lose none, though they still move pairs of partition 0. The run 200, 203, 204
// spoils three adjacent pairs, so logical 200 lands on 206. Bad pairs in the extra area shorten
// it: 3900, 3901 and 3950 leave 102 of 104 pairs.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionTablePairs,
    ::testing::Values(PairCase{"OddBlockOfAPair", {{101}, {}, {}, {}}},
                      PairCase{"BothBlocksOfAPairLoseOnePair", {{100, 101}, {}, {}, {}}},
                      PairCase{"BelowTheTableStartNotLost", {{3, 63}, {10, 11, 64}, {}, {}}},
                      PairCase{"RunOfBadPairsAndTheDeviceEnd", {{}, {}, {200, 203, 204, 3889}, {1, 4095}}},
                      PairCase{"BadBlocksInTheExtraArea", {{3900, 3901, 3950}, {}, {4000}, {}}}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

// One bad block costs its whole pair, so socket 0 runs two blocks behind from logical 100 on, and
// 3887 lands on 3889. Its extra area then starts at 3890, and (4096 - 3890) / 2 gives 103 pairs.
// The other sockets keep the identity, which shows that the maps are separate.
TEST_F(PartitionTableTest, BadBlock101MovesEveryLaterPairOfPartition1) {
  BBMgr_Skip_Partition_Table* m = MakeTable();
  const std::vector<u32> bad[4] = {{101}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Placed p = Translate(m, 100);
  EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{102, 100, 100, 100}));
  p = Translate(m, 101);
  EXPECT_EQ(p.phys[0], 103u);
  p = Translate(m, 3887);
  EXPECT_EQ(p.phys[0], 3889u);
  EXPECT_EQ(m->m_lost_blocks[0], 2u);
  EXPECT_EQ(m->m_good_blocks[0], 4030u);
  EXPECT_EQ(m->m_extra_pairs[0], 103u);
  EXPECT_EQ(m->m_extra_pairs[1], 104u);
}

// ---- table pages ----

TEST_F(PartitionTableTest, TablePagesCarryEachSocketsFieldsAndCodes) {
  BBMgr_Skip_Partition_Table* m = MakeTable();
  const std::vector<u32> bad[4] = {{101}, {}, {7, 3000}, {4095}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Expected e[4];
  for (int s = 0; s < 4; ++s) e[s] = PairMap(std::set<u32>(bad[s].begin(), bad[s].end()), 4096);

  Window w(Geometry::Large4K(), 64, 8);
  // The oracle numbers table lines as ((blk - 64) / 2) * 64 + page / 2. Block 70 page 86 gives 3 *
  // 64 + 43 = 235, the last line and the one that also lists the extra area; page 87 of block 71
  // is its odd partner. Block 70 page 88 gives 236 and falls past the table. Even and odd pages
  // are both sampled because they hold different fields.
  const std::pair<u32, u32> pages[] = {{64, 0}, {64, 1}, {65, 2}, {66, 7},  {67, 126}, {68, 64},
                                       {69, 127}, {70, 0}, {70, 86}, {71, 87}, {70, 88}, {71, 127}};
  for (const auto& bp : pages) {
    Given g = Get(m, w, bp.first, bp.second);
    const std::vector<u8> img = w.Page(bp.first, bp.second);
    if (TablePage(img, e[0], bp.first, bp.second).empty()) {
      EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL) << bp.first << "/" << bp.second;
      // Compares the pointer, not the bytes: a page past the table has to be handed out straight
      // from the window.
      EXPECT_EQ(g.data[0], w.At(bp.first, bp.second));
      continue;
    }
    // Has to be an ASSERT, since the loop below reads through all four data pointers.
    ASSERT_EQ(g.mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << bp.first << "/" << bp.second;
    // Compares 4096 main and 128 spare bytes, so sector codes, fields and the untouched image
    // bytes around them are all covered.
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(std::vector<u8>(g.data[s], g.data[s] + 4224), TablePage(img, e[s], bp.first, bp.second))
          << "socket " << s << " block " << bp.first << " page " << bp.second;
  }
  // The fields spelled out for socket 0: pair 100/101 is at 102/103.
  Given g = Get(m, w, 64, 0);
  const u8* p0 = g.data[0];
  std::vector<u8> fixed;
  // Field 18 stands for logical 64 + 36 = 100, the first pair that moves; from there on the value
  // is 66 + 2 * i, starting at 102.
  for (u32 i = 0; i < 24; ++i) {
    const std::vector<u8> one = Le({i < 18 ? 64 + 2 * i : 66 + 2 * i});
    fixed.insert(fixed.end(), one.begin(), one.end());
  }
  EXPECT_EQ(std::vector<u8>(p0 + 12, p0 + 108), fixed);
  EXPECT_EQ(std::vector<u8>(p0 + 1208, p0 + 1240), Le({114, 116, 118, 120, 122, 124, 126, 128}));
  EXPECT_EQ(std::vector<u8>(p0 + 1804, p0 + 1808), Le({0x40}));
  // 0x0FBE is 4030, the good blocks, followed by the 2 lost ones.
  EXPECT_EQ(std::vector<u8>(p0 + 3284, p0 + 3292), (std::vector<u8>{0xBE, 0x0F, 0, 0, 2, 0, 0, 0}));
  g = Get(m, w, 70, 86);
  EXPECT_EQ(std::vector<u8>(g.data[0] + 2256, g.data[0] + 2260), Le({103}));
  // The first extra pair is logical 3888, pushed to 3890 by the one skipped pair.
  EXPECT_EQ(std::vector<u8>(g.data[0] + 2260, g.data[0] + 2264), Le({3890}));
  EXPECT_EQ(std::vector<u8>(g.data[1] + 2256, g.data[1] + 2260), Le({104}));
  // Socket 3 also has 103 pairs, but loses its pair at the end of the device, where 4095 is bad.
  EXPECT_EQ(std::vector<u8>(g.data[3] + 2256, g.data[3] + 2260), Le({103}));
  // Blocks outside the table carry the image.
  Window w2(Geometry::Large4K(), 72, 1);
  g = Get(m, w2, 72, 0);
  EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(g.data[0], w2.At(72, 0));
  u8* dst = nullptr;
  // The read path has to point into the window even for a page whose programmed data differs per
  // socket.
  m->PageDataGetRead(64, 0, dst, w.impi);
  EXPECT_EQ(dst, w.At(64, 0));
}

// ---- a partition that does not fit ----

class PartitionTableOverflow : public PartitionTableTest {
 protected:
  // Partition 1 over the whole device from 64: 17 bad pairs on socket 1 push
  // its last block past the device.
  BBMgr_Skip_Partition_Table* MakeLong() {
    // With no free blocks and a length of 4000, partition 1 covers logical 64..4063 and has 32
    // blocks to spare. Sixteen bad pairs would still put 4063 on 4095; the seventeenth pushes it
    // to 4097. Both settings have to be made before MakeTable.
    Config().settings[kFreeName] = 0;
    Config().settings[kLengthName] = 4000;
    return MakeTable();
  }
  std::vector<u32> Bad17() {
    std::vector<u32> v;
    // Steps of 10 from 200 to 360 put each bad block in a pair of its own, so 17 blocks cost 17
    // pairs.
    for (u32 i = 0; i < 17; ++i) v.push_back(200 + 10 * i);
    return v;
  }
};

TEST_F(PartitionTableOverflow, RefusesTheSocketAndGoesOnWithTheOthers) {
  BBMgr_Skip_Partition_Table* m = MakeLong();
  sim::ClearDebugLines();
  const std::vector<u32> bad[4] = {{}, Bad17(), {300}, {}};
  // The result stays 0 because three sockets remain. The log calls socket 1 "DUT3", while the fail
  // mask 0x2 uses the socket's bit.
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Not enough blocks in partition 1 on DUT3 \n"), log.end());
  const std::vector<FailCall> fails = Fails();
  ASSERT_EQ(fails.size(), 1u);
  EXPECT_EQ(fails[0].mask, 0x2);
  EXPECT_EQ(fails[0].addr, 0u);
  EXPECT_EQ(fails[0].value, 1u);
  EXPECT_TRUE(sim::DebugContains("endBlock = 4063, m_dev_blocks = 4096, map = 4097\n"));
  EXPECT_TRUE(sim::DebugContains("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = 4064\n"));
  // The extra area is not laid out for a socket whose partition 1 overran the device.
  EXPECT_EQ(m->m_extra_pairs[1], 0u);

  // The refused socket keeps its values; the others are translated.
  Placed p = Translate(m, 4063);
  ASSERT_FALSE(p.error.raised) << p.error.code;
  EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{4063, 4097, 4065, 4063}));
  // On a socket that takes part, a value past the device is refused.
  SetActive(0xF);
  p = Translate(m, 4063);
  ASSERT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, kFileName);
}

TEST_F(PartitionTableOverflow, RefusingTheOnlySocketIsReported) {
  Config().job_sockets = 0x2;
  SetActive(0x2);
  BBMgr_Skip_Partition_Table* m = MakeLong();
  const std::vector<u32> bad[4] = {{}, Bad17(), {}, {}};
  // With no socket left after the refusal, the result is 1 instead of 0.
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
}

// ---- refusals ----

struct SettingCase {
  const char* name;
  std::vector<std::pair<const char*, u32>> settings;
  const char* refused;  // the setting named, or null: accepted
};
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class PartitionTableSettings : public PartitionTableTest,
                               public ::testing::WithParamInterface<SettingCase> {};

// A refused setting edits no map and leaves no host memory behind.
TEST_P(PartitionTableSettings, ChecksTheRanges) {
  const SettingCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BadBlockMgr* m = Construct(kTable, Geometry::Large4K());
  // Only Initialize is inside Catch, so m stays valid after the refusal and can be deleted below.
  Raised r = Catch([&] { m->Initialize(); });
  if (c.refused == nullptr) {
    EXPECT_FALSE(r.raised) << r.text;
    return;
  }
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, kFileName);
  EXPECT_EQ(r.text, std::string("Parameter out of range: ") + c.refused);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_TRUE(host().Applies().empty());
  EXPECT_EQ(Delete(m), 0u);
}

// Limits are tested at the last accepted value and one past it. Free may reach 4096 - 8 = 4088,
// start 4096 - 208 - 8 = 3880, and length 4096 - 64 = 4032. A free count of 4088 passes its own
// check but lowers the highest start to 0, so the default start of 64 is what gets refused. Start
// 3880 needs length 216 to end exactly at 4096. The "Wraps" values would look small after a 32-bit
// addition: 0xFFFFFFF0 + 64 is 0x30.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartitionTableSettings,
    ::testing::Values(
        SettingCase{"FreeTooLarge", {{kFreeName, 4089}}, kFreeName},
        SettingCase{"FreeWraps", {{kFreeName, 0xFFFFFFFFu}}, kFreeName},
        SettingCase{"FreeAtMostPassesButLeavesNoTable", {{kFreeName, 4088}}, kStartName},
        SettingCase{"StartTooHigh", {{kStartName, 3881}, {kLengthName, 0}}, kStartName},
        SettingCase{"StartWraps", {{kStartName, 0xFFFFFFF8u}}, kStartName},
        SettingCase{"StartAtMost", {{kStartName, 3880}, {kLengthName, 216}}, nullptr},
        SettingCase{"LengthTooLong", {{kLengthName, 4033}}, kLengthName},
        SettingCase{"LengthWraps", {{kLengthName, 0xFFFFFFF0u}}, kLengthName},
        SettingCase{"LengthAtMost", {{kLengthName, 4032}}, nullptr},
        SettingCase{"DataTooHigh", {{kDataName, 322}}, kDataName},
        SettingCase{"DataWraps", {{kDataName, 0xFFFFFFFFu}}, kDataName},
        SettingCase{"DataAtMost", {{kDataName, 321}}, nullptr},
        SettingCase{"FreeCheckedFirst", {{kFreeName, 5000}, {kDataName, 5000}}, kFreeName}),
    [](const ::testing::TestParamInfo<SettingCase>& i) { return std::string(i.param.name); });

// Geometry refusals carry code 552, where refused settings carry 553. The last fields of an
// ordinary even page end at byte 3292, inside the 512-byte sector that ends at 3584, hence the
// main-area minimum. The 110-block device is one block short of the 111 required.
TEST_F(PartitionTableTest, RefusesDevicesThatCannotHoldTheTable) {
  struct {
    Geometry g;
    const char* text;
  } cases[] = {
      {Geometry::ThisBuild(), "Partition table pages need a main area of 3584 bytes or more"},
      {Geometry::With(4096, 128, 2048, 64, 8, 80), "Partition table pages need a main area of 3584 bytes or more"},
      {Geometry::With(110, 128, 4096, 128, 8, 4), "Partition table layout needs at least 111 blocks"}};
  for (const auto& c : cases) {
    BadBlockMgr* m = Construct(kTable, c.g);
    Raised r = Catch([&] { m->Initialize(); });
    ASSERT_TRUE(r.raised) << c.text;
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.file, kFileName);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(host().BlockFlagSets(), 0u);
    EXPECT_EQ(Delete(m), 0u);
  }
}

// ---- memory ----

TEST_F(PartitionTableTest, RefusedAllocationsRaiseAndLeaveNothing) {
  // Fails each allocation in turn. The bound has to match the eight live host blocks expected
  // after a successful run below, or later allocations go untested.
  for (u32 n = 1; n <= 8; ++n) {
    Config().alloc_fail_at = n;
    // Taken before Construct, so the comparison after Delete covers the scheme object as well.
    const int pool_before = PoolLive();
    BadBlockMgr* m = Construct(kTable, Geometry::Large4K());
    Raised r = Catch([&] { m->Initialize(); });
    ASSERT_TRUE(r.raised) << n;
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFileName);
    EXPECT_EQ(r.text, "Allocation of partition table buffers Failed.") << n;
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), pool_before) << n;
    Stop();
  }
  // Zero turns the forced failure off for the successful run.
  Config().alloc_fail_at = 0;
  const int pool_before = PoolLive();
  sim::ClearDebugLines();
  BadBlockMgr* m = MakeTable();
  const std::vector<u32> bad[4] = {{101}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(host().LiveBlocks(), 8u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), pool_before);
  // Shows that Delete reached the scheme's own destructor.
  EXPECT_TRUE(sim::DebugContains("BBMgr_Skip_Partition_Table: dtor\n"));
}

}  // namespace
}  // namespace bbmtest
