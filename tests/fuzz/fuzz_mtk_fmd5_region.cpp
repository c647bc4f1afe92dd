// The FMD 5 region header of the MediaTek WCT scheme (0xB2) at the start of
// its FS partition in the image: head blocks, groups, entries, data blocks,
// the reserve and the mapping table's size, then one entry per block with
// its group. The code-block table in image block 1 is a valid one (64
// entries, entry i = i); the FS partition is P4 (20, 8) on this build's
// device.
#include "platform/endian.h"
#include "tests/fuzz/FuzzRig.h"

namespace {

fuzz::ImageTable Table() {
  const bbmtest::Geometry geo = bbmtest::Geometry::ThisBuild();
  const size_t block = (size_t)geo.pages * geo.PageBytes();
  fuzz::Settings s = {{"FMD Version", 0x500},          {"ECC Version", 0},
                      {"Feature set", 1},              {"Ex-Header Block", 0x00040003},
                      {"Ex-Header Addr", 1948},        {"Map Table Offset", geo.pages * 2048},
                      {"Max Partitions", 5}};
  const u32 parts[5][2] = {{2, 3}, {5, 2}, {7, 2}, {9, 3}, {20, 8}};
  for (u32 i = 0; i < 5; ++i) {
    const std::string n = "MTK Partition " + std::to_string(i) + " ";
    s.push_back({n + "Start", parts[i][0]});
    s.push_back({n + "Size", parts[i][1]});
    s.push_back({n + "Attribute", i == 4 ? 0x04u : 0u});
    s.push_back({n + "Max Blks", 0});
  }
  std::vector<u8> codes(4 + 4 * 64);
  st_le32(codes.data(), 64);
  for (u32 i = 0; i < 64; ++i) st_le32(codes.data() + 4 + 4 * i, i);
  return fuzz::ImageTable{0xB2, geo, s, 28, 20 * block, geo.PageBytes(),
                          {{2, 0}, {9, 1}, {20, 0}, {21, 0}, {26, 5}, {27, 63}},
                          {{block, codes}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ImageTable t = Table();
  fuzz::RunImageTable(t, data, size);
  return 0;
}
