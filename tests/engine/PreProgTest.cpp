// The pre-program pass: the scheme's entries, the image-size test, the
// host's program map and its restore at the next power-up.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "frame/DeviceDef.h"
#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/PowerFixture.h"
#include "tests/engine/TestScheme.h"

namespace enginetest {
namespace {

constexpr u32 kPreProgSchemeId = 0x7F17;
constexpr u32 kBlockBytes = devdef::kPagesPerBlock * devdef::kPageBytes;
constexpr u32 kImageBlocks = 3;

// A skip scheme naming the pre-program blocks a test sets; each entry's
// physical block is the image block on every socket unless the test gives
// one per socket. It delivers the pages of a block past its image itself,
// from the pass's window.
class PreProgScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static std::vector<u32> entries;
  static std::vector<std::array<u32, 4>> phys_of;  // per entry, when given
  // When set, page 0 of block own_block is the scheme's own page (as a
  // table scheme's table page), whatever the window holds.
  static std::vector<u8> own_page;
  static u32 own_block;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<PreProgScheme>(p); }
  u32 GetNumBlocksPreProg() override { return (u32)entries.size(); }
  u32 GetPreProgBlock(u32 idx, u32 phys[4]) override {
    for (int s = 0; s < 4; ++s) phys[s] = idx < phys_of.size() ? phys_of[idx][s] : entries[idx];
    return entries[idx];
  }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override {
    if (!own_page.empty() && blk == own_block && page == 0) {
      mode = DATA_MODE_SAME_FOR_ALL;
      for (int s = 0; s < 4; ++s) data[s] = own_page.data();
      return;
    }
    if (blk < m_img_blocks) return BBMgr_Skip::PageDataGet(blk, page, mode, data, impi);
    mode = DATA_MODE_SAME_FOR_ALL;
    for (int s = 0; s < 4; ++s) data[s] = impi.beg_data_p + page * m_page_sz_bytes;
  }
  static bool Query(BB_SUPPORT_QUERY_E q, void** answer) {
    return BadBlockMgr::AnswerSchemeQuery(q, answer, "Pre-program test scheme", kPreProgSchemeId,
                                          "PreProgTest.cpp", &PreProgScheme::Construct);
  }
  static void Register() {
    RegisterSchemeOnce<&Query>();
  }
};
std::vector<u32> PreProgScheme::entries;
std::vector<std::array<u32, 4>> PreProgScheme::phys_of;
std::vector<u8> PreProgScheme::own_page;
u32 PreProgScheme::own_block = 0;

class PreProg : public PowerTest {
 protected:
  // A job with the entries and an image of kImageBlocks blocks, powered up.
  void StartWith(const std::vector<u32>& entries) {
    PreProgScheme::Register();
    PreProgScheme::entries = entries;
    Set("Bad block handling type", kPreProgSchemeId);
    cfg.host.image.assign(kImageBlocks * kBlockBytes, 0x3C);
    StartJob();
    sim::OpResult r = PowerUp();
    ASSERT_TRUE(r.ok()) << r.Describe();
  }
  // Makes the n-th stop check from now on answer "stop".
  void StopAtCheck(u32 n) { host().SetStopFromCall(host().StopChecks() + n); }
  sim::OpResult Pass() { return Run([&] { return eng->PreProgVeriBlocks(); }); }
  static std::string LogLine(u32 block) {
    char line[96];
    snprintf(line, sizeof line, "PreProgVeriBlocks() LogicBlock %u, ImageSize 0x%X", block,
             kImageBlocks * kBlockBytes);
    return line;
  }
  bool Selected(u32 block) { return host().BlockSelected(BLOCK_MAP_PROGRAM, block); }
};

TEST_F(PreProg, FetchedBlockLeavesTheMapUntilTheNextPowerUp) {
  StartWith({1});
  StopAtCheck(1);  // after the fetch, before the program
  sim::OpResult r = Pass();
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Logged(LogLine(1)), 1u);
  EXPECT_TRUE(sim::DebugContains("STDNAND::PreProgVeriBlocks()\n"));
  EXPECT_FALSE(Selected(1));
  host().SetStopFromCall(0);
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_TRUE(Selected(1));
}

TEST_F(PreProg, UnselectedEntryInsideTheImageIsSkipped) {
  StartWith({1, 2});
  host().BlockSelect(BLOCK_MAP_PROGRAM, 1, false);
  StopAtCheck(1);  // the first check is entry 2's: entry 1 was passed over
  sim::OpResult r = Pass();
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Logged(LogLine(1)), 1u);
  EXPECT_EQ(Logged(LogLine(2)), 1u);
  EXPECT_FALSE(Selected(1));
  EXPECT_FALSE(Selected(2));
  host().SetStopFromCall(0);
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_FALSE(Selected(1));  // never taken out by the pass: not put back
  EXPECT_TRUE(Selected(2));
}

