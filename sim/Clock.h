// The simulator's one virtual clock. One tick stands for 100 ns. It moves only
// through bus accesses and delays, never with wall time, so every run of the
// same job gives the same trace.
#pragma once
#include "platform/types.h"

namespace sim {

extern u64 g_ticks;

struct Clock {
  static constexpr u64 kTicksPerUs = 10;
  static constexpr u64 kTicksPerMs = 10000;
  static u64 Now() { return g_ticks; }
  static void Advance(u64 n) { g_ticks += n; }
  static void Reset() { g_ticks = 0; }
};

}  // namespace sim
