// The map pages, replacements and table copies of the RBA map-page schemes
// on the rig, after the engine's power-up series: the bench's preset of bad
// blocks on every scheme, then the edge cases of each layout.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/Host.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reserved/RbaOracle.h"

namespace bbmtest {
namespace {

using rbatest::BchPage;
using rbatest::Be32;
using rbatest::Cat;
using rbatest::HammingPage;
using rbatest::kSigBe;
using rbatest::kSigLe;
using rbatest::Le32;
using rbatest::PresetBchPage;
using rbatest::PresetHammingPage;
using rbatest::PresetUnitPage;
using rbatest::UnitPage;

const u32 kLge25 = 0x113, kLge14 = 0x115, kBcm = 0xC1, kHyundai = 0xDA;

class RbaPages : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 2048;
  }
  static std::vector<u8> Bytes(const u8* p, size_t n) {
    return p == nullptr ? std::vector<u8>() : std::vector<u8>(p, p + n);
  }
  static std::vector<u32> Phys(BadBlockMgr* m, u32 logical) {
    Placed p = Translate(m, logical);
    EXPECT_FALSE(p.error.raised) << "block " << logical << ": " << p.error.text;
    return std::vector<u32>(p.phys, p.phys + 4);
  }
  // Page 0 of table block blk, one page per socket.
  std::vector<std::vector<u8>> MapPages(BadBlockMgr* m, const Geometry& g, u32 blk) {
    Window w(g, blk, 1);
    Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << "block " << blk;
    std::vector<std::vector<u8>> v;
    for (int s = 0; s < 4; ++s) v.push_back(Bytes(d.data[s], g.PageBytes()));
    return v;
  }
  BadBlockMgr* PoweredUp(u32 id, const Geometry& g, const std::vector<u32> (&bad)[4],
                         int result = 0) {
    BadBlockMgr* m = MakeCaught(id, g, nullptr);
    EXPECT_NE(m, nullptr);
    if (m != nullptr) {
      EXPECT_EQ(PowerUpSeries(m, bad), result);
    }
    return m;
  }
};

// ---- the bench's preset on every scheme ----

struct PresetCase {
  const char* name;
  u32 id;
  Geometry g;
  u32 tables[2];                     // logical table blocks
  std::vector<u8> pages[4];          // each socket's whole map page
  std::vector<u8> filler;            // pages 1.. of the table blocks; empty: the image's
  std::map<u32, std::vector<u32>> placed;  // logical block -> physical per socket
  std::vector<std::string> lines;    // the scheme's event-log lines after the scan
  std::vector<FailCall> fails;
};
void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

class RbaPreset : public RbaPages, public ::testing::WithParamInterface<PresetCase> {};

