// What a simulated NAND device has done, counted apart from virtual time.
#pragma once
#include "platform/types.h"

namespace sim {

struct NandCounters {
  u64 pages_read = 0;
  u64 pages_programmed = 0;
  u64 blocks_erased = 0;
  u64 resets = 0;
  u64 id_reads = 0;
  u64 status_polls = 0;
  u64 cmd_cycles = 0;
  u64 addr_cycles = 0;
  u64 din_cycles = 0;
  u64 dout_cycles = 0;
};

}  // namespace sim
