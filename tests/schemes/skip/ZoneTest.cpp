// The 1000-logical-block zone schemes on the rig: variant 1 (0x15, logical
// block 0 on its own, at most 22 bad blocks per zone, the moved mark) and
// variant 2 (0x36, at most 24 bad blocks per zone). Translation against an
// oracle of the zone layout, the counts, the refused devices and settings,
// the zone limits and what is left after DeleteObj.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

const u32 kV1 = 0x15;
const u32 kV2 = 0x36;
const char* const kV1File = "..\\BBMgr_1000_Logical_Block_Skip";
const char* const kV2File = "..\\BBMgr_1000_Logical_Block_Skip_2";
const char* const kOffset = "Bad Block Marker Offset";
const char* const kWrongSize = "Device does not contain the correct number of blocks for this method";

const char* FileOf(u32 id) { return id == kV1 ? kV1File : kV2File; }

// The zone layout of a socket with the bad blocks bad: logical block l has
// a zone and a place in it by the variant, and lies on the (place + 1)-th
// good block counted from the zone's first block. UINT32_MAX past the device.
class ZoneOracle {
 public:
  ZoneOracle(u32 id, const std::vector<u32>& bad, u32 dev_blocks) : m_id(id) {
    const std::set<u32> b(bad.begin(), bad.end());
    for (u32 z = 0; z * 1024 < dev_blocks; ++z) {
      m_good.emplace_back();
      for (u32 k = z * 1024; k < dev_blocks; ++k)
        if (!b.count(k)) m_good.back().push_back(k);
    }
  }
  u32 operator()(u32 l) const {
    u32 zone, place;
    if (m_id == kV1) {
      zone = l == 0 ? 0 : (l - 1) / 1000;
      place = zone == 0 ? l : (l - 1) % 1000;
    } else {
      zone = l / 1000;
      place = l % 1000;
    }
    if (zone >= m_good.size() || place >= m_good[zone].size()) return UINT32_MAX;
    return m_good[zone][place];
  }

 private:
  u32 m_id;
  std::vector<std::vector<u32>> m_good;  // per zone: the good blocks from its first block on
};