// Socket 0 none, socket 1 block 3, socket 2 blocks 5 and 17, socket 3 block
// 1 and the last block: every socket's own page and placement.
TEST_P(RbaPreset, EachSocketGetsItsPageAndPlacement) {
  const PresetCase& c = GetParam();
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, c.g.blocks - 1}};
  BadBlockMgr* m = PoweredUp(c.id, c.g, bad);
  ASSERT_NE(m, nullptr);
  for (u32 t : c.tables) {
    const std::vector<std::vector<u8>> got = MapPages(m, c.g, t);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(got[s], c.pages[s]) << "socket " << s << " block " << t;
    Window w(c.g, t, 1);
    Delivered d = PageData(m, w, t, 1);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    if (c.filler.empty())
      EXPECT_EQ(d.data[0], w.At(t, 1));
    else
      EXPECT_EQ(Bytes(d.data[0], c.g.PageBytes()), c.filler);
  }
  for (const auto& e : c.placed) EXPECT_EQ(Phys(m, e.first), e.second) << "block " << e.first;
  // A user page is the image's, one buffer for all.
  Window w(c.g, 6, 1);
  Delivered d = PageData(m, w, 6, 2);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(d.data[0], w.At(6, 2));

  std::vector<std::string> lines;
  for (const std::string& l : EventLog())
    if (l.rfind("Skt", 0) != 0 && l.rfind("Device Total", 0) != 0 &&
        l.rfind("User Block", 0) != 0 && l.rfind("Bad blocking scheme", 0) != 0)
      lines.push_back(l);
  EXPECT_EQ(lines, c.lines);
  const std::vector<FailCall> fails = Fails();
  ASSERT_EQ(fails.size(), c.fails.size());
  for (size_t i = 0; i < fails.size(); ++i) {
    EXPECT_EQ(fails[i].op, c.fails[i].op);
    EXPECT_EQ(fails[i].mask, c.fails[i].mask);
    EXPECT_EQ(fails[i].addr, c.fails[i].addr);
    EXPECT_EQ(fails[i].value, c.fails[i].value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PowerUp, RbaPreset,
    ::testing::Values(
        PresetCase{"Lge25",
                   kLge25,
                   Geometry::Large2K(),
                   {1976, 1977},
                   // Socket 3: 2047 is passed over and counted, but has no entry.
                   {PresetBchPage(0, 2047, false), PresetBchPage(1, 2047, false),
                    PresetBchPage(2, 2047, false), PresetBchPage(3, 2047, false)},
                   BchPage({}, false),
                   {{3, {3, 2047, 3, 3}},
                    {5, {5, 5, 2047, 5}},
                    {17, {17, 17, 2046, 17}},
                    {1, {1, 1, 1, 2046}},
                    {2047, {2047, 2047, 2047, 2047}},
                    {1976, {1976, 1976, 1976, 1976}},
                    {1977, {1983, 1983, 1983, 1983}},
                    {1980, {1980, 1980, 1980, 1980}}},
                   {},
                   {}},
        PresetCase{"Lge14",
                   kLge14,
                   Geometry::ThisBuild(),
                   {0, 0},
                   {PresetUnitPage(0, 1023), PresetUnitPage(1, 1023), PresetUnitPage(2, 1023),
                    PresetUnitPage(3, 1023)},
                   UnitPage({}),
                   {{0, {0, 0, 0, 0}},
                    {3, {3, 1023, 3, 3}},
                    {5, {5, 5, 1023, 5}},
                    {17, {17, 17, 1022, 17}},
                    {1, {1, 1, 1, 1022}},
                    {1023, {1023, 1023, 1023, 1023}}},
                   {},
                   {}},
        PresetCase{"Bcm",
                   kBcm,
                   Geometry::ThisBuild(),
                   {960, 991},
                   {PresetBchPage(0, 1023, true), PresetBchPage(1, 1023, true),
                    PresetBchPage(2, 1023, true), PresetBchPage(3, 1023, true)},
                   {},
                   {{3, {3, 1023, 3, 3}},
                    {5, {5, 5, 1023, 5}},
                    {17, {17, 17, 1022, 17}},
                    {1, {1, 1, 1, 1022}},
                    {960, {960, 960, 960, 960}},
                    {991, {991, 991, 991, 991}},
                    {970, {970, 970, 970, 970}}},
                   {},
                   {}},
        PresetCase{"Hyundai",
                   kHyundai,
                   Geometry::ThisBuild(),
                   {1022, 1023},
                   {PresetHammingPage(0), PresetHammingPage(1), PresetHammingPage(2),
                    PresetHammingPage(3)},
                   {},
                   {{3, {3, 1021, 3, 3}},
                    {5, {5, 5, 1021, 5}},
                    {17, {17, 17, 1020, 17}},
                    {1, {1, 1, 1, 1021}},
                    {1022, {1022, 1022, 1022, 1022}},
                    {1023, {1023, 1023, 1023, 1023}}},
                   {"Not enough blocks for bad block table area 1023 on DUT1 \n"},
                   {{AlgorithmTypes::READ, 0x08, 0, 1}}}),
    [](const ::testing::TestParamInfo<PresetCase>& i) { return std::string(i.param.name); });

// ---- LGE25 ----

// A bad 1976 gets a reserved block and an entry (the count stays 0, as the
// count covers the blocks below 1976), while copy 1 moves to 1977.
TEST_F(RbaPages, Lge25BadFirstTableBlockMovesCopyOneAndKeepsTheCount) {
  const Geometry g = Geometry::Large2K();
  const std::vector<u32> bad[4] = {{1976}, {1983}, {}, {}};
  BadBlockMgr* m = PoweredUp(kLge25, g, bad);
  EXPECT_EQ(Phys(m, 1976), (std::vector<u32>{1977, 1976, 1976, 1976}));
  EXPECT_EQ(Phys(m, 1977), (std::vector<u32>{1983, 1982, 1983, 1983}));
  const std::vector<std::vector<u8>> pages = MapPages(m, g, 1976);
  EXPECT_EQ(pages[0], BchPage(Cat({kSigBe, Be32(0), Be32(2046), Be32(1976), Be32(2047)}), false));
  EXPECT_EQ(pages[1], BchPage(Cat({kSigBe, Be32(0), Be32(2046), Be32(1983), Be32(2047)}), false));
}

// A bad top block is passed over and counted with the user block it
// serves.
TEST_F(RbaPages, Lge25PassesOverABadTopBlock) {
  const Geometry g = Geometry::Large2K();
  const std::vector<u32> bad[4] = {{5, 2047}, {2000, 2047}, {}, {}};
  BadBlockMgr* m = PoweredUp(kLge25, g, bad);
  EXPECT_EQ(Phys(m, 5), (std::vector<u32>{2046, 5, 5, 5}));
  const std::vector<std::vector<u8>> pages = MapPages(m, g, 1977);
  EXPECT_EQ(pages[0], BchPage(Cat({kSigBe, Be32(2), Be32(2045), Be32(5), Be32(2046)}), false));
  // Reserved blocks only: no entry, no count, nothing used.
  EXPECT_EQ(pages[1], BchPage(Cat({kSigBe, Be32(0), Be32(2047)}), false));
}

// No room for two copies in 1976..1983 stops the job with ".".
TEST_F(RbaPages, Lge25WithoutTwoTableCopiesStopsTheJob) {
  const Geometry g = Geometry::Large2K();
  BadBlockMgr* m = MakeCaught(kLge25, g, nullptr);
  const std::vector<u32> bad[4] = {{}, {}, {1976, 1977, 1978, 1979, 1980, 1981, 1982}, {}};
  Raised r = Catch([&] { PowerUpSeries(m, bad); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, "..\\BBMgr_RBA_LGE25.cpp");
  EXPECT_EQ(r.text, ".");
}

// A bad block 0 is reported by the base and once more by the scheme; both
// fail the socket.
TEST_F(RbaPages, Lge25ReportsABadBlockZeroTwice) {
  const std::vector<u32> bad[4] = {{}, {0}, {}, {}};
  PoweredUp(kLge25, Geometry::Large2K(), bad);
  std::vector<std::string> lines;
  for (const std::string& l : EventLog())
    if (l.find("lock 0") != std::string::npos || l.find("0 block") != std::string::npos)
      lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"Block 0 is bad on Skt3",
                                             "0 block is bad block on DUT3 \n"}));
  ASSERT_EQ(Fails().size(), 2u);
  EXPECT_EQ(Fails()[1].mask, 0x02);
}

