// The DBBT pages that Generic MPF NFC IMX28 BBT reads back at power-up from
// the DBBT blocks: the header page (signature, list count, entry count) on
// page 0 of block 4 and a list page (the count and the listed blocks, in
// either of the two list forms) on page 4 of block 5, the next the scan
// reads. FCB blocks 0..3, DBBT blocks 4..7, the partition 8..63.
#include "tests/fuzz/FuzzRig.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"

namespace {

fuzz::DeviceTable Table() {
  fuzz::Settings s = {{"bad block detection", 2}};
  for (const auto& p : bbt0test::PartitionSettings({{0, 3, 4}, {4, 7, 4}, {8, 63, 50}})) s.push_back(p);
  return fuzz::DeviceTable{0x119, s, {{4, 0}, {5, 4}}, 6};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
