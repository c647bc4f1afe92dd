// The UBI image schemes' header in block 0 of the image: the partition
// count, sixteen-byte entries and the UBI flags, on the small device.
#include "tests/fuzz/FuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ImageTable t{
      0x11A, bbmtest::Geometry::Small(), {}, 64, 0, 2048 + 64, {{0, 0}, {0, 1}, {1, 0}, {63, 7}}};
  fuzz::RunImageTable(t, data, size);
  return 0;
}
