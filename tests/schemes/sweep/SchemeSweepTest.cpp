// The sweep of every skip-style scheme id: one row per id, in registry
// order. Each row runs in its own process, on this build's device (1024
// blocks of 64 pages of 2048 + 64 bytes) with the fully marked preset
// (DUT 1 none, DUT 2 block 3, DUT 3 blocks 5 and 17, DUT 4 blocks 1 and
// 1023), and checks:
//  - the registry row: its construct function and source-file name, in the
//    query answers and in the trace listing;
//  - selection on a standard FPGA: Initialize, PowerUp, Program and Verify of
//    a window over blocks 0..3 (the maps narrowed to it), PowerDown and
//    destruction, with the sockets the id refuses, or the error it raises
//    on this device;
//  - without its required setting, the error the id raises;
//  - memory: after each job and after each refused Initialize no pool entry
//    and no host memory block is left (the live list itself, which the host
//    does not excuse when a job raised);
//  - Super-Boost (FPGA 0xF117 revision 2, paging mode 4): Program, then
//    Verify, of a window holding the scheme's own pages, with the outcome
//    the row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/sweep/SweepSettings.h"

namespace enginetest {
namespace {

using sweep::QmpPartitions;
using sweep::Settings;
using sweep::SnsRanges;

// What a Super-Boost pass ends with.
enum class Sb {
  NONE,         // the device cannot hold the id (Initialize refuses it)
  PASS,         // image pages only: both passes work, the skip layout is held
  SHARED,       // a null or scheme-built shared page: 553 in both passes
  SHARED_PROG,  // the same in the program pass; the verify pass passes
  PER_SOCKET,   // per-socket pages outside the probe window: 552
};

const char* const kSharedTrace = "This special BBM might can't run with SB\n";
const char* const kSharedError = "553 buf_p != data_pp[0]";
const char* const kPerSocketError = "552 SB not compatible with this BBM\n";

// One Super-Boost job of a row.
struct SbJob {
  Sb outcome;
  std::set<u32> maps;  // program and erase maps
  u32 first, count;    // the window of both passes
  Settings settings;   // replace the row's settings of the same name
  bool preset = true;  // the fully marked preset; otherwise marks below
  std::vector<std::pair<int, u32>> marks = {};  // (dut, block) fully marked
  std::vector<std::pair<u32, u32>> blank = {};  // image pages (block, page) all 0xFF
};

struct SweepRow {
  const char* name;
  u32 id;
  const char* file;
  Settings settings;       // what the id needs on this device
  u8 refused;              // sockets refused at power-up (bit n = DUT n + 1)
  std::string init_error;  // the error of Initialize on this device, "" none
  std::string missing;     // a required setting, "" none
  std::string missing_error;
  std::vector<SbJob> sb;
  // Logical blocks plain_from..plain - 1 lie at their plain skip places
  // after the job (block 0 of the ids with plain_from 1 holds a page of the
  // scheme's own); the window's other physical blocks stay unprogrammed
  // when plain is 1. Zero: the id's own layout, left to its own tests.
  u32 plain = 4;
  // What a Super-Boost job does outside the expected outcome; its test is
  // disabled until the cause is mended.
  const char* sb_finding = nullptr;
  u32 plain_from = 0;
};

void PrintTo(const SweepRow& r, std::ostream* os) { *os << r.name; }

const std::set<u32> kWindow = {0, 1, 2, 3};

SbJob Pass() { return SbJob{Sb::PASS, kWindow, 0, 4, {}}; }
SbJob Shared() { return SbJob{Sb::SHARED, kWindow, 0, 4, {}}; }
SbJob PerSocket() { return SbJob{Sb::PER_SOCKET, kWindow, 0, 4, {}}; }
SbJob NotHeld() { return SbJob{Sb::NONE, kWindow, 0, 4, {}}; }

const SweepRow kRows[] = {
    {"Mode4", 0x35, "..\\BBMgr_MODE4", {}, 0, "", "", "",
     {SbJob{Sb::PER_SOCKET, {0, 1, 2, 3, 1004}, 1004, 1, {}}}, 0},
    {"Mode5", 0x48, "..\\BBMgr_MODE5", {}, 0, "", "", "",
     {SbJob{Sb::PER_SOCKET, {0, 1, 2, 3, 1004}, 1004, 1, {}}}, 0},
    {"PalmOne", 0x27, "..\\BBMgr_Skip_PalmOne", {}, 0, "", "", "", {PerSocket()}, 4, nullptr, 1},
    {"Voicemate2", 0x33, "..\\BBMgr_Voicemate2", {}, 0,
     "552 Voicemate2 layout needs a device of at least 2037 blocks", "", "", {NotHeld()}},
    {"SpecialMark", 0x3C, "..\\BBMgr_Skip_BBMark", {{"Bad Block Marker Offset", 2}}, 0, "",
     "Bad Block Marker Offset", "553 Missing parameter: Bad Block Marker Offset", {Pass()}},
    {"LogicalBlock1000", 0x15, "..\\BBMgr_1000_Logical_Block_Skip", {}, 0, "", "", "", {Pass()}},
    {"LogicalBlock1000v2", 0x36, "..\\BBMgr_1000_Logical_Block_Skip_2", {}, 0, "", "", "",
     {Pass()}},
    {"Voicemate2v127", 0x41, "..\\BBMgr_Voicemate2_1_27", {{"Voicemate2 - language cnt", 4}}, 0,
     "552 Voicemate2 layout needs a device of at least 2041 blocks", "Voicemate2 - language cnt", "553 Missing parameter: Voicemate2 - language cnt",
     {NotHeld()}},
    {"Inventec", 0x58, "..\\BBMgr_Skip_Inventec", {}, 0xE, "", "", "", {Pass()}},
    {"Dps", 0x54, "..\\BBMgr_Skip_DPS", {}, 0, "", "", "",
     {SbJob{Sb::PER_SOCKET, {0, 1, 2, 3, 1000, 1001, 1002, 1003}, 1000, 4, {}}}},
    {"RequiredGood", 0x5E, "..\\BBMgr_Skip_RGB",
     {{"Required good block area: Start block", 20},
      {"Required good block area: Number of blocks", 5}},
     0, "", "Required good block area: Start block",
     "553 Missed Special Feature 'Required good block area: Start block'", {Pass()}},
    {"Mlc", 0x62, "..\\BBMgr_Skip_MLC", {}, 0, "", "", "", {Shared()}, 0},
    {"PrivateArea", 0x6B, "..\\BBMgr_Skip_PrivateArea", {{"Blocks of Private Area", 5}}, 0, "",
     "Blocks of Private Area", "553 Missed Special Feature 'Blocks of Private Area'", {Pass()}},
    {"ThalesNav", 0x17, "..\\BBMgr_Thales_Nav_Skip", {}, 0, "", "", "", {Pass()}},
    {"Mlc2", 0x8A, "..\\BBMgr_Skip_MLC2", {}, 0, "", "", "", {Shared()}, 0},
    {"Mlc4", 0xB0, "..\\BBMgr_Skip_MLC4", {}, 0, "", "", "", {Shared()}, 0},
    {"Mlc5", 0xBA, "..\\BBMgr_Skip_MLC5", {}, 0, "", "", "", {Shared()}, 0},
    // Without bad blocks in the window the image pages pass; a block bad on
    // one socket is left out, a null page.
    {"ReadBack", 0x8C, "..\\BBMgr_ReadBack", {}, 0, "", "", "",
     {SbJob{Sb::PASS, kWindow, 0, 4, {}, false},
      SbJob{Sb::SHARED, kWindow, 0, 4, {}, false, {{1, 2}}}},
     0},
    {"MagellanNav", 0x96, "..\\BBMgr_Magellan_Nav_Skip", {}, 0, "", "", "", {Pass()}},
    // A blank image page. The stream carries the image past the window, so
    // the scheme's compare never sees the page's bytes: the blank page is
    // programmed with them and both passes pass.
    {"Mlc3", 0x8B, "..\\BBMgr_Skip_MLC3", {}, 0, "", "", "",
     {SbJob{Sb::PASS, kWindow, 0, 4, {}, true, {}, {{0, 5}}}}, 0},
    {"HccEffs", 0xA6, "..\\BBMgr_Skip_HCC_EFFS", {}, 0, "", "", "", {PerSocket()}, 4, nullptr, 1},
    {"EmpSdkr2a", 0x92, "..\\BBMgr_EMP_SDKR2A", {}, 0x8, "", "", "", {Pass()}},
    {"AtmelLargepage", 0xB5, "..\\BBMgr_Skip_Atmel_Largepage", {}, 0, "", "", "", {Pass()}},
    {"PartitionTable", 0xB7, "..\\BBMgr_Skip_Partition_Table", {}, 0,
     "552 Partition table pages need a main area of 3584 bytes or more", "", "", {NotHeld()}},
    {"Phoenix", 0xCB, "..\\BBMgr_PhoenixSkipType", {}, 0, "", "", "", {Pass()}},
    {"Block0Only", 0xD1, "..\\BBMgr_Block0Only", {}, 0, "", "", "", {Pass()}, 1},
    {"ReedSolomon", 0xF2, "..\\BBMgr_Skip_With_ReedSolomonECC", {}, 0, "", "", "", {Pass()}},
    {"PantechH9", 0x76, "..\\BBMgr_PantechH9_Skip", {}, 0,
     "552 Pantech H9 layout needs 2048 blocks of 2048 + 64 bytes", "", "", {NotHeld()}},
    {"SkipBbt", 0xF7, "..\\BBMgr_Skip_BBT", {}, 0, "", "", "", {PerSocket()}, 4, nullptr, 1},
    {"Bch24", 0xFB, "..\\BBMgr_Skip_BCH24EC", {}, 0, "", "", "", {Pass()}},
    {"CheckImageEcc", 0xFE, "..\\BBMgr_Skip_with_Check_image_ECC", {}, 0, "", "", "", {Pass()}},
    {"Avaya", 0x10B, "..\\BBMgr_Skip_Avaya", QmpPartitions(), 0, "", "QMP Partition 1 Start",
     "553 Missing parameter: QMP Partition 1 Start", {PerSocket()}, 4, nullptr, 1},
    {"ThreeByteEcc", 0x116, "..\\BBMgr_Skip_With_3ByteECC", {}, 0, "", "", "", {Pass()}},
    {"Omap4fx7500", 0xE4, "..\\BBMgr_SKIP_OMAP4FX7500", {}, 0, "", "", "", {Pass()}},
    // Every range disabled holds image pages only; a range over block 2
    // re-encodes its pages.
    {"Sns", 0x10D, "..\\BBMgr_Skip_SNS", SnsRanges(false), 0, "", "SNS Partition 1 Start",
     "553 Missing parameter: SNS Partition 1 Start",
     {Pass(), SbJob{Sb::SHARED, kWindow, 0, 4, SnsRanges(true)}}},
    {"SkipWithEcc", 0x12B, "..\\BBMgr_SkipWithECC", {}, 0, "", "", "", {Pass()}},
};

class SchemeSweep : public JobTest, public ::testing::WithParamInterface<SweepRow> {
 protected:
  // Physical block of logical l among the sorted bad blocks of a socket.
  static u32 SkipOf(u32 l, const std::vector<u32>& bad) { return kit::KthGood(bad, l); }
  std::vector<u32> SortedBad(int d) const {
    std::vector<u32> bad = MarkedBlocks(d);
    std::sort(bad.begin(), bad.end());
    return bad;
  }
  void Apply(const Settings& s) {
    for (const auto& kv : s) Set(kv.first, kv.second);
  }
  // The row's settings, one left out.
  void ApplyRow(const SweepRow& r, const std::string& without = "") {
    Set("Bad block handling type", r.id);
    for (const auto& kv : r.settings)
      if (kv.first != without) Set(kv.first, kv.second);
  }
  // Destroys the engine: nothing of it is left in the pool or in host memory.
  void DestroyAndCheckMemory(const char* when) {
    Destroy();
    EXPECT_EQ(PoolLive(), 0) << "pool entries left " << when;
    EXPECT_EQ(host().LiveBlocks(), 0u) << "host memory blocks left " << when;
  }
  // The row's plain blocks at their skip places on every socket not in
  // refused (the preset's bad blocks, or none); with one plain block, the
  // window's other blocks unprogrammed.
  void HoldsPlainSkip(const SweepRow& r, bool preset) { HoldsPlainSkip(r, preset, r.plain); }
  void HoldsPlainSkip(const SweepRow& r, bool preset, u32 plain) {
    for (int d = 0; d < 4; ++d) {
      if (r.refused & (1u << d)) continue;
      const std::vector<u32> bad = preset ? SortedBad(d) : std::vector<u32>();
      for (u32 l = r.plain_from; l < plain; ++l)
        EXPECT_TRUE(Holds(d, l, SkipOf(l, bad))) << "DUT " << d + 1 << " logical " << l;
      if (plain == 1) {
        for (u32 b = 1; b < 4; ++b) EXPECT_TRUE(Untouched(d, b)) << "DUT " << d + 1;
      }
    }
  }
};

// The row's query answers, and its line in the trace listing.
TEST_P(SchemeSweep, RegistryRowIsBuilt) {
  const SweepRow& r = GetParam();
  BadBlockMgr::BB_QUERY_FP q = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(r.id), &q));
  void* file = nullptr;
  BadBlockMgr::BB_CONSTRUCT_FP ctor = nullptr;
  ASSERT_TRUE(q(BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME, &file));
  EXPECT_EQ(std::string(static_cast<const char*>(file)), r.file);
  ASSERT_TRUE(q(BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR, reinterpret_cast<void**>(&ctor)));
  EXPECT_NE(ctor, nullptr) << "not built";

