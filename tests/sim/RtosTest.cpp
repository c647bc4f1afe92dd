/*
 * Checks the simulated RTOS through the calls that firmware processes use: signals, process
 * states, clocks and captured debug output. A test body acts as the host process; when it calls
 * Receive, the started processes get to run, and it returns null once they are blocked, stopped or
 * ended with no matching signal queued. Signals are handed over by the address of the pointer, and
 * Send and FreeBuf set that pointer to null. Expected violations are announced to the checker, and
 * the last test covers the checker's own verdict.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/rtos.h"
#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Rtos.h"

using rtos::PROCESS;
using rtos::SIGSELECT;

namespace {

// Takes the signal number first, the reverse of Alloc, which takes the size first.
SIGNAL* Make(SIGSELECT n, u32 size = 8) { return rtos::Alloc(size, n); }

TEST(Rtos, ReceiveWithSelectionSkipsOtherSignals) {
  PROCESS me = sim::HostProcess();
  SIGNAL* s4 = Make(4);
  SIGNAL* s3 = Make(3);
  rtos::Send(&s4, me);
  rtos::Send(&s3, me);
  EXPECT_EQ(s3, nullptr);
  // A selection array starts with its count, followed by the wanted numbers; a count of 0 accepts
  // any signal.
  const SIGSELECT only3[] = {1, 3};
  SIGNAL* got = rtos::Receive(only3);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(sim::SignalNumber(got), 3u);
  // Signal 4 was sent first but is skipped, not dropped, and waits for the next Receive.
  EXPECT_EQ(sim::QueueLength(me), 1u);
  rtos::FreeBuf(&got);
  const SIGSELECT any[] = {0};
  got = rtos::Receive(any);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(sim::SignalNumber(got), 4u);
  EXPECT_EQ(rtos::Sender(&got), me);
  rtos::FreeBuf(&got);
  EXPECT_EQ(sim::LiveSignals(), 0u);
}

TEST(Rtos, AnySelectionTakesOldest) {
  PROCESS me = sim::HostProcess();
  // The numbers are out of order, so taking the lowest number first would give 5 and not 7.
  for (SIGSELECT n : {7u, 5u, 6u}) {
    SIGNAL* s = Make(n);
    rtos::Send(&s, me);
  }
  const SIGSELECT any[] = {0};
  for (SIGSELECT n : {7u, 5u, 6u}) {
    SIGNAL* s = rtos::Receive(any);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sim::SignalNumber(s), n);
    rtos::FreeBuf(&s);
  }
}

TEST(Rtos, SignalSizesRoundUpAndRecordRequest) {
  SIGNAL* a = Make(3, 8);
  SIGNAL* b = Make(4, 4);
  SIGNAL* c = Make(9, 0x300);
  EXPECT_EQ(rtos::SigSize(&a), 8u);
  EXPECT_EQ(rtos::SigSize(&b), 4u);
  EXPECT_EQ(rtos::SigSize(&c), 0x300u);
  rtos::FreeBuf(&a);
  rtos::FreeBuf(&b);
  rtos::FreeBuf(&c);
  sim::ExpectViolation("rtos", "signal too large");
  // The oversized request yields null along with the violation.
  EXPECT_EQ(rtos::Alloc(0x1001, 1), nullptr);
}

TEST(Rtos, DoubleFreeIsReportedAndFreesNothing) {
  SIGNAL* a = Make(3);
  // FreeBuf clears only the variable it is given, so the copy keeps the old address for the second
  // free.
  SIGNAL* copy = a;
  rtos::FreeBuf(&a);
  EXPECT_EQ(a, nullptr);
  sim::ExpectViolation("rtos", "double free");
  rtos::FreeBuf(&copy);
  EXPECT_EQ(sim::checker::Count("rtos", "double free"), 1u);
}

// A two-signal exchange with a process: the process answers every signal 3
// with signal 3 to its sender and ends on signal 4.
void Echo() {
  const SIGSELECT any[] = {0};
  for (;;) {
    SIGNAL* s = rtos::Receive(any);
    SIGSELECT n = sim::SignalNumber(s);
    PROCESS from = rtos::Sender(&s);
    // Number and sender are read before this, as the signal is gone afterwards.
    rtos::FreeBuf(&s);
    SIGNAL* r = rtos::Alloc(8, n);
    rtos::Send(&r, from);
    // The reply to signal 4 is sent before the process ends, so the test can wait for it.
    if (n == 4) return;
  }
}

TEST(Rtos, ProcessRepliesToSenderAndHandsBack) {
  PROCESS me = sim::HostProcess();
  PROCESS p = sim::StartProcess("echo", Echo, 4000, 13);
  EXPECT_EQ(sim::StackOf(p), 4000u);
  EXPECT_EQ(sim::PriorityOf(p), 13u);
  SIGNAL* s = Make(3);
  rtos::Send(&s, p);
  const SIGSELECT only3[] = {1, 3};
  // The process answers during this call: the host waits for signal 3 and so lets it run.
  SIGNAL* r = rtos::Receive(only3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtos::Sender(&r), p);
  rtos::FreeBuf(&r);
  s = Make(4);
  rtos::Send(&s, p);
  const SIGSELECT only4[] = {1, 4};
  r = rtos::Receive(only4);
  ASSERT_NE(r, nullptr);
  rtos::FreeBuf(&r);
  EXPECT_EQ(sim::StateOf(p), sim::ProcState::Ended);
  (void)me;
}

TEST(Rtos, HostReceiveReturnsNullWhileOtherProcessIsBlocked) {
  sim::HostProcess();
  PROCESS p = sim::StartProcess("echo", Echo, 4000, 13);
  const SIGSELECT any[] = {0};
  EXPECT_EQ(rtos::Receive(any), nullptr);
  EXPECT_EQ(sim::StateOf(p), sim::ProcState::Blocked);
}

TEST(Rtos, KillEndsProcessBlockedInReceive) {
  sim::HostProcess();
  // Static, so the lambda below can use it without a capture. It is cleared again because a static
  // keeps its value when tests are repeated.
  static std::atomic<bool> unwound{false};
  unwound = false;
  PROCESS p = sim::StartProcess("waiter", [] {
    struct Guard {
      // The destructor runs only if Kill unwinds the process's stack, which is how its locals get
      // released.
      ~Guard() { unwound = true; }
    } g;
    const SIGSELECT any[] = {0};
    rtos::Receive(any);
  }, 4000, 13);
  const SIGSELECT any[] = {0};
  // Lets the process start and reach its own Receive before it is killed.
  EXPECT_EQ(rtos::Receive(any), nullptr);
  sim::Kill(p);
  EXPECT_EQ(sim::StateOf(p), sim::ProcState::Ended);
  EXPECT_TRUE(unwound);
}

TEST(Rtos, StoppedProcessIsParkedUntilKilled) {
  sim::HostProcess();
  PROCESS p = sim::StartProcess("stopper", [] { rtos::Stop(rtos::CurrentProcess()); }, 4000, 13);
  const SIGSELECT any[] = {0};
  EXPECT_EQ(rtos::Receive(any), nullptr);
  // Stopped is not Ended: the process stays parked until Kill.
  EXPECT_EQ(sim::StateOf(p), sim::ProcState::Stopped);
  sim::Kill(p);
  EXPECT_EQ(sim::StateOf(p), sim::ProcState::Ended);
}

TEST(Rtos, DelayAdvancesVirtualClockOnly) {
  u64 before = sim::Clock::Now();
  rtos::Delay(10);
  // The clock counts 10 steps per microsecond, so 100000 steps are 10 ms.
  EXPECT_EQ(sim::Clock::Now() - before, 100000u);
}

TEST(Rtos, MicrosecondClockWrapsPast32Bits) {
  // Starts the clock just below the 32-bit limit. From 0xFFFFFFF0, 32 us later reads 0x10, and the
  // unsigned difference is still 0x20.
  sim::SetUsClockOffset(0xFFFFFFF0u);
  u32 a = rtos::UsClock();
  sim::Clock::Advance(10 * 32);  // 32 us
  u32 b = rtos::UsClock();
  EXPECT_GT(a, 0xFFFFFF00u);
  EXPECT_LT(b, a);
  EXPECT_EQ((u32)(b - a), 32u);
}

TEST(Rtos, DebugLineIsCapturedExactly) {
  dbgprintf("LmAlgInit():  Received ptr to %s\n", "ProgAPI");
  // Longer than a usual line buffer, to show that the text is not cut.
  std::string longer(5000, 'x');
  dbgprintf("%s", longer.c_str());
  auto lines = sim::DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "LmAlgInit():  Received ptr to ProgAPI\n");
  EXPECT_EQ(lines[1], longer);
}

TEST(Rtos, EscapingExceptionIsAViolation) {
  sim::HostProcess();
  sim::StartProcess("thrower", [] { throw 5; }, 4000, 13);
  sim::ExpectViolation("rtos", "exception escaped process");
  const SIGSELECT any[] = {0};
  EXPECT_EQ(rtos::Receive(any), nullptr);
}

TEST(Checker, UnexpectedEntryFailsUntilExpected) {
  sim::checker::Record("fpga", "bad cycle", "ALE and CLE high");
  auto v = sim::checker::Verdict();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].kind, "bad cycle");
  // Two equal entries are both covered by the one expectation that follows.
  sim::checker::Record("fpga", "bad cycle", "ALE and CLE high");
  sim::ExpectViolation("fpga", "bad cycle");
  EXPECT_TRUE(sim::checker::Verdict().empty());
  // An expectation that is never met becomes an entry itself, reported by the checker.
  sim::ExpectViolation("fpga", "never happens");
  v = sim::checker::Verdict();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].component, "checker");
}

}  // namespace
