// The pages of the ZIMG scheme as the format defines them, for the rig and
// the job tests: the spare rule, the block head with the target's word CRC,
// the table page. The codes come from the codec library (tested on its own);
// everything else is written here from the format.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ecc/hamming.h"
#include "platform/endian.h"
#include "platform/types.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/Oracles.h"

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

// The job of the scheme's job test and the sweep: four partitions on 64
// blocks of 64 pages, the heads from partition 2 on, five head entries.
struct Part {
  u32 start, end, length;
};
inline constexpr Part kParts[4] = {{0, 9, 8}, {10, 29, 16}, {30, 49, 16}, {50, 59, 8}};
inline constexpr u32 kTotalBlocks = 5;
inline constexpr u32 kSwVersion = 0x0102;

// The k-th (1-based) highest good block of the 64.
inline u32 TopGood(const std::set<u32>& bad, u32 k) {
  for (u32 b = 64; b > 0; --b)
    if (!bad.count(b - 1) && --k == 0) return b - 1;
  return ~0u;
}
// The head of a socket: entries 3 + i of partition 2 against its first
// block, both heads alike.
inline std::vector<u8> Head(const std::set<u32>& bad) {
  std::vector<u32> entries;
  const u32 first = kit::KthGood(bad, 0, 10);
  for (u32 i = 0; i < kTotalBlocks; ++i) entries.push_back(kit::KthGood(bad, 3 + i, 10) - first);
  return HeadOf(kSwVersion, entries);
}
// Every block: the partitions' data past the bad blocks, the head pages
// in the first three blocks of partitions 2 and 3, the table page and the
// image's pages above it in the two highest good blocks; nothing else.
// Layout is the job kit's layout (physical block -> content); image_page(b,
// p) the image's page.
template <class Layout, class ImagePage>
Layout Expected(const std::set<u32>& bad, const ImagePage& image_page) {
  using Content = typename Layout::mapped_type;
  Layout l;
  for (u32 b = 0; b < 64; ++b) l[b] = Content{};
  const std::vector<u8> head = Head(bad);
  std::map<u32, std::vector<u8>> head_pages;
  for (u32 p = 0; p < 64; ++p) head_pages[p] = HeadPage(head, p);
  for (const Part& part : kParts)
    for (u32 j = 0; j < part.length; ++j) {
      const bool is_head = (part.start == 10 || part.start == 30) && j < 3;
      l[kit::KthGood(bad, j, part.start)] =
          is_head ? Content{Content::PAGES, 0, head_pages} : Content{Content::IMAGE, part.start + j, {}};
    }
  for (u32 k = 1; k <= 2; ++k) {
    std::map<u32, std::vector<u8>> pages{{0, TablePageOf(bad, k == 2)}};
    for (u32 p = 1; p < 64; ++p) pages[p] = image_page(64 - k, p);
    l[TopGood(bad, k)] = Content{Content::PAGES, 0, pages};
  }
  return l;
}
// What a read of logical page (lb, p) gives: the socket's head page in a
// head block, the image elsewhere.
template <class ImagePage>
std::vector<u8> ReadOut(const std::vector<u8>& head, u32 lb, u32 p, const ImagePage& image_page) {
  for (const Part& part : kParts)
    if ((part.start == 10 || part.start == 30) && lb >= part.start && lb < part.start + 3) return HeadPage(head, p);
  return image_page(lb, p);
}

}  // namespace zimgtest
