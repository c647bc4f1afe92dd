// Initialize on the simulated programmer: the job's event log and trace,
// scheme selection, the settings, the device-record variants, bad-block
// detection styles, Super-Boost gating and memory failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <functional>
#include <map>

#include "sim/Rtos.h"
#include "tests/schemes/kit/EngineFixture.h"
#include "tests/engine/TestScheme.h"

namespace enginetest {
namespace {

using Lines = std::vector<std::string>;

const char kAddrLine1[] = "While an addressed error report, The address is formatted as:\n";
const char kAddrLine2[] =
    "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n";

class Init : public EngineTest {};

// Index of the first event-log line equal to text, -1 when none.
int LogIndexIn(const Lines& log, const std::string& text) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == text) return (int)i;
  return -1;
}
#define LogIndex(text) LogIndexIn(EventLog(), text)

TEST_F(Init, MainCaseLogsTheJobAndTracesInOrder) {
  Start();
  sim::OpResult r = Initialize();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(EventLog(), (Lines{"FPGA version (0x9; revision 0)", "Using standard FPGA (0x9)",
                               "Bad blocking scheme = Skip Bad Blocks", kAddrLine1, kAddrLine2}));
  int i = DebugIndex("*******StdNand was built at ");
  ASSERT_GE(i, 0);
  EXPECT_NE(sim::DebugLines()[i].find("*******************\n"), std::string::npos);
  i = DebugIndex("m_BlkBadMax = #20, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0xFF00\n", i);
  ASSERT_GE(i, 0);
  i = DebugIndex("m_uSdelayBusyPoll = #0(uS)\n", i);
  ASSERT_GE(i, 0);
  i = DebugIndex("Registered Bad Blocking schemes are:\n", i);
  ASSERT_GE(i, 0);
  i = DebugIndex("bad block detection is #0\n", i);
  ASSERT_GE(i, 0);
  EXPECT_GE(DebugIndex("StdNand::Initialize DieNumber = #1\n", i), 0);
  EXPECT_FALSE(sim::DebugContains("Ready Bit status"));
}

TEST_F(Init, DestructionTracesFreesThePoolAndHostMemory) {
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(PoolLive(), 3);  // engine, hardware layer, scheme
  sim::ClearDebugLines();
  Destroy();
  EXPECT_TRUE(sim::DebugContains("StdNand dtor\n"));
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(host().LiveBlocks(), 0u);
}

// ---- scheme selection ----

struct SchemeCase {
  const char* name;
  bool has_type;
  u32 type;
  const char* error;  // "" = none
  const char* log;    // a line the event log holds, "" = none
  const char* trace;  // a debug text, "" = none
};

class SchemeSelection : public EngineTest, public ::testing::WithParamInterface<SchemeCase> {};

// A registration whose class is not built: it answers every query, with no
// construct function.
constexpr u32 kUnbuiltId = 0x7F01;
bool QueryUnbuilt(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  return BadBlockMgr::AnswerSchemeQuery(q, answer, "Unbuilt scheme", kUnbuiltId, "..\\BBMgr_Unbuilt",
                                        nullptr);
}

