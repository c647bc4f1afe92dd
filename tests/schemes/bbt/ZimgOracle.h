// The pages of the ZIMG scheme as the format defines them, for the rig and
// the job tests: the spare rule, the block head with the target's word CRC,
// the table page. The codes come from the codec library (tested on its own);
// everything else is written here from the format.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "ecc/hamming.h"
#include "platform/endian.h"
#include "platform/types.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"

namespace zimgtest {

inline constexpr u32 kHeadBytes = 131072;

// Four 16-byte chunks, each the ST code of its 512 main bytes (with every
// 32-bit word reversed first when asked), "AFM", the two extra parities, FF.
inline std::vector<u8> SpareRule(const std::vector<u8>& main, bool reversed) {
  std::vector<u8> spare(64, 0xFF);
  for (u32 i = 0; i < 4; ++i) {
    std::vector<u8> unit(main.begin() + 512 * i, main.begin() + 512 * (i + 1));
    if (reversed)
      for (u32 w = 0; w < 512; w += 4) {
        std::swap(unit[w], unit[w + 3]);
        std::swap(unit[w + 1], unit[w + 2]);
      }
    EXPECT_TRUE(ecc::WordCode(unit.data(), &spare[16 * i], 512));
    spare[16 * i + 3] = 0x41;
    spare[16 * i + 4] = 0x46;
    spare[16 * i + 5] = 0x4D;
    spare[16 * i + 6] = (u8)ecc::StmAfmLp1617(unit.data());
  }
  return spare;
}

// The target's word CRC of the head's words 0..32766 (little-endian
// values): c = NOT w0, then per word four table steps of a right-shifting
// register and c ^= w; NOT c. The table holds the MSB-first CRC-32
// remainders of i << 24.
inline u32 HeadCrc(const std::vector<u8>& head) {
  u32 tab[256];
  for (u32 i = 0; i < 256; ++i) {
    u32 r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    tab[i] = r;
  }
  u32 c = ~ld_le32(&head[0]);
  for (u32 at = 4; at < kHeadBytes - 4; at += 4) {
    for (int k = 0; k < 4; ++k) c = tab[c & 0xFF] ^ (c >> 8);
    c ^= ld_le32(&head[at]);
  }
  return ~c;
}

// A head with the version word and these entries, its checksum at the end.
inline std::vector<u8> HeadOf(u32 version, const std::vector<u32>& entries) {
  std::vector<u8> head(kHeadBytes, 0);
  st_le32(&head[0], version);
  for (size_t i = 0; i < entries.size(); ++i) st_le32(&head[4 + 4 * i], entries[i]);
  st_le32(&head[kHeadBytes - 4], HeadCrc(head));
  return head;
}

// Page p of a head block as programmed.
inline std::vector<u8> HeadPage(const std::vector<u8>& head, u32 p) {
  std::vector<u8> page(head.begin() + 2048 * p, head.begin() + 2048 * (p + 1));
  const std::vector<u8> spare = SpareRule(page, true);
  page.insert(page.end(), spare.begin(), spare.end());
  return page;
}

// A socket's table page as programmed: the bitmap of its bad blocks, the
// spare rule over it, the signature and version.
inline std::vector<u8> TablePageOf(const std::set<u32>& bad, bool mirror) {
  std::vector<u8> page(2048, 0xFF);
  for (u32 b : bad) page[b / 4] &= (u8) ~(3u << (2 * (b % 4)));
  std::vector<u8> spare = SpareRule(page, false);
  const std::vector<u8>& sig = mirror ? bbt0test::kMirrorSig : bbt0test::kMainSig;
  std::copy(sig.begin(), sig.end(), spare.begin() + 8);
  spare[12] = 0x01;
  page.insert(page.end(), spare.begin(), spare.end());
  return page;
}

}  // namespace zimgtest
