// Set-up of the hardware layer: FPGA identification, block-RAM windows,
// self-tests on accepted speed-up FPGAs and the bit-error settings.
#include <gtest/gtest.h>

#include "sim/Rtos.h"
#include "tests/hw/HwBench.h"

using namespace hwtest;

namespace {

// One row per FPGA kind. The name becomes part of the test name, so it may hold only letters,
// digits and underscores, and it must be unique. The text is read only when the code is not 0,
// which is why accepted rows can leave it null.
struct VersionCase {
  const char* name;
  FpgaKind kind;
  std::vector<std::string> log;  // the event log after Initialize
  u32 code;                      // 0: accepted
  const char* text;
};

class VersionTable : public ::testing::TestWithParam<VersionCase> {};

// Kinds that are rejected, or accepted without the block-RAM test.
TEST_P(VersionTable, PostsItsLinesAndRaisesItsError) {
  const VersionCase& c = GetParam();
  Bench b(c.kind);
  sim::OpResult r = b.Init();
  if (c.code) {
    ExpectError(r, c.code, c.text);
  } else {
    EXPECT_TRUE(r.ok()) << r.Describe();
  }
  // The whole log is compared, so an extra, missing or reordered line fails too. Rejected kinds
  // are held to it as well: 0xF110 revision 2 logs both its version line and its "Using" line
  // before error 32 is raised.
  EXPECT_EQ(b.host().EventLog(), c.log);
  // The version must be stored for rejected kinds too, so it has to be set before the error is
  // raised.
  EXPECT_EQ(b.api().m_FPGAVersion, c.kind.version);
  // These hold for each row, including the 0xF110 and 0xF112 ones: a kind refused for its revision
  // must not leave the speed-up, the record buffer or Super-Boost switched on.
  EXPECT_FALSE(b.api().SpeedUpInstalled());
  EXPECT_FALSE(b.api().m_ErrBitBuf_p);
  EXPECT_FALSE(b.api().IsSBSupported());
  // Only the obsolete-revision error must also appear as a debug line, with a line feed added to
  // its text. The row with code 553 has no such check.
  if (c.code == 32) {
    EXPECT_TRUE(sim::DebugContains(std::string(c.text) + "\n"));
  }
}

// The first two rows sit on either side of the limit: version 7 raises 553 and version 8 is
// accepted. 0x2000 is accepted as well but logs only its version line, with no "Using" line after
// it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VersionTable,
    ::testing::Values(
        VersionCase{"V7",
                    {7, 0},
                    {"FPGA version (0x7; revision 0)",
                     "I expect to see a standard FPGA version 8 or higher, but this is version 0x7"},
                    553,
                    "wrong FPGA version"},
        VersionCase{"V8", {8, 0}, {"FPGA version (0x8; revision 0)", "Using standard FPGA (0x8)"}, 0, nullptr},
        VersionCase{"VFFF",
                    {0xFFF, 1},
                    {"FPGA version (0xFFF; revision 1)", "Using standard FPGA (0xFFF)"},
                    0,
                    nullptr},
        VersionCase{"V2000", {0x2000, 0}, {"FPGA version (0x2000; revision 0)"}, 0, nullptr},
        VersionCase{"TSOP16",
                    {0xF019, 0},
                    {"FPGA version (0xF019; revision 0)", "Using Nandx16 TSOP FPGA (0xF019)"},
                    0,
                    nullptr},
        VersionCase{"F110Rev2",
                    {0xF110, 2},
                    {"FPGA version (0xF110; revision 2)", "Using Nand accelerated FPGA (0xF110; revision 2)"},
                    32,
                    "obsolete FPGA revision 0x2"},
        VersionCase{"F112Rev1",
                    {0xF112, 1},
                    {"FPGA version (0xF112; revision 1)", "Using Nand-SB FPGA (0xF112; revision 1)"},
                    32,
                    "obsolete FPGA revision 0x1"}),
    [](const ::testing::TestParamInfo<VersionCase>& i) { return std::string(i.param.name); });

