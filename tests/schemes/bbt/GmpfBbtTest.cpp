// The table-partition framework through Xilinx (0x121) and MPC8313 (0x123)
// on the rig: the banner, refused settings and geometries, the job map, the
// mark tables, the per-socket maps with the main table block moved down, the
// table blocks left out, translation, pre-programming, the table-walk
// answers, the 16-bit Xilinx page and refused host memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_GMPF_MPC8313_ECC_BBT.h"
#include "schemes/bbt/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "sim/Host.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// Both schemes must fit the fixed-size heap of LM_Phapi. A member that makes either class too
// large stops the build here instead of failing in a test run.
static_assert(sizeof(BBMgr_GMPF_Xilinx_ECC_BBT) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_GMPF_MPC8313_ECC_BBT) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Partitions;

// The ids go to Make and Construct. The parameterised tests also compare against them to pick the
// geometry or the file name they expect.
const u32 kXilinx = 0x121;
const u32 kMpc = 0x123;
// Compared with the file of a raised error. Errors must carry the name of the concrete scheme,
// although both schemes are driven through the same framework type.
const char* const kXilinxFile = "..\\BBMgr_GMPF_Xilinx_ECC_BBT";
const char* const kMpcFile = "..\\BBMgr_GMPF_MPC8313_ECC_BBT";

// 1024 blocks: two skip partitions and the table partition at the top.
const Partitions kParts1024 = {{0, 511, 500}, {512, 1019, 500}, {1020, 1023, 2}};
// The bench's small device.
const Partitions kParts64 = {{0, 29, 27}, {30, 59, 28}, {60, 63, 2}};

