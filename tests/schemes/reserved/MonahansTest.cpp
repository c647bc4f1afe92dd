// The Monahans reserved-pool scheme (0x6C) on the rig: refused settings and
// devices, host memory, the replacement rule and its bounds, the translation,
// the page requests and the 16-bit table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_Monahans.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reserved/MonahansOracle.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Monahans) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0x6C;
const char* const kFile = "..\\BBMgr_Monahans.cpp";
const char* const kReserved = "MON: Number of Reserved blocks";
const char* const kTop = "MON: Next Block of Reserved Area";
const char* const kForceFf = "MON: Force filling FF to reserved bad block tables";

using montest::Region;

class MonahansTest : public BbmTest {
 protected:
  static std::vector<u8> Bytes(const u8* p, size_t n) { return std::vector<u8>(p, p + n); }
  static std::vector<u32> Phys(BadBlockMgr* m, u32 logical) {
    Placed p = Translate(m, logical);
    EXPECT_FALSE(p.error.raised) << "block " << logical << ": " << p.error.text;
    return std::vector<u32>(p.phys, p.phys + 4);
  }
};

// ---- settings and devices ----

struct RefusalCase {
  const char* name;
  Geometry g;
  int reserved;  // -1: setting absent
  bool spare_area;
  const char* text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class MonahansRefusal : public BbmTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MonahansRefusal, RaisesItsTextAndLeavesNothing) {
  const RefusalCase& c = GetParam();
  if (c.reserved >= 0) Set(kReserved, (u32)c.reserved);
  if (c.spare_area) Set("Spare area", 1);
  BadBlockMgr* m = Construct(kId, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Initialize, MonahansRefusal,
    ::testing::Values(
        RefusalCase{"SmallPage", Geometry::With(1024, 32, 512, 16, 8, 20), 16, false,
                    "Only Large page devices supportted by this BBM now"},
        RefusalCase{"NoCount", Geometry::ThisBuild(), -1, false,
                    "Missed Special Feature 'MON: Number of Reserved blocks'"},
        RefusalCase{"CountPastDevice", Geometry::ThisBuild(), 1025, false,
                    "the value of 'MON: Number of Reserved blocks' is over range!"},
        RefusalCase{"CountOfDevice", Geometry::ThisBuild(), 1024, false,
                    "No Enough space for the BB table"},
        RefusalCase{"TablePastMain", Geometry::ThisBuild(), 511, false,
                    "No Enough space for the BB table"},
        // 64 spare bytes, but the codes of sectors 4..7 would pass them.
        RefusalCase{"CodesPastSpare", Geometry::With(1024, 64, 4096, 64, 8, 20), 16, true,
                    "Spare area too small for the BB table ECC"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// The largest table that fits, and a 4096-byte page without codes.
TEST_F(MonahansTest, AcceptsTheLargestTableAndWidePagesWithoutCodes) {
  Set(kReserved, 510);
  BadBlockMgr* m = Make(kId);
  EXPECT_EQ(m->NumBlocksProgGet(), 1024u - 510u);
  Delete(m);
  Stop();
  Set(kReserved, 16);
  Raised r = Catch([&] { Make(kId, Geometry::With(1024, 64, 4096, 64, 8, 20)); });
  EXPECT_FALSE(r.raised) << r.text;
}

// The last n blocks leave the program map in one series; the counts are the
// rest of the device.
TEST_F(MonahansTest, DeselectsTheLastBlocksWithOneApply) {
  Set(kReserved, 16);
  Set("Spare area", 1);
  sim::ClearDebugLines();
  BadBlockMgr* m = Make(kId);
  EXPECT_TRUE(sim::DebugContains("BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n"));
  EXPECT_TRUE(sim::DebugContains("Number of Reserved blocks=#16\n"));
  EXPECT_TRUE(sim::DebugContains("Need to Update ECC field\n"));
  ASSERT_EQ(host().Applies().size(), 1u);
  EXPECT_EQ(host().Applies()[0], 16u);
  for (u32 b = 1000; b < 1024; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 1008) << "block " << b;
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, 1023));
  EXPECT_EQ(m->NumBlocksProgGet(), 1008u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1008u);
  // A smaller image sets the count.
  BadBlockMgr* small = Make(kId, 500);
  EXPECT_EQ(small->NumBlocksProgGet(), 500u);
}

// ---- host memory ----

// Each of the eight allocations refused in turn: the scheme's text, and the
// destructor gives back what was taken before.
TEST_F(MonahansTest, RefusedAllocationsRaiseAndLeaveNothing) {
  Set(kReserved, 16);
  for (u32 n = 1; n <= 8; ++n) {
    Config().alloc_fail_at = n;
    Stop();
    BadBlockMgr* m = Construct(kId, Geometry::ThisBuild());
    Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(r.code, 553u) << n;
    EXPECT_EQ(r.file, kFile) << n;
    EXPECT_EQ(r.text, "No Enough memory allocated") << n;
    EXPECT_EQ(host().LiveBlocks(), n - 1) << n;
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), 0) << n;
  }
  Config().alloc_fail_at = 0;
  Stop();
  BadBlockMgr* m = Make(kId);
  EXPECT_EQ(host().AllocCalls(), 8u);
  EXPECT_EQ(host().LiveBlocks(), 8u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_TRUE(host().Leaks().empty());
  const std::vector<std::string> lines = sim::DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "BBMgr_Monahans: dtor");
  EXPECT_EQ(lines[1], "BadBlockMgr: dtor\n");
}

