// LM_Phapi without a registered host: the pool, failure records, clock,
// printf buffer, malloc tracking, and that nothing touches the host or an
// unset register.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/Rtos.h"
#include "tests/support/RamBus.h"

// Puts theLM_Phapi and its statics back to their load-time state, so that
// tests also hold when one process runs them all.
void PhapiReset() {
  // This assignment resets only what belongs to the object itself. The statics below are not part
  // of it and have to be put back one by one.
  theLM_Phapi = LM_Phapi();
  LM_Phapi::m_initialized = false;
  LM_Phapi::m_flashapi_p = nullptr;
  LM_Phapi::m_BBMgr_p = nullptr;
  LM_Phapi::m_KVAlg_p = nullptr;
  LM_Phapi::pPSCurPtrNum = 0;
  for (auto& cb : LM_Phapi::InitializeCallBacks) cb = nullptr;
  LM_Phapi::nNumInitCB = 0;
  // The wrap test compares m_ClockWrapMs with the milliseconds of exactly one wrap, so a sum left
  // over from an earlier test would break it.
  LM_Phapi::m_LastClockUs = 0;
  LM_Phapi::m_ClockWrapMs = 0;
  while (LM_Phapi::MallocInfo.count) RemoveMallocInfo(LM_Phapi::MallocInfo.recs[0]->p);
}

namespace {

// Takes a fragment of a line. Error lines carry a source line number that the tests do not pin, so
// they look for the text after it.
bool DebugHas(const std::string& s) { return sim::DebugContains(s); }

class PhapiNoHost : public ::testing::Test {
 protected:
  void SetUp() override { PhapiReset(); }
  void TearDown() override { PhapiReset(); }
  u8* Buf() { return LM_Phapi::PsHeapBuff; }
};

TEST_F(PhapiNoHost, PoolHandsOutEightByteGranulesFromTheBufferStart) {
  struct Case {
    unsigned size;
    unsigned takes;
  };
  // Sizes round up to a multiple of 8, with 8 as the minimum, so that even a request for 0 gets an
  // address of its own. The six requests start at offsets 0, 8, 16, 24, 40 and 48.
  const Case cases[] = {{0, 8}, {1, 8}, {8, 8}, {9, 16}, {4, 8}, {17, 24}};
  u8* expect = Buf();
  for (const Case& c : cases) {
    // The address is compared before expect moves on, so a wrong step for one size shows up at the
    // next request.
    u8* p = (u8*)LM_Phapi::AlignedBufGet(c.size);
    EXPECT_EQ(p, expect) << "size " << c.size;
    expect += c.takes;
  }
  // The granules count from the start of the buffer, so the addresses handed out are multiples of
  // 8 only if the buffer itself starts on one.
  EXPECT_EQ((uintptr_t)Buf() % 8, 0u);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 6);
  // The argument does not choose what is freed: even with null, a call drops the newest live
  // allocation, so six calls empty the pool.
  for (int i = 0; i < 6; i++) LM_Phapi::AlignedBufFree(nullptr);
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
}

TEST_F(PhapiNoHost, PoolDoublesOnlyOnWideHosts) {
  EXPECT_EQ(sizeof(LM_Phapi::PsHeapBuff), sizeof(void*) > 4 ? 28672u : 14336u);
}

TEST_F(PhapiNoHost, PoolIsLastInFirstOut) {
  u8* a = (u8*)LM_Phapi::AlignedBufGet(100);
  u8* b = (u8*)LM_Phapi::AlignedBufGet(50);
  LM_Phapi::AlignedBufFree(b);
  // The 100 bytes of a occupy 104, so b sits at offset 104. Once b is freed, the next request gets
  // that same place, whatever its size.
  EXPECT_EQ(LM_Phapi::AlignedBufGet(10), b);
  LM_Phapi::AlignedBufFree(nullptr);
  LM_Phapi::AlignedBufFree(nullptr);
  EXPECT_EQ(LM_Phapi::AlignedBufGet(10), a);
}