// The order of calls is fixed: Use writes the settings, Make or Construct with Initialize reads
// them, and PowerUpSeries takes in the bad blocks of the four sockets. Only then do Translate and
// PageData show the maps of those bad blocks. Tests that loop over settings call Stop at the end
// of a round, so that the next round gets a new scheme.
class GmpfBbtTest : public BbmTest {
 protected:
  // The partition settings go in first and the extras second, so an extra with the same key wins.
  // Keys named by neither keep the value they had.
  void Use(const Partitions& parts, const std::map<std::string, u32>& extra = {}) {
    for (const auto& s : bbt0test::PartitionSettings(parts)) Config().settings[s.first] = s.second;
    for (const auto& s : extra) Config().settings[s.first] = s.second;
  }
  // The cast is unchecked, so pass only the ids of schemes built on GmpfBbtFramework, which here
  // are kXilinx and kMpc.
  GmpfBbtFramework* MakeBbt(u32 id, const Geometry& g = Geometry()) {
    return static_cast<GmpfBbtFramework*>(Make(id, g));
  }
  // Compares the whole line, trailing blanks and line feeds included. An expected text such as
  // "... blocks to: 1022 " therefore needs its last blank.
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Counts the lines instead of only finding one, so a test can also ask for none or for an exact
  // number. A line shorter than the prefix does not match.
  size_t LoggedStarting(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
};

// ---- the banner ----

struct BannerCase {
  u32 id;
  // Ends with the blank before the date, so that what is left between head and tail is exactly the
  // stamp.
  const char* head;
};

// "Mmm dd yyyy hh:mm:ss", as the compiler writes the date and the time.
bool BuildStamp(const std::string& t) {
  // Each character of the shape names a class: 0 a digit, A an upper-case letter, a a lower-case
  // one. Anything else must match literally.
  const std::string shape = "Aaa 00 0000 00:00:00";
  // Equal sizes keep both indexes in range in the loop below.
  if (t.size() != shape.size()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    // The ctype functions are undefined for negative values other than EOF, which a plain char can
    // hold, hence the cast.
    const unsigned char c = (unsigned char)t[i];
    // Index 4 is the tens digit of the day. __DATE__ writes a blank there for days 1 to 9, as in
    // "Jan  5 2020", so only that digit may be a blank.
    const bool ok = shape[i] == '0'   ? (std::isdigit(c) || (i == 4 && c == ' '))
                    : shape[i] == 'A' ? std::isupper(c) != 0
                    : shape[i] == 'a' ? std::islower(c) != 0
                                      : c == (unsigned char)shape[i];
    if (!ok) return false;
  }
  return true;
}

class GmpfBannerTest : public GmpfBbtTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(GmpfBannerTest, NamesTheBuildTablesAndDebugLevel) {
  Use(kParts1024);
  // The tables are on in this test, so each scheme needs a page size it accepts: 512+16 bytes for
  // the MPC8313, the rig's default for Xilinx.
  const Geometry g = GetParam().id == kMpc ? Geometry::With(1024, 32, 512, 16, 8, 20) : Geometry();
  MakeBbt(GetParam().id, g);
  // The tail shows "BBT Enabled" as 0 and the debug level as 1. The test sets neither, so these
  // are the values in force without an extra setting.
  const std::string head = GetParam().head, tail = "    Bbt-P?:0 dbg:1";
  size_t banners = 0;
  for (const std::string& l : EventLog()) {
    if (l.compare(0, head.size(), head) != 0) continue;
    ++banners;
    // Leaves the test on a line too short for both parts. Otherwise the unsigned subtractions
    // below would wrap and substr would throw.
    ASSERT_GT(l.size(), head.size() + tail.size());
    EXPECT_EQ(l.substr(l.size() - tail.size()), tail) << l;
    // The build's date and time, as the compiler writes them.
    const std::string when = l.substr(head.size(), l.size() - head.size() - tail.size());
    EXPECT_TRUE(BuildStamp(when)) << when;
  }
  EXPECT_EQ(banners, 1u);
}

INSTANTIATE_TEST_SUITE_P(Members, GmpfBannerTest,
                         ::testing::Values(BannerCase{kXilinx, "BBMgr_GMPF_Xilinx_ECC_BBT was built on "},
                                           BannerCase{kMpc, "BBMgr_GMPF_MPC8313_ECC_BBT was built on "}));

// ---- refused settings and geometries ----

struct RefusalCase {
  const char* name;
  u32 id;
  Partitions parts;
  std::map<std::string, u32> extra;
  Geometry g;
  // In the cases below 553 goes with refused settings and 552 with a geometry the table format
  // cannot take.
  u32 code;
  const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class GmpfRefusalTest : public GmpfBbtTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GmpfRefusalTest, RaisesAndLeavesTheJobNotSetUp) {
  const RefusalCase& c = GetParam();
  Use(c.parts, c.extra);
  // Construct and Initialize are separate here, so the pointer is still at hand after the raise
  // and the object can be deleted.
  BadBlockMgr* m = Construct(c.id, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, c.id == kMpc ? kMpcFile : kXilinxFile);
  // The refusal must come before the first edit of the job map, so neither a block flag nor an
  // apply may have reached the host.
  EXPECT_EQ(host().BlockFlagSets(), 0u) << "no job map edit";
  EXPECT_TRUE(host().Applies().empty());
  EXPECT_EQ(Delete(m), 0u);
}

// The right geometry for the MPC8313 and a wrong one for Xilinx, so it serves accepted and refused
// cases alike.
const Geometry kSmallPage = Geometry::With(1024, 32, 512, 16, 8, 20);
const char* const kOverlap = "Partition overlap.";
const char* const kTableText =
    "BB-table partition must end at the device's last block and hold at least one block.";

// Most cases sit just past a limit. On 1024 blocks the last valid end is 1023, so 1024 is refused;
// blocks 0 to 9 are ten, so a length of 11 is refused; two partitions that share block 99 overlap.
// An unused first partition before a used second one is reported as an overlap, not as "No used
// partition". The geometries of 8200 and 2056 blocks are each 8 above their scheme's limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, GmpfRefusalTest,
    ::testing::Values(
        RefusalCase{"End1024", kXilinx, {{0, 1024, 10}}, {}, Geometry(), 553,
                    "Partition End Address exceeds device size."},
        RefusalCase{"EndBelowStart", kXilinx, {{10, 5, 1}, {20, 1023, 2}}, {}, Geometry(), 553,
                    "Partition Start address exceeds end address."},
        RefusalCase{"LengthAboveSize", kXilinx, {{0, 9, 11}, {10, 1023, 2}}, {}, Geometry(), 553,
                    "Partition length exceeds partition size."},
        RefusalCase{"SecondWithoutFirst", kXilinx, {{0xFFFFFFFF, 0xFFFFFFFF, 0}, {10, 1023, 5}}, {},
                    Geometry(), 553, kOverlap},
        RefusalCase{"StartAtPreviousEnd", kXilinx, {{0, 99, 50}, {99, 1023, 10}}, {}, Geometry(), 553,
                    kOverlap},
        RefusalCase{"BbtEnabledTwo", kXilinx, kParts1024, {{"BBT Enabled", 2}}, Geometry(), 553,
                    "Invalid setting for \"BBT Enabled\""},
        RefusalCase{"NoUsedPartition", kXilinx, {}, {}, Geometry(), 553,
                    "No used partition: QMP Partition 1 Start is -1."},
        RefusalCase{"TablePartitionBelowTop", kXilinx, {{0, 99, 50}, {100, 1000, 10}}, {}, Geometry(),
                    553, kTableText},
        RefusalCase{"TablePartitionWithoutBlocks", kXilinx, {{0, 99, 50}, {100, 1023, 0}}, {},
                    Geometry(), 553, kTableText},
        RefusalCase{"MarkOffset63", kXilinx, kParts1024,
                    {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, Geometry(), 553,
                    "Invalid setting for \"Bad Block Marker Offset\""},
        RefusalCase{"XilinxSmallPage", kXilinx, kParts1024, {}, kSmallPage, 552,
                    "Xilinx BB-table needs 2048+64 byte pages and at most 8192 blocks"},
        RefusalCase{"XilinxTooManyBlocks", kXilinx, kParts1024, {},
                    Geometry::With(8200, 4, 2048, 64, 8, 20), 552,
                    "Xilinx BB-table needs 2048+64 byte pages and at most 8192 blocks"},
        RefusalCase{"Mpc8313LargePage", kMpc, kParts1024, {}, Geometry(), 552,
                    "MPC8313 BB-table needs 512+16 byte pages and at most 2048 blocks"},
        RefusalCase{"Mpc8313TooManyBlocks", kMpc, kParts1024, {},
                    Geometry::With(2056, 4, 512, 16, 8, 20), 552,
                    "MPC8313 BB-table needs 512+16 byte pages and at most 2048 blocks"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// With tables off any geometry is taken.
TEST_F(GmpfBbtTest, TablesOffTakeAnyGeometry) {
  // "BBT Enabled" works in reverse: 0 turns the tables on, 1 turns them off. Each scheme then gets
  // a page size that it refuses with tables on.
  Use(kParts1024, {{"BBT Enabled", 1}});
  EXPECT_FALSE(Catch([&] { Make(kXilinx, kSmallPage); }).raised);
  EXPECT_FALSE(Catch([&] { Make(kMpc, Geometry()); }).raised);
}

// ---- the job map ----

TEST_F(GmpfBbtTest, JobMapHoldsTheDataBlocksAndTheTopTableBlocks) {
  for (u32 enabled : {0u, 1u}) {
    Use(kParts64, {{"BBT Enabled", enabled}});
    MakeBbt(kXilinx, Geometry::Small());
    // The whole map goes to the host in one apply, in each of the two rounds.
    EXPECT_EQ(host().Applies().size(), 1u);
    for (u32 b = 0; b < 64; ++b) {
      // The data blocks run from the start of a partition for its length, not to its end: 0 + 27
      // gives blocks 0 to 26, 30 + 28 gives 30 to 57. The spare blocks 27 to 29 and 58 to 59 stay
      // unselected.
      bool want = b <= 26 || (b >= 30 && b <= 57);
      // With tables on, the two blocks of the last partition are counted from the top of the
      // device, 62 and 63. With tables off it is a partition like the others and they are counted
      // from its start, 60 and 61.
      want = want || (enabled == 0 ? b >= 62 : (b == 60 || b == 61));
      EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), want) << "BBT Enabled " << enabled << " block " << b;
    }
    Stop();
  }
}

// ---- mark tables ----

struct MarkCase {
  const char* name;
  u32 id;
  Geometry g;
  std::map<std::string, u32> extra;
  std::map<u32, u16> codes;  // every other code of the 64 is 0
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class GmpfMarkTest : public GmpfBbtTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(GmpfMarkTest, HoldsSixtyFourCodes) {
  const MarkCase& c = GetParam();
  Use(kParts1024, c.extra);
  BadBlockMgr* m = Make(c.id, c.g);
  ASSERT_TRUE(m->HasSpecialBBmark());
  const u16* t = m->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  for (u32 k = 0; k < 64; ++k) {
    // A code the case does not list must be 0, so a stray entry fails as surely as a missing one.
    const auto it = c.codes.find(k);
    EXPECT_EQ(t[k], it == c.codes.end() ? 0 : it->second) << "code " << k;
  }
}

// The offset and the masks count only when valid is 1. The case Wide16MasksWithoutValid passes
// both with valid 0 and expects the plain 16-bit table.
const std::map<std::string, u32> Marks(u32 valid, u32 offset, u32 masks) {
  return {{"Special BB Mark Valid", valid}, {"Bad Block Marker Offset", offset}, {"Bad Block Mark Masks", masks}};
}

// Code 63 is 15 in every case, which fits offset 62 being the highest one tested here and 63 being
// refused above. An offset adds an entry and keeps the one at 0, and both hold the same code. On
// 16 bits the masks 0, 1 and 2 give the codes 1, 3 and 5; the 8-bit case with mask 2 still gives
// 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, GmpfMarkTest,
    ::testing::Values(MarkCase{"Large8", kXilinx, Geometry(), {}, {{0, 3}, {63, 15}}},
                      MarkCase{"Large8Offset62", kXilinx, Geometry(), Marks(1, 62, 2), {{0, 3}, {62, 3}, {63, 15}}},
                      MarkCase{"Small8", kMpc, kSmallPage, {}, {{5, 3}, {63, 15}}},
                      MarkCase{"Wide16", kXilinx, Geometry::Wide16(), {}, {{0, 1}, {63, 15}}},
                      MarkCase{"Wide16Offset", kXilinx, Geometry::Wide16(), Marks(1, 3, 0), {{0, 1}, {3, 1}, {63, 15}}},
                      MarkCase{"Wide16HighByte", kXilinx, Geometry::Wide16(), Marks(1, 3, 2), {{0, 5}, {3, 5}, {63, 15}}},
                      MarkCase{"Wide16LowByte", kXilinx, Geometry::Wide16(), Marks(1, 3, 1), {{0, 3}, {3, 3}, {63, 15}}},
                      MarkCase{"Wide16MasksWithoutValid", kXilinx, Geometry::Wide16(), Marks(0, 3, 1), {{0, 1}, {63, 15}}}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

// ---- maps, failures and the table blocks left out ----

struct MapCase {
  const char* name;
  Partitions parts;
  // Indexed by socket. The posted lines count the other way round, DUT = 4 - socket, and the fail
  // masks use bit 1 << socket. Socket 1 is thus DUT3 with mask 0x02.
  std::vector<u32> bad[4];
  std::vector<std::string> lines;     // posted
  const char* absent;                 // no line starts with it (null: none)
  std::vector<FailCall> fails;
  // 1 only when no socket is left; a series that loses some of its sockets still returns 0.
  int result;
  std::vector<std::array<u32, 3>> maps;  // {socket, logical, physical}
  std::vector<std::array<u32, 2>> left_out;  // {socket, logical}: no data on any page
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class GmpfMapTest : public GmpfBbtTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(GmpfMapTest, MapsFailsAndLeavesOut) {
  const MapCase& c = GetParam();
  Use(c.parts);
  GmpfBbtFramework* m = MakeBbt(kXilinx);
  EXPECT_EQ(PowerUpSeries(m, c.bad), c.result);
  for (const std::string& l : c.lines) EXPECT_TRUE(Logged(l)) << l;
  if (c.absent != nullptr) {
    EXPECT_EQ(LoggedStarting(c.absent), 0u) << c.absent;
  }
  const std::vector<FailCall> fails = Fails();
  // Must stop the test on a difference, because the loop indexes both lists with the same i.
  ASSERT_EQ(fails.size(), c.fails.size());
  for (size_t i = 0; i < fails.size(); ++i) {
    EXPECT_EQ(fails[i].op, c.fails[i].op) << i;
    EXPECT_EQ(fails[i].mask, c.fails[i].mask) << i;
    EXPECT_EQ(fails[i].addr, c.fails[i].addr) << i;
    EXPECT_EQ(fails[i].value, c.fails[i].value) << i;
  }
  for (const auto& e : c.maps) EXPECT_EQ(Translate(m, e[1]).phys[e[0]], e[2]) << "socket " << e[0] << " block " << e[1];
  // The blocks left out, and only those, get no data on their socket.
  EXPECT_EQ(LoggedStarting("BB-table partition block "), c.left_out.size());
  // The window spans blocks 1020 to 1023, the whole table partition of kParts1024. Page 0 is the
  // one that carries a table and page 5 an ordinary one; a block left out must get no data on
  // either.
  Window w(Geometry(), 1020, 4);
  for (u32 l = 1020; l < 1024; ++l)
    for (u32 p : {0u, 5u}) {
      Delivered got = PageData(m, w, l, p);
      for (u32 s = 0; s < 4; ++s) {
        const bool out = std::find(c.left_out.begin(), c.left_out.end(), std::array<u32, 2>{s, l}) != c.left_out.end();
        EXPECT_EQ(got.data[s] == nullptr, out) << "socket " << s << " block " << l << " page " << p;
      }
    }
  for (const auto& e : c.left_out) {
    char line[80];
    // The case holds the socket index while the line holds the DUT number, so socket 2 is expected
    // as DUT2 and socket 0 as DUT4.
    snprintf(line, sizeof line, "BB-table partition block %u left out on DUT%u", e[1], 4 - e[0]);
    EXPECT_TRUE(Logged(line)) << line;
  }
}

// Returns consecutive block numbers: Run(100, 12) is 100 to 111. A count of 0 gives an empty list.
std::vector<u32> Run(u32 first, u32 count) {
  std::vector<u32> v;
  for (u32 b = first; b < first + count; ++b) v.push_back(b);
  return v;
}

// Partition 0 has 512 blocks for 500 of data, so 12 are spare. With 100 to 111 bad, logical 100
// moves to 112 and 499 to 511, the last block; a 13th bad block fails the socket. In the table
// partition logical 1023 moves down to the next good block. With 1023 bad it takes 1022, so
// logical 1022 is left out on that socket. With 1022 bad as well it takes 1021, and logical 1022
// stays on its bad block without data. A table partition of one block passes set-up but fails
// every socket at power-up.
INSTANTIATE_TEST_SUITE_P(
    Cases, GmpfMapTest,
    ::testing::Values(
        MapCase{"NoBadBlocks", kParts1024, {}, {}, "Mapped socket", {}, 0,
                {{0, 0, 0}, {1, 511, 511}, {2, 1019, 1019}, {3, 1022, 1022}, {0, 1023, 1023}, {3, 1023, 1023}}, {}},
        MapCase{"LastBlockBadOnSocket2", kParts1024, {{}, {}, {1023}, {}},
                {"Mapped socket: 2  BB/PP-table blocks to: 1022 "}, nullptr, {}, 0,
                {{2, 1023, 1022}, {2, 1022, 1022}, {0, 1023, 1023}, {1, 1023, 1023}, {3, 1023, 1023}},
                {{2, 1022}}},
        MapCase{"TwoTopBlocksBad", kParts1024, {{1022, 1023}, {}, {}, {}},
                {"Mapped socket: 4  BB/PP-table blocks to: 1021 "}, nullptr, {}, 0,
                {{0, 1023, 1021}, {0, 1022, 1022}, {1, 1023, 1023}}, {{0, 1022}}},
        MapCase{"ExactlyTheSpareBlocks", kParts1024, {{}, Run(100, 12), {}, {}}, {}, "Not enough", {}, 0,
                {{1, 99, 99}, {1, 100, 112}, {1, 499, 511}, {1, 512, 512}}, {}},
        MapCase{"OneBadBlockTooMany", kParts1024, {{5}, Run(100, 13), {}, {}},
                {"Not enough blocks in partition 0 on DUT3 \n"}, nullptr, {{6, 0x02, 0, 1}}, 0,
                {{0, 4, 4}, {0, 5, 6}, {0, 511, 512}, {1, 100, 113}, {2, 5, 5}}, {}},
        MapCase{"OneBlockTablePartition", {{0, 511, 500}, {512, 1022, 500}, {1023, 1023, 1}}, {{}, {7}, {}, {}},
                {"Too many bad (0) blocks in partition 2 on DUT4", "Too many bad (0) blocks in partition 2 on DUT3",
                 "Too many bad (0) blocks in partition 2 on DUT2", "Too many bad (0) blocks in partition 2 on DUT1"},
                nullptr, {{6, 0x01, 0, 0x4444}, {6, 0x02, 0, 0x4444}, {6, 0x04, 0, 0x4444}, {6, 0x08, 0, 0x4444}}, 1,
                {{1, 7, 8}, {2, 1023, 1023}}, {}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

// ---- translation, pre-programming and the table walk ----

TEST_F(GmpfBbtTest, TranslatesThroughTheMapsAndRefusesBlocksPastTheDevice) {
  Use(kParts1024);
  GmpfBbtFramework* m = MakeBbt(kXilinx);
  // Only socket 2 has a bad block, so its map must differ from the other three in the checks
  // below.
  const std::vector<u32> bad[4] = {{}, {}, {1023}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), 1024u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1024u);
  Raised r = Translate(m, 1024).error;
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "Wrong Block # Passed In");
  EXPECT_EQ(r.file, kXilinxFile);

  EXPECT_EQ(m->GetNumBlocksPreProg(), 0u);
  // Zero is none of the expected blocks, so an entry that is not written shows up.
  u32 phys[4] = {0, 0, 0, 0};
  // The return value is the logical block, and the array receives the physical block of each
  // socket. Socket 2 gets 1022 because its 1023 is bad. The answer is given although
  // GetNumBlocksPreProg reports 0 blocks.
  EXPECT_EQ(m->GetPreProgBlock(7, phys), 1023u);
  EXPECT_EQ(std::vector<u32>(phys, phys + 4), (std::vector<u32>{1023, 1023, 1022, 1023}));
  EXPECT_TRUE(Logged("PreProgram (BB-table) Block # 1023 "));
}

TEST_F(GmpfBbtTest, WalkNamesTheFourTopPagesAndNeverFindsATable) {
  Use(kParts1024);
  GmpfBbtFramework* m = MakeBbt(kXilinx);
  EXPECT_EQ(m->BB_QueryStyle(), 2);
  EXPECT_EQ(m->BB_TableGetNumPages(), 4);
  EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
  for (int i = 0; i < 4; ++i) {
    // Neither -1 is a valid answer, so the checks prove that the call wrote both values.
    int blk = -1, page = -1;
    EXPECT_EQ(m->BB_TableQueryPage(i, blk, page), 1);
    EXPECT_EQ(blk, 1020 + i);
    EXPECT_EQ(page, 0);
    // No page data are passed in, and the answer for each of the four pages is still that no table
    // was found.
    EXPECT_EQ(m->BB_TableAnalyzeResult(i, nullptr), 0);
  }
  int blk = -1, page = -1;
  // Index 4 is the first one past the four pages and ends the walk.
  EXPECT_EQ(m->BB_TableQueryPage(4, blk, page), 0);
  std::vector<u8> info(1024, 0x5A);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_EQ(info[0], 0x5A) << "info untouched";
}

// ---- table pages on the rig ----

// A 16-bit Xilinx device: the page is swapped in byte pairs before its four
// codes are taken, and the codes are stored as the codec gives them.
TEST_F(GmpfBbtTest, XilinxPageOnSixteenBitsIsPairSwapped) {
  Use(kParts1024);
  GmpfBbtFramework* m = MakeBbt(kXilinx, Geometry::Wide16());
  // Both table blocks of socket 0 stay in place, since 1022 and 1023 are good. Block 3 falls in
  // the first byte of the bitmap and block 1021 in its last, so the swap is checked at both ends.
  const std::vector<u32> bad[4] = {{3, 1021}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::Wide16(), 1020, 4);
  for (u32 blk : {1023u, 1022u}) {
    Delivered got = PageData(m, w, blk, 0);
    ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    // Must hold before the next line copies 2112 bytes, 2048 of data and 64 of spare, from the
    // pointer.
    ASSERT_NE(got.data[0], nullptr);
    const std::vector<u8> page(got.data[0], got.data[0] + 2112);
    // Bitmap byte 0 = 3F (block 3) and byte 255 = F3 (block 1021), each moved
    // to the other byte of its pair.
    std::vector<u8> want(2112, 0xFF);
    // Each block has two bits, cleared when it is bad. Block 3 owns bits 6 and 7 of byte 0, which
    // gives 3F. Block 1021 is 255 * 4 + 1 and owns bits 2 and 3 of byte 255, which gives F3. After
    // the swap they stand in bytes 1 and 254.
    want[1] = 0x3F;
    want[254] = 0xF3;
    // The main table goes to 1023 and the mirror to 1022. In the expected page only the signature
    // differs between them.
    const std::vector<u8> sig = blk == 1023 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
    const u8 marker[8] = {sig[1], sig[0], sig[3], sig[2], 0xFF, 0x01, 0xFF, 0xFF};
    std::copy(marker, marker + 8, want.begin() + 2056);
    // Has to come after the swapped bitmap is in place, because each code covers 512 bytes of it.
    // The four 3-byte codes fill bytes 2100 to 2111, the end of the page, and are not swapped
    // themselves.
    for (u32 k = 0; k < 4; ++k) ecc::XilinxCode512(want.data(), want.data() + 2100 + 3 * k, (int)(512 * k));
    EXPECT_EQ(page, want) << "block " << blk;
    if (blk == 1023) {
      // Literal bytes, so that this check does not rest on the oracle's signature constant.
      EXPECT_EQ(bbt0test::Bytes(page, 2056, 6), (std::vector<u8>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));
      // The swap changes the code of unit 0: the unswapped bitmap's differs.
      std::vector<u8> plain(512, 0xFF);
      // The same bitmap unit before the swap, with block 3 in byte 0. If its code were equal, the
      // page comparison above could not tell whether the codes are taken before or after the swap.
      plain[0] = 0x3F;
      u8 code[3];
      ecc::XilinxCode512(plain.data(), code, 0);
      EXPECT_NE(bbt0test::Bytes(page, 2100, 3), std::vector<u8>(code, code + 3));
    }
  }
}

// The mirror left out on socket 0: "Added BB-TABLE ..." takes its bytes
// from the next socket that has a page; other pages stay the image's.
TEST_F(GmpfBbtTest, AddedLineUsesTheFirstSocketWithAPage) {
  Use(kParts1024);
  GmpfBbtFramework* m = MakeBbt(kXilinx);
  // With 1022 and 1023 bad on socket 0 its main table moves to 1021 and its mirror is left out, so
  // data[0] is null for block 1022.
  const std::vector<u32> bad[4] = {{1022, 1023}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry(), 1020, 4);
  Delivered got = PageData(m, w, 1022, 0);
  EXPECT_EQ(got.data[0], nullptr);
  ASSERT_NE(got.data[1], nullptr);
  EXPECT_TRUE(Logged("PageDataGet Blk:1022 P:0 S:2112 BBT-enabled? 0"));
  // The two bytes at the end come from socket 1, whose bitmap starts with FF FF because it has no
  // bad blocks.
  EXPECT_TRUE(Logged("Added BB-TABLE in image.bin 1022 0 ff ff"));
  Delivered other = PageData(m, w, 1023, 1);
  // Page 1 holds no table, so all sockets share one page and the pointer is the window's own,
  // without a copy.
  EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(other.data[0], w.At(1023, 1));
}

// The debug level decides the page lines: 0 none, 1 the codes and the
// "Added" line, 2 also one line per listed block.
TEST_F(GmpfBbtTest, DebugLevelChoosesThePageLines) {
  for (u32 level : {0u, 1u, 2u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Use(kParts1024, {{"Debug Messages in Eventlog", level}});
    GmpfBbtFramework* m = MakeBbt(kXilinx);
    const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    Window w(Geometry(), 1020, 4);
    PageData(m, w, 1023, 0);
    EXPECT_TRUE(Logged("PageDataGet Blk:1023 P:0 S:2112 BBT-enabled? 0"));
    // Four codes for each of four sockets make 16 lines. The exact count holds in every round only
    // because the event log starts afresh after Stop.
    EXPECT_EQ(LoggedStarting("ecc-tbl0Check "), level == 0 ? 0u : 16u);
    EXPECT_EQ(Logged("Added BB-TABLE in image.bin 1023 0 ff ff"), level != 0);
    // Socket 1 is DUT 3, and its bad block 3 clears the upper two bits of bitmap byte 0, leaving
    // 3f. It is the only bad block, so level 2 adds just one such line.
    EXPECT_EQ(Logged("Dut: 3 Tbl:1: Adding B.Blk#    3 loc:   0 dat:3f  3"), level == 2);
    EXPECT_EQ(LoggedStarting("Dut: "), level == 2 ? 1u : 0u);
    Stop();
  }
}

// ---- host memory ----

TEST_F(GmpfBbtTest, EveryRefusedAllocationRaisesAndLeavesNothing) {
  u32 n = 1;
  for (;; ++n) {
    // Refuses the n-th allocation. Raising n by one each round visits every allocation of the
    // set-up in turn, until a round has none left to refuse.
    Config().alloc_fail_at = n;
    Use(kParts1024);
    // Taken before Construct, so the later comparison covers the object itself as well as what
    // Initialize allocated.
    const int pool_before = PoolLive();
    BadBlockMgr* m = Construct(kXilinx, Geometry());
    Raised r = Catch([&] { m->Initialize(); });
    // The first round without a raise ends the search. Its n is one above the number of
    // allocations, so the ten listed below give 11.
    if (!r.raised) {
      EXPECT_EQ(Delete(m), 0u);
      Stop();
      break;
    }
    EXPECT_EQ(r.code, 553u) << n;
    EXPECT_EQ(r.text, "Malloc is not successful.") << n;
    EXPECT_EQ(r.file, kXilinxFile) << n;
    // The object must be deletable after a set-up that broke off at any point, with only part of
    // its buffers in place.
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), pool_before) << n;
    Stop();
  }
  // Four table pages, the table info, four maps and the mark table.
  EXPECT_EQ(n, 11u);
  // Turns the refusal off again, as the last round left it set to 11.
  Config().alloc_fail_at = 0;
}

}  // namespace
}  // namespace bbmtest
