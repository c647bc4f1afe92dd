// The DPS skip scheme's parameter page, page 0 of each of the image's last
// four programmed blocks: its block word and sixteen entries, moved per
// socket past the bad blocks, on the small device with a 32-block image.
#include "tests/fuzz/FuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bbmtest::Geometry geo = [] {
    bbmtest::Geometry g = bbmtest::Geometry::Small();
    g.img_blocks = 32;
    return g;
  }();
  static const fuzz::ImageTable t{0x54,
                                  geo,
                                  {},
                                  32,
                                  (size_t)28 * 8 * 2112,
                                  2112,
                                  {{0, 0}, {27, 7}, {28, 0}, {29, 0}, {31, 0}},
                                  {},
                                  {{1, 2, 3}, {}, {40}, {5, 30, 61}}};
  fuzz::RunImageTable(t, data, size);
  return 0;
}
