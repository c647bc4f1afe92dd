// What a socket holds after a Generic MPF NFC IMX28 BBT job with DBBT
// creation over the partitions {0..3: 4}, {4..7: 4}, {8..63: 50} on 64
// blocks: the boot area in place, its DBBT blocks with the socket's header
// and list pages, the skip-mapped partition behind it.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "platform/types.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/Imx28Pages.h"

namespace imx28test {

inline const bbt0test::Partitions& JobParts() {
  static const bbt0test::Partitions parts = {{0, 3, 4}, {4, 7, 4}, {8, 63, 50}};
  return parts;
}

// Boot area in place (the DBBT blocks' pages 0 and 4 as the device holds
// them, checked by DbbtHolds), partition 3 skip-mapped up to its End.
// Layout is the job kit's layout; device_page(b, p) and image_page(b, p)
// the socket's and the image's pages.
template <class Layout, class DevicePage, class ImagePage>
Layout Expected(const std::set<u32>& bad, u32 pages, const DevicePage& device_page, const ImagePage& image_page) {
  using Content = typename Layout::mapped_type;
  Layout l;
  for (u32 b = 0; b < 8; ++b) {
    if (bad.count(b)) {
      l[b] = Content{};
      continue;
    }
    if (b < 4) {
      l[b] = Content{Content::IMAGE, b, {}};
      continue;
    }
    std::map<u32, std::vector<u8>> held;
    for (u32 p = 0; p < pages; ++p) held[p] = p == 0 || p == 4 ? device_page(b, p) : image_page(b, p);
    l[b] = Content{Content::PAGES, 0, held};
  }
  u32 phys = 8;
  for (u32 img = 8; img < 64; ++img, ++phys) {
    while (bad.count(phys)) ++phys;
    if (phys < 64) l[phys] = Content{Content::IMAGE, img, {}};
  }
  return l;
}

// The socket's header and list pages in its good DBBT blocks name its bad
// blocks.
template <class DevicePage>
::testing::AssertionResult DbbtHolds(const std::set<u32>& bad, const DevicePage& device_page) {
  using bbt0test::Bytes;
  const std::vector<u32> list(bad.begin(), bad.end());
  for (u32 b = 4; b < 8; ++b) {
    if (bad.count(b)) continue;
    const std::vector<u8> head = device_page(b, 0), page = device_page(b, 4);
    bool same = Bytes(head, 14, 4) == std::vector<u8>{0x44, 0x42, 0x42, 0x54} &&
                Bytes(head, 22, 4) == Le32((u32)list.size()) && Bytes(page, 14, 4) == Le32((u32)list.size());
    for (size_t k = 0; k < list.size(); ++k) same = same && Bytes(page, 18 + 4 * k, 4) == Le32(list[k]);
    if (!same) return ::testing::AssertionFailure() << "the DBBT pages of block " << b << " differ";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace imx28test
