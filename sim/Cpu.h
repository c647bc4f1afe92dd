// Control side of the simulated processor services.
#pragma once
#include "platform/types.h"

namespace sim {

// Current interrupt-mask depth (0 = interrupts enabled).
int IrqDepth();
void CpuReset();

}  // namespace sim
