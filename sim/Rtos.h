// Control side of the RTOS shim, for the simulator and tests.
//
// Processes run on threads, but never at the same time: one baton passes
// between the host's pseudo-process (the test thread) and the module's
// processes, and a process gives it up only while it waits in Receive, stops
// or ends. Every queue operation goes through one mutex, which orders every
// later bus and host access without further locks.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtos.h"

namespace sim {

// Thrown inside a process's blocked Receive (or Stop) when it is killed.
struct ProcessKilled {};

enum class ProcState { Ready, Running, Blocked, Stopped, Ended };

// Starts entry on a new thread as a process; stack and priority are recorded.
rtos::PROCESS StartProcess(const std::string& name, std::function<void()> entry, u32 stack,
                           u32 prio);
// Registers the calling thread as the host's pseudo-process (done implicitly
// on its first RTOS call) and returns its id.
rtos::PROCESS HostProcess();
// Makes a blocked Receive of pid throw ProcessKilled and waits for it to end.
void Kill(rtos::PROCESS pid);
// Kills and joins every process and forgets all buffers. Run after each test.
void RtosTeardown();

ProcState StateOf(rtos::PROCESS pid);
std::string NameOf(rtos::PROCESS pid);
u32 StackOf(rtos::PROCESS pid);
u32 PriorityOf(rtos::PROCESS pid);
size_t QueueLength(rtos::PROCESS pid);
// Signal number of a buffer (its first word).
rtos::SIGSELECT SignalNumber(const SIGNAL* sig);
// Signal buffers currently allocated and not freed.
size_t LiveSignals();

// Something other than ProcessKilled escaped a process. A handler returns true
// when it took care of the exception; otherwise it is a violation.
typedef std::function<bool(std::exception_ptr, const std::string& process)> ProcessExceptionHandler;
void SetProcessExceptionHandler(ProcessExceptionHandler h);

// UsClock() = ticks / 10 + offset (mod 2^32).
void SetUsClockOffset(u32 offset);

// The debug channel: one captured text per dbgprintf call.
std::vector<std::string> DebugLines();
void ClearDebugLines();
bool DebugContains(const std::string& text);

}  // namespace sim
