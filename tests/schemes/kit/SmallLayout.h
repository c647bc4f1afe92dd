// The engine's block layout of the bench's small description (64 blocks of
// 8 pages of 2048 + 64 bytes), for rec.sects. UseSmallDevice gives the host
// this layout but leaves the engine on this build's one, so a pre-programmed
// block (read with the engine's layout) past the small image gets FF pages.
#pragma once
#include "platform/types.h"
#include "tests/schemes/kit/EngineFixture.h"

namespace enginetest {

inline DEVSECTORS* SmallDeviceSectors() {
  static DEVSECTORS e[64];
  for (u32 i = 0; i < 64; ++i) e[i] = DEVSECTORS{i * 8 * 2112, i * 8 * 2112 + 8 * 2112 - 1};
  return e;
}

}  // namespace enginetest