// Entries past the image size, or outside the device's layout, are written
// with 0xFF whatever the map says and leave the map alone.
TEST_F(PreProg, BlocksBeyondTheImageLeaveTheMapAlone) {
  for (u32 block : {10u, 2000u}) {
    SCOPED_TRACE(block);
    if (eng) Stop();
    StartWith({block});
    const bool in_map = block < host().MapBlocks();
    if (in_map) host().BlockSelect(BLOCK_MAP_PROGRAM, block, false);
    StopAtCheck(1);
    sim::OpResult r = Pass();
    ASSERT_FALSE(r.error_raised) << r.Describe();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Logged(LogLine(block)), 1u);
    host().SetStopFromCall(0);
    ASSERT_TRUE(PowerUp().ok());
    if (in_map) {
      EXPECT_FALSE(Selected(block));
    }
  }
}

TEST_F(PreProg, ShortImageCopyFails) {
  cfg.host.image_copy_cap = 100;
  StartWith({1});
  sim::OpResult r = Pass();
  EXPECT_EQ(ErrorOf(r), "552 ImageBufGet Failed");
  EXPECT_TRUE(Selected(1));
}

TEST_F(PreProg, NoMemoryForTheBlockBuffer) {
  StartWith({1});
  host().SetAllocFailure(host().AllocCalls() + 1, false);
  EXPECT_EQ(ErrorOf(Pass()), "553 No Enough Memory!");
  EXPECT_TRUE(Selected(1));
}

// Whole jobs on the small device (64 blocks of 8 pages) with an image of 45
// blocks: the pass before the main walk over blocks 0..19.
constexpr u32 kJobImageBlocks = 45;

class PreProgJob : public JobTest {
 protected:
  void SetUp() override {
    UseSmallJobDevice();
    // The engine's layout is the small device's too: the pass looks up its
    // entries there.
    rec.sects = const_cast<DEVSECTORS*>(cfg.host.sectors);
  }
  void TearDown() override {
    PreProgScheme::own_page.clear();
    JobTest::TearDown();
  }
  void StartWith(const std::vector<u32>& entries, const std::vector<std::array<u32, 4>>& phys) {
    PreProgScheme::Register();
    PreProgScheme::entries = entries;
    PreProgScheme::phys_of = phys;
    Set("Bad block handling type", kPreProgSchemeId);
    MakeImage();
    cfg.host.image.resize((size_t)kJobImageBlocks * Pages() * kPageBytes);
    PoweredJob();
  }
  bool Selected(u32 block) { return host().BlockSelected(BLOCK_MAP_PROGRAM, block); }
  size_t LogLines(u32 block) {
    char line[96];
    snprintf(line, sizeof line, "PreProgVeriBlocks() LogicBlock %u, ImageSize 0x%X", block,
             kJobImageBlocks * Pages() * kPageBytes);
    return Logged(line);
  }
  // Every page of block phys on dut was programmed once, with all 0xFF.
  ::testing::AssertionResult WrittenErased(int dut, u32 phys) {
    for (u32 p = 0; p < Pages(); ++p)
      if (prog().Device(dut)->ProgramsOf(Row(phys, p)) != 1 ||
          DevicePage(dut, phys, p) != std::vector<u8>(kPageBytes, 0xFF))
        return ::testing::AssertionFailure()
               << "DUT " << dut + 1 << " block " << phys << " page " << p;
    return ::testing::AssertionSuccess();
  }
  // The main walk's blocks 0..19 hold the image, all but block skip.
  ::testing::AssertionResult MainWalkHolds(u32 skip) {
    for (int d = 0; d < 4; ++d)
      for (u32 l = 0; l < 20; ++l) {
        if (l == skip) continue;
        ::testing::AssertionResult r = Holds(d, l, l);
        if (!r) return r;
      }
    return ::testing::AssertionSuccess();
  }
};

struct FpgaCase {
  const char* name;
  u16 version;
  u8 revision;
};

class PreProgJobOn : public PreProgJob, public ::testing::WithParamInterface<FpgaCase> {};

// Entry 10 lies in the image: fetched, written and verified at its own
// blocks, taken out of the map so that the walk leaves it alone, and put
// back at the next power-up. Entry 50 lies past the image: written with
// 0xFF although the map does not select it, and the map keeps it out.
TEST_P(PreProgJobOn, EntriesWrittenAtTheirBlocksAndTheMapRestoredAtPowerUp) {
  cfg.fpga.version = GetParam().version;
  cfg.fpga.revision = GetParam().revision;
  StartWith({10, 50}, {{60, 61, 62, 63}, {56, 57, 58, 59}});
  host().BlockSelect(BLOCK_MAP_PROGRAM, 50, false);
  sim::OpResult r = Program(0, 20);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(LogLines(10), 1u);
  EXPECT_EQ(LogLines(50), 1u);
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(Holds(d, 10, 60 + d));
    EXPECT_TRUE(WrittenErased(d, 56 + d));
    EXPECT_TRUE(Untouched(d, 10));
  }
  EXPECT_TRUE(MainWalkHolds(10));
  EXPECT_FALSE(Selected(10));
  EXPECT_FALSE(Selected(50));
  r = Verify(0, 20);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FailReports().empty());

  ASSERT_TRUE(PowerUp().ok());
  EXPECT_TRUE(Selected(10));
  EXPECT_FALSE(Selected(50));
}

