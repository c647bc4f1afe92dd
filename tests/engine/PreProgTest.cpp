// The pre-program pass: the scheme's entries, the image-size test, the
// host's program map and its restore at the next power-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "frame/DeviceDef.h"
#include "sim/Rtos.h"
#include "tests/engine/PowerFixture.h"
#include "tests/engine/TestScheme.h"

namespace enginetest {
namespace {

constexpr u32 kPreProgSchemeId = 0x7F17;
constexpr u32 kBlockBytes = devdef::kPagesPerBlock * devdef::kPageBytes;
constexpr u32 kImageBlocks = 3;

// A skip scheme naming the pre-program blocks a test sets; each entry's
// physical block is the image block on every socket.
class PreProgScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static std::vector<u32> entries;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<PreProgScheme>(p); }
  u32 GetNumBlocksPreProg() override { return (u32)entries.size(); }
  u32 GetPreProgBlock(u32 idx, u32 phys[4]) override {
    for (int s = 0; s < 4; ++s) phys[s] = entries[idx];
    return entries[idx];
  }
  static bool Query(BB_SUPPORT_QUERY_E q, void** answer) {
    return AnswerSchemeQuery(q, answer, "Pre-program test scheme", kPreProgSchemeId,
                             "PreProgTest.cpp", &PreProgScheme::Construct);
  }
  static void Register() {
    static bool done = false;
    if (!done) BadBlockMgr::AddBBScheme(&Query);
    done = true;
  }
};
std::vector<u32> PreProgScheme::entries;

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

}  // namespace
}  // namespace enginetest
