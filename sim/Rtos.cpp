/*
 * Runs processes on real threads while letting one at a time proceed, and hands out signal buffers
 * whose ownership is tracked. A thread may go on while s_baton holds its process id; Receive, Stop
 * and the end of a process pass the baton on through PassOn, and Kill lends it to the process
 * being ended. A signal goes from Alloc through Send into the target's queue, then through Receive
 * to FreeBuf, with s_bufs naming its owner along the way. s_mu guards the process and signal
 * tables, s_dbg_mu the captured debug text. Misuse is recorded as a checker violation instead of
 * stopping the run.
 */
#include "sim/Rtos.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "sim/Checker.h"
#include "sim/Clock.h"

namespace sim {
namespace {

using rtos::PROCESS;
using rtos::SIGSELECT;

// Signal sizes of the module's load-module configuration.
const u32 kSignalSizes[] = {8, 16, 32, 64, 128, 0x100, 0x400, 0x1000};

struct Buf {
  // Made of u64 so the buffer is aligned for 8-byte fields. Its address is the SIGNAL pointer and
  // the key in s_bufs, and moving the Buf leaves that address unchanged.
  std::unique_ptr<u64[]> storage;
  u32 requested = 0;
  u32 rounded = 0;
  PROCESS owner = 0;
  PROCESS sender = 0;
};

struct Proc {
  PROCESS id = 0;
  std::string name;
  u32 stack = 0, prio = 0;
  bool is_host = false;
  ProcState state = ProcState::Ready;
  bool killed = false;
  bool wake_null = false;  // host woken with no signal to take
  PROCESS killer = 0;
  // Selector of the latest Receive, kept here so that another process can test, through HasMatch,
  // whether this one could run.
  std::vector<SIGSELECT> sel;
  std::deque<SIGNAL*> queue;
  std::condition_variable cv;
  std::thread th;
  std::function<void()> entry;
};

std::mutex s_mu;
std::map<PROCESS, std::unique_ptr<Proc>> s_procs;
std::map<const void*, Buf> s_bufs;
// Addresses that were freed and not handed out again by Alloc; FreeBuf uses them to tell a double
// free from a foreign one.
std::set<const void*> s_freed;
// Ids start at 1 because 0 means "no process" in s_baton, killer and Sender.
PROCESS s_next_id = 1;
PROCESS s_baton = 0;
Proc* s_host = nullptr;
u32 s_us_offset = 0;
ProcessExceptionHandler s_exc_handler;
thread_local Proc* t_self = nullptr;

std::mutex s_dbg_mu;
std::vector<std::string> s_dbg;

void RtosViolation(const std::string& kind, const std::string& text) {
  checker::Record("rtos", kind, text);
}

SIGSELECT SigNo(const SIGNAL* s) {
  SIGSELECT n;
  std::memcpy(&n, s, sizeof n);
  return n;
}

// A selector is a count followed by that many signal numbers: {2, 10, 11} accepts 10 or 11. A null
// selector (copied as an empty vector) or a count of 0 accepts any signal.
bool Matches(const std::vector<SIGSELECT>& sel, SIGSELECT n) {
  if (sel.empty() || sel[0] == 0) return true;
  for (size_t i = 1; i < sel.size(); ++i)
    if (sel[i] == n) return true;
  return false;
}

std::vector<SIGSELECT> CopySel(const SIGSELECT* sel) {
  std::vector<SIGSELECT> v;
  if (!sel) return v;
  v.assign(sel, sel + 1 + sel[0]);
  return v;
}

// Caller holds s_mu.
Proc* SelfLocked() {
  if (t_self) return t_self;
  if (s_host) {
    RtosViolation("unknown thread", "a second thread called the RTOS outside any process");
    return s_host;
  }
  // The first thread to arrive without a process becomes the host. It takes the baton only if that
  // is free, since it is already running and has nobody to wait for.
  auto p = std::make_unique<Proc>();
  p->id = s_next_id++;
  p->name = "host";
  p->is_host = true;
  p->state = ProcState::Running;
  s_host = p.get();
  t_self = p.get();
  if (s_baton == 0) s_baton = p->id;
  PROCESS id = p->id;
  s_procs[id] = std::move(p);
  return s_procs[id].get();
}

bool HasMatch(const Proc* p) {
  for (SIGNAL* s : p->queue)
    if (Matches(p->sel, SigNo(s))) return true;
  return false;
}

// Picks the next process to run once `self` gives up the baton: a process
// that has not started yet, or one blocked with a matching signal queued.
Proc* PickRunnable(const Proc* self) {
  // The map is ordered by id, so the lowest runnable id wins; the recorded priority plays no part.
  // A stopped process is passed over even with a matching signal queued.
  for (auto& kv : s_procs) {
    Proc* p = kv.second.get();
    if (p == self || p->state == ProcState::Ended || p->state == ProcState::Stopped) continue;
    if (p->state == ProcState::Ready && !p->is_host) return p;
    if (p->state == ProcState::Blocked && HasMatch(p)) return p;
  }
  return nullptr;
}

void GiveBaton(Proc* to) {
  s_baton = to->id;
  to->cv.notify_all();
}

// `self` gives up the baton. Returns false when nobody else can run and
// `self` is the host (its Receive then returns null).
bool PassOn(Proc* self) {
  if (Proc* next = PickRunnable(self)) {
    GiveBaton(next);
    return true;
  }
  if (self->is_host) return false;
  if (s_host && s_host->state == ProcState::Blocked) {
    // Nobody can run and the host has no matching signal, so it is woken to return null from
    // Receive. Without this all threads would wait forever.
    s_host->wake_null = true;
    GiveBaton(s_host);
    return true;
  }
  // Nobody waits for the baton: the host is not inside the RTOS (teardown).
  s_baton = 0;
  if (s_host) s_host->cv.notify_all();
  return true;
}

void WaitBaton(std::unique_lock<std::mutex>& lk, Proc* self) {
  // The caller's lock is released while waiting and held again on return. A killed process also
  // gets through without the baton, so that it can unwind.
  self->cv.wait(lk, [&] { return s_baton == self->id || (self->killed && !self->is_host); });
}

SIGNAL* TakeMatch(Proc* self) {
  for (auto it = self->queue.begin(); it != self->queue.end(); ++it) {
    if (Matches(self->sel, SigNo(*it))) {
      SIGNAL* s = *it;
      self->queue.erase(it);
      s_bufs[s].owner = self->id;
      return s;
    }
  }
  return nullptr;
}

void ProcessMain(Proc* p) {
  {
    std::unique_lock<std::mutex> lk(s_mu);
    t_self = p;
    WaitBaton(lk, p);
    // Killed before its first turn: the entry function is never called, and the baton goes
    // straight back to the killer waiting in Kill.
    if (p->killed) {
      p->state = ProcState::Ended;
      if (p->killer) GiveBaton(s_procs[p->killer].get());
      return;
    }
    p->state = ProcState::Running;
  }
  try {
    p->entry();
  } catch (ProcessKilled&) {
    // a normal end
  } catch (...) {
    std::exception_ptr e = std::current_exception();
    bool handled = false;
    // Entry and handler both run without s_mu, so they may call the RTOS. A handler that itself
    // throws counts as not having handled the exception.
    if (s_exc_handler) {
      try {
        handled = s_exc_handler(e, p->name);
      } catch (...) {
        handled = false;
      }
    }
    if (!handled) RtosViolation("exception escaped process", p->name);
  }
  std::unique_lock<std::mutex> lk(s_mu);
  p->state = ProcState::Ended;
  // A killed process must return the baton to its killer, which waits for exactly that; a process
  // that ended by itself lets PassOn choose the next one.
  if (p->killed && p->killer && s_procs.count(p->killer)) {
    GiveBaton(s_procs[p->killer].get());
  } else {
    PassOn(p);
  }
}

Proc* Find(PROCESS pid) {
  auto it = s_procs.find(pid);
  return it == s_procs.end() ? nullptr : it->second.get();
}

}  // namespace

PROCESS StartProcess(const std::string& name, std::function<void()> entry, u32 stack, u32 prio) {
  std::unique_lock<std::mutex> lk(s_mu);
  SelfLocked();
  auto p = std::make_unique<Proc>();
  p->id = s_next_id++;
  p->name = name;
  p->stack = stack;
  p->prio = prio;
  p->entry = std::move(entry);
  Proc* raw = p.get();
  s_procs[raw->id] = std::move(p);
  // The new thread waits for the baton in ProcessMain, so entry does not start until the caller
  // gives its turn up. The raw pointer stays valid because the map holds the Proc through a
  // unique_ptr.
  raw->th = std::thread(ProcessMain, raw);
  return raw->id;
}

PROCESS HostProcess() {
  std::unique_lock<std::mutex> lk(s_mu);
  return SelfLocked()->id;
}

void Kill(PROCESS pid) {
  std::unique_lock<std::mutex> lk(s_mu);
  Proc* self = SelfLocked();
  Proc* p = Find(pid);
  // Unknown, already ended, host and own ids are ignored; waiting for oneself to end would never
  // return.
  if (!p || p == self || p->is_host || p->state == ProcState::Ended) return;
  p->killed = true;
  p->killer = self->id;
  p->cv.notify_all();
  // The killed process unwinds while the killer waits, so the two never run
  // at the same time.
  s_baton = p->id;
  self->cv.wait(lk, [&] { return p->state == ProcState::Ended && s_baton == self->id; });
}

void RtosTeardown() {
  // The ids are collected first and the lock dropped, because Kill locks s_mu itself and a
  // std::mutex cannot be locked twice by one thread.
  std::vector<PROCESS> ids;
  {
    std::unique_lock<std::mutex> lk(s_mu);
    for (auto& kv : s_procs)
      if (!kv.second->is_host) ids.push_back(kv.first);
  }
  for (PROCESS id : ids) Kill(id);
  std::unique_lock<std::mutex> lk(s_mu);
  for (auto& kv : s_procs) {
    // Processes that ended by themselves were skipped by Kill but still own a joinable thread.
    // Joining must precede s_procs.clear(), since destroying a joinable std::thread terminates the
    // program.
    if (kv.second->th.joinable()) {
      lk.unlock();
      kv.second->th.join();
      lk.lock();
    }
  }
  s_procs.clear();
  s_bufs.clear();
  s_freed.clear();
  s_host = nullptr;
  t_self = nullptr;
  s_baton = 0;
  // Ids start over, so a PROCESS value kept from before the teardown may name a different process
  // later. Captured debug lines are left alone; ClearDebugLines drops them.
  s_next_id = 1;
  s_us_offset = 0;
  s_exc_handler = nullptr;
}

// An unknown id reads as Ended, so callers cannot tell it from a process that has finished.
ProcState StateOf(PROCESS pid) {
  std::lock_guard<std::mutex> g(s_mu);
  Proc* p = Find(pid);
  return p ? p->state : ProcState::Ended;
}
std::string NameOf(PROCESS pid) {
  std::lock_guard<std::mutex> g(s_mu);
  Proc* p = Find(pid);
  return p ? p->name : std::string();
}
u32 StackOf(PROCESS pid) {
  std::lock_guard<std::mutex> g(s_mu);
  Proc* p = Find(pid);
  return p ? p->stack : 0;
}
u32 PriorityOf(PROCESS pid) {
  std::lock_guard<std::mutex> g(s_mu);
  Proc* p = Find(pid);
  return p ? p->prio : 0;
}
size_t QueueLength(PROCESS pid) {
  std::lock_guard<std::mutex> g(s_mu);
  Proc* p = Find(pid);
  return p ? p->queue.size() : 0;
}
SIGSELECT SignalNumber(const SIGNAL* sig) { return sig ? SigNo(sig) : 0; }
size_t LiveSignals() {
  std::lock_guard<std::mutex> g(s_mu);
  return s_bufs.size();
}
void SetProcessExceptionHandler(ProcessExceptionHandler h) {
  std::lock_guard<std::mutex> g(s_mu);
  s_exc_handler = std::move(h);
}
void SetUsClockOffset(u32 offset) { s_us_offset = offset; }

std::vector<std::string> DebugLines() {
  std::lock_guard<std::mutex> g(s_dbg_mu);
  return s_dbg;
}
void ClearDebugLines() {
  std::lock_guard<std::mutex> g(s_dbg_mu);
  s_dbg.clear();
}
bool DebugContains(const std::string& text) {
  std::lock_guard<std::mutex> g(s_dbg_mu);
  for (const std::string& s : s_dbg)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace sim

// ---------------------------------------------------------------- module side

namespace rtos {

using sim::Buf;

SIGNAL* Alloc(u32 size, SIGSELECT signo) {
  std::lock_guard<std::mutex> g(sim::s_mu);
  sim::Proc* self = sim::SelfLocked();
  // The smallest listed size that fits is used: 40 bytes become 64, and 0 becomes 8, which still
  // has room for the signal number. Above 0x1000 nothing fits and the result is null.
  u32 rounded = 0;
  for (u32 s : sim::kSignalSizes) {
    if (size <= s) {
      rounded = s;
      break;
    }
  }
  if (rounded == 0) {
    sim::RtosViolation("signal too large", std::to_string(size) + " bytes");
    return nullptr;
  }
  Buf b;
  // The trailing () zeroes the storage, so a new signal holds nothing but its number in the first
  // word.
  b.storage.reset(new u64[rounded / 8]());
  b.requested = size;
  b.rounded = rounded;
  b.owner = self->id;
  SIGNAL* s = reinterpret_cast<SIGNAL*>(b.storage.get());
  std::memcpy(b.storage.get(), &signo, sizeof signo);
  // The heap may reuse a freed address; leaving it in s_freed would misreport a later foreign free
  // as a double free.
  sim::s_freed.erase(s);
  sim::s_bufs[s] = std::move(b);
  return s;
}

void Send(SIGNAL** sig, PROCESS to) {
  std::lock_guard<std::mutex> g(sim::s_mu);
  sim::Proc* self = sim::SelfLocked();
  if (!sig || !*sig) {
    sim::RtosViolation("send of null signal", "");
    return;
  }
  auto it = sim::s_bufs.find(*sig);
  if (it == sim::s_bufs.end() || it->second.owner != self->id) {
    sim::RtosViolation("send of buffer not owned", self->name);
    return;
  }
  sim::Proc* dst = sim::Find(to);
  if (!dst || dst->state == sim::ProcState::Ended) {
    sim::RtosViolation("send to unknown process", std::to_string(to));
    // The buffer is dropped and the caller's pointer cleared, as after a successful send. For a
    // buffer not owned, above, the pointer stays as it was.
    sim::s_bufs.erase(it);
    *sig = nullptr;
    return;
  }
  // Ownership moves on sending, before the target has received anything, so the sender may no
  // longer send or free the buffer. The target is not run here; it gets its turn once the baton is
  // passed on.
  it->second.owner = dst->id;
  it->second.sender = self->id;
  dst->queue.push_back(*sig);
  *sig = nullptr;
}

SIGNAL* Receive(const SIGSELECT* sel) {
  std::unique_lock<std::mutex> lk(sim::s_mu);
  sim::Proc* self = sim::SelfLocked();
  self->sel = sim::CopySel(sel);
  for (;;) {
    if (self->killed && !self->is_host) throw sim::ProcessKilled();
    if (SIGNAL* s = sim::TakeMatch(self)) {
      self->state = sim::ProcState::Running;
      return s;
    }
    self->state = sim::ProcState::Blocked;
    // False comes back only for the host with nobody else able to run, so it gets null at once
    // instead of waiting.
    if (!sim::PassOn(self)) {
      self->state = sim::ProcState::Running;
      return nullptr;
    }
    sim::WaitBaton(lk, self);
    if (self->killed && !self->is_host) throw sim::ProcessKilled();
    self->state = sim::ProcState::Running;
    if (self->wake_null) {
      self->wake_null = false;
      // The queue is checked once more before null is returned, so a matching signal is not left
      // behind.
      if (SIGNAL* s = sim::TakeMatch(self)) return s;
      return nullptr;
    }
  }
}

PROCESS Sender(SIGNAL** sig) {
  std::lock_guard<std::mutex> g(sim::s_mu);
  if (!sig || !*sig) return 0;
  auto it = sim::s_bufs.find(*sig);
  return it == sim::s_bufs.end() ? 0 : it->second.sender;
}

u32 SigSize(SIGNAL** sig) {
  std::lock_guard<std::mutex> g(sim::s_mu);
  if (!sig || !*sig) return 0;
  auto it = sim::s_bufs.find(*sig);
  return it == sim::s_bufs.end() ? 0 : it->second.requested;
}

void FreeBuf(SIGNAL** sig) {
  std::lock_guard<std::mutex> g(sim::s_mu);
  sim::Proc* self = sim::SelfLocked();
  if (!sig || !*sig) {
    sim::RtosViolation("free of null signal", "");
    return;
  }
  auto it = sim::s_bufs.find(*sig);
  if (it == sim::s_bufs.end()) {
    sim::RtosViolation(sim::s_freed.count(*sig) ? "double free" : "foreign free", self->name);
    return;
  }
  if (it->second.owner != self->id) {
    sim::RtosViolation("foreign free", self->name);
    return;
  }
  sim::s_freed.insert(*sig);
  sim::s_bufs.erase(it);
  *sig = nullptr;
}

PROCESS CurrentProcess() {
  std::lock_guard<std::mutex> g(sim::s_mu);
  return sim::SelfLocked()->id;
}

void Stop(PROCESS pid) {
  std::unique_lock<std::mutex> lk(sim::s_mu);
  sim::Proc* self = sim::SelfLocked();
  sim::Proc* p = sim::Find(pid);
  if (!p || p->state == sim::ProcState::Ended) return;
  if (p != self) {
    p->state = sim::ProcState::Stopped;
    return;
  }
  if (self->is_host) {
    sim::RtosViolation("host stopped itself", "");
    return;
  }
  self->state = sim::ProcState::Stopped;
  sim::PassOn(self);
  // Waits for the kill alone, not for the baton: a process that stopped itself does not resume,
  // and leaves by the exception.
  self->cv.wait(lk, [&] { return self->killed; });
  throw sim::ProcessKilled();
}

// Moves simulated time forward instead of sleeping, and does not itself pass the baton.
void Delay(OSTIME ticks) { sim::Clock::Advance((u64)ticks * sim::Clock::kTicksPerMs); }

// The cast wraps at 32 bits: with offset 0xFFFFFFF0, a clock at 0x20 microseconds reads 0x10.
u32 UsClock() { return (u32)(sim::Clock::Now() / sim::Clock::kTicksPerUs + sim::s_us_offset); }

}  // namespace rtos

extern "C" void dbgprintf(const char* fmt, ...) {
  if (!fmt) return;
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  // The first vsnprintf, which measures the text, uses up ap, so the second needs its own copy.
  // The extra byte is for the terminating null and is trimmed afterwards. An empty or failed
  // format still adds an empty entry.
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string text;
  if (n > 0) {
    text.resize((size_t)n + 1);
    std::vsnprintf(&text[0], (size_t)n + 1, fmt, ap2);
    text.resize((size_t)n);
  }
  va_end(ap2);
  if (std::getenv("SIM_DEBUG")) std::fputs(text.c_str(), stderr);
  std::lock_guard<std::mutex> g(sim::s_dbg_mu);
  sim::s_dbg.push_back(std::move(text));
}
