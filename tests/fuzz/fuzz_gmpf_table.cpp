// The table read-back of the bad-block-table framework, shared by its table
// members: the test member (which reads its own tables, as the framework's
// tests use it) on page 0 of its main and mirror table blocks 63 and 62:
// the two-bit codes a block, the signature and the version. Partitions
// 0..29, 30..59 and the table partition 60..63.
#include "tests/fuzz/FuzzRig.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/BbtTestMember.h"

namespace {

fuzz::DeviceTable Table() {
  bbttest::BBMgr_GMPF_TestMember::Register();
  fuzz::Settings s = {{"bad block detection", 2}};
  for (const auto& p : bbt0test::PartitionSettings({{0, 29, 27}, {30, 59, 28}, {60, 63, 2}})) s.push_back(p);
  return fuzz::DeviceTable{bbttest::kTestMemberId, s, {{63, 0}, {62, 0}}, 6};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DeviceTable t = Table();
  bbttest::BBMgr_GMPF_TestMember::own_blocks.clear();
  fuzz::RunDeviceTable(t, data, size);
  return 0;
}
