/*
 * Converts counted bus cycles, page operations, erases and resets into nanoseconds, weighting each
 * by its real-device time.
 */
#include "sim/DeviceTiming.h"

#include "sim/NandCounters.h"

namespace sim {

u64 DeviceTiming::EstimatedTime(const NandCounters& c) const {
  u64 cycles = c.cmd_cycles + c.addr_cycles + c.din_cycles + c.dout_cycles;
  return cycles * cycle_ns + c.pages_read * tr_ns + c.pages_programmed * tprog_ns +
         c.blocks_erased * tbers_ns + c.resets * trst_ns;
}

}  // namespace sim
