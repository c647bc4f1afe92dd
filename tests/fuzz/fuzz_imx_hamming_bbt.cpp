// The table pair that the i.MX27 NFC member of the Hamming table schemes
// reads back at power-up from page 0 of the top four blocks: the Bbt0
// bitmap, the main or mirror marker and the controller's Hamming codes; the
// main table on block 63 and the mirror on 62, as a clean device holds
// them. Partitions 0..29 and 30..59, both skip-mapped.
#include "tests/fuzz/FuzzRig.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"

namespace {

fuzz::DeviceTable Table() {
  fuzz::Settings s = {{"bad block detection", 2}};
  for (const auto& p : bbt0test::PartitionSettings({{0, 29, 27}, {30, 59, 28}})) s.push_back(p);
  return fuzz::DeviceTable{0x10E, s, {{63, 0}, {62, 0}}, 6};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
