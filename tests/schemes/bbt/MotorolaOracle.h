// What a socket holds after a Motorola NAND job on the bench's small
// description (64 blocks of 8 pages of 2048 + 64 bytes, at most 4 bad
// blocks): image blocks 0..54, those that moved into the reserve at their
// replacements, the five table blocks from NFI to BBM1 with page 0 written
// from the socket's table and map bytes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "ecc/hamming.h"
#include "platform/types.h"

namespace motorolatest {

inline const char* const kMarkers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};

// What one socket must hold: image blocks that moved into the reserve, the
// five table blocks from NFI to BBM1, and the main bytes of its table page
// and its map page that are not FF.
struct Expected {
  std::map<u32, u32> moved;
  std::vector<u32> tables;
  std::map<u32, u8> bbt;
  std::map<u32, u8> bbm;
};

// Page 0 of table t (0 NFI .. 4 BBM1): the main bytes, the unit codes at
// spare 40 + 3u, spare byte 1 = 00 and the marker.
inline std::vector<u8> TablePage0(const Expected& e, u32 t, u32 page_bytes) {
  std::vector<u8> page(page_bytes, 0xFF);
  for (const auto& b : t >= 3 ? e.bbm : e.bbt) page[b.first] = b.second;
  for (u32 u = 0; u < 4; ++u) EXPECT_TRUE(ecc::MotorolaCode512(&page[512 * u], &page[2048 + 40 + 3 * u], 1));
  page[2049] = 0x00;
  std::copy(kMarkers[t], kMarkers[t] + 4, page.end() - 4);
  return page;
}

// Every good block: the image's 0..54 in place or at their replacements,
// the table blocks' page 0 and their other pages FF, nothing else
// programmed. Layout is the job kit's layout (physical block -> content).
template <class Layout>
Layout ExpectedLayout(const Expected& e, const std::set<u32>& bad, u32 blocks, u32 pages, u32 page_bytes) {
  using Content = typename Layout::mapped_type;
  const std::vector<u8> ff(page_bytes, 0xFF);
  Layout l;
  for (u32 b = 0; b < blocks; ++b)
    if (!bad.count(b)) l[b] = Content{};
  for (u32 img = 0; img < 55; ++img) {
    const auto it = e.moved.find(img);
    l[it == e.moved.end() ? img : it->second] = Content{Content::IMAGE, img, {}};
  }
  for (u32 t = 0; t < 5; ++t) {
    std::map<u32, std::vector<u8>> held = {{0, TablePage0(e, t, page_bytes)}};
    for (u32 p = 1; p < pages; ++p) held[p] = ff;
    l[e.tables[t]] = Content{Content::PAGES, 0, held};
  }
  return l;
}

// What a read of logical page (lb, p) gives: the image below the reserve,
// the tables' pages from 55 on.
template <class ImagePage>
std::vector<u8> ReadOut(const Expected& e, u32 lb, u32 p, u32 page_bytes, const ImagePage& image_page) {
  if (lb < 55) return image_page(lb, p);
  return p == 0 ? TablePage0(e, lb - 55, page_bytes) : std::vector<u8>(page_bytes, 0xFF);
}

}  // namespace motorolatest
