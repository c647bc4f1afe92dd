// The SG table copy that Skip_SG_BBT_MPF_V2 reads back from the top block
// at power-up, in its BCH layout: the header page (the count of listed
// blocks) and the bitmap page, each kilobyte followed by its parity; the
// mirror below it left erased. Three partitions of 18 data blocks.
#include <string>

#include "tests/fuzz/FuzzRig.h"

namespace {

fuzz::DeviceTable Table() {
  fuzz::Settings s = {{"Hardware ECC", 0}, {"Check BB Marker In DataFile", 0}, {"bad block detection", 2}};
  const u32 parts[3][3] = {{0, 19, 18}, {20, 39, 18}, {40, 59, 18}};
  for (u32 n = 0; n < 16; ++n) {
    const std::string base = "QMP Partition " + std::to_string(n + 1) + " ";
    s.push_back({base + "Start", n < 3 ? parts[n][0] : 0xFFFFFFFFu});
    s.push_back({base + "End", n < 3 ? parts[n][1] : 0xFFFFFFFFu});
    s.push_back({base + "Length", n < 3 ? parts[n][2] : 0xFFFFFFFFu});
    s.push_back({base + "Attribute", 0});
  }
  return fuzz::DeviceTable{0x110, s, {{63, 0}, {63, 1}}, 6};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