TEST_F(PhapiNoHost, PoolMayBeFilledExactly) {
  u8* a = (u8*)LM_Phapi::AlignedBufGet(LM_Phapi::kPsHeapSize - 8);
  u8* b = (u8*)LM_Phapi::AlignedBufGet(8);
  EXPECT_EQ(a, Buf());
  EXPECT_EQ(b, Buf() + LM_Phapi::kPsHeapSize - 8);
  // pPsElements[n] is where allocation n begins. With two live, entry 2 is the next free byte,
  // here one past the end of the buffer.
  EXPECT_EQ(LM_Phapi::pPsElements[2], Buf() + LM_Phapi::kPsHeapSize);
  EXPECT_FALSE(DebugHas("Error at"));
}

// Without a host the error is only printed: the request gets null and the
// pool stays as it was.
TEST_F(PhapiNoHost, RequestThatDoesNotFitGetsNullAndChangesNothing) {
  u8* a = (u8*)LM_Phapi::AlignedBufGet(16);
  // With 16 bytes taken, kPsHeapSize - 15 is one byte too many. 0xFFFFFFFF is the overflow case:
  // rounding it up in 32 bits gives 0, which would seem to fit if the size were checked only after
  // rounding.
  for (unsigned size : {LM_Phapi::kPsHeapSize - 15, LM_Phapi::kPsHeapSize, 0xFFFFFFFFu}) {
    // Cleared in each round, so that the count of one line below belongs to this request alone.
    sim::ClearDebugLines();
    EXPECT_EQ(LM_Phapi::AlignedBufGet(size), nullptr) << size;
    EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 1);
    ASSERT_EQ(sim::DebugLines().size(), 1u);
    EXPECT_EQ(sim::DebugLines()[0].rfind("Error at LM_Phapi line ", 0), 0u);
    // The size is printed as a signed number, so 0xFFFFFFFF appears as -1.
    EXPECT_TRUE(DebugHas(": unable to alloc " + std::to_string((int)size) + " bytes\n"));
  }
  // Exactly the remaining bytes, right behind a: this succeeds only if the refused requests moved
  // nothing.
  EXPECT_EQ(LM_Phapi::AlignedBufGet(LM_Phapi::kPsHeapSize - 16), a + 16);
}

TEST_F(PhapiNoHost, FourteenthLiveAllocationIsRefused) {
  // Thirteen times 8 is 104 bytes, far less than the pool holds, so the next refusal comes from
  // the limit on entries and not from lack of space.
  for (int i = 0; i < 13; i++) ASSERT_NE(LM_Phapi::AlignedBufGet(8), nullptr) << i;
  EXPECT_EQ(LM_Phapi::AlignedBufGet(8), nullptr);
  EXPECT_TRUE(DebugHas(": too many elements allocated\n"));
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 13);
}

TEST_F(PhapiNoHost, FreeWithNothingLiveIsIgnored) {
  LM_Phapi::AlignedBufGet(24);
  LM_Phapi::AlignedBufFree(nullptr);
  // Nothing is live any more. The count has to stop at 0, since a negative one would no longer
  // name an entry of pPsElements.
  LM_Phapi::AlignedBufFree(nullptr);
  EXPECT_TRUE(DebugHas("LM_Phapi::AlignedBufFree: no live allocation\n"));
  EXPECT_EQ(LM_Phapi::pPSCurPtrNum, 0);
  EXPECT_EQ(LM_Phapi::AlignedBufGet(8), Buf());
}

TEST_F(PhapiNoHost, ExceptionThrowPrintsBothForms) {
  // The first argument, the error code, does not appear in the printed line. A null text also
  // drops the colon, as the second call shows.
  theLM_Phapi.ExceptionThrow(552, 77, "Engine", "bad combination");
  theLM_Phapi.ExceptionThrow(39, 12, "LM_Phapi", nullptr);
  ExcErrorMsg(32, 5, "Scheme", "assert failed: x<4");
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{"Error at Engine line 77: bad combination\n",
                                                         "Error at LM_Phapi line 12\n",
                                                         "Error at Scheme line 5: assert failed: x<4\n"}));
}

