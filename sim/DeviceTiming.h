// Timing of a simulated NAND device, in one place: the busy times the model
// applies (virtual ticks, kept small so that tests run fast and raisable to
// force time-outs), and the real device's times from which a job's duration
// on real hardware is estimated from the device counters.
#pragma once
#include "platform/types.h"

namespace sim {

struct NandCounters;

struct DeviceTiming {
  // Busy times in ticks of the virtual clock.
  u64 t_reset = 5;
  u64 t_read = 5;
  u64 t_prog = 20;
  u64 t_erase = 50;

  // Real-device times, nanoseconds.
  u64 cycle_ns = 25;
  u64 tr_ns = 25000;
  u64 tprog_ns = 200000;
  u64 tbers_ns = 2000000;
  u64 trst_ns = 5000;

  // cycles x cycle + reads x tR + programs x tPROG + erases x tBERS + resets x tRST, in ns.
  u64 EstimatedTime(const NandCounters& c) const;
};

}  // namespace sim
