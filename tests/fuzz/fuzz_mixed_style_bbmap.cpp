// The bad-block map that "Mixed style Multiple Partition" reads back at
// power-up from its BB map partition: page 0 of blocks 30 and 31, the two
// copies of the table (signature, per-unit bitmaps and their parity). Four
// partitions: skip, plain, BB map in place and BB map with skip.
#include <string>

#include "tests/fuzz/FuzzRig.h"

namespace {

fuzz::DeviceTable Table() {
  fuzz::Settings s = {{"bad block detection", 2}};
  const u32 parts[4][4] = {{0, 19, 18, 1}, {20, 29, 10, 0}, {30, 39, 2, 3}, {40, 63, 2, 2}};
  for (u32 n = 1; n <= 16; ++n) {
    const bool used = n <= 4;
    const std::string p = "QMP Partition " + std::to_string(n) + " ";
    s.push_back({p + "Start", used ? parts[n - 1][0] : 0xFFFFFFFFu});
    s.push_back({p + "End", used ? parts[n - 1][1] : 0xFFFFFFFFu});
    s.push_back({p + "Length", used ? parts[n - 1][2] : 0});
    if (used) s.push_back({p + "Style", parts[n - 1][3]});
  }
  return fuzz::DeviceTable{0x9C, s, {{30, 0}, {31, 0}}, 6};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
