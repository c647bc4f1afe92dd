// "Qualcomm Multiple Partition style" (0x1A) on the scheme rig: the reading
// of the sixteen entries and its refusals, the deselection series, the page
// and width checks, the mark tables, the per-socket block maps and the
// host memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

// Checks the sixteen-entry partition scheme from its settings to its per-socket block maps, mostly
// through tables of cases. Partitions fills the settings, and Mpf constructs the scheme and runs
// Initialize, which reads the entries, deselects unused blocks in the program map, and then deals
// with the page, the mark table and the maps. PowerUpSeries follows where bad blocks matter, and
// Translate shows the resulting physical block for each socket. The order inside Initialize is
// itself tested: a refused entry leaves the host untouched, while a refused page or width comes
// after the deselection.
static_assert(sizeof(BBMgr_QualcommMPF) <= LM_Phapi::kPsHeapSize, "pool");

// The file name expected with a raised error, also when the scheme is made under the alias id
// 0xA7.
const char kFileName[] = "..\\BBMgr_QualcommMPF";

// ---- deselection ----

struct DeselectCase {
  const char* name;
  std::vector<Part> parts;
  std::vector<u32> deselected;  // in call order
  // Entry 0 counts the blocks below partition 1, and entry i the gap between the data of partition
  // i and the start of the next. After the last used partition the next entry counts the tail.
  std::map<u32, u32> unused;    // m_dwUnusedBlocks entries that are not 0
};

// Builds the expected series by hand from Start and Length, since the blocks past a partition's
// data are deselected even where its End covers them. The series runs from the top of the device
// down.
std::vector<DeselectCase> DeselectCases() {
  std::vector<DeselectCase> cases;
  // Data end at 5 + 1019 = 1024, the device end, so there is no tail and just the five blocks
  // below Start go.
  cases.push_back({"below partition 1, top first", {{5, 1023, 1019}}, Down(4, 0), {{0, 5}}});
  {
    // The data of partition 2 end at 100 + 900 = 1000, leaving 24 blocks of tail. Those of
    // partition 1 end at 90, leaving 90 .. 99.
    std::vector<u32> d = Down(1023, 1000);
    for (u32 b : Down(99, 90)) d.push_back(b);
    cases.push_back({"tail then the gap", {{0, 99, 90}, {100, 1023, 900}}, d, {{2, 24}, {1, 10}}});
  }
  {
    // Sixteen partitions of 64 blocks with 60 data blocks each: partition
    // 16's tail first, then each gap from the top down.
    std::vector<Part> parts;
    for (u32 i = 0; i < 16; ++i) parts.push_back({64 * i, 64 * i + 63, 60});
    std::vector<u32> d = Down(1023, 1020);
    std::map<u32, u32> unused;
    // For i = 15 this adds 959 .. 956, the spare blocks of the partition below entry 15's.
    // Partition 16's own tail has no entry in the map, because a seventeenth would be needed to
    // hold it.
    for (u32 i = 15; i >= 1; --i) {
      for (u32 b : Down(64 * i - 1, 64 * i - 4)) d.push_back(b);
      unused[i] = 4;
    }
    cases.push_back({"all sixteen used", parts, d, unused});
    parts[15].length = 64;  // data end at the device end: no tail
    // Drops the four tail blocks 1023 .. 1020. The unused counts stay as they were, since none of
    // them covered that tail.
    d.erase(d.begin(), d.begin() + 4);
    cases.push_back({"all sixteen, data to the device end", parts, d, unused});
  }
  return cases;
}

TEST_F(QmpTest, DeselectionSeriesFollowTheTable) {
  for (const DeselectCase& c : DeselectCases()) {
    SCOPED_TRACE(c.name);
    Partitions(c.parts);
    Body* m = Mpf();
    EXPECT_EQ(Deselected(), c.deselected);
    // One apply per table entry, used or not.
    EXPECT_EQ(ApplyCalls(), 16u);
    for (u32 i = 0; i < 16; ++i) {
      auto it = c.unused.find(i);
      EXPECT_EQ(m->m_dwUnusedBlocks[i], it == c.unused.end() ? 0u : it->second) << "entry " << i;
    }
    // The deselection must leave the erase map alone: unused blocks are still erased.
    for (u32 b = 0; b < kBlocks; ++b)
      ASSERT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, b)) << "erase map, block " << b;
    Stop();
  }
}