// What every accepted speed-up Initialize leaves: both self-tests ran, the
// windows are zero, the test buffer went back to the host, and the registers
// the register test used hold their old values.
void ExpectSelfTestsRan(Bench& b, u32 bram1_words, bool bram3) {
  EXPECT_TRUE(sim::DebugContains("FPGARegisterTest\n"));
  EXPECT_TRUE(sim::DebugContains("FPGATest_BRAM\n"));
  EXPECT_EQ(b.host().AllocCalls(), 1u);
  EXPECT_EQ(b.host().LiveBlocks(), 0u);
  // The window addresses differ by FPGA kind, so they are taken from the initialized object. This
  // helper therefore has to run after a successful Init.
  const NANDHardwareAPIPeek p = b.peek();
  u32 nonzero = 0;
  // The comparison binds tighter than +=, so this counts the words that are not zero. One check on
  // the sum then reports a failure once instead of once per word. With 2048 words the range is
  // 0x2000 bytes, for example B + 0x10000 up to B + 0x12000.
  for (u32 j = 0; j < bram1_words; ++j) nonzero += b.Rd32(p.Bram1() + 4 * j) != 0;
  for (u32 j = 0; j < 16; ++j) nonzero += b.Rd32(B + 0x12000 + 4 * j) != 0;
  if (bram3)
    for (u32 j = 0; j < 2048; ++j) nonzero += b.Rd32(p.Bram3() + 4 * j) != 0;
  EXPECT_EQ(nonzero, 0u);
}

// Values the register test must give back.
const u16 kSaved[7] = {0x1357, 0x0011, 0x0022, 0x0033, 0x0044, 0x0000, 0x00A5};

// Call this before Init, so that the register test finds known contents to save. kSaved[0] goes to
// the compare register, [1] to [4] to the four socket address registers, which lie two bytes
// apart, [5] to the address select and [6] to the auxiliary register. All seven values differ, so
// a restore into the wrong register shows up.
void PresetTestedRegisters(Bench& b) {
  b.Wr16(sim::addr::kCompValueReg, kSaved[0]);
  for (int d = 0; d < 4; ++d) b.Wr16(sim::addr::kSktAddrReg1 + 2 * d, kSaved[1 + d]);
  b.Wr16(sim::addr::kAddrSelectReg, kSaved[5]);
  b.Wr16(sim::addr::kAuxReg, kSaved[6]);
}

// Uses the same index order as PresetTestedRegisters; the two must be changed together.
void ExpectTestedRegistersRestored(Bench& b) {
  EXPECT_EQ(b.Rd16(sim::addr::kCompValueReg), kSaved[0]);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(b.Rd16(sim::addr::kSktAddrReg1 + 2 * d), kSaved[1 + d]);
  EXPECT_EQ(b.Rd16(sim::addr::kAddrSelectReg), kSaved[5]);
  EXPECT_EQ(b.Rd16(sim::addr::kAuxReg), kSaved[6]);
}

TEST(SpeedUpSetup, F116Rev0IsAcceptedWithRecordBufferAndSectorChecking) {
  sim::Config cfg = MakeConfig({0xF116, 0});
  // The settings go into cfg before the bench is built from it, since Init is what reads them.
  cfg.host.settings["Error bits allowed per sector"] = 3;
  Bench b(cfg);
  PresetTestedRegisters(b);
  sim::OpResult r = b.Init();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(b.host().EventLog(),
            (std::vector<std::string>{"FPGA version (0xF116; revision 0)",
                                      "Using Nand accelerated FPGA (0xF116; revision 0)"}));
  EXPECT_TRUE(b.api().SpeedUpInstalled());
  EXPECT_FALSE(b.api().IsSBSupported());
  EXPECT_FALSE(b.api().IsDUTSpecificCESupported());
  // The record buffer starts 0x2000 bytes above the third window, which is at B + 0x14000 on this
  // kind.
  EXPECT_EQ(b.api().m_ErrBitBuf_p.addr(), B + 0x16000);
  EXPECT_EQ(b.peek().Bram1(), B + 0x10000);
  EXPECT_EQ(b.peek().Bram3(), B + 0x14000);
  EXPECT_EQ(b.api().m_ErrBitsPerSector, 3);
  EXPECT_TRUE(sim::DebugContains("ErrBitsAllowedPerSector = #3 \n"));
  // No sector structure is set in this test, and the line expected is the one that structure 0
  // gives in the SectorStructure table below.
  EXPECT_TRUE(sim::DebugContains(
      "Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n"));
  ExpectSelfTestsRan(b, 2048, false);
  ExpectTestedRegistersRestored(b);
}

