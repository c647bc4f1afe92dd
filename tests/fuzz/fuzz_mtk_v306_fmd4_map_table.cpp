// The FMD 4 map table of the MediaTek WCT V306 scheme (0xB9, feature format
// 2), which it reads by its own path: at image byte M = one block + one
// page, the count L of FS blocks, then L region-table values that place
// each FS block in one of the two regions of 256 physical blocks from
// physical 64; the page below M is the pattern page. On this build's
// device (1024 blocks of 64 pages of 2048 + 64, at most 20 bad), the code
// partitions (2, 4), (6, 4), (12, 8) and the B-Image (22, 6), the FS area
// from logical 40. The sockets list none, 70, 64 and 330, and 5 as bad:
// fewer blocks in a region, its pattern block moved, the code blocks
// shifted.
#include "tests/fuzz/FuzzRig.h"

namespace {

fuzz::ImageTable Table() {
  const bbmtest::Geometry geo = bbmtest::Geometry::ThisBuild();
  const u32 page = geo.PageBytes(), block = geo.pages * page;
  fuzz::Settings s = {{"FMD Version", 0x400},
                      {"ECC Version", 0},
                      {"Feature set", 2},
                      {"Map Table Offset", block + page},
                      {"FielSystem Start Block", 40},
                      {"FielSystem Start Physical Block", 64},
                      {"FileSystem Physical number of Blocks", 512}};
  fuzz::WctPartitions(s, {{2, 4, 0}, {6, 4, 0}, {12, 8, 0}, {22, 6, 0x80}});
  // The boot page, the FOTA pages and a code block, which carry the
  // sockets' places (an image over the FS blocks would take tens of MB).
  return fuzz::ImageTable{0xB9, geo, s, 13, (size_t)block + page, 2 * (size_t)page,
                          {{2, 0}, {6, 0}, {6, 1}, {6, 2}, {12, 0}},
                          {},
                          {{}, {70}, {64, 330}, {5}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ImageTable t = Table();
  fuzz::RunImageTable(t, data, size);
  return 0;
}
