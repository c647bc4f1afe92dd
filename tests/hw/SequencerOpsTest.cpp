// The hardware layer's sequencer operations on the simulated FPGA: set-up,
// buffers, starts and result collection, and whole blocks programmed and
// verified the way the engine's sequencer walk drives them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/Checker.h"
#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "sim/Sequencer.h"
#include "tests/hw/HwBench.h"

namespace {

using hwtest::B;
using hwtest::Bench;
using hwtest::ExpectError;
using hwtest::FpgaKind;
using sim::Sequencer;

const u32 kConfigReg = B + 0x84;
const u32 kBusyWait = B + 0xAC;
const u32 kSbOffset = B + 0xB0;
const u32 kWin1 = B + sim::Fpga::kWin1;
const u32 kPagesPerBlock = 64;

sim::Config Devices(FpgaKind kind, bool wide) {
  sim::Config c = hwtest::MakeConfig(kind);
  if (wide)
    for (auto& s : c.sockets) s.geometry = sim::NandGeometry::Wide16();
  return c;
}

// A bench with the hardware layer set up as the engine leaves it before a
// sequencer walk: pins, page parameters, devices powered and selected.
class SeqBench : public Bench {
 public:
  explicit SeqBench(const sim::Config& c) : Bench(c), wide(c.sockets[0].geometry.bus_width == 16) {
    InitWithoutSelfTest();
    prog().PowerSockets();
    prog().HostPinSet(PIN_WP, PIN_HIGH, 0, 0);
    prog().HostPinSet(PIN_CE, PIN_LOW, 0, 0);
    EXPECT_TRUE(Run([&] { api().InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A28, PIN_A29); }).ok());
    parms = NAND_API_PARMS{PageWords(), 4, wide ? 16u : 8u, 3, 1, 0};
  }
  u32 PageWords() const { return wide ? 1056 : 2112; }
  u32 PageBytes() const { return 2112; }
  sim::NandDevice& dev(int d) { return *prog().Device(d); }
  sim::OpResult InitParams() {
    return Run([&] { api().SM_InitNandParameters(&parms); });
  }

  bool wide;
  NAND_API_PARMS parms;
};

// The engine's address words for a two-column-cycle device: {0, 0, row0, row1, row2}.
void DevAddr(const u32 (&blocks)[4], u32 page, u32 (&out)[5]) {
  for (u32& w : out) w = 0;
  for (int s = 0; s < 4; ++s) {
    u32 row = blocks[s] * kPagesPerBlock + page;
    for (int i = 0; i < 3; ++i) out[2 + i] |= ((row >> (8 * i)) & 0xFF) << (8 * s);
  }
}

std::vector<u8> PageData(u32 page, u32 bytes) {
  std::vector<u8> v(bytes);
  for (u32 i = 0; i < bytes; ++i) v[i] = (u8)(i * 13 + page * 29 + (i >> 8));
  return v;
}

// --- SM_InitNandParameters ----------------------------------------------------------

struct ParamCase {
  FpgaKind kind;
  bool busy_wait;  // the FPGA has the busy-wait register
};

class InitParams : public ::testing::TestWithParam<ParamCase> {};

