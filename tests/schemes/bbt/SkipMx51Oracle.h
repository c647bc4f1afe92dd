// The Skip_MX51 job of its own tests on 64 blocks of 8 pages of 4096 + 224
// bytes: the image's boot table in block 60 (entries 0..4 in use with
// blocks 10 .. 50, the list block 50 starting "BADT"), and what a socket
// holds afterwards: the patched table in its four highest good blocks and
// the "BADT" page of its list block.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "tests/schemes/bbt/Mx51TableBytes.h"

namespace mx51test {

// The boot table and the list block's start into the image.
inline void WriteBootImage(std::vector<u8>& img, u32 pages, u32 page_bytes) {
  u8* t = img.data() + (size_t)60 * pages * page_bytes;
  PutLe32(t, 0x400DB1B1);
  for (u32 j = 0; j < 16; ++j) {
    PutLe32(t + EntryAt(j) + 4, j < 5 ? 1 : 255);
    PutLe32(t + EntryAt(j) + 8, j < 5 ? 10 * (j + 1) : 0);
  }
  std::copy_n("BADT", 4, img.begin() + (size_t)50 * pages * page_bytes);
}

// Where a socket's patched table points: the block behind the image, the
// blocks of entries 0 and 4, and its four highest good blocks.
struct Placed {
  u32 behind, e0, e4;
  std::vector<u32> top;
};

// The four copies of the patched table (pages 0..3) alike, with the
// socket's fields and the two units' codes, pages 4.. of the first copy's
// block the image's, and the list page on block e4 with the socket's bad
// blocks; device_page(b, p) and image_page(b, p) the socket's and the
// image's pages.
template <class DevicePage, class ImagePage>
::testing::AssertionResult TablesHold(const std::vector<u32>& bad, const Placed& at, const DevicePage& device_page,
                                      const ImagePage& image_page) {
  auto table = [&](u32 phys) {
    std::vector<u8> v;
    for (u32 p = 0; p < 4; ++p) {
      const std::vector<u8> page = device_page(phys, p);
      v.insert(v.end(), page.begin(), page.end());
    }
    return v;
  };
  const std::vector<u8> c = table(at.top[0]);
  if (c.size() != 0x4380u) return ::testing::AssertionFailure() << "table of " << c.size() << " bytes";
  const std::pair<size_t, u32> fields[] = {
      {0, 0x400DB1B1u}, {40, 0xCB000002u}, {52, at.behind}, {56, 1u}, {60, 1u}, {68, (u32)bad.size()},
      {EntryAt(0) + 8, at.e0}, {EntryAt(4) + 8, at.e4}};
  for (const auto& f : fields)
    if (Le32(c.data() + f.first) != f.second)
      return ::testing::AssertionFailure() << "table word at " << f.first << " is " << Le32(c.data() + f.first)
                                           << ", want " << f.second;
  for (u32 u = 0; u < 2; ++u)
    if (std::vector<u8>(c.begin() + 538 * u + 524, c.begin() + 538 * u + 538) != Code14(c.data() + 538 * u))
      return ::testing::AssertionFailure() << "unit " << u << " code";
  for (u32 k = 1; k < 4; ++k)
    if (table(at.top[k]) != c) return ::testing::AssertionFailure() << "copy at " << at.top[k] << " differs";
  if (device_page(at.top[0], 4) != image_page(63, 4))
    return ::testing::AssertionFailure() << "page 4 of the table block";
  std::vector<u8> want = image_page(50, 0);
  if (!bad.empty()) {
    PutLe32(want.data() + 4, (u32)bad.size());
    for (size_t i = 0; i < bad.size(); ++i) PutLe32(want.data() + 8 + 4 * i, bad[i]);
    const std::vector<u8> code = Code14(want.data());
    std::copy(code.begin(), code.end(), want.begin() + 524);
  }
  if (device_page(at.e4, 0) != want) return ::testing::AssertionFailure() << "the list page at " << at.e4;
  return ::testing::AssertionSuccess();
}

}  // namespace mx51test