INSTANTIATE_TEST_SUITE_P(Engine, PreProgJobOn,
                         ::testing::Values(FpgaCase{"Standard", 0x9, 0},
                                           FpgaCase{"Sequencer", 0xF116, 5}),
                         [](const ::testing::TestParamInfo<FpgaCase>& i) {
                           return std::string(i.param.name);
                         });

struct PassFailCase {
  const char* name;
  bool in_verify;  // the entry's page 3 reads back wrong, else its program fails
  int code;
};

class PreProgFailure : public PreProgJob, public ::testing::WithParamInterface<PassFailCase> {};

// A pass that loses every socket fails Program with its own code, and the
// next Program runs the first-pass steps again.
TEST_P(PreProgFailure, LosingEverySocketFailsProgramAndTheNextOneRunsThePassAgain) {
  for (int d = 0; d < 4; ++d) {
    if (GetParam().in_verify)
      cfg.sockets[d].faults.push_back(std::make_shared<sim::ReadFlip>(Row(60 + d, 3), 7, 0x01));
    else
      cfg.sockets[d].faults.push_back(std::make_shared<sim::ProgramFail>(60 + d, 3));
  }
  StartWith({10}, {{60, 61, 62, 63}});
  sim::OpResult r = Program(0, 20);
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, GetParam().code);
  EXPECT_EQ(FailedMask(), 0xF);
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(Untouched(d, 0));
  EXPECT_EQ(LogLines(10), 1u);
  r = Program(0, 20);
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(LogLines(10), 2u);
}

INSTANTIATE_TEST_SUITE_P(Engine, PreProgFailure,
                         ::testing::Values(PassFailCase{"Program", false, 6},
                                           PassFailCase{"Verify", true, 11}),
                         [](const ::testing::TestParamInfo<PassFailCase>& i) {
                           return std::string(i.param.name);
                         });

// A stop after the fetch leaves the entry out of the map; the next Program
// still writes it at its own blocks, and the walk still leaves it alone.
TEST_F(PreProgJob, AStoppedPassIsFinishedByTheNextProgram) {
  StartWith({10}, {{60, 61, 62, 63}});
  host().SetStopFromCall(host().StopChecks() + 1);
  sim::OpResult r = Program(0, 20);
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(Selected(10));
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(Untouched(d, 60 + d));

  host().SetStopFromCall(0);
  r = Program(0, 20);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(Holds(d, 10, 60 + d));
    EXPECT_TRUE(Untouched(d, 10));
  }
  EXPECT_TRUE(MainWalkHolds(10));
}

// An entry past the image that the map selects and the walk reaches, with
// the scheme's own page 0 (as a table block on top of an image that stops
// below it): the pass writes it whole and leaves it in the map, the walk
// writes the same again from the host's erased padding. So a stop right
// after the pass leaves it as the whole job does, and the walk's blocks
// untouched.
TEST_F(PreProgJob, PastImageEntryInTheWalkEndsAsTheWholeJobWhenStoppedAfterThePass) {
  const u32 entry = 50, walked = 51;
  PreProgScheme::own_block = entry;
  // Its spare area erased, as the image mark check wants.
  PreProgScheme::own_page.assign(kPageBytes, 0xFF);
  for (u32 i = 0; i < 2048; ++i) PreProgScheme::own_page[i] = (u8)(0x5A ^ i);
  std::vector<std::vector<u8>> want(Pages(), std::vector<u8>(kPageBytes, 0xFF));
  want[0] = PreProgScheme::own_page;
  auto holds_entry = [&](int d) -> ::testing::AssertionResult {
    for (u32 p = 0; p < Pages(); ++p)
      if (!Programmed(d, entry, p) || DevicePage(d, entry, p) != want[p])
        return ::testing::AssertionFailure() << "DUT " << d + 1 << " page " << p;
    return ::testing::AssertionSuccess();
  };

  StartWith({entry}, {});
  sim::OpResult r = Program(0, walked);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Selected(entry));
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(holds_entry(d));
    for (u32 l = 0; l < kJobImageBlocks; ++l) EXPECT_TRUE(Holds(d, l, l));
  }
  r = Verify(0, walked);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(FailReports().empty());

  Stop();
  StartWith({entry}, {});
  host().SetStopFromCall(host().StopChecks() + 2);  // the walk's first block
  r = Program(0, walked);
  ASSERT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(FailedMask(), 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(holds_entry(d));
    EXPECT_TRUE(Untouched(d, 0));
  }
}

// An entry the layout does not hold is written with 0xFF, never with
// another block's image data, and free-page skipping leaves its pages alone.
TEST_F(PreProgJob, EntryOutsideTheLayoutIsWrittenErasedWithFreePageSkippingOn) {
  Set("Skip Free Pages", 1);
  StartWith({2000}, {{52, 53, 54, 55}});
  sim::OpResult r = Program(0, 20);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(LogLines(2000), 1u);
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(WrittenErased(d, 52 + d));
  EXPECT_TRUE(MainWalkHolds(~0u));
}

}  // namespace
}  // namespace enginetest