// ---- LGE14 ----

// A bad block 0: only the scheme's line, the socket failed once; block 0
// still translates to itself.
TEST_F(RbaPages, Lge14ReportsABadBlockZeroOnce) {
  const std::vector<u32> bad[4] = {{}, {}, {0, 9}, {}};
  BadBlockMgr* m = PoweredUp(kLge14, Geometry::ThisBuild(), bad);
  EXPECT_EQ(host().EventLog().back(), "0 block is bad block on DUT2 \n");
  for (const std::string& l : EventLog()) EXPECT_EQ(l.find("Block 0 is bad"), std::string::npos);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Fails()[0].mask, 0x04);
  EXPECT_EQ(Phys(m, 0), (std::vector<u32>{0, 0, 0, 0}));
  EXPECT_EQ(Phys(m, 9), (std::vector<u32>{9, 9, 1022, 9}));
}

// 70 entries need 572 table bytes: they run from unit 0's data into unit
// 1's, past unit 0's spare; both units carry their parity.
TEST_F(RbaPages, Lge14TableRunsIntoTheSecondUnit) {
  const Geometry g = Geometry::With(2048, 4, 2048, 64, 8, 70);
  std::vector<u32> bad0;
  std::vector<u8> table = Cat({kSigLe, Le32(70), Le32(2047 - 70)});
  for (u32 i = 0; i < 70; ++i) {
    bad0.push_back(100 + i);
    table = Cat({table, Le32(100 + i), Le32(2047 - i)});
  }
  ASSERT_EQ(table.size(), 572u);
  const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
  BadBlockMgr* m = PoweredUp(kLge14, g, bad);
  const std::vector<u8> page = MapPages(m, g, 0)[0];
  EXPECT_EQ(page, UnitPage(table));
  // Table bytes 512..571 at page bytes 528..587, unit 0's spare between.
  EXPECT_EQ(std::vector<u8>(page.begin() + 528, page.begin() + 588),
            std::vector<u8>(table.begin() + 512, table.end()));
  EXPECT_EQ(std::vector<u8>(page.begin() + 512, page.begin() + 518), std::vector<u8>(6, 0xFF));
  EXPECT_EQ(page[588], 0x00);
}

// ---- BCM ----

