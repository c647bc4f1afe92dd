// The Monahans table page as the target reads it, built from the on-flash
// format for the tests: the table region's bytes written out in full, the
// image's bytes after it, and the sector codes of the codec.
#pragma once
#include <algorithm>
#include <vector>

#include "ecc/free_functions.h"
#include "platform/types.h"

namespace montest {

// The table region of n reserved blocks (4 + 4n bytes): head, then 0xFF.
inline std::vector<u8> Region(u32 n, const std::vector<u8>& head) {
  std::vector<u8> r(4 + 4 * (size_t)n, 0xFF);
  std::copy(head.begin(), head.end(), r.begin());
  return r;
}

// The image page with the region over its first bytes and, when codes is
// set, the 6-byte code of every 512-byte main sector at spare 40 + 6s
// (16-bit bus: data order 2, bytes exchanged in pairs).
inline std::vector<u8> TablePage(std::vector<u8> page, const std::vector<u8>& region,
                                 u32 main_bytes, bool codes, bool wide = false) {
  std::copy(region.begin(), region.end(), page.begin());
  if (codes)
    for (u32 s = 0; s < main_bytes / 512; ++s) {
      u8 c[6];
      ECC_Monahans_6BYTE(page.data() + 512 * s, c, wide ? 2 : 1);
      for (u32 i = 0; i < 6; ++i) page[main_bytes + 40 + 6 * s + i] = c[wide ? i ^ 1 : i];
    }
  return page;
}

}  // namespace montest