std::vector<u32> Blocks(u32 first, u32 count) {
  std::vector<u32> v;
  for (u32 i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

std::vector<u32> Join(std::vector<u32> a, const std::vector<u32>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ZoneTest : public BbmTest {
 protected:
  // Makes the scheme on g and lists bad[s] for socket s (no checks run).
  BadBlockMgr* Listed(u32 id, const Geometry& g, const std::vector<u32> (&bad)[4]) {
    BadBlockMgr* m = Make(id, g);
    std::vector<std::pair<u16, u32>> reports;
    std::map<u32, u16> masks;
    for (int s = 0; s < 4; ++s)
      for (u32 b : bad[s]) masks[b] |= (u16)(1u << s);
    for (const auto& e : masks) reports.push_back({e.second, e.first});
    Report(m, reports);
    return m;
  }
  // Every logical block of the scheme's count against the oracle, on every
  // socket; no two logical blocks of a socket on one physical block.
  void MatchesOracle(u32 id, BadBlockMgr* m, const std::vector<u32> (&bad)[4]) {
    std::vector<ZoneOracle> want;
    for (int s = 0; s < 4; ++s) want.emplace_back(id, bad[s], m->m_dev_blocks);
    std::set<u32> used[4];
    for (u32 l = 0; l < m->NumBlocksProgGet(); ++l) {
      Placed p = Translate(m, l);
      ASSERT_FALSE(p.error.raised) << "logical " << l << ": error " << p.error.code;
      for (int s = 0; s < 4; ++s) {
        ASSERT_EQ(p.phys[s], want[s](l)) << "socket " << s << " logical " << l;
        ASSERT_TRUE(used[s].insert(p.phys[s]).second)
            << "socket " << s << ": logical " << l << " shares phys " << p.phys[s];
      }
    }
  }
};

// A 2048-block device, socket 0 with bad blocks 5 and 1030: the bad block 5
// shifts zone 0 only, 1030 zone 1 only.
TEST_F(ZoneTest, TranslatesInsideEachZone) {
  struct Row {
    u32 id;
    u32 logical;
    u32 socket0;
    u32 others;
  };
  const Row rows[] = {
      {kV1, 0, 0, 0},       {kV1, 4, 4, 4},       {kV1, 5, 6, 5},       {kV1, 1000, 1001, 1000},
      {kV1, 1001, 1024, 1024}, {kV1, 1002, 1025, 1025}, {kV1, 1006, 1029, 1029},
      {kV1, 1007, 1031, 1030}, {kV1, 2000, 2024, 2023},
      {kV2, 0, 0, 0},       {kV2, 5, 6, 5},       {kV2, 999, 1000, 999},   {kV2, 1000, 1024, 1024},
      {kV2, 1001, 1025, 1025}, {kV2, 1006, 1031, 1030}, {kV2, 1999, 2024, 2023}};
  const std::vector<u32> bad[4] = {{5, 1030}, {}, {}, {}};
  for (u32 id : {kV1, kV2}) {
    BadBlockMgr* m = Listed(id, Geometry::Large2K(), bad);
    EXPECT_EQ(m->NumBlocksProgGet(), id == kV1 ? 2001u : 2000u);
    EXPECT_EQ(m->NumBlocksReadGet(), id == kV1 ? 2001u : 2000u);
    for (const Row& r : rows) {
      if (r.id != id) continue;
      Placed p = Translate(m, r.logical);
      EXPECT_FALSE(p.error.raised) << "logical " << r.logical;
      EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4),
                (std::vector<u32>{r.socket0, r.others, r.others, r.others}))
          << "id 0x" << std::hex << id << std::dec << " logical " << r.logical;
    }
    MatchesOracle(id, m, bad);
  }
}

struct OracleCase {
  const char* name;
  u32 id;
  Geometry g;
  std::vector<u32> bad[4];
};

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

class ZoneOracleTest : public ZoneTest, public ::testing::WithParamInterface<OracleCase> {};

TEST_P(ZoneOracleTest, EveryLogicalBlockLandsWhereTheZoneLayoutPutsIt) {
  const OracleCase& c = GetParam();
  BadBlockMgr* m = Listed(c.id, c.g, c.bad);
  MatchesOracle(c.id, m, c.bad);
}

Geometry Large2KImage(u32 img_blocks) {
  Geometry g = Geometry::Large2K();
  g.img_blocks = img_blocks;
  return g;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ZoneOracleTest,
    ::testing::Values(
        // One zone: the plain skip, with block 0 of variant 1 moved by a bad block 0.
        OracleCase{"V1OneZone", kV1, Geometry::ThisBuild(), {{3, 17}, {0}, {1000, 1023}, {}}},
        OracleCase{"V2OneZone", kV2, Geometry::ThisBuild(), {{3, 17}, {0}, {999}, {}}},
        // Bad blocks at both ends of each zone; socket 3 fills zone 1's spares.
        OracleCase{"V1TwoZones", kV1, Geometry::Large2K(),
                   {{0, 1023, 1024, 2047}, {1000, 1001}, {22, 1500}, Blocks(1024, 24)}},
        OracleCase{"V2TwoZones", kV2, Geometry::Large2K(),
                   {{0, 1023, 1024, 2047}, {999, 1000}, {22, 1500}, Blocks(500, 24)}},
        // Zone 0 holds 24 bad blocks of socket 1: still no two logical blocks share one.
        OracleCase{"V2FullZone0", kV2, Geometry::Large2K(), {{}, Blocks(976, 24), {}, {}}},
        // An image that ends inside zone 1.
        OracleCase{"V1ShortImage", kV1, Large2KImage(1100), {{5}, {1030}, {}, {}}},
        OracleCase{"V2ShortImage", kV2, Large2KImage(1100), {{5}, {1030}, {}, {}}}),
    [](const ::testing::TestParamInfo<OracleCase>& i) { return std::string(i.param.name); });

// A device of one whole zone and 476 blocks more: the partial zone has no
// spares. The counts use its blocks; a bad block there runs the last logical
// block past the device (error 40 in the scheme's name).
TEST_F(ZoneTest, PartialZoneHasNoSpares) {
  const Geometry g = Geometry::With(1500, 64, 2048, 64, 8, 40);
  for (u32 id : {kV1, kV2}) {
    SCOPED_TRACE(id == kV1 ? "variant 1" : "variant 2");
    const u32 count = id == kV1 ? 1477u : 1476u;
    BadBlockMgr* m = Listed(id, g, {{}, {1100}, {}, {}});
    EXPECT_EQ(m->NumBlocksProgGet(), count);
    Placed p = Translate(m, count - 2);
    EXPECT_FALSE(p.error.raised);
    EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{1498, 1499, 1498, 1498}));
    p = Translate(m, count - 1);
    EXPECT_TRUE(p.error.raised);
    EXPECT_EQ(p.error.code, 40u);
    EXPECT_EQ(p.error.file, FileOf(id));
    EXPECT_EQ(p.error.text, "");
  }
}