// ---- reading the entries ----

struct ReadCase {
  const char* name;
  std::vector<Part> parts;
  const char* text;  // nullptr: accepted
};

// Each row is a table that is accepted or refused with one message. A refusal has to come before
// the host sees a flag or apply call, so a bad table changes nothing.
TEST_F(QmpTest, EntriesAreCheckedAsTheyAreRead) {
  // The limits are tested from both sides. Size is End - Start + 1, so 0 .. 9 holds ten blocks and
  // a Length of 11 is refused. Overlap is judged by data, not by End: data ending at 15 collide
  // with a Start of 14, while data ending at 10 may be followed by a Start of 10. With End -1 the
  // device is the limit: 1000 + 24 fits and 1000 + 25 does not. An unused entry still has its End
  // checked.
  const std::vector<ReadCase> cases = {
      {"End at the last block", {{0, 1023, 1000}}, nullptr},
      {"End at the device size", {{0, 1024, 1000}}, "Partition End Address exceeds device size."},
      {"unused entry, End -1", {{0, 99, 90}, {kNone, kNone, 0}}, nullptr},
      {"unused entry, End 5000",
       {{0, 99, 90}, {kNone, 5000, 0}},
       "Partition End Address exceeds device size."},
      {"no used partition", {}, "No used partition: QMP Partition 1 Start is -1."},
      {"End below Start", {{10, 9, 0}}, "Partition Start address exceeds end address."},
      {"Length above Size", {{0, 9, 11}}, "Partition length exceeds partition size."},
      {"used after unused", {{0, 9, 5}, {kNone, kNone, 0}, {20, 29, 5}}, "Partition overlap."},
      {"data of 1 reach into 2", {{0, 19, 15}, {14, 29, 5}}, "Partition overlap."},
      {"ranges overlap, data do not", {{0, 19, 10}, {10, 29, 5}}, nullptr},
      {"End -1, data past the device",
       {{1000, kNone, 25}},
       "Partition length exceeds device size."},
      {"End -1, data fit", {{1000, kNone, 24}}, nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Partitions(c.parts);
    Raised r;
    Mpf(&r);
    if (c.text == nullptr) {
      EXPECT_FALSE(r.raised) << r.text;
    } else {
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(r.file, kFileName);
      EXPECT_EQ(host().BlockFlagSets(), 0u);
      EXPECT_TRUE(host().Applies().empty());
    }
    Stop();
  }
}

TEST_F(QmpTest, AMissingSettingIsNamedInTheSchemesFileForAnAliasToo) {
  Partitions({{0, 99, 90}});
  // Entry 7 is unused, but its Length must be present all the same.
  m_cfg.settings.erase(Name(7, "Length"));
  Raised r;
  Body* m = Mpf(&r, Geometry::ThisBuild(), 0xA7);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 7 Length");
  EXPECT_EQ(r.file, kFileName);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_EQ(m->m_dwPartitionStart[6], kNone);  // entry 7's Start and End were read
  // The names of later entries are there although the reading stopped at entry 7, so they are
  // formed before the values are read.
  EXPECT_STREQ(m->m_pszLengthSF[15], "QMP Partition 16 Length");
  EXPECT_STREQ(m->m_pszStartSF[0], "QMP Partition 1 Start");
  EXPECT_STREQ(m->m_pszEndSF[9], "QMP Partition 10 End");
}

// ---- page, width and mark tables ----

TEST_F(QmpTest, PageAndWidthRefusalsComeAfterTheDeselection) {
  Partitions({{0, 99, 90}});
  Raised r;
  Mpf(&r, Geometry::With(1024, 64, 1024, 32, 8, 20));
  EXPECT_EQ(r.text, "Page Size is not supported");
  EXPECT_EQ(r.file, kFileName);
  EXPECT_EQ(ApplyCalls(), 16u);
  // The data end at 90, so 90 .. 1023 had been taken out before the page size was refused.
  EXPECT_EQ(Deselected(), Down(1023, 90));
  Stop();

  // A data width of 32 bits is refused later than the page size, once the mark table exists. It
  // has 64 entries here, although the page is 512 + 16, and no mark has been set in it.
  Body* m = Mpf(&r, Geometry::With(1024, 64, 512, 16, 32, 20));
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "device data width specified niether 16 nor 8!?");
  // The table is held with its skip entries and end code.
  std::vector<u16> want(64, BBMARK_CODE_SKIP);
  want[63] = BBMARK_CODE_END;
  EXPECT_EQ(Table(m, 64), want);
}

