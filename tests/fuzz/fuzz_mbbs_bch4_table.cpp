// The table pair that the MBBS BCH4 scheme reads back at power-up from page 0
// of its two top blocks, in the BCH4 page layout (the units' codes between
// the data): the signature, the version and two bits a block. Partition 0
// in place (0..8), partition 1 skip-mapped (9..58).
#include <string>

#include "tests/fuzz/FuzzRig.h"

namespace {

fuzz::DeviceTable Table() {
  fuzz::Settings s = {{"bad block detection", 2}};
  const u32 parts[2][3] = {{0, 6, 9}, {9, 40, 50}};
  for (u32 i = 0; i < 2; ++i) {
    const std::string base = "ALG_MBBS: Partition " + std::to_string(i) + " ";
    s.push_back({base + "Start", parts[i][0]});
    s.push_back({base + "Length", parts[i][1]});
    s.push_back({base + "Size", parts[i][2]});
  }
  return fuzz::DeviceTable{0xF9, s, {{63, 0}, {62, 0}}, 6};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