TEST(SpeedUpSetup, F117Rev0IsSuperBoostWithMovedWindows) {
  sim::Config cfg = MakeConfig({0xF117, 0});
  cfg.host.settings["Error bits allowed per sector"] = 1;
  cfg.host.settings["sector structure for error bits"] = 1;
  Bench b(cfg);
  sim::OpResult r = b.Init();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(b.host().EventLog(), (std::vector<std::string>{"FPGA version (0xF117; revision 0)",
                                                           "Using Nand-SB FPGA (0xF117; revision 0)"}));
  EXPECT_TRUE(b.api().SpeedUpInstalled());
  EXPECT_TRUE(b.api().IsSBSupported());
  // Only the RAM windows move on this kind. The record buffer stays at B + 0x16000, the same place
  // as on 0xF116.
  EXPECT_EQ(b.api().m_ErrBitBuf_p.addr(), B + 0x16000);
  EXPECT_EQ(b.peek().Bram1(), B + 0x18000);
  EXPECT_EQ(b.peek().Bram3(), B + 0x1A400);
  EXPECT_EQ(b.peek().ErrBitSectorStruct(), 1);
  EXPECT_TRUE(sim::DebugContains(
      "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"));
  ExpectSelfTestsRan(b, 2048, false);
}

// The Super-Boost test buffer covers the 4608 words the copy pass moves (the
// sanitizer build would report an over-read otherwise).
TEST(SpeedUpSetup, F112Rev2IsSuperBoostAndTestsTheWholeRam) {
  Bench b(FpgaKind{0xF112, 2});
  PresetTestedRegisters(b);
  sim::OpResult r = b.Init();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(b.host().EventLog(), (std::vector<std::string>{"FPGA version (0xF112; revision 2)",
                                                           "Using Nand-SB FPGA (0xF112; revision 2)"}));
  EXPECT_TRUE(b.api().IsSBSupported());
  // On this kind the revision shows up as the Super-Boost revision, while the plain FPGA revision
  // reads 0. Revision 1 of the same version is refused in VersionTable, so 2 is the first one
  // accepted here.
  EXPECT_EQ(b.peek().SBRevision(), 2);
  EXPECT_EQ(b.peek().FPGARevision(), 0);
  EXPECT_FALSE(b.api().m_ErrBitBuf_p);
  EXPECT_EQ(b.peek().Bram1(), B + 0x18000);
  EXPECT_EQ(b.peek().Bram3(), B + 0x1A400);
  EXPECT_TRUE(sim::DebugContains("Error Bits Checking for Sector Disabled\n"));
  // 4608 words are 0x4800 bytes, so the check runs from B + 0x18000 to B + 0x1C800 and passes over
  // the start of the third window at B + 0x1A400 on the way.
  ExpectSelfTestsRan(b, 4608, false);
  ExpectTestedRegistersRestored(b);
}