// One geometry with its optional settings and the table they should give. The settings belong to
// this row alone.
struct MarkCase {
  const char* name;
  Geometry g;
  std::map<std::string, u32> settings;
  u32 entries;
  std::map<u32, u16> codes;  // the entries that are neither SKIP nor the end
  const char* text;          // raised, or nullptr
};

// Compares the whole table in every row, also where Initialize raises: the table is expected to be
// held then, with the default mark and the end code in place.
TEST_F(QmpTest, MarkTablesFollowWidthPageAndSettings) {
  const u16 L = BBMARK_CODE_LOW_AND, W = BBMARK_CODE_WORD_AND, H = BBMARK_CODE_HIGH_AND;
  const Geometry wide_small = Geometry::With(1024, 32, 256, 8, 16, 20);
  // Entry 0 is marked in every row, and 512-byte pages add entry 5. The offset adds one more mark,
  // but only when "Special BB Mark Valid" is set. The masks need that setting too, and a 16-bit
  // device: 1 gives the low code, 2 the high code, and without them the word code is used. An
  // 8-bit device gets the low code whatever the masks say.
  const std::vector<MarkCase> cases = {
      {"8-bit 2048 + 64, no settings", Geometry::ThisBuild(), {}, 64, {{0, L}}, nullptr},
      {"8-bit 512 + 16",
       Geometry::With(1024, 32, 512, 16, 8, 20),
       {},
       16,
       {{0, L}, {5, L}},
       nullptr},
      {"16-bit 1024 + 32, valid, offset 3, masks 2",
       Geometry::Wide16(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}},
       64,
       {{0, H}, {3, H}},
       nullptr},
      {"16-bit 512-byte pages, masks without valid",
       wide_small,
       {{"Bad Block Mark Masks", 1}, {"Bad Block Marker Offset", 7}},
       16,
       {{0, W}, {5, W}},
       nullptr},
      {"16-bit 512-byte pages, masks with valid",
       wide_small,
       {{"Bad Block Mark Masks", 1}, {"Bad Block Marker Offset", 7}, {"Special BB Mark Valid", 1}},
       16,
       {{0, L}, {5, L}, {7, L}},
       nullptr},
      {"8-bit, masks ignored",
       Geometry::ThisBuild(),
       {{"Bad Block Mark Masks", 2}, {"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}},
       64,
       {{0, L}, {9, L}},
       nullptr},
      {"offset 62 of a 64-byte spare",
       Geometry::ThisBuild(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}},
       64,
       {{0, L}, {62, L}},
       nullptr},
      {"offset 63 would take the end code's place",
       Geometry::ThisBuild(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
       64,
       {{0, L}},
       "Invalid setting for \"Bad Block Marker Offset\""},
      {"a large offset without valid is not used",
       Geometry::ThisBuild(),
       {{"Bad Block Marker Offset", 5000}},
       64,
       {{0, L}},
       nullptr},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One partition sized from the geometry, so the entries pass whatever the block count is and
    // the row tests the mark table.
    Partitions({{0, c.g.blocks - 1, c.g.blocks - 4}});
    for (const auto& s : c.settings) m_cfg.settings[s.first] = s.second;
    Raised r;
    Body* m = Mpf(&r, c.g);
    EXPECT_EQ(r.raised ? r.text : std::string("none"), c.text ? c.text : "none");
    EXPECT_TRUE(m->HasSpecialBBmark());
    std::vector<u16> want(c.entries, BBMARK_CODE_SKIP);
    want[c.entries - 1] = BBMARK_CODE_END;
    for (const auto& e : c.codes) want[e.first] = e.second;
    EXPECT_EQ(Table(m, c.entries), want);
    // Partitions does not clear these names, so without the erase they would carry over into the
    // next row.
    for (const auto& s : c.settings) m_cfg.settings.erase(s.first);
    Stop();
  }
}

TEST_F(QmpTest, ASecondInitializeKeepsTheMapsAndTheFirstTable) {
  Partitions({{0, 99, 90}});
  Body* m = Mpf();
  u16* table = m->GetSpecialBBmark();
  u32* map0 = m->m_pdwBlockMap[0].get();
  // An equal pointer alone would not prove that the table was kept, since a freed block can be
  // handed out again at the same address. The planted code settles it.
  table[7] = BBMARK_CODE_HIGH_OR;  // a rebuilt table would not have it
  const u32 allocs = host().AllocCalls();
  ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);
  EXPECT_EQ(m->GetSpecialBBmark(), table);
  EXPECT_EQ(table[7], BBMARK_CODE_HIGH_OR);
  EXPECT_EQ(m->m_pdwBlockMap[0].get(), map0);
  // Only the base's lists are taken again; the deselection ran again.
  EXPECT_EQ(ApplyCalls(), 32u);
  EXPECT_LE(host().AllocCalls() - allocs, 4u);
}

