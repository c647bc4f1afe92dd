/*
 * Simulates the processor's identity registers, cache flush and nested interrupt masking; IrqSave
 * returns the old depth, and IrqRestore expects those values back in reverse order.
 */
#include "platform/cpu.h"

#include "sim/Checker.h"
#include "sim/Cpu.h"

namespace {
int s_irq_depth = 0;
}

u32 ReadImmr() { return 0xFA200050u; }
u32 ReadPvr() { return 0x00500000u; }
void FlushDCache(const void*, u32) {}

u32 IrqSave() { return (u32)s_irq_depth++; }

void IrqRestore(u32 state) {
  if (s_irq_depth == 0 || state != (u32)(s_irq_depth - 1)) {
    sim::checker::Record("cpu", "unbalanced IrqRestore",
                         "depth " + std::to_string(s_irq_depth) + ", state " + std::to_string(state));
    if (s_irq_depth == 0) return;
  }
  // On a mismatch above depth zero, the caller's state still becomes the depth.
  s_irq_depth = (int)state;
}

namespace sim {
int IrqDepth() { return s_irq_depth; }
void CpuReset() { s_irq_depth = 0; }
}  // namespace sim
