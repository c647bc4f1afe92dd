// The main-area marks that "QMP with Special BB Mark" reads back with the
// engine's page-check scan, where its settings say: the input's first eight
// bytes are the four settings (16-bit little-endian: the first page, the
// pages, the location and the bytes of the mark, each as the host would
// pass it), then eight bytes at the mark's location on every page of every
// block from block 0, the rest of each page erased. Partitions 0..31 and
// 32..63, both skip-mapped.
#include <utility>
#include <vector>

#include "platform/endian.h"
#include "tests/fuzz/FuzzRig.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"

namespace {

const size_t kHead = 8;
const u32 kMarkBytes = 8;

fuzz::DeviceTable Table(const uint8_t* head) {
  const char* const names[4] = {"BBM location Page within Block", "BBM location Pages", "BBM location in Main Area",
                                "BBM bytes in Main Area"};
  fuzz::Settings s = {{"bad block detection", 1}};
  for (u32 k = 0; k < 4; ++k) s.push_back({names[k], ld_le16(head + 2 * k)});
  for (const auto& p : bbt0test::PartitionSettings({{0, 31, 28}, {32, 63, 28}})) s.push_back(p);
  std::vector<std::pair<u32, u32>> pages;
  for (u32 b = 0; b < 64; ++b)
    for (u32 p = 0; p < 8; ++p) pages.push_back({b, p});
  fuzz::DeviceTable t{0xDB, s, pages, 6};
  // The marks go where the location asks, inside the 2048-byte main area.
  const u32 at = ld_le16(head + 4);
  t.part_at = at <= 2048 - kMarkBytes ? at : 0;
  t.part_bytes = kMarkBytes;
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  fuzz::RunDeviceTable(Table(data), data + kHead, size - kHead);
  return 0;
}