TEST(SpeedUpSetup, SectorCheckingWithoutRecordBufferIsRefused) {
  sim::Config cfg = MakeConfig({0xF110, 3});
  cfg.host.settings["Error bits allowed per sector"] = 2;
  Bench b(cfg);
  ExpectError(b.Init(), 553,
              "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
  // The error does not undo the set-up: the requested 2 bits are forced to 0, yet the speed-up
  // stays installed. Sector checking is off afterwards, not the whole FPGA.
  EXPECT_EQ(b.api().m_ErrBitsPerSector, 0);
  EXPECT_TRUE(b.api().SpeedUpInstalled());
  EXPECT_FALSE(b.api().m_ErrBitBuf_p);
}

struct StructureCase {
  u32 structure;
  const char* line;  // null: none
};

class SectorStructure : public ::testing::TestWithParam<StructureCase> {};

// The settings are read a second time on their own. The debug lines of the first pass are cleared
// before that, so the full list can be compared. Structure 2 is stored unchanged but adds no line,
// which leaves just the "#1" line.
TEST_P(SectorStructure, IsReportedAsStored) {
  sim::Config cfg = MakeConfig({0xF116, 0});
  cfg.host.settings["Error bits allowed per sector"] = 1;
  cfg.host.settings["sector structure for error bits"] = GetParam().structure;
  Bench b(cfg);
  b.InitWithoutSelfTest();
  sim::ClearDebugLines();
  ASSERT_TRUE(b.Run([&] { NANDHardwareAPIPeek::ReadErrBitSettings(b.api()); }).ok());
  EXPECT_EQ(b.peek().ErrBitSectorStruct(), GetParam().structure);
  std::vector<std::string> expect = {"ErrBitsAllowedPerSector = #1 \n"};
  if (GetParam().line) expect.push_back(GetParam().line);
  EXPECT_EQ(sim::DebugLines(), expect);
}

INSTANTIATE_TEST_SUITE_P(
    Structures, SectorStructure,
    ::testing::Values(
        StructureCase{0, "Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n"},
        StructureCase{1, "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"},
        StructureCase{2, nullptr}));

struct RevisionCase {
  u8 revision;
  bool dut_specific_ce;
};

class DutSpecificCe : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(DutSpecificCe, OnlyAboveRevision4) {
  Bench b(FpgaKind{0xF111, GetParam().revision});
  b.InitWithoutSelfTest();
  EXPECT_TRUE(b.api().SpeedUpInstalled());
  EXPECT_EQ(b.api().IsDUTSpecificCESupported(), GetParam().dut_specific_ce);
}

// Revisions 4 and 5 are the two sides of the limit; 3 and 9 show that the answer holds further
// away from it.
INSTANTIATE_TEST_SUITE_P(Revisions, DutSpecificCe,
                         ::testing::Values(RevisionCase{3, false}, RevisionCase{4, false},
                                           RevisionCase{5, true}, RevisionCase{9, true}));

TEST(Setup, NullHostReturnsOne) {
  Bench b(FpgaKind{8, 0});
  EXPECT_EQ(b.api().Initialize(nullptr, false), 1);
}

TEST(Setup, StandardFpgaGivesTheEngineItsRegisters) {
  Bench b(FpgaKind{9, 0});
  ASSERT_TRUE(b.Init().ok());
  EXPECT_EQ(b.api().m_GangData_p.addr(), sim::addr::kGangPort);
  EXPECT_EQ(b.api().m_SingleSktData_p.addr(), sim::addr::kSinglePort);
  // The registers are two bytes apart, so dut 3 is at kSktAddrReg1 + 6. The call with 4 further
  // down is the first index past the end and must raise the assert.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(b.api().GetSktAddrReg(d).addr(), sim::addr::kSktAddrReg1 + 2 * d);
  EXPECT_EQ(b.api().GetAddrSelReg().addr(), sim::addr::kAddrSelectReg);
  EXPECT_EQ(b.api().GetNandModeReg().addr(), sim::addr::kNandModeReg);
  ExpectError(b.Run([&] { b.api().GetSktAddrReg(4); }), 32, "assert failed: dut>=0 && dut<4");
  EXPECT_TRUE(sim::DebugContains("Error Bits Checking for Sector Disabled\n"));
}

TEST(Setup, CreateObjReturnsNullWhenThePoolHasNoRoom) {
  sim::Programmer prog(sim::Config::Default());
  // No host registered: the pool refuses instead of raising.
  LM_Phapi::m_flashapi_p = nullptr;
  // Taking the full heap size as one block leaves nothing for CreateObj, which must then return
  // null. The ASSERT makes sure that the pool really was used up.
  void* all = LM_Phapi::AlignedBufGet(LM_Phapi::kPsHeapSize);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(NANDHardwareAPI::CreateObj(), nullptr);
  // Gives the heap back, so that tests run later in the same process find room in the pool.
  LM_Phapi::AlignedBufFree(all);
}

}  // namespace