// A bus that records every access: with no host registered nothing reaches it.
TEST_F(PhapiNoHost, NothingTouchesAnUnsetRegisterOrTheHost) {
  test::RamBus bus;
  // 77 is a marker: a getter that returns false must leave its output argument as it was.
  u16 dut = 77, skt = 77;
  EXPECT_EQ(ActiveDUTMaskGet(), 0);
  EXPECT_EQ(ActiveSocketMaskGet(), 0);
  ScopePinSet(true);
  EXPECT_FALSE((bool)SingleSktBaseAddrGet());
  EXPECT_FALSE((bool)GangSktBaseAddrGet());
  EXPECT_EQ(SysEvtChk(), 0);
  Post2EvtLog("line");
  EXPECT_FALSE(theLM_Phapi.ActiveReadDUTGet(&dut));
  EXPECT_FALSE(theLM_Phapi.ActiveReadSocketGet(&skt));
  EXPECT_EQ(dut, 77);
  EXPECT_EQ(skt, 77);
  theLM_Phapi.SetGangSktMode(0xF);
  theLM_Phapi.SetSingleSktMode(2);
  theLM_Phapi.SetNandLegacyMode(true);
  theLM_Phapi.EnableHWByteSwap(true);
  theLM_Phapi.EnableAddressShift(true);
  theLM_Phapi.Set32BitAddressShift(1);
  theLM_Phapi.SetGNGWSBit(true);
  theLM_Phapi.ScopePinSet(true);
  theLM_Phapi.OSC_Control_A31(true, (AlgorithmTypes::OSC_FREQ_E)3);
  EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0);
  theLM_Phapi.Initialize();
  EXPECT_FALSE(LM_Phapi::m_initialized);
  // Board type 0 until initialised: refused before any register is touched.
  theLM_Phapi.SetFPGAAccessWS(5);
  EXPECT_TRUE(DebugHas(": unknown Controller Board type\n"));
  // The bus exists from the start of the test, so an empty log covers the calls above,
  // SetFPGAAccessWS included.
  EXPECT_TRUE(bus.log.empty());
  theLM_Phapi.LMRegisterAPI(nullptr);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
}

TEST_F(PhapiNoHost, FailRecordsTakeOnlyTheFourDutBits) {
  struct Case {
    u8 mask;
    u8 set;
  };
  // Only bits 0 to 3 name a DUT. 0x44 has bits 2 and 6 set, so it marks DUT 2 alone, and 0x30
  // marks none.
  for (Case c : {Case{0x5, 0x5}, Case{0xFF, 0xF}, Case{0x30, 0x0}, Case{0x44, 0x4}}) {
    // Without this, the four records set by 0xFF would still be there when 0x30 is checked.
    theLM_Phapi.SocketFailStatusClear();
    // The value needs 33 bits, so a record cut to 32 bits would be noticed.
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::PROGRAM, c.mask, 0x123456789ull);
    for (int d = 0; d < 4; d++) {
      // Neither start value is an expected result, so a getter that writes nothing fails for set
      // and unset DUTs alike.
      AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::ID_CHECK;
      u64 v = 1;
      theLM_Phapi.SocketFailStatusGet(d, op, v);
      bool set = (c.set >> d) & 1;
      EXPECT_EQ(op, set ? AlgorithmTypes::PROGRAM : AlgorithmTypes::DEV_OP_NONE) << (int)c.mask << " " << d;
      EXPECT_EQ(v, set ? 0x123456789ull : 0u);
    }
  }
}

TEST_F(PhapiNoHost, FailRecordIndexOutOfRangeAssertsAndReadsNothing) {
  theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::ERASE, 0xF, 7);
  const std::pair<int, const char*> cases[] = {{-1, "assert failed: nDUT>=0"},
                                               {4, "assert failed: nDUT<MAX_SOCKET_NUM"}};
  for (auto c : cases) {
    // These equal the stored records, so the test passes only if the call really writes
    // DEV_OP_NONE and 0 after the failed assert.
    AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::ERASE;
    u64 v = 7;
    theLM_Phapi.SocketFailStatusGet(c.first, op, v);
    EXPECT_TRUE(DebugHas(std::string(": ") + c.second + "\n"));
    EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
    EXPECT_EQ(v, 0u);
  }
}

