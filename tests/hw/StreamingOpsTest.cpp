// The streaming operations of the hardware layer on the simulated
// Super-Boost FPGA: ring copies, the mass-storage unit's address, load and
// wait, and the sequencer start from the ring.
#include <gtest/gtest.h>

#include "platform/endian.h"
#include "sim/StreamUnit.h"
#include "tests/hw/HwBench.h"

namespace {

using namespace hwtest;
using sim::StreamUnit;

constexpr u32 kRing = B + 0x24000;
constexpr u32 kSbOffset = B + 0xB0;
constexpr u32 kMsAddr = B + 0x250;

class Streaming : public ::testing::Test {
 protected:
  // EXPECT is used because gtest's ASSERT macros return from the function and cannot be used in a
  // constructor. The wide page is 1056 units of 16 bits, the same 2112 bytes as the 8-bit page.
  // SM_InitNandParameters comes after the initialization, which sets up the object it works on.
  explicit Streaming(bool wide = false) : b(MakeStreamConfig(wide)) {
    b.InitWithoutSelfTest();
    parms = NAND_API_PARMS{wide ? 1056u : 2112u, 4, wide ? 16u : 8u, 3, 1, 0};
    EXPECT_TRUE(b.Run([&] { b.api().SM_InitNandParameters(&parms); }).ok());
  }
  static sim::Config MakeStreamConfig(bool wide) {
    sim::Config c = MakeConfig({0xF117, 2});
    if (wide)
      for (auto& s : c.sockets) s.geometry = sim::NandGeometry::Wide16();
    return c;
  }
  StreamUnit& unit() { return *b.prog().GetFpga().GetStream(); }
  sim::OpResult Run(const std::function<void()>& fn) { return b.Run(fn); }

  Bench b;
  // A member and not a local of the constructor, so the address passed to SM_InitNandParameters
  // stays valid for the whole test.
  NAND_API_PARMS parms;
};

TEST_F(Streaming, CopyWrapsAtTheRingEndAndStoresBigEndian) {
  b.Wr32(kRing + 0x4800 - 4, 0x11223344);
  b.Wr32(kRing, 0xA1B2C3D4);
  u8 dst[8] = {};
  // The ring is 0x4800 bytes long. Eight bytes from 0x47FC take the last word of the ring and then
  // the word at offset 0. The last argument is false, so no length may be written.
  ASSERT_TRUE(Run([&] { b.api().SB_CopyBRAMBuffer(dst, 8, 0x4800 - 4, false); }).ok());
  const u8 want[8] = {0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2, 0xC3, 0xD4};
  EXPECT_EQ(0, memcmp(dst, want, 8));
  EXPECT_TRUE(unit().LengthWrites().empty());

  // 0x9000 is twice the ring size and wraps to offset 0. With true as the last argument the copy
  // also writes its length, here 4, and then makes a second write at kLength2.
  ASSERT_TRUE(Run([&] { b.api().SB_CopyBRAMBuffer(dst, 4, 0x4800 * 2, true); }).ok());
  EXPECT_EQ(ld_be32(dst), 0xA1B2C3D4u);
  ASSERT_EQ(unit().LengthWrites().size(), 2u);
  EXPECT_EQ(unit().LengthWrites()[0].value, 4u);
  EXPECT_EQ(unit().LengthWrites()[1].offset, StreamUnit::kLength2);

  ExpectError(Run([&] { b.api().SB_CopyBRAMBuffer(dst, 6, 0, true); }), 32, "assert failed: (nBytes%4)==0");
  ExpectError(Run([&] { b.api().SB_CopyBRAMBuffer(dst, 8, 2, true); }), 32, "assert failed: (byte_addr%4)==0");
  EXPECT_EQ(unit().LengthWrites().size(), 2u);  // the asserts come first
}

TEST_F(Streaming, SetBramAddressChecksBusyAndReadBack) {
  ASSERT_TRUE(Run([&] { b.api().SB_MassStorageSetBRAMAddr(0x2000); }).ok());
  // The register takes twice the byte address, 0x4000 for 0x2000, while the unit's write pointer
  // holds the byte address itself.
  EXPECT_EQ(b.Rd32(kMsAddr), 0x4000u);
  EXPECT_EQ(unit().WritePointer(), 0x2000u);

  // The error text tells the two busy checks apart. A unit that is busy beforehand gives
  // "SM_BUSY", and one that turns busy on the address write gives the text with "i=000".
  unit().SetStuckBusy(true);
  ExpectError(Run([&] { b.api().SB_MassStorageSetBRAMAddr(0x2000); }), 553, "SM_BUSY\n");
  unit().SetStuckBusy(false);

  unit().SetBusyOnAddrWrite(true);
  ExpectError(Run([&] { b.api().SB_MassStorageSetBRAMAddr(0x2000); }), 553, "SM_BUSY: i=000\n");
  unit().SetBusyOnAddrWrite(false);
  // Both switches are cleared, so that the read-back cases below start from an idle unit and
  // cannot fail on busy instead.
  unit().SetStuckBusy(false);

  // A difference in bit 4 must be noticed. The next fault, 0x7, touches only bits 0 to 2 and must
  // pass.
  unit().SetAddrReadBackFault(0x10);
  ExpectError(Run([&] { b.api().SB_MassStorageSetBRAMAddr(0x2000); }), 553, "i=000\n");
  unit().SetAddrReadBackFault(0x7);  // the low three bits are not compared
  EXPECT_TRUE(Run([&] { b.api().SB_MassStorageSetBRAMAddr(0x2000); }).ok());
}

struct WaitCase {
  const char* name;
  u32 flags;
  bool stuck;
};

class WaitDone : public Streaming, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitDone, RaisesWithoutText) {
  unit().SetErrorFlags(GetParam().flags);
  unit().SetStuckBusy(GetParam().stuck);
  ExpectError(Run([&] { b.api().SD_MassStorageWaitDone(); }), 553, nullptr);
  // With the cause removed, the same call must succeed: a failed wait leaves nothing behind that
  // makes the next one fail.
  unit().SetStuckBusy(false);
  unit().SetErrorFlags(0);
  EXPECT_TRUE(Run([&] { b.api().SD_MassStorageWaitDone(); }).ok());
}