  sim::ClearDebugLines();
  BadBlockMgr::GetAllBBSchemes();
  char id[32];
  snprintf(id, sizeof id, "ID=0x%2X  FileName=", static_cast<unsigned>(r.id));
  std::string all;
  for (const std::string& piece : sim::DebugLines()) all += piece;
  const size_t at = all.find(std::string(id) + r.file);
  ASSERT_NE(at, std::string::npos) << id << r.file;
  const size_t end = all.find('\n', at);
  EXPECT_EQ(all.substr(at, end - at).find("(not built)"), std::string::npos);
}

// The registry order of the rows: the ids in the order the registry holds them.
TEST(SchemeSweepTable, RowsAreInRegistryOrder) {
  std::vector<int> order;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    void* a = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &a));
    const int id = static_cast<int>(reinterpret_cast<uintptr_t>(a));
    for (const SweepRow& r : kRows)
      if (static_cast<int>(r.id) == id) order.push_back(id);
  }
  ASSERT_EQ(order.size(), 36u);
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(order[i], static_cast<int>(kRows[i].id)) << "row " << i;
}

// The short job on the standard FPGA, or the error of Initialize.
TEST_P(SchemeSweep, SelectedJobOnThePreset) {
  const SweepRow& r = GetParam();
  ApplyRow(r);
  UseMarkedPreset();
  NarrowMaps(0, 4);
  MakeImage(4);
  Start();
  before_initialize();
  sim::OpResult init = Initialize();
  if (!r.init_error.empty()) {
    EXPECT_EQ(ErrorOf(init), r.init_error);
    DestroyAndCheckMemory("after the refused Initialize");
    return;
  }
  ASSERT_TRUE(init.ok()) << init.Describe();
  sim::OpResult up = PowerUp();
  ASSERT_TRUE(up.ok()) << up.Describe();
  EXPECT_EQ(FailedMask(), r.refused);
  sim::OpResult p = Program(0, 4);
  EXPECT_TRUE(p.ok()) << "program: " << p.Describe();
  sim::OpResult v = Verify(0, 4);
  EXPECT_TRUE(v.ok()) << "verify: " << v.Describe();
  EXPECT_EQ(FailedMask(), r.refused);
  HoldsPlainSkip(r, true);
  sim::OpResult down = PowerDown();
  EXPECT_TRUE(down.ok()) << down.Describe();
  DestroyAndCheckMemory("after the job");
}

