// The MediaTek scheme's region table in the image: one 32-bit entry per
// logical block of the FS partition, which places that block. The fixture's
// partitions (FS partition at 100 with 300 logical blocks, the table in
// block 402), on 1024 blocks of 2 pages.
#include "tests/fuzz/FuzzRig.h"
#include "tests/schemes/mediatek/MtkFixture.h"

namespace {

fuzz::ImageTable Table() {
  const bbmtest::Geometry geo = bbmtest::Geometry::With(1024, 2, 2048, 64, 8, 20);
  fuzz::Settings s;
  mtkfixture::Apply(mtkfixture::Partitions(), [&](const std::string& n, u32 v) { s.push_back({n, v}); });
  const size_t table = (size_t)402 * geo.pages * geo.PageBytes();
  return fuzz::ImageTable{0x63, geo, s, 403, table, 4 * 300,
                          {{0, 0}, {100, 0}, {250, 1}, {399, 0}, {400, 0}, {401, 1}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ImageTable t = Table();
  fuzz::RunImageTable(t, data, size);
  return 0;
}