// ---- the replacement rule and the table ----

// Pool top 1024, n = 16. Socket 0: 100 goes to 1022 because 1023 is bad, and
// 1023's own entry reads FF FF. Socket 1: user blocks only, from the top
// down. Socket 2's block 5 moves only socket 2's result.
TEST_F(MonahansTest, PlacesBadBlocksFromThePoolTopDownPerSocket) {
  Set(kReserved, 16);
  BadBlockMgr* m = Make(kId);
  const std::vector<u32> bad[4] = {{100, 1023}, {5, 700}, {5}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(Phys(m, 100), (std::vector<u32>{1022, 100, 100, 100}));
  EXPECT_EQ(Phys(m, 5), (std::vector<u32>{5, 1023, 1023, 5}));
  EXPECT_EQ(Phys(m, 700), (std::vector<u32>{700, 1022, 700, 700}));
  EXPECT_EQ(Phys(m, 6), (std::vector<u32>{6, 6, 6, 6}));

  Window w(Geometry::ThisBuild(), 0, 1);
  Delivered d = PageData(m, w, 0, 63);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const std::vector<std::vector<u8>> head = {
      {0x4E, 0x52, 0x02, 0x00, 0x64, 0x00, 0xFE, 0x03, 0xFF, 0x03, 0xFF, 0xFF},
      {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x03, 0xBC, 0x02, 0xFE, 0x03},
      {0x4E, 0x52, 0x01, 0x00, 0x05, 0x00, 0xFF, 0x03},
      {0x4E, 0x52, 0x00, 0x00}};
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(d.data[s], nullptr);
    // No "Spare area": everything after the table region is the image's.
    EXPECT_EQ(Bytes(d.data[s], kPageBytes),
              montest::TablePage(w.Page(0, 63), Region(16, head[s]), kMain, false))
        << "socket " << s;
  }
}

struct PoolCase {
  const char* name;
  u32 reserved;
  int top;  // -1: setting absent
  std::vector<u32> bad[4];
  const char* line;
  u8 refused;
};
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class MonahansPoolRefusal : public MonahansTest, public ::testing::WithParamInterface<PoolCase> {};

