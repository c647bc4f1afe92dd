// The main table that ST Skip Bad Blocks reads back from the top block at
// power-up: the bitmap page (page 0) and the signature page (the last
// page), each with its codes; the mirror below it left erased.
#include "tests/fuzz/FuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t{0x11D, {{"bad block detection", 2}}, {{63, 0}, {63, 7}}, 6};
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
