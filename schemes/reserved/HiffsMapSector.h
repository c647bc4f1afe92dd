// The 512-byte map sector of the HiFFS schemes: which block of the reserve
// area serves as what. All values are little-endian:
//   0..3     magic 0E C7 B3 5D
//   4..7     sequence number of the sector
//   8..11    page number of the sector within its table copy
//   12..491  120 slots of 4 bytes
//   492..507 zero
//   508..511 HiffsChecksum of bytes 0..507
#pragma once
#include "platform/types.h"

namespace reserved {

class HiffsMapSector {
 public:
  enum : u32 {
    kBytes = 512,
    kSlots = 120,
    // Slot values.
    kFree = 0x00FFFFFFu,      // reserve block not in use
    kMapBlock = 0x00FFFFFCu,  // holds a copy of the map
    kBad = 0x00FFFFF9u,       // bad on this socket
    kNoBlock = 0xFFFFFFFFu    // past the area
  };
  // The sector at out (kBytes), from kSlots slot values.
  static void Build(u8* out, u32 sequence, u32 page, const u32* slots);
};

}  // namespace reserved