// A socket the pool cannot serve is refused with the line and a READ failure
// report; it maps every block to itself, and the other sockets go on.
TEST_P(MonahansPoolRefusal, RefusesTheSocketAndMapsItStraight) {
  const PoolCase& c = GetParam();
  Set(kReserved, c.reserved);
  if (c.top >= 0) Set(kTop, (u32)c.top);
  BadBlockMgr* m = Make(kId);
  EXPECT_EQ(host().LiveBlocks(), 8u);
  EXPECT_EQ(PowerUpSeries(m, c.bad), 0);
  EXPECT_EQ(EventLog().back(), c.line);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Fails()[0].mask, c.refused);
  EXPECT_EQ(Fails()[0].addr, 0u);
  EXPECT_EQ(Fails()[0].value, 1);
  // The refused socket keeps every block in place; a served one moves its
  // bad blocks.
  for (int s = 0; s < 4; ++s)
    for (u32 b : c.bad[s]) {
      if ((c.refused >> s) & 1)
        EXPECT_EQ(Phys(m, b)[s], b) << "socket " << s << " block " << b;
      else
        EXPECT_NE(Phys(m, b)[s], b) << "socket " << s << " block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pool, MonahansPoolRefusal,
    ::testing::Values(
        // Exactly n bad blocks pass (socket 0); n + 1 do not.
        PoolCase{"OnePastTheLimit", 2, -1, {{3, 4}, {3, 4, 6}, {}, {}},
                 "Found too many bad blocks: 3, on DUT3, max allowed is 2 \n", 0x02},
        // No reserved block: any bad block refuses its socket.
        PoolCase{"NoReservedBlock", 0, -1, {{}, {7}, {}, {}},
                 "Found too many bad blocks: 1, on DUT3, max allowed is 0 \n", 0x02},
        // A pool top of 3 with blocks 1 and 2 bad has one candidate, block 0,
        // for two bad blocks: the search ends there.
        PoolCase{"PoolRunsOutBelowBlock0", 16, 3, {{1, 2}, {}, {}, {}},
                 "Found too many bad blocks: 2, on DUT4, max allowed is 16 \n", 0x01}),
    [](const ::testing::TestParamInfo<PoolCase>& i) { return std::string(i.param.name); });

// A socket refused at a later scan does not keep the places of the scan
// before.
TEST_F(MonahansTest, ARefusedSocketForgetsItsOldPlaces) {
  Set(kReserved, 2);
  BadBlockMgr* m = Make(kId);
  const std::vector<u32> first[4] = {{3, 4}, {3, 4}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, first), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(Phys(m, 3), (std::vector<u32>{1023, 1023, 3, 3}));
  EXPECT_EQ(Phys(m, 4), (std::vector<u32>{1022, 1022, 4, 4}));
  const std::vector<u32> second[4] = {{3, 4}, {3, 4, 6}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, second), 0);
  EXPECT_EQ(Phys(m, 3), (std::vector<u32>{1023, 3, 3, 3}));
  EXPECT_EQ(Phys(m, 4), (std::vector<u32>{1022, 4, 4, 4}));
}

// A pool top of 900 puts the pool among the image blocks: every socket with
// a bad block is refused while 884..899 are selected; with them deselected
// by the host the pool is used.
TEST_F(MonahansTest, RefusesAPoolAmongSelectedImageBlocks) {
  Set(kReserved, 16);
  Set(kTop, 900);
  BadBlockMgr* m = Make(kId);
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 1023}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  const std::vector<std::string> want = {
      "Replacement block 899 of block 3 is an image block on DUT3 \n",
      "Replacement block 899 of block 5 is an image block on DUT2 \n",
      "Replacement block 899 of block 1 is an image block on DUT1 \n"};
  ASSERT_GE(log.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), want);
  ASSERT_EQ(Fails().size(), 3u);
  EXPECT_EQ(Fails()[0].mask | Fails()[1].mask | Fails()[2].mask, 0x0E);

  Stop();
  BadBlockMgr* kept = Make(kId);
  for (u32 b = 884; b < 900; ++b) host().BlockSelect(BLOCK_MAP_PROGRAM, b, false);
  const std::vector<u32> only[4] = {{}, {}, {5, 17}, {}};
  EXPECT_EQ(PowerUpSeries(kept, only), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(Phys(kept, 5), (std::vector<u32>{5, 5, 899, 5}));
  EXPECT_EQ(Phys(kept, 17), (std::vector<u32>{17, 17, 898, 17}));
}

// A pool top past the device places a block outside it: 40 when that block
// is translated; the other blocks and a clean socket are unaffected.
TEST_F(MonahansTest, PoolTopPastTheDeviceRaises40AtTheRelocatedBlock) {
  Set(kReserved, 16);
  Set(kTop, 1030);
  BadBlockMgr* m = Make(kId);
  const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(m, 2), (std::vector<u32>{2, 2, 2, 2}));
  Placed p = Translate(m, 3);
  EXPECT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, kFile);
  EXPECT_EQ(p.error.text, "");
}

// ---- page requests ----

TEST_F(MonahansTest, PagesPastTheRangeRaise40) {
  Set(kReserved, 16);
  BadBlockMgr* m = Make(kId);
  Window w(Geometry::ThisBuild(), 1000, 24);
  for (const auto& bp : std::vector<std::pair<u32, u32>>{{1008, 0}, {1023, 63}, {1007, 64}}) {
    Raised r = Catch([&] { PageData(m, w, bp.first, bp.second); });
    EXPECT_EQ(r.code, 40u) << bp.first << "/" << bp.second;
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, "");
  }
  Delivered d = PageData(m, w, 1007, 63);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(d.data[0], w.At(1007, 63));
}