// A bad 960 takes the top reserved block and counts, but has no entry; its
// logical block is copy 1 on 961, so logical 961 sits out on that socket.
TEST_F(RbaPages, BcmBadFirstTableBlockMovesCopyOneAndItsBlockSitsOut) {
  const Geometry g = Geometry::ThisBuild();
  const std::vector<u32> bad[4] = {{960}, {}, {}, {}};
  BadBlockMgr* m = PoweredUp(kBcm, g, bad);
  EXPECT_EQ(Phys(m, 960), (std::vector<u32>{961, 960, 960, 960}));
  EXPECT_EQ(MapPages(m, g, 960)[0], BchPage(Cat({kSigBe, Be32(1), Be32(1022)}), true));
  Window w(g, 961, 2);
  for (u32 page : {0u, 5u}) {
    Delivered d = PageData(m, w, 961, page);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(d.data[0], nullptr);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(d.data[s], w.At(961, page)) << s;
  }
  EXPECT_EQ(PageData(m, w, 962, 0).mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
}

// Bad 991 and 990: copy 2 on 989; logical 989 (copy 2's block) and 990 (a
// bad block without replacement) sit out on that socket.
TEST_F(RbaPages, BcmCopyTwoMovesDownAndTheBlocksItMeetsSitOut) {
  const Geometry g = Geometry::ThisBuild();
  const std::vector<u32> bad[4] = {{}, {990, 991}, {}, {}};
  BadBlockMgr* m = PoweredUp(kBcm, g, bad);
  EXPECT_EQ(Phys(m, 991), (std::vector<u32>{991, 989, 991, 991}));
  EXPECT_EQ(Phys(m, 990), (std::vector<u32>{990, 990, 990, 990}));
  // Bad blocks above copy 1 get no reserved block and are not counted.
  EXPECT_EQ(MapPages(m, g, 991)[1], BchPage(Cat({kSigBe, Be32(0), Be32(1023)}), true));
  Window w(g, 988, 3);
  for (u32 blk : {989u, 990u}) {
    Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << blk;
    EXPECT_EQ(d.data[1], nullptr) << blk;
    EXPECT_EQ(d.data[0], w.At(blk, 0)) << blk;
  }
  EXPECT_EQ(PageData(m, w, 988, 0).mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_TRUE(Fails().empty());
}

// No good block above copy 1: the table-area line once and one failure;
// with that socket the only one in the job, the scan answers 1.
TEST_F(RbaPages, BcmWithoutRoomForCopyTwoFailsTheSocketOnce) {
  const Geometry g = Geometry::With(1024, 4, 2048, 64, 8, 40);
  std::vector<u32> area;
  for (u32 b = 961; b <= 991; ++b) area.push_back(b);
  for (u8 job : {0x0F, 0x04}) {
    Config().job_sockets = job;
    Stop();
    const std::vector<u32> bad[4] = {{}, {}, area, {}};
    BadBlockMgr* m = PoweredUp(kBcm, g, bad, job == 0x04 ? 1 : 0);
    size_t n = 0;
    for (const std::string& l : EventLog())
      n += l == "Not enough blocks for bad block table area 960 on DUT2 \n";
    EXPECT_EQ(n, 1u);
    ASSERT_EQ(Fails().size(), 1u);
    EXPECT_EQ(Fails()[0].mask, 0x04);
    EXPECT_EQ(Phys(m, 991)[2], 960u);
  }
}

// ---- Hyundai ----

// 2048 blocks: 2045 (reserve) is passed over and listed with replacement 0;
// 5 gets 2044.
TEST_F(RbaPages, HyundaiListsABadReservedBlockWithReplacementZero) {
  const Geometry g = Geometry::Large2K();
  const std::vector<u32> bad[4] = {{5, 2045}, {}, {}, {}};
  BadBlockMgr* m = PoweredUp(kHyundai, g, bad);
  EXPECT_EQ(MapPages(m, g, 2046)[0],
            HammingPage({0x81, 0x7E, 0x02, 0x00, 0x05, 0x00, 0xFC, 0x07, 0xFD, 0x07, 0x00, 0x00}));
  EXPECT_EQ(Phys(m, 5)[0], 2044u);
  EXPECT_EQ(Phys(m, 2045)[0], 2045u);
  EXPECT_EQ(Phys(m, 2047)[0], 2047u);
}

// A bad table block fails the socket; the last socket of the job gone, the
// scan answers 1.
TEST_F(RbaPages, HyundaiBadTableBlockWithNoSocketLeftAnswersOne) {
  Config().job_sockets = 0x01;
  Stop();
  const std::vector<u32> bad[4] = {{1022}, {}, {}, {}};
  PoweredUp(kHyundai, Geometry::ThisBuild(), bad, 1);
  EXPECT_EQ(EventLog().back(), "Not enough blocks for bad block table area 1022 on DUT4 \n");
}

// LGE14's bad block 0 on the only socket of the job: the scan answers 1.
TEST_F(RbaPages, Lge14BadBlockZeroWithNoSocketLeftAnswersOne) {
  Config().job_sockets = 0x02;
  Stop();
  const std::vector<u32> bad[4] = {{}, {0}, {}, {}};
  PoweredUp(kLge14, Geometry::ThisBuild(), bad, 1);
}

}  // namespace
}  // namespace bbmtest
