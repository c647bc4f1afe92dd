/*
 * Runs the simulated host through the calls that an algorithm module makes and checks both the
 * answers and the records the host keeps for tests. Most cases build a Host from a HostConfig,
 * call it directly or inside Run, and then look at its lists, counters and socket states. Misuse
 * has to end in a harmless answer plus a checker entry, which the test announces beforehand
 * through ExpectHost. Sockets have two numberings that the cases mix: the module's masks use bit i
 * for internal socket i, while the state calls take host sockets 1 to 4, and host socket k is bit
 * 4 - k.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "frame/DeviceDef.h"
#include "platform/rtos.h"
#include "sim/AddressMap.h"
#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Host.h"
#include "sim/Rtos.h"

namespace {

using sim::Host;
using sim::HostConfig;
using sim::OpResult;
using sim::SocketState;
namespace hv = sim::HostViolation;

// Fixes the component to the host, so that a case names just the kind of violation it is about to
// cause.
void ExpectHost(const char* kind) { sim::ExpectViolation(hv::kComponent, kind); }

// ---------------------------------------------------------------- settings

TEST(HostSettings, LookupIsExactAndAbsentLeavesPresetUntouched) {
  HostConfig cfg;
  cfg.settings["Verify After Programming"] = 1;
  cfg.settings["Bad block handling type"] = 0;
  Host host(cfg);
  u32 v = 77;
  // A difference in case, and below a trailing space, must be a miss. The 77 shows that a miss
  // leaves the caller's preset alone.
  EXPECT_FALSE(host.SpecialFeatureGet("verify after programming", &v));
  EXPECT_EQ(v, 77u);
  EXPECT_FALSE(host.SpecialFeatureGet("Verify After Programming ", &v));
  EXPECT_EQ(v, 77u);
  EXPECT_TRUE(host.SpecialFeatureGet("Verify After Programming", &v));
  EXPECT_EQ(v, 1u);
  // Misses are recorded too, in call order, so the first entry is the lookup in the wrong case.
  ASSERT_EQ(host.SettingQueries().size(), 3u);
  EXPECT_FALSE(host.SettingQueries()[0].found);
  EXPECT_TRUE(host.SettingQueries()[2].found);
  // Lists configured names that no lookup asked for, which exposes a setting the module never
  // reads.
  EXPECT_EQ(host.UnreadSettings(), std::vector<std::string>{"Bad block handling type"});
}

TEST(HostSettings, TextCopyCanBeFreedAndAnUnfreedCopyIsNoLeak) {
  HostConfig cfg;
  cfg.text_settings["SIGNATURE"] = "ABC\tdef";
  cfg.text_settings["Other"] = "x";
  Host host(cfg);
  const char* a = nullptr;
  const char* b = nullptr;
  ASSERT_TRUE(host.SpecialFeatureTextGet("SIGNATURE", &a));
  ASSERT_TRUE(host.SpecialFeatureTextGet("SIGNATURE", &b));
  EXPECT_STREQ(a, "ABC\tdef");
  EXPECT_NE(a, b);  // a fresh copy each time
  host.MemFree(const_cast<char*>(a));
  const char* none = "preset";
  EXPECT_FALSE(host.SpecialFeatureTextGet("signature", &none));
  EXPECT_STREQ(none, "preset");
  // The copy in b has not been freed, yet it does not count: text copies are kept apart from the
  // blocks of MemAlloc.
  EXPECT_EQ(host.LiveBlocks(), 0u);
  host.EndJob();  // b still live: released without a leak report
  EXPECT_TRUE(host.Leaks().empty());
}

TEST(HostSettings, NullArgumentsAreViolationsWithSafeAnswers) {
  Host host;
  ExpectHost(hv::kNullPointer);
  EXPECT_FALSE(host.SpecialFeatureGet(nullptr, nullptr));
  EXPECT_FALSE(host.SpecialFeatureTextGet("x", nullptr));
  EXPECT_EQ(host.WorkSpaceGet(nullptr), 0u);
  host.EventLogPost(nullptr);
  EXPECT_TRUE(host.EventLog().empty());
  // One entry for each of the four calls; the first has two null arguments and still counts once.
  EXPECT_EQ(sim::checker::Count(hv::kComponent, hv::kNullPointer), 4u);
}

// ---------------------------------------------------------------- operations and errors

TEST(HostRun, ErrorRaisedWithStackTextGivesItsFields) {
  Host host;
  OpResult r = host.Run(AlgorithmTypes::PROGRAM, [&] {
    // The text lives in the lambda's frame, which is gone once the raise has left it, so the host
    // has to copy the text and not keep the pointer.
    char text[64];
    std::snprintf(text, sizeof text, "Block %d outside image", 1234);
    host.ErrorRaise(40, 917, "stdnand", text);
    std::memset(text, 0, sizeof text);  // not reached
    return 0;
  });
  EXPECT_TRUE(r.error_raised);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.code, 40u);
  EXPECT_EQ(r.error.line, 917);
  EXPECT_EQ(r.error.file, "stdnand");
  EXPECT_EQ(r.error.text, "Block 1234 outside image");
  EXPECT_TRUE(r.error.has_text);
  ASSERT_EQ(host.Errors().size(), 1u);

  OpResult n = host.Run(AlgorithmTypes::ERASE, [&] {
    host.ErrorRaise(33, 54, "FlashAlg", nullptr);
    return 2;
  });
  EXPECT_TRUE(n.error_raised);
  // A null text is told apart from an empty one by has_text, as both give an empty string.
  EXPECT_FALSE(n.error.has_text);
  EXPECT_EQ(n.error.text, "");
}

TEST(HostRun, CurrentOperationDuringAndOutsideRun) {
  Host host;
  EXPECT_EQ(host.CurrentOpGet()->op, (u32)AlgorithmTypes::DEV_OP_NONE);
  for (AlgorithmTypes::DEV_OP_E op :
       {AlgorithmTypes::ID_CHECK, AlgorithmTypes::PROGRAM, AlgorithmTypes::DEV_OP_13}) {
    // 99 is preset so that a body that never ran would fail the comparison below.
    u32 seen = 99;
    OpResult r = host.Run(op, [&] {
      seen = host.CurrentOpGet()->op;
      return 7;
    });
    EXPECT_EQ(seen, (u32)op);
    EXPECT_EQ(r.code, 7);
    // A nonzero return code alone makes the operation fail, without any raised error.
    EXPECT_FALSE(r.ok());
  }
  EXPECT_EQ(host.CurrentOpGet()->op, (u32)AlgorithmTypes::DEV_OP_NONE);
}

TEST(HostRun, ForeignExceptionIsAViolationAndAFailedOperation) {
  Host host;
  ExpectHost(hv::kForeignException);
  // An exception that does not come from ErrorRaise must end in Run as a failed result and not
  // pass through to the caller.
  OpResult r = host.Run(AlgorithmTypes::VERIFY, []() -> int { throw std::runtime_error("x"); });
  EXPECT_TRUE(r.foreign_exception);
  EXPECT_FALSE(r.error_raised);
  EXPECT_FALSE(r.ok());
}

TEST(HostRun, ErrorOnTheModuleProcessIsRecordedAndTheReplyNeverComes) {
  Host host;
  sim::HostProcess();
  // The process body captures this pointer by value; the host must outlive the process, as it does
  // here.
  Host* h = &host;
  sim::StartProcess("lm_alg_main", [h] {
    char text[32];
    std::snprintf(text, sizeof text, "unable to determine %s", "board");
    // This runs on another process and outside Run, so there is no OpResult to carry the error; it
    // goes to ProcessErrors instead.
    h->ErrorRaise(37, 120, "LM_Phapi", text);
  }, 4000, 13);
  const rtos::SIGSELECT any[] = {0};
  // The process that should answer has ended with its error, so Receive gives null and does not
  // wait for ever.
  EXPECT_EQ(rtos::Receive(any), nullptr);
  ASSERT_EQ(host.ProcessErrors().size(), 1u);
  const sim::ProcessError& e = host.ProcessErrors()[0];
  EXPECT_EQ(e.process, "lm_alg_main");
  EXPECT_EQ(e.error.code, 37u);
  EXPECT_EQ(e.error.line, 120);
  EXPECT_EQ(e.error.file, "LM_Phapi");
  EXPECT_EQ(e.error.text, "unable to determine board");
  // A search from the back limited to position 0 is a test for the beginning of the string.
  EXPECT_EQ(e.Text().rfind("error raised in process lm_alg_main", 0), 0u);
  EXPECT_TRUE(host.ErrorRaisedInJob());
}

// ---------------------------------------------------------------- memory

TEST(HostMemory, BlocksAreAlignedNotClearedAndDistinct) {
  Host host;
  u8* a = static_cast<u8*>(host.MemAlloc(100));
  // Zero-size requests still get a pointer of their own, which must be freed like any other.
  u8* z1 = static_cast<u8*>(host.MemAlloc(0));
  u8* z2 = static_cast<u8*>(host.MemAlloc(0));
  ASSERT_TRUE(a && z1 && z2);
  EXPECT_NE(z1, z2);
  for (u8* p : {a, z1, z2}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  // New blocks are filled with 0xCD, so code that counts on cleared memory shows up.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a[i], 0xCD) << i;
  EXPECT_EQ(host.LiveBlocks(), 3u);
  // The two empty blocks count as blocks but add no bytes.
  EXPECT_EQ(host.LiveBytes(), 100u);
  for (u8* p : {a, z1, z2}) host.MemFree(p);
  host.MemFree(nullptr);
  EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST(HostMemory, ForeignAndDoubleFreesAreReportedAndFreeNothing) {
  Host host;
  void* a = host.MemAlloc(16);
  void* b = host.MemAlloc(16);
  host.MemFree(a);
  // Announced after the first, valid free of a, since only the second one is a violation.
  ExpectHost(hv::kDoubleFree);
  ExpectHost(hv::kForeignFree);
  host.MemFree(a);
  int local = 0;
  host.MemFree(&local);
  u8* ws = nullptr;
  host.WorkSpaceGet(&ws);
  host.MemFree(ws);  // the work space is never the caller's to free
  EXPECT_EQ(sim::checker::Count(hv::kComponent, hv::kDoubleFree), 1u);
  // The stack variable and the work space make two foreign frees; the repeated free of a is
  // counted under its own kind.
  EXPECT_EQ(sim::checker::Count(hv::kComponent, hv::kForeignFree), 2u);
  // Block b is still live, so none of the three bad frees released anything.
  EXPECT_EQ(host.LiveBlocks(), 1u);
  host.MemFree(b);
  EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST(HostMemory, UnfreedBlockIsALeakWithoutAnError) {
  Host host;
  host.MemAlloc(8);
  void* kept = host.MemAlloc(24);
  // The third block is freed at once and must be missing from the leak list.
  host.MemFree(host.MemAlloc(4));
  (void)kept;
  ExpectHost(hv::kLeak);
  host.EndJob();
  ASSERT_EQ(host.Leaks().size(), 2u);
  // Leaks are listed in the order of allocation: serial 1 with 8 bytes, then the block of 24
  // bytes.
  EXPECT_EQ(host.Leaks()[0].serial, 1u);
  EXPECT_EQ(host.Leaks()[1].size, 24u);
  EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST(HostMemory, UnfreedBlockIsReclaimedQuietlyAfterARaisedError) {
  Host host;
  host.Run(AlgorithmTypes::PROGRAM, [&] {
    host.MemAlloc(64);  // the throw cuts the operation short before its free
    host.ErrorRaise(553, 10, "scheme", "Initialization failed");
    return 0;
  });
  // No violation is announced in this case, so a leak entry from EndJob would fail the test; a
  // raised error excuses the missing free.
  host.EndJob();
  EXPECT_EQ(host.Leaks().size(), 1u);  // listed, no violation
}

TEST(HostMemory, InjectedFailuresAndTheLimitReturnNull) {
  HostConfig cfg;
  // Counts calls from 1 and fails that one alone; the third call succeeds again.
  cfg.alloc_fail_at = 2;
  cfg.mem_limit = 1000;
  Host host(cfg);
  void* a = host.MemAlloc(10);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(host.MemAlloc(10), nullptr);  // the 2nd call
  void* c = host.MemAlloc(10);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(host.MemAlloc(990), nullptr);  // 20 + 990 above the limit
  // 20 live bytes plus 980 make exactly 1000, and the limit itself is still allowed.
  void* d = host.MemAlloc(980);
  EXPECT_NE(d, nullptr);
  // Five calls have been made, failed ones included, so the next is number 6. With true the
  // failure lasts, and call 7 fails as well.
  host.SetAllocFailure(6, true);
  EXPECT_EQ(host.MemAlloc(0), nullptr);
  EXPECT_EQ(host.MemAlloc(1), nullptr);
  // Calls 2, 4, 6 and 7, whether the failure was injected or came from the limit.
  EXPECT_EQ(host.FailedAllocs(), 4u);
  for (void* p : {a, c, d}) host.MemFree(p);
}

TEST(HostMemory, WorkSpaceIsOneScratchBufferNotCleared) {
  HostConfig cfg;
  cfg.workspace_size = 0x8400;
  Host host(cfg);
  u8* p = nullptr;
  u8* q = nullptr;
  EXPECT_EQ(host.WorkSpaceGet(&p), 0x8400u);
  EXPECT_EQ(host.WorkSpaceGet(&q), 0x8400u);
  // Every request gives the same buffer, so a second user overwrites what the first one left
  // there.
  EXPECT_EQ(p, q);
  EXPECT_EQ(p[0], 0xCD);
  // The last byte of the 0x8400, so the whole announced size can be used.
  EXPECT_EQ(p[0x83FF], 0xCD);
  // The work space belongs to the host and is not counted among the caller's blocks.
  EXPECT_EQ(host.LiveBlocks(), 0u);
}

// ---------------------------------------------------------------- job values

TEST(HostJob, ValuesAsConfigured) {
  HostConfig cfg;
  cfg.image.assign(123456, 0);
  cfg.param_a = 0x1234;
  cfg.option_byte_order = 1;
  cfg.job_type = 3;
  Host host(cfg);
  // The size is given as decimal text and comes from the length of the image.
  EXPECT_STREQ(host.SystemStringGet(SYSTEM_STRING_IMAGE_SIZE), "123456");
  EXPECT_STREQ(host.SystemStringGet(SYSTEM_STRING_RESERVED_19), "");
  // The reserved string above is a known one and answers with an empty text without an entry;
  // number 5 gives the same answer but is a violation.
  ExpectHost(hv::kBadString);
  EXPECT_STREQ(host.SystemStringGet(SYSTEM_STRING_E(5)), "");
  EXPECT_EQ(host.ParamAGet(), 0x1234u);
  EXPECT_EQ(host.OptionFlagGet(OPTION_FLAG_BYTE_ORDER), 1);
  EXPECT_EQ(host.OptionFlagGet(OPTION_FLAG_E(3)), 0);
  EXPECT_EQ(host.JobTypeGet(), 3);
  Host plain;
  EXPECT_EQ(plain.JobTypeGet(), 1);
  EXPECT_EQ(plain.OptionFlagGet(OPTION_FLAG_BYTE_ORDER), 0);
}

TEST(HostJob, DelaysAdvanceTheVirtualClockAndAreRecorded) {
  Host host;
  u64 t0 = sim::Clock::Now();
  host.DelayA(7);
  // One unit of DelayA is 10 ticks, so 7 units give 70.
  EXPECT_EQ(sim::Clock::Now() - t0, 70u);
  host.DelayB(5);
  // One unit of DelayB is 10000 ticks; its 50000 come on top of the 70.
  EXPECT_EQ(sim::Clock::Now() - t0, 70u + 50000u);
  ASSERT_EQ(host.Delays().size(), 2u);
  EXPECT_FALSE(host.Delays()[0].ms);
  EXPECT_TRUE(host.Delays()[1].ms);
  EXPECT_EQ(host.Delays()[1].count, 5u);
}

TEST(HostJob, StopScriptFromNthCallOrCallback) {
  HostConfig cfg;
  cfg.stop_from_call = 3;
  Host host(cfg);
  EXPECT_EQ(host.SystemEventCheck(), 0);
  EXPECT_EQ(host.SystemEventCheck(), 0);
  // From the third call on the answer stays nonzero until the script is changed.
  EXPECT_NE(host.SystemEventCheck(), 0);
  EXPECT_NE(host.SystemEventCheck(), 0);
  // 0 switches the count off, so that the callback alone decides.
  host.SetStopFromCall(0);
  // The callback receives the running call number, which goes on from the four calls above. It
  // asks for a stop at call 6 only, so unlike the count the answer can return to 0 at call 7.
  host.SetStopWhen([](u32 call) { return call == 6; });
  EXPECT_EQ(host.SystemEventCheck(), 0);
  EXPECT_NE(host.SystemEventCheck(), 0);
  EXPECT_EQ(host.SystemEventCheck(), 0);
  EXPECT_EQ(host.StopChecks(), 7u);
}

TEST(HostJob, EventLogKeepsEachLineExactly) {
  Host host;
  host.EventLogPost("BITS[31~12] == block index\n");
  // An empty line is a valid entry, while a null pointer is refused.
  host.EventLogPost("");
  ASSERT_EQ(host.EventLog().size(), 2u);
  EXPECT_EQ(host.EventLog()[0], "BITS[31~12] == block index\n");
  EXPECT_EQ(host.EventLog()[1], "");
}

// ---------------------------------------------------------------- block maps

TEST(HostMaps, SetIsSeenAtOnceAndApplyCountsTheSeries) {
  Host host;
  EXPECT_EQ(host.MapBlocks(), 1024u);
  EXPECT_TRUE(host.BlockFlagGet(BLOCK_MAP_PROGRAM, 7));
  host.BlockFlagSet(BLOCK_MAP_PROGRAM, 7, false);
  // The change can be read before BlockFlagsApply has been called.
  EXPECT_FALSE(host.BlockFlagGet(BLOCK_MAP_PROGRAM, 7));
  EXPECT_TRUE(host.BlockFlagGet(BLOCK_MAP_ERASE, 7));  // the other map is separate
  host.BlockFlagSet(BLOCK_MAP_ERASE, 1023, false);
  host.BlockFlagsApply();
  host.BlockFlagSet(BLOCK_MAP_PROGRAM, 7, true);
  host.BlockFlagsApply();
  // Each entry is the number of sets since the apply before it, over both maps: two, then one.
  EXPECT_EQ(host.Applies(), (std::vector<u32>{2, 1}));
  EXPECT_TRUE(host.BlockSelected(BLOCK_MAP_PROGRAM, 7));
  EXPECT_FALSE(host.BlockSelected(BLOCK_MAP_ERASE, 1023));
}

TEST(HostMaps, OutOfRangeBlocksAreViolations) {
  Host host;
  ExpectHost(hv::kBlockOutOfRange);
  ExpectHost(hv::kBadMap);
  EXPECT_FALSE(host.BlockFlagGet(BLOCK_MAP_PROGRAM, 5000));
  // Blocks run from 0 to 1023, so 1024 is the first one outside.
  host.BlockFlagSet(BLOCK_MAP_ERASE, 1024, false);
  EXPECT_FALSE(host.BlockFlagGet(BLOCK_MAP_E(2), 0));
  EXPECT_EQ(sim::checker::Count(hv::kComponent, hv::kBlockOutOfRange), 2u);
  // The refused set is not counted, and the bad map number has an entry of its own kind.
  EXPECT_EQ(host.BlockFlagSets(), 0u);
}

TEST(HostMaps, MapsCoverTheBlockOffset) {
  HostConfig cfg;
  cfg.block_offset = 8;
  Host host(cfg);
  // The maps grow by the offset, 1024 + 8, which makes 1031 the last valid block.
  EXPECT_EQ(host.MapBlocks(), 1032u);
  EXPECT_TRUE(host.BlockFlagGet(BLOCK_MAP_PROGRAM, 1031));
}

// ---------------------------------------------------------------- sockets

TEST(HostSockets, FailUsesOnlyTheLowNibbleAndCountsWhatIsLeft) {
  Host host;
  // 0x44: a time-out result byte for internal socket 2 = host socket 2.
  EXPECT_EQ(host.SocketsFail(AlgorithmTypes::PROGRAM, 0x44, 0x14007, 0xC0), 3);
  EXPECT_EQ(host.StateOf(2), SocketState::Failed);
  EXPECT_EQ(host.SocketStateGet(2), 2);
  for (int k : {1, 3, 4}) EXPECT_EQ(host.SocketStateGet((u16)k), SOCKET_STATE_ACTIVE) << k;
  const sim::SocketFailRecord* f = host.FailOf(2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->op, (u32)AlgorithmTypes::PROGRAM);
  EXPECT_EQ(f->addr, 0x14007u);
  EXPECT_EQ(f->value, 0xC0);
  ASSERT_EQ(host.SocketsFailCalls().size(), 1u);
  EXPECT_EQ(host.SocketsFailCalls()[0].mask, 0x44);
  EXPECT_EQ(host.SocketsFailCalls()[0].result, 3);
  // Bit 2 has gone from the full mask 0xF.
  EXPECT_EQ(host.ActiveMask(), 0xB);
  // A hung sequencer reports 0xFF: all four fail, none is left.
  EXPECT_EQ(host.SocketsFail(AlgorithmTypes::VERIFY, 0xFF, 0, 0), 0);
  // Socket 2 is named again by 0xFF, but its record must go on pointing to the operation that
  // failed first.
  EXPECT_EQ(host.FailOf(2)->op, (u32)AlgorithmTypes::PROGRAM);  // the first failure stays
}

TEST(HostSockets, DisabledThenFailedSocketStaysFailed) {
  Host host;
  host.SocketStateSet(SOCKET_STATE_DISABLED, 3);
  EXPECT_EQ(host.SocketStateGet(3), SOCKET_STATE_DISABLED);
  // Mask 0x2 is bit 1, which is host socket 3. It was disabled already, so failing it takes none
  // of the three active sockets away.
  EXPECT_EQ(host.SocketsFail(AlgorithmTypes::ERASE, 0x2, 0x5000, 0), 3);
  // Failed is final: a socket can be switched between disabled and active, as socket 1 is below,
  // but not brought back after a failure.
  host.SocketStateSet(SOCKET_STATE_ACTIVE, 3);
  EXPECT_EQ(host.StateOf(3), SocketState::Failed);
  host.SocketStateSet(SOCKET_STATE_DISABLED, 1);
  host.SocketStateSet(SOCKET_STATE_ACTIVE, 1);
  EXPECT_EQ(host.StateOf(1), SocketState::Active);
}

TEST(HostSockets, FailingTheLastActiveSocketReturnsZero) {
  HostConfig cfg;
  cfg.job_sockets = 0x9;  // host sockets 1 and 4
  Host host(cfg);
  // 3 is the answer for a socket outside the job, 2 the one for a failed socket.
  EXPECT_EQ(host.SocketStateGet(2), 3);
  host.SocketStateSet(SOCKET_STATE_ACTIVE, 2);  // not in the job: stays out
  EXPECT_EQ(host.StateOf(2), SocketState::NotInJob);
  // 0x6 names host sockets 2 and 3, neither of them in the job, so both active ones remain.
  EXPECT_EQ(host.SocketsFail(AlgorithmTypes::ID_CHECK, 0x6, 0, 0), 2);  // not in the job
  EXPECT_EQ(host.SocketsFail(AlgorithmTypes::ID_CHECK, 0x8, 0, 0), 1);
  EXPECT_EQ(host.SocketsFail(AlgorithmTypes::ID_CHECK, 0x1, 0, 0), 0);
}

TEST(HostSockets, BadSocketNumbersAndStatesAreViolations) {
  Host host;
  ExpectHost(hv::kBadSocket);
  ExpectHost(hv::kBadSocketState);
  // Valid numbers are 1 to 4; anything else gets the answer of a socket that is not in the job.
  EXPECT_EQ(host.SocketStateGet(0), 3);
  EXPECT_EQ(host.SocketStateGet(5), 3);
  host.SocketStateSet(SOCKET_STATE_DISABLED, 0);
  // 2 is the state of a failed socket, which a caller may not set directly; failures go through
  // SocketsFail.
  host.SocketStateSet(SOCKET_STATE_E(2), 1);
  EXPECT_EQ(host.ActiveMask(), 0xF);
}

// ---------------------------------------------------------------- hardware calls

class FakeHardware : public sim::HostHardware {
 public:
  // Keeps the values in the order of the parameters, so a test can tell whether the host mixed up
  // the supplies.
  void SuppliesApply(u16 a, u16 b, u16 c) override { latched.push_back({a, b, c}); }
  void HostPinSet(u32 pin, u32 level, u32, u32) override { pins.push_back({pin, level}); }
  void PinConfigure(u32, u32, u32) override {}
  void ControlPinsDeclare(u32, u32, u32, u32, u32) override {}
  void PinModeSet(u32) override {}
  void ReadModeSet(int mode) override { read_modes.push_back(mode); }
  void DeviceIoEnable(bool on) override { io = on; }
  void BadBlockMemOp(bool) override {}
  void SocketStatesChanged(u8 mask) override { masks.push_back(mask); }

  std::vector<std::vector<u16>> latched;
  std::vector<std::pair<u32, u32>> pins;
  std::vector<int> read_modes;
  std::vector<u8> masks;
  bool io = false;
};

TEST(HostHardwareCalls, SuppliesLatchOnApply) {
  Host host;
  FakeHardware hw;
  host.AttachHardware(&hw);
  host.SupplyCSet(300, false);
  host.SupplyASet(330, false);
  // Without the apply flag a value waits in the host and the hardware hears nothing.
  EXPECT_TRUE(hw.latched.empty());
  EXPECT_EQ(host.SupplyLatched(0), 0);
  host.SupplyBSet(800, true);
  ASSERT_EQ(hw.latched.size(), 1u);
  // The apply on supply B sends all three waiting values in one call, in the order A, B, C and not
  // in the order they were set.
  EXPECT_EQ(hw.latched[0], (std::vector<u16>{330, 800, 300}));
  EXPECT_EQ(host.SupplyLatched(2), 300);
  EXPECT_EQ(host.HwCount(sim::HwOp::SupplyC), 1u);
  ASSERT_EQ(host.HwCalls().size(), 3u);
  EXPECT_EQ(host.HwCalls()[0].op, sim::HwOp::SupplyC);
  EXPECT_EQ(host.HwCalls()[2].args[1], 1u);  // apply
}

TEST(HostHardwareCalls, SocketChangesReachTheBoard) {
  Host host;
  FakeHardware hw;
  host.AttachHardware(&hw);
  host.SocketStateSet(SOCKET_STATE_DISABLED, 1);  // internal socket 3
  host.SocketsFail(AlgorithmTypes::PROGRAM, 0x1, 0, 0);
  host.SocketsFail(AlgorithmTypes::PROGRAM, 0x1, 0, 0);  // no change: no notice
  host.SocketStateSet(SOCKET_STATE_ACTIVE, 1);
  // 0xF comes with AttachHardware. Disabling host socket 1 clears bit 3 (0x7), failing mask 0x1
  // clears bit 0 (0x6), and enabling socket 1 again sets bit 3 (0xE).
  EXPECT_EQ(hw.masks, (std::vector<u8>{0xF, 0x7, 0x6, 0xE}));
}

TEST(HostHardwareCalls, ReadModeEndsWithEveryOperation) {
  Host host;
  FakeHardware hw;
  host.AttachHardware(&hw);
  host.Run(AlgorithmTypes::READ, [&] {
    host.ReadModeSet(1);
    host.ReadModeSet(2);
    return 0;
  });
  // The last 1 is sent by the host when the operation ends, so that a module that leaves mode 2 on
  // does not affect the next operation.
  EXPECT_EQ(hw.read_modes, (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(host.HwCalls().back().by_host);
  EXPECT_EQ(host.ReadMode(), 1);
  host.Run(AlgorithmTypes::VERIFY, [] { return 0; });
  // The mode is 1 already, so the end of this operation sends nothing.
  EXPECT_EQ(hw.read_modes.size(), 3u);  // nothing to switch off
}

TEST(HostHardwareCalls, WithoutHardwareCallsAreOnlyRecorded) {
  Host host;
  host.SupplyASet(330, true);
  host.HostPinSet(PIN_WP, PIN_LOW, 0, 0);
  host.PinConfigure(PIN_CE, PIN_MODE_LOGIC, PIN_HIGH);
  host.ControlPinsDeclare(16, PIN_WE, PIN_OE, PIN_A28, PIN_A29);
  host.PinModeSet(0);
  host.DeviceIoEnable(true);
  host.BadBlockMemOp(false);
  u64 s = 0, p = 0, e = 0;
  EXPECT_EQ(host.MassStorageOp(1, &s, &p, &e), 0);
  // One record for each of the eight calls above, the mass storage call included.
  EXPECT_EQ(host.HwCalls().size(), 8u);
  // Index 3 is ControlPinsDeclare, the fourth call; its arguments are kept in call order.
  EXPECT_EQ(host.HwCalls()[3].args[3], (u32)PIN_A28);
  host.SetRecordHwCalls(false);
  host.DeviceIoEnable(false);
  EXPECT_EQ(host.HwCalls().size(), 8u);
  // Switching the recording off stops the list but not the counters, so the second call is
  // counted.
  EXPECT_EQ(host.HwCount(sim::HwOp::DeviceIoEnable), 2u);
}

TEST(HostHardwareCalls, PinsOfTheAdapterAreAvailable) {
  Host host;
  for (PIN_NAME_E p : {PIN_CE, PIN_WE, PIN_RB, PIN_EXT2, PIN_A0, PIN_A19, PIN_A31, PIN_VCC})
    EXPECT_TRUE(host.PinAvailable(p)) << p;
  for (PIN_NAME_E p : {PIN_NAME_E(0), PIN_NC, PIN_EXT1, PIN_26})
    EXPECT_FALSE(host.PinAvailable(p)) << p;
  HostConfig cfg;
  // A configured list replaces the default one, which is why PIN_CE is no longer available. The
  // value 0 is never a pin, even when it is listed.
  cfg.available_pins = {PIN_EXT1, 0};
  Host other(cfg);
  EXPECT_TRUE(other.PinAvailable(PIN_EXT1));
  EXPECT_FALSE(other.PinAvailable(PIN_NAME_E(0)));
  EXPECT_FALSE(other.PinAvailable(PIN_CE));
}

TEST(HostHardwareCalls, RegisterAddressesComeFromTheAddressMap) {
  Host host;
  EXPECT_EQ(host.HwResourceGet(HW_RES_SOCKET_REG), 0xFA600000u);
  EXPECT_EQ(host.HwResourceGet(HW_RES_PROG_CTRL), 0xFA600002u);
  EXPECT_EQ(host.HwResourceGet(HW_RES_FPGA_CTRL), 0xFA800100u);
  EXPECT_EQ(host.HwResourceGet(HW_RES_OSC_FREQ), 0xFA80010Cu);
  EXPECT_EQ(host.HwResourceGet(HW_RES_SKT_ADDR_4), 0xFA800116u);
  EXPECT_EQ(host.HwResourceGet(HW_RES_DUT_DATA_1), 0xFA800120u);
  EXPECT_EQ(host.HwResourceGet(HW_RES_NAND_MODE), 0xFA80011Cu);
  // Unused resources have an address too, four bytes for each number: 17 gives 0xFA8001C4.
  EXPECT_EQ(host.HwResourceGet(HW_RES_UNUSED_17), 0xFA800180u + 4 * 17);
  EXPECT_EQ(host.GangSocketBaseGet().addr(), 0xFA800130u);
  EXPECT_EQ(host.SingleSocketBaseGet().addr(), 0xFA800132u);
  EXPECT_EQ(host.CompareValueRegGet().addr(), 0xFA800134u);
  EXPECT_EQ(host.CompareMaskRegGet().addr(), 0xFA800136u);
  // Every resource has its own address.
  std::set<u32> seen;
  // The insert reports false for an address that is already in the set, so two resources sharing
  // one would fail here with the number of the second.
  for (u32 n = 0; n < sim::addr::kNumResources; ++n)
    EXPECT_TRUE(seen.insert(host.HwResourceGet(HW_RES_E(n))).second) << n;
  ExpectHost(hv::kBadResource);
  // A number outside the table gives address 0 along with the entry.
  EXPECT_EQ(host.HwResourceGet(HW_RES_E(27)), 0u);
}

// ---------------------------------------------------------------- configuration

struct BadConfigCase {
  const char* field;
  // Changes a default configuration in one respect, so that the exception can only be about the
  // named field.
  void (*make)(HostConfig&);
};

class HostBadConfig : public ::testing::TestWithParam<BadConfigCase> {};

TEST_P(HostBadConfig, ConstructorNamesTheField) {
  HostConfig cfg;
  GetParam().make(cfg);
  // A try block is used because the message has to be examined as well as the type; reaching FAIL
  // means the constructor accepted the configuration.
  try {
    Host host(cfg);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().field), std::string::npos) << e.what();
  }
}

// The end addresses are inclusive, so the two blocks cover 0x200 bytes. The array lives as long as
// the program, since the configuration only points to it.
const DEVSECTORS kTwoBlocks[] = {{0, 0xFF}, {0x100, 0x1FF}};

// Each case steps just over a rule: 17 image bytes for a device of 16, a setting with an empty
// name, a window of 1025 blocks where the default maps have 1024.
INSTANTIATE_TEST_SUITE_P(
    Fields, HostBadConfig,
    ::testing::Values(
        BadConfigCase{"image", [](HostConfig& c) { c.device_size = 16; c.image.assign(17, 0); }},
        BadConfigCase{"settings", [](HostConfig& c) { c.settings[""] = 1; }},
        BadConfigCase{"text_settings", [](HostConfig& c) { c.text_settings[""] = "x"; }},
        BadConfigCase{"window_blocks", [](HostConfig& c) { c.window_blocks = 1025; }},
        BadConfigCase{"sectors", [](HostConfig& c) { c.sectors = kTwoBlocks; c.num_sectors = 2;
                                                      // 0x180 ends in the middle of the second block, so
                                                      // the sector table and the device size disagree.
                                                      c.device_size = 0x180; }},
        BadConfigCase{"map_blocks", [](HostConfig& c) { c.map_blocks = 1000; }},
        BadConfigCase{"disabled_sockets", [](HostConfig& c) { c.job_sockets = 1;
                                                               // Bit 1 is disabled although the job contains only
                                                               // bit 0.
                                                               c.disabled_sockets = 2; }}));

}  // namespace