// ---- the block maps ----

struct MapCase {
  const char* name;
  std::vector<u32> bad;            // socket 0's bad blocks
  std::map<u32, u32> want;         // logical -> physical on socket 0
  std::vector<std::string> lines;  // event lines of the scheme
  u8 failed;                       // SocketsFail mask, 0: none
};

// One partition, 10 .. 19 with eight data blocks, has two blocks to spare. Bad blocks on socket 0
// push its later logical blocks up while the other three sockets keep a straight map.
TEST_F(QmpTest, PartitionWalkCases) {
  // The walk starts at Start and steps over bad blocks, and it goes past End if it must. With 12
  // and 13 bad, logical 12 is at 14 and 19 at 21. With 19 bad as well, 17 is at 20 and 19 at 22;
  // the map is still filled in, but three bad blocks exceed the two spare ones and the socket is
  // failed. A bad block below Start shifts nothing.
  const std::vector<MapCase> cases = {
      {"two bad inside",
       {12, 13},
       {{10, 10},
        {11, 11},
        {12, 14},
        {13, 15},
        {14, 16},
        {15, 17},
        {16, 18},
        {17, 19},
        {18, 20},
        {19, 21}},
       {},
       0},
      {"three bad inside is one too many",
       {12, 13, 19},
       {{10, 10}, {11, 11}, {12, 14}, {17, 20}, {19, 22}},
       {"Not enough blocks in partition 0 on SKT 4 \n"},
       0x01},
      {"below Start", {5}, {{10, 10}, {19, 19}}, {}, 0},
      {"at Start", {10}, {{10, 11}, {19, 20}}, {}, 0},
      {"inside and just above End", {12, 20}, {{11, 11}, {12, 13}, {18, 19}, {19, 21}}, {}, 0},
      {"just above End alone", {20}, {{18, 18}, {19, 19}}, {}, 0},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Partitions({{10, 19, 8}});
    Body* m = Mpf();
    // Lines logged before the power-up are left out of the comparison.
    const size_t log_before = EventLog().size();
    // The series returns 0 even where socket 0 fails, because three sockets are left.
    EXPECT_EQ(PowerUpSeries(m, {c.bad, {}, {}, {}}), 0);
    for (const auto& w : c.want) EXPECT_EQ(Translate(m, w.first).phys[0], w.second) << w.first;
    for (u32 l = 10; l <= 19; ++l)
      for (int s = 1; s < 4; ++s) EXPECT_EQ(Translate(m, l).phys[s], l) << "socket " << s;
    // Logical blocks outside the partition have no physical block on any socket.
    for (u32 l : {0u, 9u, 20u, 1023u})
      for (int s = 0; s < 4; ++s) EXPECT_EQ(Translate(m, l).phys[s], kNone) << l;
    std::vector<std::string> lines;
    for (size_t i = log_before; i < EventLog().size(); ++i)
      if (EventLog()[i].rfind("Not enough", 0) == 0) lines.push_back(EventLog()[i]);
    EXPECT_EQ(lines, c.lines);
    if (c.failed == 0) {
      EXPECT_TRUE(Fails().empty());
    } else {
      ASSERT_EQ(Fails().size(), 1u);
      EXPECT_EQ(Fails()[0].op, 6);
      EXPECT_EQ(Fails()[0].mask, c.failed);
      EXPECT_EQ(Fails()[0].addr, 0u);
      EXPECT_EQ(Fails()[0].value, 1u);
    }
    // Counts bad blocks from Start to End inclusive. Block 20 is stepped over when the walk
    // reaches it, but it is not counted.
    EXPECT_EQ(
        m->m_dwBadBlocksInPartition[0][0],
        (u32)std::count_if(c.bad.begin(), c.bad.end(), [](u32 b) { return b >= 10 && b <= 19; }));
    Stop();
  }
}

