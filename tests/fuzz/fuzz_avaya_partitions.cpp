// The Avaya skip scheme's partition settings, from which it builds the
// program map and each socket's partition header page: up to sixteen slots
// of "QMP Partition N Start", "End" and "Length", on the small device with
// bad blocks on three sockets.
//
// Input: per slot 13 bytes, a presence byte (bit 0 Start, bit 1 End, bit 2
// Length given) and the three values, 32-bit little-endian.
#include <string>

#include "tests/fuzz/FuzzRig.h"

namespace {

u32 Le32(const uint8_t* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t kSlotBytes = 13;
  fuzz::ImageTable t{0x10B,
                     bbmtest::Geometry::Small(),
                     {},
                     64,
                     0,
                     0,
                     {{0, 0}, {0, 1}, {1, 0}, {9, 3}, {63, 7}},
                     {},
                     {{3}, {}, {0, 10, 11}, {62}}};
  static const char* const kWhat[3] = {"Start", "End", "Length"};
  for (size_t n = 0; n < 16 && (n + 1) * kSlotBytes <= size; ++n) {
    const uint8_t* slot = data + n * kSlotBytes;
    for (u32 k = 0; k < 3; ++k)
      if ((slot[0] >> k & 1) != 0)
        t.settings.push_back({"QMP Partition " + std::to_string(n + 1) + " " + kWhat[k], Le32(slot + 1 + 4 * k)});
  }
  fuzz::RunImageTable(t, data, size);
  return 0;
}
