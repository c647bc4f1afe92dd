// What the Voicemate2 scheme's target expects on 2048-block devices of 8
// pages a block, written out for the job tests: the region map of the
// checked blocks and the management page.
#pragma once
#include <cstring>
#include <set>
#include <vector>

#include "ecc/hamming.h"
#include "platform/endian.h"
#include "platform/types.h"

namespace voicemate2oracle {

constexpr u32 kBlocks = 2048;
constexpr u32 kPagesPer = 8;
constexpr u32 kA = 2048 * kPagesPer;  // block address unit

// The test's own region map for the blocks the job checks: the owner's
// physical block, and whether logical l sits out (clamped, or piled under
// another logical block).
struct Place {
  u32 phys;
  bool sits_out;
};
inline Place RegionMap(u32 l, const std::set<u32>& bad) {
  auto nth_good = [&](u32 from, u32 n) {
    for (u32 b = from;; ++b)
      if (!bad.count(b) && n-- == 0) return b;
  };
  if (l >= 1 && l <= 64) {
    const u32 b = nth_good(1, l - 1);
    return b > 64 ? Place{64, true} : Place{b, false};
  }
  if (l >= 82 && l <= 192) return {192, l != 192};
  if (l >= kBlocks - 330) {
    const u32 b = nth_good(kBlocks - 330, l - (kBlocks - 330));
    return b > kBlocks - 1 ? Place{kBlocks - 1, true} : Place{b, false};
  }
  return {l, false};  // no bad block near the other checked blocks
}

// The management page of a socket with these bad blocks, listing `listed`;
// the addresses in units of `unit` bytes (a block of this device's pages).
inline std::vector<u8> ManagementPage(const std::set<u32>& bad, const std::vector<u32>& listed, u32 unit = kA) {
  auto good_from = [&](u32 b) {
    while (bad.count(b)) ++b;
    return b;
  };
  std::vector<u8> p(2112, 0xFF);
  std::memcpy(p.data(), "Voicemate2", 10);
  const u32 e[26] = {good_from(1), 65, 65, 67, 67, 69, 69, 71, 71, 73, 73, 75, 75, 77, 77, 79,
                     79, 82, 82, 193, good_from(193), 449, good_from(449), 513, 1718, 2048};
  for (u32 k = 0; k < 26; ++k) st_be32(&p[10 + 4 * k], e[k] * unit);
  st_be32(&p[124], ecc::Voicemate2Code(p.data(), 128));
  const u32 dyn[18] = {524,  526,  592,  592,  593,  922,  922,  924,  990,
                       990,  991,  1320, 1320, 1322, 1388, 1388, 1389, 1718};
  for (u32 k = 0; k < 18; ++k) st_be32(&p[128 + 4 * k], dyn[k] * unit);
  st_be32(&p[252], ecc::Voicemate2Code(p.data() + 128, 128));
  for (size_t j = 0; j < listed.size(); ++j) st_be32(&p[256 + 4 * j], listed[j] * unit);
  return p;
}

}  // namespace voicemate2oracle
