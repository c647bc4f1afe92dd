// The IM file of the MediaTek WCT V310 scheme (0xE8) at the start of the
// image, on the small device (64 blocks of 8 pages of 2048 + 64, at most 4
// bad): the input's first 2048 bytes are page 0's main area (the header
// words, the region and image tables and the control information wherever
// the header puts them); each further 256 bytes go to the start of blocks
// 16, 17, ... 27, where the valid file's FS image keeps its disk headers
// and entries. Block 4 carries the code image's CBR count (1) at byte 20.
// The sockets list none, 4, 8 and 41, and 63 as bad (the valid file's own
// test lists), so the replacement paths run on the blocks the tables name.
#include <algorithm>

#include "platform/endian.h"
#include "tests/fuzz/FuzzRig.h"

namespace {

constexpr size_t kPage = 2112, kBlock = 8 * kPage, kMain = 2048;
constexpr size_t kFirstDisk = 16, kDisks = 12;
constexpr size_t kDiskBytes = 256;  // a disk header and up to 52 entries

fuzz::ImageTable Table() {
  std::vector<u8> cbr(4);
  st_le32(cbr.data(), 1);
  // Region 0's layout page, code image 0's pages and its code map, the
  // disks' table and data blocks, the re-mark block and the last block
  // the scheme programs.
  return fuzz::ImageTable{0xE8, bbmtest::Geometry::Small(), {}, 64, 0, kMain,
                          {{0, 0}, {1, 1}, {2, 0}, {4, 0}, {4, 2}, {4, 3}, {8, 0}, {17, 0}, {18, 0}, {21, 7}, {23, 0}, {24, 1}, {59, 7}},
                          {{4 * kBlock + 20, cbr}},
                          {{}, {4}, {8, 41}, {63}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ImageTable t = Table();
  t.fixed.resize(1);
  for (size_t d = 0; d < kDisks && kMain + d * kDiskBytes < size; ++d) {
    const uint8_t* at = data + kMain + d * kDiskBytes;
    t.fixed.push_back({(kFirstDisk + d) * kBlock, std::vector<u8>(at, at + std::min(kDiskBytes, size - kMain - d * kDiskBytes))});
  }
  fuzz::RunImageTable(t, data, size);
  return 0;
}