// Logical blocks far past the count never wrap back into the device.
TEST_F(ZoneTest, LogicalBlocksPastTheCountRaise40) {
  for (u32 id : {kV1, kV2}) {
    BadBlockMgr* m = Make(id, Geometry::Large2K());
    for (u32 l : {id == kV1 ? 2001u : 2000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 4194304000u}) {
      Placed p = Translate(m, l);
      EXPECT_TRUE(p.error.raised) << "logical " << l;
      EXPECT_EQ(p.error.code, 40u) << "logical " << l;
    }
  }
}

struct DeviceCase {
  const char* name;
  u32 id;
  u32 blocks;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class ZoneDeviceTest : public ZoneTest, public ::testing::WithParamInterface<DeviceCase> {};

// Fewer than one zone, or more zones than the scheme's 16-bit count holds.
TEST_P(ZoneDeviceTest, InitializeRefusesTheDevice) {
  const DeviceCase& c = GetParam();
  BadBlockMgr* m = Construct(c.id, Geometry::With(c.blocks, 64, 2048, 64, 8, 20));
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, kWrongSize);
  EXPECT_EQ(r.file, FileOf(c.id));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ZoneDeviceTest,
    ::testing::Values(DeviceCase{"V1Blocks512", kV1, 512}, DeviceCase{"V2Blocks512", kV2, 512},
                      DeviceCase{"V1Blocks1023", kV1, 1023}, DeviceCase{"V2Blocks1023", kV2, 1023},
                      DeviceCase{"V1Zones65536", kV1, 65536u * 1024},
                      DeviceCase{"V2Zones65536", kV2, 65536u * 1024}),
    [](const ::testing::TestParamInfo<DeviceCase>& i) { return std::string(i.param.name); });

struct OffsetCase {
  const char* name;
  u32 id;
  Geometry g;
  std::map<std::string, u32> settings;
  bool refused;
  u32 offset;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class ZoneOffsetTest : public ZoneTest, public ::testing::WithParamInterface<OffsetCase> {};

// Variant 1 reads "Bad Block Marker Offset" in its constructor: 1 moves the
// mark to 53 on 2048-word pages and is refused on others; a refused
// construction gives its pool block back.
TEST_P(ZoneOffsetTest, MovesTheMarkOnlyForOneOn2048WordPages) {
  const OffsetCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  Config().settings["Bad block handling type"] = c.id;
  host();
  const int pool = PoolLive();
  BadBlockMgr* m = nullptr;
  Raised r = Catch([&] { m = Construct(c.id, c.g); });
  if (c.refused) {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Invalid setting for \"BB Marker Offset\"");
    EXPECT_EQ(r.file, kV1File);
    EXPECT_EQ(PoolLive(), pool);
    EXPECT_EQ(host().LiveBlocks(), 0u);
    return;
  }
  ASSERT_FALSE(r.raised) << r.text;
  EXPECT_EQ(m->GetBadBlockMarkOffset(), c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ZoneOffsetTest,
    ::testing::Values(
        OffsetCase{"One", kV1, Geometry::ThisBuild(), {{kOffset, 1}}, false, 53},
        OffsetCase{"Zero", kV1, Geometry::ThisBuild(), {{kOffset, 0}}, false, 0},
        OffsetCase{"Two", kV1, Geometry::ThisBuild(), {{kOffset, 2}}, false, 0},
        OffsetCase{"Absent", kV1, Geometry::ThisBuild(), {}, false, 0},
        OffsetCase{"OneOn512Words", kV1, Geometry::With(1024, 32, 512, 16, 8, 20), {{kOffset, 1}},
                   true, 0},
        OffsetCase{"OneOn4096Words", kV1, Geometry::Large4K(), {{kOffset, 1}}, true, 0},
        OffsetCase{"ZeroOn512Words", kV1, Geometry::With(1024, 32, 512, 16, 8, 20), {{kOffset, 0}},
                   false, 0},
        // 2048 bus words of 16 bits: the words count, not the bytes.
        OffsetCase{"OneOnWide2048Words", kV1, Geometry::With(1024, 64, 2048, 64, 16, 20),
                   {{kOffset, 1}}, false, 53},
        // Variant 2 has no such setting.
        OffsetCase{"V2One", kV2, Geometry::ThisBuild(), {{kOffset, 1}}, false, 0},
        OffsetCase{"V2OneOn512Words", kV2, Geometry::With(1024, 32, 512, 16, 8, 20),
                   {{kOffset, 1}}, false, 0}),
    [](const ::testing::TestParamInfo<OffsetCase>& i) { return std::string(i.param.name); });

// A bad block 0 shifts logical 0 of variant 1 on that socket, while the
// base check refuses the socket.
TEST_F(ZoneTest, BadBlockZeroShiftsLogicalZeroAndTheSocketIsRefused) {
  BadBlockMgr* m = Make(kV1, Geometry::Large2K());
  const std::vector<u32> bad[4] = {{}, {0}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 0).phys[1], 1u);
  EXPECT_EQ(Translate(m, 1).phys[1], 2u);
  EXPECT_EQ(Translate(m, 0).phys[0], 0u);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Block 0 is bad on Skt3"), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Fails()[0].mask, 0x2);
}

