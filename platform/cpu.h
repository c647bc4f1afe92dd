// Processor services: special registers, cache and interrupt mask.
#pragma once
#include "platform/types.h"

// Internal memory map register: the internal-register base in the upper 16
// bits, part and mask numbers in the lower 16 (callers clear them).
u32 ReadImmr();
// Processor version register.
u32 ReadPvr();
// Writes back the data cache over [addr, addr + len).
void FlushDCache(const void* addr, u32 len);
// Masks interrupts and returns the previous state for IrqRestore.
u32 IrqSave();
void IrqRestore(u32 state);