INSTANTIATE_TEST_SUITE_P(Faults, WaitDone,
                         ::testing::Values(WaitCase{"TimeOut", 0, true}, WaitCase{"Flag800", 0x800, false},
                                           WaitCase{"Flag1000", 0x1000, false}, WaitCase{"Flag2000", 0x2000, false}),
                         [](const ::testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

TEST_F(Streaming, LoadCountIsCheckedAndFillsThePagesField) {
  // 0 and 65 lie just outside the allowed 1 to 64. The load counter must still be 0 afterwards, so
  // the count is checked before the unit is started.
  ExpectError(Run([&] { b.api().SD_MassStorageLoad(0); }), 32, "assert failed: (pages>=1)&&(pages<=64)");
  ExpectError(Run([&] { b.api().SD_MassStorageLoad(65); }), 32, "assert failed: (pages>=1)&&(pages<=64)");
  ExpectError(Run([&] { b.api().SD_MassStorageSetNumPages(0); }), 32, "assert failed: (pages>=1)&&(pages<=64)");
  EXPECT_EQ(unit().Counters().loads, 0u);

  ASSERT_TRUE(Run([&] {
    b.api().SB_MassStorageSetAddrWrapMode(1);
    b.api().SD_MassStorageLoad(64);
  }).ok());
  // The six-bit field holds the page count minus one: 64 pages are stored as 63, the largest value
  // that fits.
  EXPECT_EQ((b.Rd32(kMassStorageCtrl) >> 24) & 0x3F, 63u);
  ASSERT_TRUE(Run([&] { b.api().SD_MassStorageWaitDone(); }).ok());
  EXPECT_EQ(unit().Counters().units_loaded, 64u);

  unit().SetStuckBusy(true);
  ExpectError(Run([&] { b.api().SD_MassStorageLoad(2); }), 553, nullptr);
  unit().SetStuckBusy(false);
  // The refused load must not reach the unit, so the counter still shows only the 64-page load.
  EXPECT_EQ(unit().Counters().loads, 1u);
}

TEST_F(Streaming, ResetLeavesWrapOffMasksClearAndSixteenPages) {
  ASSERT_TRUE(Run([&] {
    b.api().SB_MassStorageSetAddrWrapMode(1);
    b.api().SD_MassStorageSetNumPages(3);
    b.api().SB_SetBRAM_Mux(2);
  }).ok());
  for (u32 k = 0; k < 3; ++k) b.Wr32(kSwitchMask1 + 4 * k, 0xFF);
  // Three pages give 2 << 24, or 0x02000000. The other two bits set here, 31 and 23, must be gone
  // after the reset, which leaves only 15 << 24 for sixteen pages.
  EXPECT_EQ(b.Rd32(kMassStorageCtrl), 0x82800000u);
  ASSERT_TRUE(Run([&] { b.api().SB_Reset(); }).ok());
  EXPECT_EQ(b.Rd32(kMassStorageCtrl), 15u << 24);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(b.Rd32(kSwitchMask1 + 4 * k), 0u);
}

TEST_F(Streaming, CurrentBufferFollowsThePrimedHalf) {
  sim::Host& h = b.host();
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(h.StreamPrime(0x1000u * k));
    // Starts at -1, which neither half can match, so a result that was never stored fails the
    // check. The starts 0, 0x1000 and 0x2000 must give halves 0, 1 and 0, with the source pointer
    // 0x2000 further on each time.
    int half = -1;
    ASSERT_TRUE(Run([&] {
      b.api().SD_MassStorageWaitDone();
      half = b.api().SB_MassStorageGetCurrentBRAMBuffer();
    }).ok());
    EXPECT_EQ(half, k % 2);
    EXPECT_EQ(unit().SourcePointer(), 0x1000u * k + 0x2000);
  }
}

struct StartCase {
  const char* name;
  AlgorithmTypes::DEV_OP_E op;
  bool compare_mode;
  u32 bits;
};

class StartOp : public Streaming, public ::testing::WithParamInterface<StartCase> {};

// The sequencer is held in reset, so the start bits are only written.
TEST_P(StartOp, SetsTheOperationBit) {
  const StartCase& c = GetParam();
  b.Wr32(kSM_CTRL, 0x10000);
  // The trace starts after the reset bit is written and covers only kSM_CTRL, so the writes found
  // below come from SB_StartOp.
  b.prog().GetTrace().Start(sim::TraceFilter{false, true, 0xF, kSM_CTRL, kSM_CTRL});
  ASSERT_TRUE(Run([&] { b.api().SB_StartOp(c.op, 2112, 0x100, c.compare_mode, false, false); }).ok());
  // The last write decides. It stays 0 if there was none, which also agrees with the erase row,
  // where no operation bit is expected.
  u32 last = 0;
  for (const sim::RegAccess& r : b.prog().GetTrace().Registers())
    if (r.write) last = r.value;
  EXPECT_EQ(last & 0x700, c.bits);
  EXPECT_EQ(b.Rd32(kSM_START), 2112u);
  EXPECT_EQ(b.Rd32(kSbOffset), 0x100u);
  EXPECT_TRUE(unit().LengthWrites().empty());
}

// For VERIFY the compare mode picks the bit: 0x200 when true, 0x400 when false. ERASE sets none of
// the three.
INSTANTIATE_TEST_SUITE_P(
    Ops, StartOp,
    ::testing::Values(StartCase{"Program", AlgorithmTypes::PROGRAM, true, 0x100},
                      StartCase{"VerifyCompare", AlgorithmTypes::VERIFY, true, 0x200},
                      StartCase{"VerifyAlt", AlgorithmTypes::VERIFY, false, 0x400},
                      StartCase{"BlankCheck", AlgorithmTypes::BLANK_CHECK, true, 0x200},
                      StartCase{"EraseStartsNothing", AlgorithmTypes::ERASE, true, 0}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

TEST_F(Streaming, StartOpOnABusySequencerRaises) {
  // Bit 0 of the control register is made to read as set, which SB_StartOp takes as busy. Length
  // writes are asked for in this call, yet none may appear, so the busy check has to come first.
  b.bus().StuckBits(kSM_CTRL, 0x1, 0x1);
  ExpectError(Run([&] { b.api().SB_StartOp(AlgorithmTypes::PROGRAM, 2112, 0, true, true, false); }), 32,
              "SB_StartOp: SM is busy!");
  b.bus().ClearHook(kSM_CTRL);
  EXPECT_TRUE(unit().LengthWrites().empty());
}

TEST_F(Streaming, StartOpLengthAndSecondSet) {
  b.Wr32(kSM_CTRL, 0x10000);
  // 0x4800 + 0x840 is one ring length too far and wraps to 0x840. The last argument selects the
  // second set, which adds bit 29 to the length in the start register.
  ASSERT_TRUE(Run([&] { b.api().SB_StartOp(AlgorithmTypes::ERASE, 2112, 0x4800 + 0x840, true, true, true); }).ok());
  ASSERT_EQ(unit().LengthWrites().size(), 2u);
  EXPECT_EQ(unit().LengthWrites()[0].value, 2112u);
  EXPECT_EQ(unit().LengthWrites()[1].value, 2112u);
  EXPECT_EQ(b.Rd32(kSM_START), 2112u + 0x20000000u);
  EXPECT_EQ(b.Rd32(kSbOffset), 0x840u);
}

class WideStreaming : public Streaming {
 protected:
  WideStreaming() : Streaming(true) {}
};

// The caller counts in 16-bit units, the length registers in bytes: 1056 becomes 2112. The ring
// address goes the other way, from byte 0x840 to unit 0x420.
TEST_F(WideStreaming, LengthDoubledAndOffsetHalvedOnA16BitBus) {
  b.Wr32(kSM_CTRL, 0x10000);
  ASSERT_TRUE(Run([&] { b.api().SB_StartOp(AlgorithmTypes::ERASE, 1056, 0x840, true, true, false); }).ok());
  ASSERT_EQ(unit().LengthWrites().size(), 2u);
  EXPECT_EQ(unit().LengthWrites()[0].value, 2112u);
  EXPECT_EQ(b.Rd32(kSbOffset), 0x420u);
}

}  // namespace
