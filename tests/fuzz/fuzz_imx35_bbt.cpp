// The table that the i.MX35 member of the bad-block-table framework reads
// back at power-up, in the NFC interleaved page (four units of 512 data and
// 16 spare bytes, each with its Reed-Solomon code): the bitmap, the marker
// in unit 0's spare; the main table on page 0 of block 63 and the mirror
// on block 62. Partitions 0..29, 30..59 and the table partition 60..63.
#include "tests/fuzz/FuzzRig.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"

namespace {

fuzz::DeviceTable Table() {
  fuzz::Settings s = {{"bad block detection", 2}};
  for (const auto& p : bbt0test::PartitionSettings({{0, 29, 27}, {30, 59, 28}, {60, 63, 2}})) s.push_back(p);
  return fuzz::DeviceTable{0xDC, s, {{63, 0}, {62, 0}}, 6};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
