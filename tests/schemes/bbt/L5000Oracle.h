// Oracles of the L5000 table block's pages, from their format; the parity
// comes from the library's code.
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"

namespace l5000oracle {

// The table page from its format: FF, FF 3F for each bad block b in unit
// b / 256, BB BB AC AC at tail bytes 8..11, the library's code after each
// unit and after the tail.
inline std::vector<u8> TablePage(const std::vector<u32>& bad) {
  std::vector<u8> p(2112, 0xFF);
  for (u32 b : bad) p[519 * (b / 256) + 2 * (b % 256) + 1] = 0x3F;
  const u8 marker[] = {0xBB, 0xBB, 0xAC, 0xAC};
  std::copy(marker, marker + 4, p.begin() + 2084);
  for (u32 k = 0; k < 4; ++k) ecc::L5000Code(p.data() + 519 * k + 512, p.data() + 519 * k, 512);
  ecc::L5000Code(p.data() + 2105, p.data() + 2076, 29);
  return p;
}

inline std::vector<u8> SignaturePage() {
  std::vector<u8> p(2112, 0xFF);
  p[3] = 0x00;
  const std::vector<std::pair<u32, std::vector<u8>>> runs = {
      {28, {0xBB, 0xBB, 0xAC, 0xAC}},
      {512, {0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}},
      {1031, {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
      {1550, {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
      {2069, {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
      {2105, {0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}}};
  for (const auto& r : runs) std::copy(r.second.begin(), r.second.end(), p.begin() + r.first);
  return p;
}

}  // namespace l5000oracle
