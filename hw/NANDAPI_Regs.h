// What the three parts of the hardware layer share: the bits of the
// sequencer's control and start registers, and the error raise of the layer.
#pragma once
#include "platform/types.h"

// SM_CTRL bits.
constexpr u32 SM_CTRL_BUSY = 0x1;
constexpr u32 SM_CTRL_DUT_TIMEOUT = 0xF0;
constexpr u32 SM_CTRL_PROGRAM = 0x100;
constexpr u32 SM_CTRL_COMPARE = 0x200;
constexpr u32 SM_CTRL_COMPARE_ALT = 0x400;
constexpr u32 SM_CTRL_RESET = 0x10000;
constexpr u32 SM_CTRL_DATA_INPUT = 0x20000;

// Start register: the second buffer's flag (and address set 2).
constexpr u32 SM_START_SECOND = 0x20000000;

#define NAND_ERROR(code, text) ExceptionThrow((code), __LINE__, "NANDAPI", (text))
