// Scheme 0xD5 (MTK MTD partitions): image partitions back to back in the
// file, placed at fixed physical starts and skipped past bad blocks from
// block 0. On the rig for the settings, the map and the refusals; whole
// jobs for what the devices hold.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/mediatek/BBMgr_MTK_MTD_MP.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace mtdmptest {
namespace {

using bbmtest::BbmTest;
using bbmtest::Geometry;
using bbmtest::Raised;

static_assert(sizeof(BBMgr_MTK_MTD_MP) <= LM_Phapi::kPsHeapSize, "the scheme fits the pool");

constexpr u32 kMtd = 0xD5;
const char* const kFile = "..\\BBMgr_MTK_MTD_MP.cpp";
constexpr u32 kBlockBytes = 64 * 2048;  // main bytes of a block of this build's device

std::string Start(int i) { return "Partition " + std::to_string(i) + " Physical Start"; }
std::string Size(int i) { return "Partition " + std::to_string(i) + " Data Size"; }

// Partition 0 at block 0 with 3 blocks, partition 1 at block 10 with 5.
void TwoPartitions(const std::function<void(const std::string&, u32)>& set) {
  set(Start(0), 0);
  set(Size(0), 3 * kBlockBytes);
  set(Start(1), 10 * kBlockBytes);
  set(Size(1), 5 * kBlockBytes);
}

class MtdRig : public BbmTest {
 protected:
  void Settings() {
    TwoPartitions([&](const std::string& n, u32 v) { Config().settings[n] = v; });
  }
  // Both maps hold blocks 0..15 before Initialize.
  void SelectFirst16() {
    for (u32 b = 0; b < host().MapBlocks(); ++b)
      for (BLOCK_MAP_E map : {BLOCK_MAP_ERASE, BLOCK_MAP_PROGRAM})
        host().BlockSelect(map, b, b < 16);
  }
  // The event-log lines after the registry's "Bad blocking scheme" line.
  std::vector<std::string> SchemeLog() {
    std::vector<std::string> log = EventLog();
    if (!log.empty() && log[0].rfind("Bad blocking scheme = ", 0) == 0) log.erase(log.begin());
    return log;
  }
  std::vector<u32> Selected() {
    std::vector<u32> out;
    for (u32 b = 0; b < host().MapBlocks(); ++b)
      if (host().BlockSelected(BLOCK_MAP_PROGRAM, b)) out.push_back(b);
    return out;
  }
};

// The event log names every present partition, then the two notes; the
// program map keeps only the partitions' image blocks, in one apply.
TEST_F(MtdRig, LogsThePartitionsAndLeavesOutImageBlocksInNoPartition) {
  Settings();
  host();
  SelectFirst16();
  BadBlockMgr* m = Make(kMtd);
  EXPECT_EQ(SchemeLog(), (std::vector<std::string>{
                            "Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#3\n",
                            "Partition #1: PhyStartBlock#10, DataStartBlock#3, DataBlocks#5\n",
                            "Please note data blocks should be continuously allocated, NO padding "
                            "data!!!!\n",
                            "Please note FW >= 5.35.00 required!!!!\n"}));
  EXPECT_EQ(Selected(), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7}));
  size_t applies = 0;
  for (const bbmtest::FlagCall& c : FlagCalls()) {
    applies += c.apply;
    if (!c.apply) {
      EXPECT_FALSE(c.on) << "block " << c.block;
    }
  }
  EXPECT_EQ(applies, 1u);
  EXPECT_EQ(m->NumBlocksProgGet(), 1024u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1024u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// Sizes in bytes lose their remainder; an absent partition with a size
// still takes its place in the image, its blocks leave the job.
struct SettingsCase {
  const char* name;
  std::map<std::string, u32> settings;
  std::vector<u32> selected;                    // of blocks 0..15
  std::vector<std::pair<u32, u32>> placement;  // image block -> phys on a clean socket
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class MtdSettings : public MtdRig, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(MtdSettings, PlacesTheDataOfPresentPartitionsOnly) {
  const SettingsCase& c = GetParam();
  for (const auto& kv : c.settings) Config().settings[kv.first] = kv.second;
  host();
  SelectFirst16();
  BadBlockMgr* m = Make(kMtd);
  EXPECT_EQ(Selected(), c.selected);
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  for (const auto& p : c.placement) {
    const Placed got = Translate(m, p.first);
    ASSERT_FALSE(got.error.raised) << "image block " << p.first;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(got.phys[s], p.second) << "image block " << p.first;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, MtdSettings,
    ::testing::Values(
        SettingsCase{"OneByteOverThreeBlocks",
                     {{Start(0), 0}, {Size(0), 3 * kBlockBytes + 1}},
                     {0, 1, 2},
                     {{0, 0}, {2, 2}}},
        SettingsCase{"StartInsideABlockRoundsDown",
                     {{Start(0), 6 * kBlockBytes + kBlockBytes - 1}, {Size(0), 2 * kBlockBytes}},
                     {0, 1},
                     {{0, 6}, {1, 7}}},
        SettingsCase{"AbsentFirstPartitionWithASize",
                     {{Size(0), 3 * kBlockBytes},
                      {Start(1), 10 * kBlockBytes},
                      {Size(1), 5 * kBlockBytes}},
                     {3, 4, 5, 6, 7},
                     {{3, 10}, {7, 14}}},
        SettingsCase{"PartitionThirtyOne",
                     {{Start(31), 2 * kBlockBytes}, {Size(31), 1 * kBlockBytes}},
                     {0},
                     {{0, 2}}}),
    [](const ::testing::TestParamInfo<SettingsCase>& i) { return std::string(i.param.name); });

// Image blocks outside every partition, and a place past the device on any
// socket, active or not: error 40 without text.
TEST_F(MtdRig, TranslationOutsideThePartitionsOrPastTheDeviceRaises40) {
  Settings();
  Config().settings[Start(2)] = 1020 * kBlockBytes;
  Config().settings[Size(2)] = 4 * kBlockBytes;
  BadBlockMgr* m = Make(kMtd);
  SetActive(0x7);
  const std::vector<u32> bad[4] = {{}, {}, {}, {1}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  // Partition 2 takes image blocks 8..11.
  for (u32 l : {12u, 1000u}) {
    const Placed got = Translate(m, l);
    EXPECT_TRUE(got.error.raised) << l;
    EXPECT_EQ(got.error.code, 40u);
    EXPECT_EQ(got.error.file, kFile);
    EXPECT_EQ(got.error.text, "");
  }
  EXPECT_FALSE(Translate(m, 10).error.raised);  // 1022 or 1023
  // Image block 11: phys 1023, but 1024 on the inactive socket 3.
  const Placed last = Translate(m, 11);
  EXPECT_TRUE(last.error.raised);
  EXPECT_EQ(last.error.code, 40u);
  EXPECT_EQ(last.error.file, kFile);
}

// Two present partitions whose physical ranges meet are refused, naming the
// later one, before the event log or the map is touched; ranges that only
// touch, or an absent partition over a present one, are accepted.
struct OverlapCase {
  const char* name;
  std::map<std::string, u32> settings;
  const char* text;  // null: accepted
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class MtdOverlap : public MtdRig, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(MtdOverlap, RefusesOverlappingPhysicalRanges) {
  const OverlapCase& c = GetParam();
  for (const auto& kv : c.settings) Config().settings[kv.first] = kv.second;
  BadBlockMgr* m = Construct(kMtd, Geometry::ThisBuild());
  const Raised r = Catch([&] { m->Initialize(); });
  if (c.text == nullptr) {
    EXPECT_FALSE(r.raised) << r.text;
  } else {
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, c.text);
    EXPECT_TRUE(SchemeLog().empty());
    EXPECT_EQ(host().BlockFlagSets(), 0u);
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, MtdOverlap,
    ::testing::Values(
        OverlapCase{"SecondInsideFirst",
                    {{Start(0), 0}, {Size(0), 3 * kBlockBytes},
                     {Start(1), 2 * kBlockBytes}, {Size(1), 5 * kBlockBytes}},
                    "Parameter out of range: Partition 1 Physical Start"},
        OverlapCase{"LaterBelowEarlier",
                    {{Start(0), 10 * kBlockBytes}, {Size(0), 3 * kBlockBytes},
                     {Start(5), 8 * kBlockBytes}, {Size(5), 3 * kBlockBytes}},
                    "Parameter out of range: Partition 5 Physical Start"},
        OverlapCase{"ThirdMeetsFirst",
                    {{Start(0), 0}, {Size(0), 3 * kBlockBytes},
                     {Start(1), 10 * kBlockBytes}, {Size(1), 5 * kBlockBytes},
                     {Start(2), 1 * kBlockBytes}, {Size(2), 1 * kBlockBytes}},
                    "Parameter out of range: Partition 2 Physical Start"},
        OverlapCase{"Touching",
                    {{Start(0), 0}, {Size(0), 3 * kBlockBytes},
                     {Start(1), 3 * kBlockBytes}, {Size(1), 5 * kBlockBytes}},
                    nullptr},
        OverlapCase{"AbsentOverPresent",
                    {{Start(0), 0}, {Size(0), 3 * kBlockBytes}, {Size(1), 5 * kBlockBytes}},
                    nullptr},
        OverlapCase{"EmptyInsideAnother",
                    {{Start(0), 0}, {Size(0), 3 * kBlockBytes}, {Start(1), 1 * kBlockBytes}},
                    nullptr},
        OverlapCase{"AnotherAroundAnEmpty",
                    {{Start(0), 1 * kBlockBytes}, {Start(1), 0}, {Size(1), 3 * kBlockBytes}},
                    nullptr}),
    [](const ::testing::TestParamInfo<OverlapCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace mtdmptest

namespace enginetest {
namespace {

using mtdmptest::kBlockBytes;

class MtdJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", mtdmptest::kMtd);
    mtdmptest::TwoPartitions([&](const std::string& n, u32 v) { Set(n, v); });
    for (sim::SocketConfig& sc : cfg.sockets) sc.factory_bad.clear();
  }
  // The oracle: image block l on a socket with the bad blocks bad.
  static u32 Phys(const std::vector<u32>& bad, u32 l) {
    const u32 place = l < 3 ? l : 10 + (l - 3);
    return kit::KthGood(bad, place);
  }
};

// Four sockets with their own bad blocks: each partition's data where its
// physical start lands once the bad blocks below are skipped; the blocks of
// no partition leave the job; a read over them ends with error 40.
TEST_F(MtdJob, EachPartitionLandsAtItsSkippedPhysicalStart) {
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1}};
  for (int d = 0; d < 4; ++d)
    for (u32 b : bad[d]) MarkFully(d, b);
  NarrowMaps(0, 16);
  MakeImage(20);
  PoweredJob();
  for (u32 b = 0; b < 16; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 8) << "block " << b;
  EraseProgramVerify(8);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u32> want_low[4] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2, 3}};
  const u32 want_high[4] = {10, 11, 11, 11};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    Layout l;
    for (u32 b = 0; b < 20; ++b) l[b] = Nothing();
    for (u32 i = 0; i < 8; ++i) {
      const u32 phys = Phys(bad[d], i);
      EXPECT_EQ(phys, i < 3 ? want_low[d][i] : want_high[d] + i - 3) << "image block " << i;
      l[phys] = Img(i);
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsBack(d, 0, 8, [&](u32 b, u32 p) { return ImagePage(b, p); }));
  }
  const sim::OpResult r = Read(0, 9);
  EXPECT_TRUE(r.error_raised);
  EXPECT_EQ(r.error.code, 40u);
  EXPECT_EQ(r.error.file, mtdmptest::kFile);
}

}  // namespace
}  // namespace enginetest
