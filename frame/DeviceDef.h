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

}  // namespace devdef
