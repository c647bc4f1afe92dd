// The HUMAX UBI scheme's header in block 0 of the image: besides the
// partition entries it reads each partition's image sequence bytes at an
// offset the entry's start decides, on the small device.
#include "tests/fuzz/FuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ImageTable t{
      0xFA, bbmtest::Geometry::Small(), {}, 64, 0, 2048 + 64, {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {63, 7}}};
  fuzz::RunImageTable(t, data, size);
  return 0;
}
