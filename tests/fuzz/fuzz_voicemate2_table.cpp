// The Voicemate2 scheme's address tables: the fuzzer's bytes are both the
// fixed table in image block 79 (its code block is 80), whose words each
// socket's copy moves into the management block, and the first dynamic
// region's table 0 in image block 524 (codes in 526), whose words each
// socket's copy moves to where the block they name landed. On 2048 blocks
// of 8 pages, with bad blocks in the management run, the table's region,
// the dynamic region and the device end.
#include <algorithm>
#include <vector>

#include "tests/fuzz/FuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bbmtest::Geometry geo = bbmtest::Geometry::With(2048, 8, 2048, 64, 8, 40);
  static const size_t kBlockBytes = (size_t)8 * 2112;
  static const size_t kDynTable = 524;
  fuzz::ImageTable t{0x33,
                     geo,
                     {},
                     600,  // through the first dynamic region's blocks 592 and 593
                     kDynTable * kBlockBytes,
                     kBlockBytes,
                     {{0, 0}, {65, 0}, {79, 0}, {79, 7}, {80, 0}},
                     {{79 * kBlockBytes, std::vector<u8>(data, data + std::min(size, kBlockBytes))}},
                     {{10, 66, 530}, {}, {67, 70, 2043}, {79, 525}},
                     // The host pads to this build's 1024 blocks of 64 pages,
                     // past the 2048 small blocks the scheme reads.
                     (u64)1024 * 64 * 2112,
                     100};
  fuzz::RunImageTable(t, data, size);
  return 0;
}
