// The marks that Skip MTK8636 reads back with the engine's page-check scan:
// main bytes 1024 and 1025 of pages 0 and 1 of every block (four input
// bytes a block, from block 0; 0x00 makes a block bad), then a plain skip
// over what the scan found.
#include <utility>
#include <vector>

#include "tests/fuzz/FuzzRig.h"

namespace {

fuzz::DeviceTable Table() {
  std::vector<std::pair<u32, u32>> pages;
  for (u32 b = 0; b < 64; ++b)
    for (u32 p = 0; p < 2; ++p) pages.push_back({b, p});
  fuzz::DeviceTable t{0x122, {{"bad block detection", 1}}, pages, 6};
  t.part_bytes = 2;
  t.part_at = 1024;
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
