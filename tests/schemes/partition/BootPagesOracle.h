// Oracles of the pages the boot-page QMP schemes write, from the formats
// alone: the boot page with its block record and SmartMedia codes, the BTSS
// CRC-16 and its list and status pages, and the plain skip walk of a
// partition table. The codes themselves come from the library functions.
#pragma once
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "ecc/bch.h"
#include "ecc/free_functions.h"
#include "platform/types.h"

namespace bootoracle {

// The page the boot loader expects: the image page with the record at
// 8..39, the SmartMedia code of each 256-byte unit as ecc2 ecc1 ecc3 FF at
// spare 4j, FF in the rest of the spare area.
inline std::vector<u8> BootPage(const std::vector<u8>& image, u32 main,
                                const std::vector<u8>& record) {
  std::vector<u8> page(image.size(), 0xFF);
  std::memcpy(page.data(), image.data(), main);
  std::memcpy(page.data() + 8, record.data(), 32);
  for (u32 j = 0; j < 8; ++j) {
    u8 ecc1 = 0, ecc2 = 0, ecc3 = 0;
    SmartMediaEcc21(page.data() + 256 * j, &ecc1, &ecc2, &ecc3);
    page[main + 4 * j] = ecc2;
    page[main + 4 * j + 1] = ecc1;
    page[main + 4 * j + 2] = ecc3;
  }
  return page;
}

// The CRC the target checks: polynomial 0x8005, MSB first, from 0x4F4E, no
// reflection, no final XOR.
inline u16 Crc(const u8* data, size_t n) {
  u32 reg = 0x4F4E;
  for (size_t i = 0; i < n; ++i) {
    reg ^= (u32)data[i] << 8;
    for (int b = 0; b < 8; ++b) reg = (reg & 0x8000u) ? ((reg << 1) ^ 0x8005u) : (reg << 1);
    reg &= 0xFFFFu;
  }
  return (u16)reg;
}

inline void CrcAt(std::vector<u8>& p, size_t n) {
  const u16 crc = Crc(p.data(), n);
  p[n] = (u8)crc;
  p[n + 1] = (u8)(crc >> 8);
}

// The parity of the four sectors at spare 4 + 14i, FF elsewhere.
inline void Parity(std::vector<u8>& page) {
  std::fill(page.begin() + 2048, page.end(), 0xFF);
  ecc::BttsCalcEcc(page.data(), page.data() + 2048);
}

inline std::vector<u8> ListPage(const std::vector<u32>& bad) {
  std::vector<u8> p(2112, 0xFF);
  const u8 head[] = {0xBA, 0xDD, 0xB1, 0x0C, 0, (u8)bad.size()};
  std::copy(head, head + 6, p.begin());
  for (size_t k = 0; k < bad.size(); ++k) {
    p[6 + 2 * k] = (u8)(bad[k] >> 8);
    p[7 + 2 * k] = (u8)bad[k];
  }
  CrcAt(p, 6 + 2 * bad.size());
  Parity(p);
  return p;
}

inline std::vector<u8> StatusPage(u32 n) {
  std::vector<u8> p(2112, 0xFF);
  const u8 head[] = {'S', 'T', 'A', 'T', 0, (u8)n, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  std::copy(head, head + 16, p.begin());
  std::fill(p.begin() + 1266, p.begin() + 1270, 0x00);
  CrcAt(p, 2020);
  Parity(p);
  return p;
}

struct Range {
  u32 start, end;
};

// Image block j of each partition on the good blocks from Start on, every
// block Start .. End walked (blocks past the data too).
inline std::map<u32, u32> SkipWalk(const std::vector<Range>& parts, const std::set<u32>& bad) {
  std::map<u32, u32> m;
  for (const Range& r : parts) {
    u32 p = r.start;
    for (u32 j = r.start; j <= r.end; ++j) {
      while (bad.count(p)) ++p;
      m[j] = p++;
    }
  }
  return m;
}

// The 32 record bytes of a socket's walk: low byte of image blocks 1..32.
inline std::vector<u8> Record(const std::map<u32, u32>& walk) {
  std::vector<u8> r;
  for (u32 k = 1; k <= 32; ++k) r.push_back(walk.count(k) ? (u8)walk.at(k) : 0xFF);
  return r;
}

}  // namespace bootoracle