struct LimitCase {
  const char* name;
  u32 id;
  std::vector<u32> bad[4];
  std::vector<std::string> lines;  // the zone lines posted, in order
  std::vector<u8> refused;         // SocketsFail masks, in order
  int result;
  u32 bad_max = 40;                // allowed bad blocks of the 2048-block device
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ZoneLimitTest : public ZoneTest, public ::testing::WithParamInterface<LimitCase> {};

// 2048 blocks and enough allowed bad blocks that the base check lets every
// list through.
TEST_P(ZoneLimitTest, RefusesASocketWithTooManyBadBlocksInAZone) {
  const LimitCase& c = GetParam();
  BadBlockMgr* m = Make(c.id, Geometry::With(2048, 64, 2048, 64, 8, c.bad_max));
  EXPECT_EQ(PowerUpSeries(m, c.bad), c.result);
  std::vector<std::string> lines;
  for (const std::string& l : EventLog())
    if (l.rfind("Too many", 0) == 0 || l.rfind("To many", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines, c.lines);
  std::vector<u8> masks;
  for (const FailCall& f : Fails()) {
    EXPECT_EQ(f.op, (int)AlgorithmTypes::READ);
    EXPECT_EQ(f.addr, 0u);
    EXPECT_EQ(f.value, 1u);
    masks.push_back(f.mask);
  }
  EXPECT_EQ(masks, c.refused);
  // On devices the check accepts, no two logical blocks share a block.
  if (c.refused.empty()) MatchesOracle(c.id, m, c.bad);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ZoneLimitTest,
    ::testing::Values(
        LimitCase{"V1TwentyThreeInZone1", kV1, {{}, {}, Blocks(1100, 23), {}},
                  {"Too many bad blocks in DUT3 (Zone 1: 23 blks)"}, {0x4}, 0},
        LimitCase{"V1TwentyTwoInEachZone", kV1, {{}, {}, Blocks(1100, 22), Blocks(100, 22)}, {}, {}, 0},
        // Zone 0 ends at block 1023: 22 in it and one at 1024 make no 23.
        LimitCase{"V1ZoneBoundary", kV1, {Blocks(1002, 22), {}, {}, {}}, {}, {}, 0},
        LimitCase{"V1ZoneBoundaryPlusOne", kV1, {Blocks(1001, 23), {}, {}, {}},
                  {"Too many bad blocks in DUT1 (Zone 0: 23 blks)"}, {0x1}, 0},
        // The first zone over the limit refuses the socket; its later zones
        // are not looked at. Each socket is checked.
        LimitCase{"V1TwoZonesTwoSockets", kV1,
                  {{}, Blocks(10, 23), {}, Join(Blocks(200, 23), Blocks(1200, 17))},
                  {"Too many bad blocks in DUT2 (Zone 0: 23 blks)",
                   "Too many bad blocks in DUT4 (Zone 0: 23 blks)"},
                  {0x2, 0x8}, 0},
        LimitCase{"V1BothZonesOverOneRefusal", kV1,
                  {Join(Blocks(10, 23), Blocks(1100, 30)), {}, {}, {}},
                  {"Too many bad blocks in DUT1 (Zone 0: 23 blks)"}, {0x1}, 0, 60},
        LimitCase{"V2BothZonesOverOneRefusal", kV2,
                  {{}, {}, {}, Join(Blocks(10, 25), Blocks(1100, 26))},
                  {"Too many bad blocks in DUT4 (Zone 0: 25 blks)"}, {0x8}, 0, 60},
        LimitCase{"V1EverySocketRefused", kV1,
                  {Blocks(1100, 23), Blocks(1100, 23), Blocks(1100, 23), Blocks(1100, 23)},
                  {"Too many bad blocks in DUT1 (Zone 1: 23 blks)",
                   "Too many bad blocks in DUT2 (Zone 1: 23 blks)",
                   "Too many bad blocks in DUT3 (Zone 1: 23 blks)",
                   "Too many bad blocks in DUT4 (Zone 1: 23 blks)"},
                  {0x1, 0x2, 0x4, 0x8}, 1},
        LimitCase{"V2TwentyFiveInZone0", kV2, {{}, Blocks(500, 25), {}, {}},
                  {"Too many bad blocks in DUT2 (Zone 0: 25 blks)"}, {0x2}, 0},
        LimitCase{"V2TwentyFourInEachZone", kV2, {{}, Blocks(976, 24), Blocks(2024, 24), {}}, {}, {},
                  0},
        // 23 is within variant 2's spares.
        LimitCase{"V2TwentyThree", kV2, {{}, {}, Blocks(1100, 23), {}}, {}, {}, 0},
        LimitCase{"V2EverySocketRefused", kV2,
                  {Blocks(1, 25), Blocks(1024, 25), Blocks(1999, 25), Blocks(100, 25)},
                  {"Too many bad blocks in DUT1 (Zone 0: 25 blks)",
                   "Too many bad blocks in DUT2 (Zone 1: 25 blks)",
                   "Too many bad blocks in DUT3 (Zone 1: 25 blks)",
                   "Too many bad blocks in DUT4 (Zone 0: 25 blks)"},
                  {0x1, 0x2, 0x4, 0x8}, 1}),
    [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

// The base check comes first: a list longer than the device allows refuses
// the socket there, and when that leaves no socket its result ends the
// check before any zone is counted.
TEST_F(ZoneTest, TheBaseCheckRunsFirstAndItsLastRefusalEndsTheCheck) {
  for (u32 id : {kV1, kV2}) {
    Stop();
    Config().job_sockets = 0x1;
    BadBlockMgr* m = Make(id, Geometry::Large2K());
    const std::vector<u32> bad[4] = {Blocks(100, 41), {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 1);
    std::vector<std::string> log = EventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "To many bad blocks on Skt4, need:42 blocks"), 1);
    for (const std::string& l : log) EXPECT_EQ(l.rfind("Too many bad blocks in DUT", 0), std::string::npos) << l;
    ASSERT_EQ(Fails().size(), 1u);
  }
}

TEST_F(ZoneTest, DeleteLeavesNoHostMemoryAndEmptiesThePool) {
  for (u32 id : {kV1, kV2}) {
    sim::ClearDebugLines();
    BadBlockMgr* m = Make(id, Geometry::Large2K());
    const std::vector<u32> bad[4] = {{5}, {1030}, {}, {7, 2000}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    EXPECT_TRUE(sim::DebugContains(id == kV1 ? "BBMgr_1000_Logical_Block_Skip: dtor\n"
                                             : "BBMgr_2_1000_LogBlock_Skip: dtor\n"));
    EXPECT_TRUE(sim::DebugContains("BadBlockMgr: dtor\n"));
  }
}

}  // namespace
}  // namespace bbmtest