// The 16-bit description: 1024 + 32 words, 32 pages per block. Bad block
// 0x0123 goes to 0x03FF; the table is written pair-exchanged, so device word
// m holds table bytes 2m (low) and 2m + 1 (high); the type-2 code goes in
// as bytes 1, 0, 3, 2, 5, 4. Force-FF keeps pages 8..30 erased.
TEST_F(MonahansTest, WritesThe16BitTablePairExchanged) {
  Set(kReserved, 16);
  Set("Spare area", 1);
  Set(kForceFf, 1);
  const Geometry g = Geometry::With(1024, 32, 1024, 32, 16, 20);
  BadBlockMgr* m = Make(kId, g);
  const std::vector<u32> bad[4] = {{0x0123}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(m, 0x0123)[0], 0x03FFu);

  Window w(g, 0, 1);
  Delivered d = PageData(m, w, 0, 31);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const u8* p = d.data[0];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Bytes(p, 8), (std::vector<u8>{0x52, 0x4E, 0x00, 0x01, 0x01, 0x23, 0x03, 0xFF}));
  // Bus word m = buffer bytes 2m (high) and 2m + 1 (low).
  const u16 words[4] = {(u16)(p[0] << 8 | p[1]), (u16)(p[2] << 8 | p[3]),
                        (u16)(p[4] << 8 | p[5]), (u16)(p[6] << 8 | p[7])};
  EXPECT_EQ(std::vector<u16>(words, words + 4), (std::vector<u16>{0x524E, 0x0001, 0x0123, 0x03FF}));
  for (u32 i = 8; i < 68; ++i) ASSERT_EQ(p[i], 0xFF) << "byte " << i;
  const std::vector<u8> image = w.Page(0, 31);
  for (u32 i = 68; i < 2048; ++i) ASSERT_EQ(p[i], image[i]) << "byte " << i;
  for (u32 s = 0; s < 4; ++s) {
    u8 c[6];
    ECC_Monahans_6BYTE(p + 512 * s, c, 2);
    EXPECT_EQ(Bytes(p + 2048 + 40 + 6 * s, 6), (std::vector<u8>{c[1], c[0], c[3], c[2], c[5], c[4]}))
        << "sector " << s;
  }
  EXPECT_EQ(Bytes(p + 2048, 40), std::vector<u8>(image.begin() + 2048, image.begin() + 2088));
  // An empty socket's table on the same bus.
  EXPECT_EQ(Bytes(d.data[1], 4), (std::vector<u8>{0x52, 0x4E, 0x00, 0x00}));

  for (u32 page = 0; page < 31; ++page) {
    Delivered e = PageData(m, w, 0, page);
    EXPECT_EQ(e.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL) << page;
    EXPECT_EQ(e.data[0], page >= 8 ? nullptr : w.At(0, page)) << page;
  }
}

// Program and verify ask for the table page separately: each request
// recomposes it from the image, so both get the same bytes even when the
// window's buffer was reused in between.
TEST_F(MonahansTest, RecomposesTheTablePageAtEveryRequest) {
  Set(kReserved, 16);
  Set("Spare area", 1);
  BadBlockMgr* m = Make(kId);
  const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 0, 1);
  const std::vector<u8> want =
      montest::TablePage(w.Page(0, 63), Region(16, {0x4E, 0x52, 0x01, 0x00, 0x03, 0x00, 0xFF, 0x03}),
                         kMain, true);
  EXPECT_EQ(Bytes(PageData(m, w, 0, 63).data[1], kPageBytes), want);
  Window zeros(Geometry::ThisBuild(), 0, 1);
  zeros.Fill(0, 63, 0x00);
  EXPECT_EQ(Bytes(PageData(m, zeros, 0, 63).data[1], kPageBytes),
            montest::TablePage(zeros.Page(0, 63),
                               Region(16, {0x4E, 0x52, 0x01, 0x00, 0x03, 0x00, 0xFF, 0x03}), kMain,
                               true));
  EXPECT_EQ(Bytes(PageData(m, w, 0, 63).data[1], kPageBytes), want);
}

}  // namespace
}  // namespace bbmtest