// Gives each socket its own bad blocks around the border between two partitions. Each partition is
// walked from its own Start, so a shift in the first does not carry into the second. On socket 3,
// with 9, 10 and 11 bad, logical 9 and logical 10 both land on 12; logical 9 lies beyond the eight
// data blocks of partition 1.
TEST_F(QmpTest, FourSocketsGetTheirOwnMaps) {
  Partitions({{0, 9, 8}, {10, 29, 15}});
  Body* m = Mpf();
  EXPECT_EQ(PowerUpSeries(m, {{}, {2}, {8, 12}, {9, 10, 11}}), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), kBlocks);
  EXPECT_EQ(m->NumBlocksReadGet(), kBlocks);
  const std::map<u32, std::vector<u32>> want = {
      // logical: socket 0, 1, 2, 3
      {0, {0, 0, 0, 0}},
      {2, {2, 3, 2, 2}},
      {7, {7, 8, 7, 7}},
      {8, {8, 9, 9, 8}},
      {9, {9, 10, 10, 12}},
      {10, {10, 10, 10, 12}},
      {11, {11, 11, 11, 13}},
      {12, {12, 12, 13, 14}},
      {24, {24, 24, 25, 26}},
      {29, {29, 29, 30, 31}},
      {30, {kNone, kNone, kNone, kNone}},
  };
  for (const auto& w : want)
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(Translate(m, w.first).phys[s], w.second[s]) << w.first << " socket " << s;
  EXPECT_EQ(m->m_dwBadBlocksInPartition[3][1], 2u);
  EXPECT_EQ(m->m_dwBadBlocksInPartition[3][0], 1u);
  EXPECT_TRUE(Fails().empty());
  // The index counts from 0, so 2 is the first unused entry, and 16, past the end of the table,
  // also answers false.
  EXPECT_FALSE(m->IsPartitionUsed(2));
  EXPECT_TRUE(m->IsPartitionUsed(1));
  EXPECT_FALSE(m->IsPartitionUsed(16));

  // One past the last block is an error, unlike a block that is merely in no partition, which
  // translates to kNone.
  Raised r = Translate(m, kBlocks).error;
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, kFileName);
}

// Partition 1 uses its six blocks for data and has none to spare, so one bad block in it fails a
// socket. This happens on all four in turn, and the series returns 1.
TEST_F(QmpTest, NoSocketLeftEndsTheMapping) {
  Partitions({{0, 5, 6}, {6, 20, 10}});
  Body* m = Mpf();
  EXPECT_EQ(PowerUpSeries(m, {{3}, {4}, {2}, {1}}), 1);
  EXPECT_EQ(Fails().size(), 4u);
  // The last socket's map was not walked.
  EXPECT_EQ(Translate(m, 7).phys[3], kNone);
}

// ---- host memory and life ----

TEST_F(QmpTest, RefusedHostMemoryRaisesAndIsNotLeaked) {
  Partitions({{0, 99, 90}});
  Body* m = Mpf();
  const u32 total = host().AllocCalls();  // the lists, four maps, the table
  Stop();
  // The table is allocated last and the four maps just before it, so these refuse the first map,
  // the fourth map and the table. The count comes from the undisturbed run above.
  for (u32 at : {total - 4, total - 1, total}) {
    SCOPED_TRACE(at);
    Config().alloc_fail_at = at;
    Raised r;
    m = Mpf(&r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Malloc is not successful.");
    EXPECT_EQ(r.file, kFileName);
    // Deleting a scheme whose Initialize stopped halfway must give back what it had already taken.
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

// The destructor lines must run from the most derived class to the base. Other debug lines are
// filtered out, so extra traces during deletion do not disturb the comparison.
TEST_F(QmpTest, DestroyTracesDownTheClassTree) {
  Partitions({{0, 99, 90}});
  Body* m = Mpf();
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  const std::vector<std::string> want = {"BBMgr_QualcommMPF: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                         "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};
  std::vector<std::string> got;
  for (const std::string& l : sim::DebugLines())
    if (l.find(": dtor") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, want);
  EXPECT_EQ(PoolLive(), 0);
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