TEST_F(PhapiNoHost, ClockStaysMonotonicAcrossTheMicrosecondWrap) {
  // The twelve steps of 700 ms cover 8.4 s. The counter wraps between step 7 (4.9 s) and step 8
  // (5.6 s).
  sim::SetUsClockOffset(0u - 5000000u);  // 5 s before 2^32 us
  u32 first = theLM_Phapi.ClockMS();
  u32 last = first;
  for (u32 i = 1; i <= 12; i++) {
    rtos::Delay(700);
    u32 now = theLM_Phapi.ClockMS();
    EXPECT_GE(now, last) << i;
    // 2^32 us is 4294967.296 ms: the wrap loses under one millisecond.
    EXPECT_NEAR((double)(now - first), 700.0 * i, 1.0) << i;
    last = now;
  }
  // The whole milliseconds of 2^32 us, added once: the calls after the wrap must not add them
  // again.
  EXPECT_EQ(LM_Phapi::m_ClockWrapMs, 4294967u);
  // The offset belongs to the simulator and PhapiReset does not touch it. The checks above are
  // EXPECTs, which do not leave the test, so this line is reached even when one fails.
  sim::SetUsClockOffset(0);
}

TEST_F(PhapiNoHost, PrintfCutsLongOutputAndKeepsTheFormattersCount) {
  std::string text(1500, 'x');
  // The result is the full formatted length, 1500, although only 999 characters are printed. A
  // caller cannot take it as the number of characters output.
  EXPECT_EQ(fc_printf("%s", text.c_str()), 1500);
  EXPECT_EQ(fc_printf("n=%d\n", 12), 5);
  std::vector<std::string> lines = sim::DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(999, 'x'));
  EXPECT_EQ(lines[1], "n=12\n");
}

TEST_F(PhapiNoHost, EleventhCallbackIsDropped) {
  // A null callback takes up an entry like any other, so ten calls fill the table and the eleventh
  // is reported.
  for (int i = 0; i < 11; i++) theLM_Phapi.InitCallbackSet(nullptr);
  EXPECT_EQ(LM_Phapi::nNumInitCB, 10u);
  EXPECT_EQ(sim::DebugLines(), std::vector<std::string>{"LM_Phapi::InitCallbackSet: Max exceeded\n"});
}

TEST_F(PhapiNoHost, MallocTrackingKeepsOrderAndCutsLongNames) {
  // Only the addresses of these variables matter, as distinct keys; their values are never read.
  int a, b, c;
  std::string longname(130, 'f');
  AddMallocInfo(&a, 10, "a.cpp");
  AddMallocInfo(&b, 20, "b.cpp");
  AddMallocInfo(&c, 30, longname.c_str());
  // Removing the middle record must close the gap without reordering: the dump below lists a and
  // then c.
  RemoveMallocInfo(&b);
  RemoveMallocInfo(&longname);  // not tracked: nothing happens
  ASSERT_EQ(LM_Phapi::MallocInfo.count, 2);
  DumpMallocInfo();
  auto line = [](void* p, const std::string& file, int n) {
    char buf[200];
    // The pointer is narrowed to 32 bits as in the expected dump text, so a 64-bit build shows
    // only its low half.
    std::snprintf(buf, sizeof buf, "MALLOC: p=0x%X, %s line %d\n", (unsigned)(uintptr_t)p, file.c_str(), n);
    return std::string(buf);
  };
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{"DumpMallocInfo:\n", line(&a, "a.cpp", 10),
                                                         line(&c, std::string(100, 'f'), 30)}));
  RemoveMallocInfo(&a);
  RemoveMallocInfo(&c);
  EXPECT_EQ(LM_Phapi::MallocInfo.count, 0);
}

}  // namespace