// The rows of the ids with a required setting.
class SchemeSweepRequired : public SchemeSweep {};

// Without its required setting, Initialize raises the id's error and leaves
// nothing behind.
TEST_P(SchemeSweepRequired, MissingSettingIsRefused) {
  const SweepRow& r = GetParam();
  ApplyRow(r, r.missing);
  UseMarkedPreset();
  NarrowMaps(0, 4);
  MakeImage(4);
  Start();
  before_initialize();
  sim::OpResult init = Initialize();
  EXPECT_EQ(ErrorOf(init), r.missing_error);
  DestroyAndCheckMemory("after the refused Initialize");
}

// The Super-Boost jobs of the rows; a row with a finding is disabled.
class SchemeSweepSuperBoost : public SchemeSweep {};

// Program, then Verify, in paging mode 4 on a Super-Boost FPGA.
TEST_P(SchemeSweepSuperBoost, ProgramThenVerify) {
  const SweepRow& r = GetParam();
  SCOPED_TRACE(r.sb_finding ? r.sb_finding : "expected outcome");
  for (size_t j = 0; j < r.sb.size(); ++j) {
    const SbJob& job = r.sb[j];
    SCOPED_TRACE("Super-Boost job " + std::to_string(j));
    if (j > 0) Stop();
    cfg = sim::Config::Default();
    cfg.fpga.version = 0xF117;
    cfg.fpga.revision = 2;
    cfg.host.paging_mode = 4;
    ApplyRow(r);
    Apply(job.settings);
    for (sim::SocketConfig& s : cfg.sockets) s.factory_bad.clear();
    if (job.preset) UseMarkedPreset();
    for (const auto& m : job.marks) MarkFully(m.first, m.second);
    SelectMaps(job.maps, job.maps);
    MakeImage(4);
    for (const auto& bp : job.blank) {
      const size_t off = (size_t)Row(bp.first, bp.second) * PageBytes();
      std::fill(cfg.host.image.begin() + (long)off,
                cfg.host.image.begin() + (long)(off + PageBytes()), 0xFF);
    }
    Start();
    before_initialize();
    sim::OpResult init = Initialize();
    if (job.outcome == Sb::NONE) {
      EXPECT_EQ(ErrorOf(init), r.init_error);
      DestroyAndCheckMemory("after the refused Initialize");
      continue;
    }
    ASSERT_TRUE(init.ok()) << init.Describe();
    sim::OpResult up = PowerUp();
    ASSERT_TRUE(up.ok()) << up.Describe();
    sim::ClearDebugLines();
    sim::OpResult p = Program(job.first, job.count);
    sim::OpResult v = Verify(job.first, job.count);
    switch (job.outcome) {
      case Sb::PASS:
        EXPECT_TRUE(p.ok()) << "program: " << p.Describe();
        EXPECT_TRUE(v.ok()) << "verify: " << v.Describe();
        // Without bad blocks every passing id's window is the image itself.
        HoldsPlainSkip(r, job.preset, job.preset ? r.plain : 4);
        break;
      case Sb::SHARED:
        EXPECT_TRUE(sim::DebugContains(kSharedTrace));
        EXPECT_EQ(ErrorOf(p), kSharedError);
        EXPECT_EQ(ErrorOf(v), kSharedError);
        break;
      case Sb::SHARED_PROG:
        EXPECT_TRUE(sim::DebugContains(kSharedTrace));
        EXPECT_EQ(ErrorOf(p), kSharedError);
        EXPECT_TRUE(v.ok()) << "verify: " << v.Describe();
        break;
      case Sb::PER_SOCKET:
        EXPECT_EQ(ErrorOf(p), kPerSocketError);
        EXPECT_EQ(ErrorOf(v), kPerSocketError);
        break;
      case Sb::NONE:
        break;
    }
    DestroyAndCheckMemory("after the Super-Boost job");
  }
}

