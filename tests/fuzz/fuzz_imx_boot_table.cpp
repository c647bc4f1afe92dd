// The i.MX boot table in image block 60 of Skip_MX31: the magic word and
// sixteen entries whose blocks the scheme patches per socket, on 64 blocks
// of 8 pages with at most 4 bad blocks.
#include "schemes/bbt/BBMgr_Skip_MX31.h"
#include "tests/fuzz/FuzzRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bbmtest::Geometry geo = bbmtest::Geometry::With(64, 8, 2048, 64, 8, 4);
  static const fuzz::ImageTable t{
      0x86, geo, {}, 64, (size_t)60 * 8 * 2112, BBMgr_Skip_MX31::kTableBytes, {{0, 0}, {10, 3}, {60, 0}, {61, 1}, {63, 7}}};
  fuzz::RunImageTable(t, data, size);
  return 0;
}
