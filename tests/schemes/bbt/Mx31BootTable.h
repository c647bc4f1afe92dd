// The boot table of the Skip_MX31 tests, written into an image: its magic,
// then entry 0 {1, 10}, entry 1 {1, 20}, entry 2 {255, 30} and 255 in every
// other entry (word, block).
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace mx31test {

// The copy offset of entry j (the first unit's 16 extra and code bytes lie
// at 512..527).
inline size_t EntryAt(u32 j) {
  const size_t o = 96 + 48 * j;
  return o > 512 ? o + 16 : o;
}

// The table at byte `at` of img.
inline void WriteBootTable(std::vector<u8>& img, size_t at) {
  const u8 magic[4] = {0xB1, 0xB1, 0x0D, 0x40};
  std::copy(magic, magic + 4, img.begin() + at);
  for (u32 j = 0; j < 16; ++j) {
    const u32 word = j < 2 ? 1 : 255, block = j < 3 ? 10 * (j + 1) : 0;
    for (u32 k = 0; k < 4; ++k) {
      img[at + EntryAt(j) + 4 + k] = (u8)(word >> (8 * k));
      img[at + EntryAt(j) + 8 + k] = (u8)(block >> (8 * k));
    }
  }
}

}  // namespace mx31test