TEST_P(InitParams, WritesConfigurationLengthAndBusyWaitWhereTheFpgaHasIt) {
  const ParamCase& c = GetParam();
  SeqBench b(Devices(c.kind, false));
  b.parms.uSdelayBusyPoll = 50;
  ASSERT_TRUE(b.InitParams().ok());
  EXPECT_EQ(b.Rd32(kConfigReg), 4u | 0x10 | 0x300 | 3 << 12);
  EXPECT_EQ(b.Rd32(hwtest::kSM_START), 2112u);
  EXPECT_TRUE(sim::DebugContains("NandAPI params: PageSize=2112\tNumAddrBytes=4\tTwoByteReadCmd=1\tWaitStates=3\n"));
  if (c.busy_wait) {
    EXPECT_EQ(b.Rd32(kBusyWait), 2400u);
    EXPECT_TRUE(sim::DebugContains("*m_SM_BUSYWAIT_REG = #2400(clks at 48Mhz)\n"));
  } else {
    EXPECT_EQ(b.Rd32(kBusyWait), 0u);
    EXPECT_TRUE(sim::DebugContains(
        "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #50!!!!!\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InitParams,
                         ::testing::Values(ParamCase{{0xF116, 5}, true}, ParamCase{{0xF110, 6}, true},
                                           ParamCase{{0xF111, 7}, true}, ParamCase{{0xF110, 5}, false},
                                           ParamCase{{0xF110, 3}, false}, ParamCase{{0xF117, 2}, false}));

struct SetUpFault {
  const char* name;
  u32 stuck_at;   // register with a bit stuck at 1 (0: none)
  u32 width;
  bool defaults;  // SetFPGADefaults instead of SM_InitNandParameters
  const char* text;
};

class SetUpFaults : public ::testing::TestWithParam<SetUpFault> {};

TEST_P(SetUpFaults, RaiseError32) {
  const SetUpFault& c = GetParam();
  SeqBench b(Devices({0xF116, 5}, false));
  b.parms.DataWidth = c.width;
  if (c.stuck_at) b.bus().StuckBits(c.stuck_at, 0x8000, 0x8000);
  ExpectError(c.defaults ? b.Run([&] { b.api().SetFPGADefaults(); }) : b.InitParams(), 32, c.text);
  b.bus().ClearHooks();
}

INSTANTIATE_TEST_SUITE_P(
    All, SetUpFaults,
    ::testing::Values(SetUpFault{"Config", kConfigReg, 8, false, "SM_COUNT_REG verify fail"},
                      SetUpFault{"Start", hwtest::kSM_START, 8, false, "m_SM_START_ADDR_REG verify fail"},
                      SetUpFault{"Width12", 0, 12, false, "unsupported data width"},
                      SetUpFault{"Routing", hwtest::kStrobeRoute, 8, true, "SetFPGADefaults: Register reset fail"}),
    [](const ::testing::TestParamInfo<SetUpFault>& i) { return std::string(i.param.name); });

TEST(SetFPGADefaults, ZeroesTheSequencerSetUp) {
  SeqBench b(Devices({0xF116, 5}, false));
  ASSERT_TRUE(b.InitParams().ok());
  ASSERT_TRUE(b.Run([&] {
                 b.api().SM_SetSwitchMask(0, 1);
                 b.api().SetFPGADefaults();
               }).ok());
  for (u32 off : {0x80u, 0x84u, 0x88u, 0x90u, 0x94u, 0x98u, 0xA0u}) EXPECT_EQ(b.Rd32(B + off), 0u) << off;
}

// --- result collection -------------------------------------------------------------------

struct VerCase {
  const char* name;
  u32 ctrl_stuck;    // SM_CTRL low byte held at this value
  u32 compq;         // forced SM_COMP_Q_REG
  u8 result;
  const char* line;  // debug line
};

class VerResult : public ::testing::TestWithParam<VerCase> {};

TEST_P(VerResult, TimeOutsGiveTheDutMaskOrTheHang) {
  const VerCase& c = GetParam();
  SeqBench b(Devices({0xF110, 3}, false));
  b.bus().StuckBits(hwtest::kSM_CTRL, 0xFF, c.ctrl_stuck);
  b.bus().ForceRead(hwtest::kSM_COMP_Q, c.compq);
  u8 r = 0;
  ASSERT_TRUE(b.Run([&] { r = b.api().SM_VerData_GetResult(); }).ok());
  EXPECT_EQ(r, c.result);
  EXPECT_TRUE(sim::DebugContains(c.line));
  b.bus().ClearHooks();
  EXPECT_EQ(b.Rd32(hwtest::kSM_CTRL) & 0x10000, 0u);  // the reset pulse ended
}

INSTANTIATE_TEST_SUITE_P(
    All, VerResult,
    ::testing::Values(VerCase{"DutTimeout", 0x30, 0x04, 0x37, "VerData_GetResult: DUT timeout, mask 0x3\n"},
                      VerCase{"Hung", 0x31, 0x00, 0xFF, "VerData_GetResult: SM timeout\n"},
                      VerCase{"Unexpected", 0x02, 0x00, 0xFF, "VerData_GetResult: unexpected failure \n"}),
    [](const ::testing::TestParamInfo<VerCase>& i) { return std::string(i.param.name); });

TEST(VerResult, CompareRegisterAbove0xFFIsError32) {
  SeqBench b(Devices({0xF110, 3}, false));
  b.bus().ForceRead(hwtest::kSM_COMP_Q, 0x100);
  ExpectError(b.Run([&] { b.api().SM_VerData_GetResult(); }), 32, "VerData_GetResult: invalid SM_COMP_Q_REG");
  EXPECT_TRUE(sim::DebugContains("VerData_GetResult: SM_COMP_Q_REG return 0x100\n"));
  b.bus().ClearHooks();
}

TEST(ProgResult, ProgramFailOnDut3GivesMask4AndTheResetPulseClearsIt) {
  sim::Config c = Devices({0xF116, 5}, false);
  c.sockets[2].faults.push_back(std::make_shared<sim::ProgramFail>(9, 0));
  SeqBench b(c);
  ASSERT_TRUE(b.InitParams().ok());
  const u32 blocks[4] = {9, 9, 9, 9};
  u32 addr[5];
  DevAddr(blocks, 0, addr);
  std::vector<u8> data = PageData(0, b.PageBytes());
  u8 r = 0;
  ASSERT_TRUE(b.Run([&] {
                 b.api().SM_Clear();
                 b.api().SM_SetSwitchMask(2, 1);
                 b.api().SM_SetNandAddr(addr, false);
                 b.api().CopyData2BRAM(data.data(), false, b.PageBytes());
                 b.api().SM_DataWriteBuff8(b.PageWords(), false);
                 r = b.api().SM_ProgData_GetResult();
                 b.api().SM_ResetSwitchMask();
               }).ok());
  EXPECT_EQ(r, 0x44);
  EXPECT_TRUE(sim::DebugContains("ProgData_GetResult: DUT timeout, mask 0x4\n"));
  EXPECT_EQ(b.Rd32(hwtest::kSM_CTRL) & 0xFF, 0u);
  EXPECT_EQ(b.dev(0).ReadPage(9 * kPagesPerBlock), data);
}

// --- CopyData2BRAM --------------------------------------------------------------------------

TEST(CopyData2BRAM, ReadsExactlyTheBytesAndPadsTheLastWordWith0xFF) {
  SeqBench b(Devices({0xF116, 5}, false));
  std::unique_ptr<u8[]> src(new u8[2110]);  // exactly 2110 bytes: AddressSanitizer sees any overread
  for (u32 i = 0; i < 2110; ++i) src[i] = (u8)(i ^ (i >> 3));
  ASSERT_TRUE(b.Run([&] { b.api().CopyData2BRAM(src.get(), false, 2110); }).ok());
  for (u32 w = 0; w < 527; ++w) {
    u32 expect = (u32)src[4 * w] << 24 | (u32)src[4 * w + 1] << 16 | (u32)src[4 * w + 2] << 8 | src[4 * w + 3];
    ASSERT_EQ(b.Rd32(kWin1 + 4 * w), expect) << w;
  }
  EXPECT_EQ(b.Rd32(kWin1 + 4 * 527), (u32)src[2108] << 24 | (u32)src[2109] << 16 | 0xFFFF);
}

TEST(CopyData2BRAM, MoreThanTheBufferHoldsIsRefused) {
  SeqBench b(Devices({0xF110, 3}, false));  // buffer 2 is the upper 4096 bytes of window 1
  std::vector<u8> src(4100, 0x5A);
  ExpectError(b.Run([&] { b.api().CopyData2BRAM(src.data(), true, 4100); }), 32,
              "CopyData2BRAM: more bytes than the BRAM buffer holds");
  EXPECT_EQ(b.Rd32(B + sim::Fpga::kWin2), 0u);  // the address sets are untouched
  ASSERT_TRUE(b.Run([&] { b.api().CopyData2BRAM(src.data(), true, 4096); }).ok());
}

// --- whole blocks, as the engine's sequencer walk drives them ---------------------------------

struct BlockCase {
  FpgaKind kind;
  bool wide;
};

class SeqBlock : public ::testing::TestWithParam<BlockCase> {
 protected:
  // Programs (or verifies) one block on rows blocks[s] * 64 + p, alternating
  // the buffers, each result collected one page later and after the last.
  // Returns the result collected for each page.
  std::vector<u8> Walk(SeqBench& b, bool verify, bool interleaved = false) {
    std::vector<u8> results(kPagesPerBlock, 0);
    NANDHardwareAPI& api = b.api();
    EXPECT_TRUE(b.Run([&] {
                   api.SM_Clear();
                   api.SM_SetInterleavedVerify(interleaved);
                   api.SM_SetSwitchMask(2, 1);
                   bool second = false;
                   for (u32 p = 0; p < kPagesPerBlock; ++p) {
                     u32 addr[5];
                     DevAddr(kBlocks, p, addr);
                     api.SM_SetNandAddr(addr, second);
                     std::vector<u8> data = PageData(p, b.PageBytes());
                     api.CopyData2BRAM(data.data(), second, b.PageBytes());
                     if (verify) {
                       u8 f = api.SM_VerData_GetResult();
                       if (p) Collect(b, results, p - 1, f);
                       api.SM_DataCompareBuff8(b.PageWords(), second, true);
                     } else {
                       u8 f = api.SM_ProgData_GetResult();
                       if (p) results[p - 1] = f;
                       api.SM_DataWriteBuff8(b.PageWords(), second);
                     }
                     second = !second;
                   }
                   if (verify)
                     Collect(b, results, kPagesPerBlock - 1, api.SM_VerData_GetResult());
                   else
                     results[kPagesPerBlock - 1] = api.SM_ProgData_GetResult();
                   api.SM_ResetSwitchMask();
                 }).ok());
    return results;
  }
  void Collect(SeqBench& b, std::vector<u8>& results, u32 page, u8 flags) {
    results[page] = flags;
    if (!flags) return;
    counts.push_back(b.Rd32(hwtest::kBitErr));
    records.push_back(b.prog().GetFpga().HasRecordBuffer() ? b.Rd32(B + sim::Fpga::kRecords) : 0);
    records.push_back(b.prog().GetFpga().HasRecordBuffer() ? b.Rd32(B + sim::Fpga::kRecords + 4) : 0);
  }
  sim::Config Cfg(std::shared_ptr<sim::NandFault> flip = nullptr) {
    sim::Config c = Devices(GetParam().kind, GetParam().wide);
    if (flip) c.sockets[1].faults.push_back(flip);
    return c;
  }
  void ExpectBlockHeld(SeqBench& b) {
    for (int d = 0; d < 4; ++d)
      for (u32 p = 0; p < kPagesPerBlock; ++p)
        ASSERT_EQ(b.dev(d).ReadPage(kBlocks[d] * kPagesPerBlock + p), PageData(p, b.PageBytes()))
            << "DUT " << d + 1 << " page " << p;
  }

  const u32 kBlocks[4] = {3, 7, 260, 1023};
  const u32 kFlipPage = 5, kFlipByte = 100;
  std::vector<u32> counts, records;
};

TEST_P(SeqBlock, ProgramThenVerifyPutsEveryPageAtEachDutsOwnRow) {
  SeqBench b(Cfg());
  ASSERT_TRUE(b.InitParams().ok());
  EXPECT_EQ(Walk(b, false), std::vector<u8>(kPagesPerBlock, 0));
  ExpectBlockHeld(b);
  EXPECT_EQ(Walk(b, true), std::vector<u8>(kPagesPerBlock, 0));
  if (b.peek().SBRevision()) {  // the last page came from the second buffer
    EXPECT_EQ(b.Rd32(kSbOffset), b.wide ? 0x1200u : 0x2400u);
  }
}

TEST_P(SeqBlock, ABitThatReadsFlippedOnOneDutFailsThatPageOnly) {
  SeqBench b(Cfg(std::make_shared<sim::ReadFlip>(kBlocks[1] * kPagesPerBlock + kFlipPage, kFlipByte, 0x04)));
  ASSERT_TRUE(b.InitParams().ok());
  EXPECT_EQ(Walk(b, false), std::vector<u8>(kPagesPerBlock, 0));
  std::vector<u8> expect(kPagesPerBlock, 0);
  expect[kFlipPage] = 0x2;
  EXPECT_EQ(Walk(b, true), expect);
  bool rec = b.prog().GetFpga().HasRecordBuffer();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], rec ? 1u << 8 : 1u << 4);
  u32 word = kFlipByte / (b.wide ? 2 : 1);
  EXPECT_EQ(records[0], rec ? word << 16 | 1 << 4 : 0u);
  EXPECT_EQ(records[1], 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SeqBlock,
                         ::testing::Values(BlockCase{{0xF116, 5}, false}, BlockCase{{0xF110, 3}, false},
                                           BlockCase{{0xF110, 3}, true}, BlockCase{{0xF117, 2}, false},
                                           BlockCase{{0xF117, 0}, false}, BlockCase{{0xF112, 2}, true}));

TEST(SeqInterleaved, AFlippedBitFailsTheProgramResultOfThatDut) {
  const u32 blocks[4] = {3, 7, 260, 1023};
  sim::Config c = Devices({0xF116, 5}, false);
  c.sockets[1].faults.push_back(std::make_shared<sim::ReadFlip>(blocks[1] * kPagesPerBlock + 2, 7, 0x80));
  SeqBench b(c);
  ASSERT_TRUE(b.InitParams().ok());
  std::vector<u8> results;
  ASSERT_TRUE(b.Run([&] {
                 NANDHardwareAPI& api = b.api();
                 api.SM_Clear();
                 api.SM_SetInterleavedVerify(true);
                 api.SM_SetSwitchMask(2, 1);
                 for (u32 p = 0; p < 4; ++p) {
                   u32 addr[5];
                   DevAddr(blocks, p, addr);
                   api.SM_SetNandAddr(addr, p & 1);
                   std::vector<u8> data = PageData(p, b.PageBytes());
                   api.CopyData2BRAM(data.data(), p & 1, b.PageBytes());
                   api.SM_DataWriteBuff8(b.PageWords(), p & 1);
                   results.push_back(api.SM_ProgData_GetResult());
                 }
                 api.SM_SetInterleavedVerify(false);
                 api.SM_ResetSwitchMask();
               }).ok());
  EXPECT_EQ(results, (std::vector<u8>{0, 0, 0x22, 0}));
  EXPECT_EQ(b.Rd32(kConfigReg) & 0x20, 0u);
}

TEST(SeqBlankCheck, ComparesWithAnErasedPageAndFlagsTheProgrammedByte) {
  SeqBench b(Devices({0xF116, 5}, false));
  ASSERT_TRUE(b.InitParams().ok());
  const u32 blocks[4] = {20, 20, 21, 20};
  b.dev(2).Poke(21 * kPagesPerBlock + 1, 2000, {0x7F});
  std::vector<u8> results;
  ASSERT_TRUE(b.Run([&] {
                 NANDHardwareAPI& api = b.api();
                 api.SM_Clear();
                 api.SM_SetSwitchMask(2, 1);
                 std::vector<u8> ff(b.PageBytes() + 10, 0xFF);
                 api.CopyData2BRAM(ff.data(), false, b.PageBytes());
                 for (u32 p = 0; p < 3; ++p) {
                   u32 addr[5];
                   DevAddr(blocks, p, addr);
                   api.SM_SetNandAddr(addr, false);
                   api.SM_DataCompareBuff8(b.PageWords(), false, true);
                   results.push_back(api.SM_VerData_GetResult());
                 }
                 api.SM_ResetSwitchMask();
               }).ok());
  EXPECT_EQ(results, (std::vector<u8>{0, 0x4, 0}));
}

}  // namespace
