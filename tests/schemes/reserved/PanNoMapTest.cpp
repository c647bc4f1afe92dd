// The PAN boot-area schemes on the rig: the area and its reserve by page
// geometry, the program map, the downward replacement walk, the two socket
// checks, and the geometries and devices that cannot be served.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_PAN_No_Map.h"
#include "schemes/reserved/BBMgr_PAN_No_Map_Config.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgrPAN_No_Map) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrPAN_No_Map_Config) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kNoMap = 0x7F;
const u32 kConfig = 0xA9;
const char kNoMapFile[] = "..\\BBMgr_PAN_No_Map.cpp";
const char kConfigFile[] = "..\\BBMgr_PAN_No_Map_Config.cpp";

class PanRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 4096;
  }
  BadBlockMgr* MakePan(u32 id, const Geometry& g = Geometry::ThisBuild(), Raised* r = nullptr) {
    Set("Bad block handling type", id);
    return MakeCaught(id, g, r);
  }
  std::vector<u32> Phys(BadBlockMgr* m, u32 logical) {
    const Placed p = Translate(m, logical);
    EXPECT_FALSE(p.error.raised) << logical;
    return std::vector<u32>(p.phys, p.phys + 4);
  }
};

// Both ids: the data part 0..479 of the 512-block area is the job, the rest
// of the device leaves the program map in one series with one apply.
TEST_F(PanRig, ProgramMapAndCount) {
  for (u32 id : {kNoMap, kConfig}) {
    BadBlockMgr* m = MakePan(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NumBlocksProgGet(), 480u);
    EXPECT_EQ(m->NumBlocksReadGet(), 480u);
    std::vector<FlagCall> calls(FlagCalls());
    ASSERT_EQ(calls.size(), 1024u - 480u + 1u);
    for (u32 i = 0; i + 1 < calls.size(); ++i) {
      EXPECT_FALSE(calls[i].apply);
      EXPECT_EQ(calls[i].map, BLOCK_MAP_PROGRAM);
      EXPECT_EQ(calls[i].block, 480u + i);
      EXPECT_FALSE(calls[i].on);
    }
    EXPECT_TRUE(calls.back().apply);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

// The downward walk: each bad data block takes the next good block counted
// down from 511, bad reserve blocks passed over; blocks outside the area
// change nothing. One socket per case, the others clean.
TEST_F(PanRig, ReplacementWalk) {
  const struct {
    std::vector<u32> bad;
    std::vector<std::pair<u32, u32>> moved;  // logical -> physical
  } cases[] = {
      {{5}, {{5, 511}, {4, 4}, {6, 6}, {479, 479}}},
      {{5, 511}, {{5, 510}}},
      {{5, 7}, {{5, 511}, {7, 510}}},
      {{5, 7, 509, 511}, {{5, 510}, {7, 508}}},
      {{1, 1023}, {{1, 511}, {2, 2}}},
      {{480, 500}, {{0, 0}, {479, 479}}},
  };
  for (const auto& c : cases) {
    for (u32 s : {1u, 3u}) {
      BadBlockMgr* m = MakePan(kNoMap);
      std::vector<u32> bad[4];
      bad[s] = c.bad;
      EXPECT_EQ(PowerUpSeries(m, bad), 0);
      EXPECT_TRUE(Fails().empty());
      for (const auto& mv : c.moved) {
        std::vector<u32> want(4, mv.first);
        want[s] = mv.second;
        EXPECT_EQ(Phys(m, mv.first), want) << "socket " << s << " block " << mv.first;
      }
      EXPECT_EQ(Delete(m), 0u);
      Stop();
    }
  }
}

// The other table rows: 512-byte pages (1024 blocks, reserve 32) and 4 KiB
// pages (256 blocks, reserve 16).
TEST_F(PanRig, OtherTableRows) {
  const struct {
    Geometry g;
    u32 count;
    u32 top;
  } rows[] = {
      {Geometry::With(2048, 32, 512, 16, 8, 40), 992, 1023},
      {Geometry::With(2048, 64, 4096, 224, 8, 40), 240, 255},
  };
  for (const auto& r : rows) {
    BadBlockMgr* m = MakePan(kConfig, r.g);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NumBlocksProgGet(), r.count);
    const std::vector<u32> bad[4] = {{}, {2, r.top}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_EQ(Phys(m, 2), (std::vector<u32>{2, r.top - 1, 2, 2}));
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// 33 listed bad blocks on a 2048-block device with a limit of 40, two of
// them in the boot area: the whole-device count fails the socket under
// 0x7F (and the map is still built), the boot-area count passes under 0xA9,
// and an allowance of 0 fails any socket with a bad block in the area.
TEST_F(PanRig, SocketChecks) {
  std::vector<u32> many = {9, 100};
  for (u32 b = 0; b < 31; ++b) many.push_back(600 + b);
  const Geometry g = Geometry::Large2K();
  const struct {
    u32 id;
    int allowed;  // -1: setting absent
    std::vector<u32> bad;
    const char* line;
    u32 probe;  // this block maps to 511 on the socket; 0: nothing moves
  } cases[] = {
      {kNoMap, -1, many, "Too many bad blocks in SKT3 (33 bad blks)", 9},
      {kConfig, -1, many, nullptr, 9},
      {kConfig, 0, {7}, "Too many bad blocks in Boot Storage Area of SKT3 (1 bad blks)", 7},
      {kConfig, 0, {600}, nullptr, 0},
      {kConfig, 1, {7, 8}, "Too many bad blocks in Boot Storage Area of SKT3 (2 bad blks)", 7},
  };
  for (const auto& c : cases) {
    if (c.allowed >= 0) Set("# of Allowable Bad Blocks in Boot Area", (u32)c.allowed);
    BadBlockMgr* m = MakePan(c.id, g);
    ASSERT_NE(m, nullptr);
    std::vector<u32> bad[4];
    bad[1] = c.bad;
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    const std::vector<std::string> log = EventLog();
    const std::vector<FailCall> fails = Fails();
    if (c.line != nullptr) {
      EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.line)), 1) << c.line;
      ASSERT_EQ(fails.size(), 1u);
      EXPECT_EQ(fails[0].op, (int)AlgorithmTypes::READ);
      EXPECT_EQ(fails[0].mask, 0x2);
      EXPECT_EQ(fails[0].addr, 0u);
      EXPECT_EQ(fails[0].value, 1u);
    } else {
      EXPECT_TRUE(fails.empty());
    }
    // Mapped in any case.
    EXPECT_EQ(Phys(m, c.probe), (std::vector<u32>{c.probe, c.probe ? 511u : 0u, c.probe, c.probe}));
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// The last socket left failed: the notification answers 1.
TEST_F(PanRig, NoSocketLeft) {
  SetActive(0x2);
  Config().job_sockets = 0x2;
  Set("# of Allowable Bad Blocks in Boot Area", 0);
  BadBlockMgr* m = MakePan(kConfig);
  const std::vector<u32> bad[4] = {{}, {5}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
  EXPECT_EQ(Delete(m), 0u);
}

// A reserve that is wholly bad ends the job with 40, for both ids.
TEST_F(PanRig, ReserveExhausted) {
  const Geometry g = Geometry::With(2048, 64, 4096, 224, 8, 20);
  for (u32 id : {kNoMap, kConfig}) {
    BadBlockMgr* m = MakePan(id, g);
    std::vector<u32> bad[4];
    bad[2].push_back(9);
    for (u32 b = 240; b < 256; ++b) bad[2].push_back(b);
    const Raised r = Catch([&] { PowerUpSeries(m, bad); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 40u);
    EXPECT_EQ(r.text, "Too many bad blocks in Device");
    EXPECT_EQ(r.file, id == kNoMap ? kNoMapFile : kConfigFile);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// Geometries no table row serves cannot be constructed, and the pool block
// comes back; a device smaller than its boot area is refused by Initialize;
// a block past the area does not translate.
TEST_F(PanRig, Refusals) {
  for (u32 id : {kNoMap, kConfig}) {
    for (const Geometry& g : {Geometry::Wide16(), Geometry::Small()}) {
      Set("Bad block handling type", id);
      const Raised r = Catch([&] { Construct(id, g); });
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(r.code, 40u);
      EXPECT_EQ(r.text, "Device with these parameters is not found in table");
      EXPECT_EQ(r.file, id == kNoMap ? kNoMapFile : kConfigFile);
      EXPECT_EQ(PoolLive(), 0);
      Stop();
    }
    Raised r;
    BadBlockMgr* m = MakePan(id, Geometry::With(256, 64, 2048, 64, 8, 20), &r);
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.text, "Boot storage area exceeds device size.");
    for (const FlagCall& c : FlagCalls()) EXPECT_TRUE(c.on || c.apply) << c.block;
    if (m != nullptr) {
      EXPECT_EQ(Delete(m), 0u);
    }
    EXPECT_EQ(PoolLive(), 0);
    Stop();
    m = MakePan(id);
    const Placed p = Translate(m, 512);
    EXPECT_TRUE(p.error.raised);
    EXPECT_EQ(p.error.code, 40u);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

TEST_F(PanRig, DestructorTraces) {
  for (u32 id : {kNoMap, kConfig}) {
    BadBlockMgr* m = MakePan(id);
    const size_t before = kit::TraceCount("BBMgrPAN_No_Map: dtor\n");
    const size_t before_config = kit::TraceCount("BBMgrPAN_No_Map_Config: dtor\n");
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    EXPECT_EQ(kit::TraceCount("BBMgrPAN_No_Map: dtor\n"), before + (id == kNoMap));
    EXPECT_EQ(kit::TraceCount("BBMgrPAN_No_Map_Config: dtor\n"), before_config + (id == kConfig));
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