TEST_P(SchemeSelection, ChoosesByBadBlockHandlingType) {
  const SchemeCase& c = GetParam();
  cfg.host.settings.erase("Bad block handling type");
  if (c.has_type) Set("Bad block handling type", c.type);
  if (c.type == kUnbuiltId) {
    ASSERT_GT(BadBlockMgr::AddBBScheme(&QueryUnbuilt), 0);
  }
  Start();
  sim::OpResult r = Initialize();
  EXPECT_EQ(ErrorOf(r), c.error);
  if (*c.log) {
    EXPECT_GE(LogIndex(c.log), 0) << c.log;
  }
  if (*c.trace) {
    EXPECT_TRUE(sim::DebugContains(c.trace)) << c.trace;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, SchemeSelection,
    ::testing::Values(
        SchemeCase{"Missing", false, 0, "553 Missing parameter: Bad block handling type", "", ""},
        SchemeCase{"Unknown", true, 0x12C, "553 Unsupported Bad block handling type ID=0x12C", "",
                   ""},
        SchemeCase{"None", true, 0, "", "Bad blocking scheme = None",
                   "Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n"},
        SchemeCase{"NotBuilt", true, kUnbuiltId, "553 Error constructing BadBlocking Scheme",
                   "Bad blocking scheme = Unbuilt scheme", ""}),
    [](const ::testing::TestParamInfo<SchemeCase>& i) { return std::string(i.param.name); });

// ---- settings ----

struct SettingCase {
  const char* name;
  std::map<std::string, u32> settings;
  const char* error;  // "" = none
  std::function<void(StdNand*, const Lines& log)> check;
  int job_type = 1;
};

class Settings : public EngineTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(Settings, TakenIgnoredOrRefused) {
  const SettingCase& c = GetParam();
  for (const auto& kv : c.settings) Set(kv.first, kv.second);
  cfg.host.job_type = c.job_type;
  Start();
  sim::OpResult r = Initialize();
  EXPECT_EQ(ErrorOf(r), c.error);
  if (c.check) c.check(eng, EventLog());
}

using P = StdNandPeek;

bool Has(const Lines& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Settings,
    ::testing::Values(
        SettingCase{"MaxAllowedAtBlockCountIgnored", {{"BB: max allowed", 1024}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_EQ(P::m_BlkBadMax(e), 20u); }},
        SettingCase{"MaxAllowedZeroTaken", {{"BB: max allowed", 0}}, "",
                    [](StdNand* e, const Lines&) {
                      EXPECT_EQ(P::m_BlkBadMax(e), 0u);
                      EXPECT_EQ(P::m_bb_mgr_p(e)->m_blk_bad_max, 0u);
                    }},
        SettingCase{"MarkPositionAtSpareSizeIgnored", {{"BB: mark position", 64}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_EQ(P::m_BadBlkmarkOffset(e), 0u); }},
        SettingCase{"MarkPositionTaken", {{"BB: mark position", 10}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_EQ(P::m_BadBlkmarkOffset(e), 10u); }},
        SettingCase{"MarkMaskIgnoredOn8BitBus", {{"BB: mark mask", 0x00FF}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_EQ(P::m_BBMarkCompMask(e), 0xFF00); }},
        SettingCase{"VerifyLevel25", {{"Verify Level", 25}}, "",
                    [](StdNand* e, const Lines& log) {
                      EXPECT_EQ(P::m_VerifyStride(e), 4);
                      EXPECT_TRUE(Has(log, "Verify Level=25"));
                    }},
        SettingCase{"VerifyLevel75", {{"Verify Level", 75}}, "553 Unexpected setting for Verify Level",
                    nullptr},
        SettingCase{"VerifyAfterProgramming1", {{"Verify After Programming", 1}}, "",
                    [](StdNand* e, const Lines& log) {
                      EXPECT_TRUE(P::m_bVerifyAfterProg(e));
                      EXPECT_TRUE(Has(log, "Verify After Programming=1"));
                    }},
        SettingCase{"VerifyAfterProgramming2", {{"Verify After Programming", 2}},
                    "553 Unexpected setting for Verify After Programming", nullptr},
        SettingCase{"Fill00OutsideProgramJob", {{"Fill00 to Initial BB", 1}},
                    "553 \"Fill00 to Initial BB\" can only be used in Program Job", nullptr, 2},
        SettingCase{"Fill00InProgramJob", {{"Fill00 to Initial BB", 1}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_TRUE(P::m_bFill00InitialBB(e)); }},
        SettingCase{"ErrorBitsPerPageAbove14", {{"Error bits allowed in one page", 15}},
                    "553 Error bits allowed per page exceeds maximum of 14", nullptr},
        SettingCase{"ErrorBitsPerPageAndChipLogged",
                    {{"Error bits allowed in one page", 14}, {"Error bits allowed per chip", 9}},
                    "",
                    [](StdNand* e, const Lines& log) {
                      EXPECT_EQ(P::m_ErrBitsPerPage(e), 14u);
                      EXPECT_EQ(P::m_ErrBitsPerChip(e), 9u);
                      EXPECT_TRUE(Has(log, "Error bits allowed in one page=#14"));
                      EXPECT_TRUE(Has(log, "Error bits allowed per chip=#9"));
                    }},
        SettingCase{"ErrorBitsPerChipZeroKeepsNoLimit", {{"Error bits allowed per chip", 0}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_EQ(P::m_ErrBitsPerChip(e), 0x0FFFFFFFu); }},
        SettingCase{"CheckImageMarkOff", {{"Check BB Marker In DataFile", 0}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_FALSE(P::m_bCheckImageBBMark(e)); }},
        SettingCase{"HardwareEcc2NotTaken", {{"Hardware ECC", 2}}, "",
                    [](StdNand* e, const Lines&) { EXPECT_FALSE(P::m_bHardwareEcc(e)); }},
        SettingCase{"HardwareEcc1Taken", {{"Hardware ECC", 1}}, "",
                    [](StdNand* e, const Lines&) {
                      EXPECT_TRUE(P::m_bHardwareEcc(e));
                      EXPECT_EQ(e->QueryExpOnChipECCState(0), 0xF);
                    }},
        SettingCase{"ElevenExtraIdsGiveNone", {{"extra ID: check extra IDs", 11}}, "",
                    [](StdNand* e, const Lines& log) {
                      EXPECT_EQ(P::m_NumExtraIds(e), 0u);
                      for (const std::string& l : log) EXPECT_EQ(l.find("extra IDs"), std::string::npos);
                    }},
        SettingCase{"ThreeExtraIdsOneGiven",
                    {{"extra ID: check extra IDs", 3}, {"extra ID: 2th ID value", 0x1D}}, "",
                    [](StdNand* e, const Lines& log) {
                      EXPECT_EQ(P::m_NumExtraIds(e), 3u);
                      EXPECT_EQ(P::m_ExtraIds(e)[0], 0xFFFF);
                      EXPECT_EQ(P::m_ExtraIds(e)[1], 0x1D);
                      EXPECT_EQ(P::m_ExtraIds(e)[2], 0xFFFF);
                      EXPECT_EQ(log.back(), "check #3 extra IDs: _0xFFFF_0x1D_0xFFFF");
                    }},
        SettingCase{"SafetyIdCheckOffLogged", {{"forcely close safety ID check", 1}}, "",
                    [](StdNand*, const Lines& log) {
                      EXPECT_TRUE(Has(log,
                                      "safety ID check(what is designed to make sure the chip is "
                                      "properly working while detect BB) had been forcely closed, "
                                      "NOT recommend!\n"));
                    }}),
    [](const ::testing::TestParamInfo<SettingCase>& i) { return std::string(i.param.name); });

// ---- device-record variants ----

struct RecordCase {
  const char* name;
  std::function<void(Records&)> edit;
  const char* error;  // "" = none
  const char* trace;  // "" = none
};

class RecordVariants : public EngineTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordVariants, FollowTheDeviceRecord) {
  const RecordCase& c = GetParam();
  c.edit(rec);
  Start();
  sim::OpResult r = Initialize();
  EXPECT_EQ(ErrorOf(r), c.error);
  if (*c.trace) {
    EXPECT_TRUE(sim::DebugContains(c.trace)) << c.trace;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, RecordVariants,
    ::testing::Values(
        RecordCase{"BusyPollDelay", [](Records& r) { r.parms.reset_flags |= 3 << 8; }, "",
                   "m_uSdelayBusyPoll = #350(uS)\n"},
        RecordCase{"ReadyBitSelect",
                   [](Records& r) { r.parms.bus_flags |= BUSF_READY_BIT_SEL | 5 << 20; }, "",
                   "Ready Bit status is 0x20\n"},
        RecordCase{"TwoDiesWithoutTable", [](Records& r) { r.parms.mode_flags |= 1 << 8; },
                   "553 Error: No die info while die numbers > 1", ""},
        RecordCase{"AddressStyleAbove7", [](Records& r) { r.params.ale_style = 8; },
                   "552 m_AleStyle invalid", ""},
        RecordCase{"ForceStdAndSubtract",
                   [](Records& r) { r.parms.mode_flags |= MODEF_FORCE_STD | SUBTRACT_STARTBLK; }, "",
                   "Force KEGII to use std mode\n"}),
    [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

TEST_F(Init, ReadyBitAndOneDieTable) {
  rec.parms.bus_flags |= BUSF_READY_BIT_SEL | 5 << 20;
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(StdNandPeek::m_ReadyBit(eng), 0x20);
  const NandDieInfo* d = StdNandPeek::m_DieInfo_p(eng);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->device_id, 0xF1u);
  EXPECT_EQ(d->pin_ce, PIN_CE);
  EXPECT_EQ(d->first_blk, 0u);
  EXPECT_EQ(d->last_blk, 1023u);
  EXPECT_EQ(StdNandPeek::m_DataRegs(eng)[2].addr(), host().HwResourceGet(HW_RES_DUT_DATA_3));
}

TEST_F(Init, DieTableFromTheRecordsIsKept) {
  NandDieInfo dies[2] = {{0xF1, PIN_CE, 0, 511, {}}, {0xF2, PIN_CE_ALT, 512, 1023, {}}};
  rec.parms.mode_flags |= 1 << 8;
  rec.dies = dies;
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(StdNandPeek::m_DieInfo_p(eng), dies);
  EXPECT_TRUE(sim::DebugContains("StdNand::Initialize DieNumber = #2\n"));
}

// ---- bad block detection ----

TEST_F(Init, BadBlockDetectionWithSkipUsesTheDefaultStyle) {
  Set("bad block detection", 1);
  Start();
  ASSERT_TRUE(Initialize().ok());
  int i = LogIndex(
      "WARNNING! Use BBM specified BB mark style, this should normally only be for "
      "RE-PROGRAMMING!\n");
  ASSERT_GE(i, 0);
  const Lines& log = EventLog();
  ASSERT_GT(log.size(), (size_t)i + 2);
  EXPECT_EQ(log[i + 1], "Please NOT insert programmed chips and blank chips together!\n");
  EXPECT_EQ(log[i + 2], "BBM Use BBMARK_DEFAULT BB mark style\n");
  EXPECT_TRUE(sim::DebugContains("bad block detection is #1\n"));
}

struct StyleCase {
  int style;
  const char* line;   // "" = error
};

class DetectionStyles : public EngineTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(DetectionStyles, SchemeStyleIsLoggedOrRefused) {
  TestScheme::Register();
  TestScheme::answers = TestSchemeAnswers();
  TestScheme::answers.style = GetParam().style;
  Set("Bad block handling type", kTestSchemeId);
  Set("bad block detection", 2);
  Start();
  sim::OpResult r = Initialize();
  if (*GetParam().line) {
    ASSERT_TRUE(r.ok()) << r.Describe();
    EXPECT_GE(LogIndex(GetParam().line), 0);
    EXPECT_EQ(StdNandPeek::m_BBMarkStyle(eng), (u32)GetParam().style);
  } else {
    EXPECT_EQ(ErrorOf(r), "553 Error: Unknown BB MARK STYLE");
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, DetectionStyles,
                         ::testing::Values(StyleCase{1, "BBM Use BBMARK_PAGECHECK BB mark style\n"},
                                           StyleCase{2, "BBM Use BBMARK_TABLE BB mark style\n"},
                                           StyleCase{5, ""}));

TEST_F(Init, SchemeQueriesTracedAndPreProgramFlagsAllocated) {
  TestScheme::Register();
  TestScheme::answers = TestSchemeAnswers();
  TestScheme::answers.pre_prog_blocks = 3;
  TestScheme::answers.disturb_blank = true;
  Set("Bad block handling type", kTestSchemeId);
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_TRUE(sim::DebugContains("#3 blocks needs to be pre-programmed!\n"));
  EXPECT_TRUE(sim::DebugContains("BBMDisturbBlankCheck return true"));
  const size_t live = host().LiveBlocks();
  ASSERT_TRUE(Initialize().ok());  // the flags are made again, not added
  EXPECT_EQ(host().LiveBlocks(), live);
}

// ---- a second Initialize ----

TEST_F(Init, SecondInitializeKeepsSchemeAndBuffers) {
  Start();
  ASSERT_TRUE(Initialize().ok());
  BadBlockMgr* scheme = StdNandPeek::m_bb_mgr_p(eng);
  NANDHardwareAPI* hw = StdNandPeek::m_nand_api_p(eng);
  const size_t live = host().LiveBlocks();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng), scheme);
  EXPECT_EQ(StdNandPeek::m_nand_api_p(eng), hw);
  EXPECT_EQ(host().LiveBlocks(), live);
  EXPECT_EQ(PoolLive(), 3);
  int n = 0;
  for (const std::string& l : EventLog()) n += l == "Bad blocking scheme = Skip Bad Blocks";
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Above 14 error bits a page needs the extended counters of 0xF116/0xF117,
// above 254 also the per-sector counting of the hardware layer.
struct ErrBitsCase {
  const char* name;
  u32 per_page;
  u32 per_sector;  // 0 = no setting
  const char* error;
  const char* line;  // "" = none
};

class ErrorBitLimits : public EngineTest, public ::testing::WithParamInterface<ErrBitsCase> {};

TEST_P(ErrorBitLimits, OnAnExtendedCounterFpga) {
  const ErrBitsCase& c = GetParam();
  cfg.fpga.version = 0xF116;
  cfg.fpga.revision = 6;
  Set("Error bits allowed in one page", c.per_page);
  if (c.per_sector) Set("Error bits allowed per sector", c.per_sector);
  Start();
  sim::OpResult r = Initialize();
  EXPECT_EQ(ErrorOf(r), c.error);
  if (*c.line) {
    EXPECT_GE(LogIndex(c.line), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ErrorBitLimits,
    ::testing::Values(
        ErrBitsCase{"Fifteen", 15, 0, "", ""},
        ErrBitsCase{"Above254", 255, 0, "553 Error bits allowed per page exceeds maximum of 254", ""},
        ErrBitsCase{"Above254PerSector", 300, 4, "",
                    "We don't check SF <Error bits allowed in one page>"}),
    [](const ::testing::TestParamInfo<ErrBitsCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
