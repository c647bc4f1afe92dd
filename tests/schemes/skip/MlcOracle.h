// The pages of logical block 0 that the fixed-page MLC schemes leave out
// (never programmed, handed out as null), written out for the rig tests and
// the whole jobs.
#pragma once
#include <set>

#include "platform/types.h"

namespace mlcoracle {

// 0x62.
inline const std::set<u32> kMlcOut = {2, 3, 4, 5, 126, 127};
// 0x8A, 0xB0 and 0xBA.
inline const std::set<u32> kMlc2Out = {4, 5, 6, 7, 8, 9, 126, 127};

}  // namespace mlcoracle
