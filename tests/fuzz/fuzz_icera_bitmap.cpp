// The bad-block bitmaps that "BBM ICERA 4bit ECC" reads back at power-up
// from page 1 of its header copies (two of them, blocks 0 and 1): a bit a
// block, each 528-byte piece under the spare area's parity, taken only when
// every copy passes its check.
#include "tests/fuzz/FuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t{0xF0,
                                   {{"bad block detection", 2},
                                    {"ICERA: Header Copies", 2},
                                    {"ICERA: Max BB in Header Area", 0}},
                                   {{0, 1}, {1, 1}},
                                   20};
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
