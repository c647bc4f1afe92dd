// The table page of the first-generation i.MX NFC schemes, built straight
// from its layout: n bitmap bytes (00 = bad), the marker at n, what the page
// keeps behind, pairs swapped on a 16-bit bus, then the 24-bit sector code
// at n + 6 and the 10-bit marker code at n + 9, low byte first, from the
// library's codecs.
#pragma once
#include <algorithm>
#include <set>
#include <vector>

#include "ecc/hamming.h"
#include "platform/types.h"

namespace imxtest {

inline const std::vector<u8> kMain = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
inline const std::vector<u8> kMirror = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF};

inline std::vector<u8> HammingPage(const std::vector<u8>& rest, u32 n, const std::vector<u8>& marker,
                                   const std::set<u32>& bad, bool swap) {
  std::vector<u8> page = rest;
  std::fill(page.begin(), page.begin() + n, 0xFF);
  for (u32 b : bad) page[b / 4] &= (u8) ~(3u << (2 * (b % 4)));
  std::copy(marker.begin(), marker.end(), page.begin() + n);
  if (swap)
    for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  const u32 sector = ecc::ImxCode512(page.data()), sig = ecc::ImxCode3(page.data() + n);
  const u8 code[5] = {(u8)sector, (u8)(sector >> 8), (u8)(sector >> 16), (u8)sig, (u8)(sig >> 8)};
  std::copy(code, code + 5, page.begin() + n + 6);
  return page;
}

}  // namespace imxtest
