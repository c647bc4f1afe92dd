// The FPGA self-tests: register test and block-RAM test, under stuck bits.
#include <gtest/gtest.h>

#include "sim/Rtos.h"
#include "tests/hw/HwBench.h"

using namespace hwtest;

namespace {

// The seven registers in the register test's order, with their codes 1..7.
const hw::BusAddr kTested[7] = {sim::addr::kCompValueReg,     sim::addr::kSktAddrReg1,
                                sim::addr::kSktAddrReg1 + 2,  sim::addr::kSktAddrReg1 + 4,
                                sim::addr::kSktAddrReg1 + 6,  sim::addr::kAddrSelectReg,
                                sim::addr::kAuxReg};

class RegisterStuckBit : public ::testing::TestWithParam<int> {};

TEST_P(RegisterStuckBit, GivesTheRegistersCode) {
  const int code = GetParam();
  Bench b(FpgaKind{0xF110, 3});
  b.bus().StuckBits(kTested[code - 1], 0x20, 0);  // a bit every pattern set needs
  const std::string text = "FPGARegisterTest failed - code " + std::to_string(code);
  ExpectError(b.Init(), 32, text.c_str());
  EXPECT_FALSE(sim::DebugContains("FPGATest_BRAM\n"));
}

INSTANTIATE_TEST_SUITE_P(Registers, RegisterStuckBit, ::testing::Range(1, 8));

// The resource-9 register holds 8 bits: a stuck bit 8 passes, and the
// block-RAM test runs next (here it meets a stuck bit of its own).
TEST(RegisterTest, ComparesOnlyTheLowByteOfTheAuxiliaryRegister) {
  Bench b(FpgaKind{0xF110, 3});
  const u16 saved[7] = {0x1357, 0x0011, 0x0022, 0x0033, 0x0044, 0x00F0, 0x00A5};
  for (int r = 0; r < 7; ++r) b.Wr16(kTested[r], saved[r]);
  b.bus().StuckBits(sim::addr::kAuxReg, 0x100, 0);
  b.bus().StuckBits(B + 0x10000 + 4 * 1, 0x1, 0x1);  // window 1, word 1
  ExpectError(b.Init(), 32, "Reset to solve: BRAM failed - code 1");
  EXPECT_TRUE(sim::DebugContains("FPGATest_BRAM\n"));
  for (int r = 0; r < 7; ++r) EXPECT_EQ(b.Rd16(kTested[r]), saved[r]) << "register " << r + 1;
  EXPECT_EQ(b.host().LiveBlocks(), 0u);
}

// The pattern table moves on by 1000 per run and keeps its place between runs.
TEST(RegisterTest, PatternsCarryOverToTheNextRun) {
  Bench b(FpgaKind{0xF110, 3});
  b.InitWithoutSelfTest();
  b.bus().StuckBits(sim::addr::kAuxReg, 0x1, 0x1);  // stop each run before the block RAM
  b.prog().GetTrace().Start(sim::TraceFilter{false, true, 0xF, sim::addr::kCompValueReg,
                                            sim::addr::kCompValueReg, 1u << 16});
  for (int run = 0; run < 2; ++run)
    ExpectError(b.Run([&] { b.api().FPGARegisterTest(); }), 32, "FPGARegisterTest failed - code 7");
  b.prog().GetTrace().Stop();
  std::vector<u32> writes;
  for (const sim::RegAccess& a : b.prog().GetTrace().Registers())
    if (a.write) writes.push_back(a.value);
  // Per run: 1000 passes of 4 steps, then the restore.
  ASSERT_EQ(writes.size(), 2u * 4001u);
  EXPECT_EQ(writes[4001], (writes[0] + 1000) & 0xFFFF);
  EXPECT_EQ(writes[4], (writes[0] + 1) & 0xFFFF);
}

struct BramCase {
  const char* name;
  FpgaKind kind;
  u32 window;  // offset of the hooked word's window from the FPGA base
  u32 word;
  u32 mask, value;  // stuck bits
  u32 code;
};

class BramStuckBit : public ::testing::TestWithParam<BramCase> {};

TEST_P(BramStuckBit, GivesTheWindowsCode) {
  const BramCase& c = GetParam();
  Bench b(c.kind);
  b.InitWithoutSelfTest();
  const hw::BusAddr word = B + c.window + 4 * c.word;
  b.bus().StuckBits(word, c.mask, c.value);
  const std::string text = "Reset to solve: BRAM failed - code " + std::to_string(c.code);
  ExpectError(b.Run([&] { b.api().FPGATest_BRAM(); }), 32, text.c_str());
  b.bus().ClearHook(word);

  // The windows are zero afterwards and the buffer went back to the host.
  const bool sb = c.kind.version == 0xF112;
  u32 nonzero = 0;
  for (u32 j = 0; j < (sb ? 4608u : 2048u); ++j) nonzero += b.Rd32(b.peek().Bram1() + 4 * j) != 0;
  if (!sb) {
    for (u32 j = 0; j < 16; ++j) nonzero += b.Rd32(B + 0x12000 + 4 * j) != 0;
    if (c.kind.revision >= 4)
      for (u32 j = 0; j < 2048; ++j) nonzero += b.Rd32(b.peek().Bram3() + 4 * j) != 0;
  }
  EXPECT_EQ(nonzero, 0u);
  EXPECT_EQ(b.host().LiveBlocks(), 0u);
}

// Word 0 is written 0 by every write pass, so a stuck-at-0 bit there shows
// only in the copy passes (pattern word 0 is 0x12345678: bit 3 set).
INSTANTIATE_TEST_SUITE_P(
    Windows, BramStuckBit,
    ::testing::Values(BramCase{"Window1", {0xF110, 3}, 0x10000, 5, 0x1, 0x1, 1},
                      BramCase{"Window3", {0xF111, 4}, 0x14000, 5, 0x1, 0x1, 2},
                      BramCase{"SuperBoostRam", {0xF112, 2}, 0x18000, 3000, 0x1, 0x1, 2},
                      BramCase{"CopyWindow1", {0xF111, 4}, 0x10000, 0, 0x8, 0, 50},
                      BramCase{"CopyWindow2", {0xF111, 4}, 0x12000, 0, 0x8, 0, 51},
                      BramCase{"CopyWindow3", {0xF111, 4}, 0x14000, 0, 0x8, 0, 52},
                      BramCase{"CopySuperBoost", {0xF112, 2}, 0x18000, 0, 0x8, 0, 3}),
    [](const ::testing::TestParamInfo<BramCase>& i) { return std::string(i.param.name); });

// Without the host's buffer only the write passes run: a fault that only the
// copy passes would find is not reported.
TEST(BramTest, SkipsTheCopyPassesWithoutABuffer) {
  Bench b(FpgaKind{0xF110, 3});
  b.InitWithoutSelfTest();
  b.host().SetAllocFailure(b.host().AllocCalls() + 1, false);
  b.bus().StuckBits(B + 0x10000, 0x8, 0);
  sim::OpResult r = b.Run([&] { b.api().FPGATest_BRAM(); });
  EXPECT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("FPGATest_BRAM: no buffer, copy passes skipped\n"));
  EXPECT_EQ(b.host().FailedAllocs(), 1u);
  EXPECT_EQ(b.host().LiveBlocks(), 0u);
}

}  // namespace
