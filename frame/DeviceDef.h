// This build's device: a 1-Gbit NAND flash with an 8-bit bus, 1024 blocks of
// 64 pages of 2048 + 64 bytes, at most 20 factory bad blocks, 48-pin TSOP.
#pragma once
#include "frame/DevRecords.h"

namespace devdef {

constexpr u32 kNumPins = 48;
constexpr u32 kNumBlocks = 1024;
constexpr u32 kPagesPerBlock = 64;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kBlockBytes = kPagesPerBlock * kPageBytes;  // 135168

// Entry i of the block list: the image bytes of block i.
constexpr DEVSECTORS SectorOf(u32 i) {
  return DEVSECTORS{i * kBlockBytes, i * kBlockBytes + kBlockBytes - 1};
}

// Not const: the engine writes device_id when it switches die.
extern DEVPARMS _parms;
extern const DEVPINS _pins[kNumPins];
extern const DEVSECTORS (&_sects)[kNumBlocks];
extern const StdNandParamsPins alg_params;

// Socket adapters the engine treats specially, by DEVPARMS::adapter_id.
// The lists are configuration data of the programmer's adapter range; this
// build's adapter is on none of them.
struct AdapterTable {
  static constexpr u32 kCeSwitchCount = 24;
  // Adapters that switch chip enable per socket.
  u32 ce_switch[kCeSwitchCount];
  // The adapter whose spare-enable pin must be PIN_A9 ("W318").
  u32 spare_enable_a9;
  // Adapters on which power-up does not drive PIN_A19 low.
  u32 keep_a19[2];
};
extern const AdapterTable adapters;

bool AdapterSwitchesCe(u32 adapter_id);
bool AdapterNeedsSpareEnableA9(u32 adapter_id);
bool AdapterKeepsA19(u32 adapter_id);

}  // namespace devdef
