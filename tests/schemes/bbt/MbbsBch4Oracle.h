// Oracle of the MBBS BCH-4 table page as written to the device, from its
// format; the codes come from the library's BCH_4bits_m13.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"

namespace mbbsoracle {

// The page as written: body bytes in four sectors of 512 + 8 code bytes,
// signature at 2104, version at 2108, FF elsewhere.
inline std::vector<u8> PhysicalPage(const std::vector<u32>& bad, bool mirror, u8 version,
                             const std::vector<u8>* body = nullptr) {
  std::vector<u8> logical(2048, 0xFF);
  if (body != nullptr) logical = *body;
  const u8 masks[4] = {0xFC, 0xF3, 0xCF, 0x3F};
  for (u32 b : bad) logical[b >> 2] &= masks[b & 3];
  std::vector<u8> p(2112, 0xFF);
  for (u32 j = 0; j < 4; ++j) {
    std::copy(logical.begin() + 512 * j, logical.begin() + 512 * j + 512, p.begin() + 520 * j);
    BCH_4bits_m13(logical.data() + 512 * j, p.data() + 520 * j + 512, 512, 8);
  }
  std::memcpy(p.data() + 2104, mirror ? "1tbB" : "Bbt0", 4);
  p[2108] = version;
  return p;
}

}  // namespace mbbsoracle