std::string RowName(const SweepRow& r) {
  char id[16];
  snprintf(id, sizeof id, "%X", static_cast<unsigned>(r.id));
  return std::string("Id") + id + "_" + r.name;
}

std::vector<SweepRow> RequiredRows() {
  std::vector<SweepRow> rows;
  for (const SweepRow& r : kRows)
    if (!r.missing.empty()) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Sweep, SchemeSweep, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<SweepRow>& i) {
                           return RowName(i.param);
                         });
INSTANTIATE_TEST_SUITE_P(Sweep, SchemeSweepRequired, ::testing::ValuesIn(RequiredRows()),
                         [](const ::testing::TestParamInfo<SweepRow>& i) {
                           return RowName(i.param);
                         });
std::vector<SweepRow> SuperBoostRows(bool finding) {
  std::vector<SweepRow> rows;
  for (const SweepRow& r : kRows)
    if ((r.sb_finding != nullptr) == finding) rows.push_back(r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Sweep, SchemeSweepSuperBoost, ::testing::ValuesIn(SuperBoostRows(false)),
                         [](const ::testing::TestParamInfo<SweepRow>& i) {
                           return RowName(i.param);
                         });
// The rows whose Super-Boost job ends outside the expected outcome (each
// row's sb_finding says how); they run with --gtest_also_run_disabled_tests.
INSTANTIATE_TEST_SUITE_P(DISABLED_Sweep, SchemeSweepSuperBoost,
                         ::testing::ValuesIn(SuperBoostRows(true)),
                         [](const ::testing::TestParamInfo<SweepRow>& i) {
                           return RowName(i.param);
                         });

}  // namespace
}  // namespace enginetest
