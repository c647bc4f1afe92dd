// The real-time operating system as the module sees it: one process,
// signals, stop, delay, the microsecond clock and the debug channel.
#pragma once
#include "platform/types.h"

namespace rtos {

typedef u32 SIGSELECT;
typedef u32 PROCESS;
typedef u32 OSTIME;

}  // namespace rtos

// Defined by the module; its first member is "rtos::SIGSELECT sig_no".
union SIGNAL;

namespace rtos {

// Allocates a signal buffer of at least size bytes, owned by the caller, with
// its number set. Sizes round up to the configured signal sizes.
SIGNAL* Alloc(u32 size, SIGSELECT signo);
// Moves *sig to the queue of process to and sets *sig to null.
void Send(SIGNAL** sig, PROCESS to);
// sel[0] is a count n; n = 0 takes the oldest signal, n > 0 the oldest whose
// number is among sel[1..n]. Blocks until a signal matches.
SIGNAL* Receive(const SIGSELECT* sel);
PROCESS Sender(SIGNAL** sig);
// The size requested at allocation.
u32 SigSize(SIGNAL** sig);
void FreeBuf(SIGNAL** sig);
PROCESS CurrentProcess();
// Parks the process until it is killed.
void Stop(PROCESS pid);
// Waits ticks of the operating system's 1 ms tick.
void Delay(OSTIME ticks);
// Free-running microsecond clock.
u32 UsClock();

}  // namespace rtos

// Debug print channel; formats with no length limit.
extern "C" void dbgprintf(const char* fmt, ...) PRINTF_LIKE(1, 2);
