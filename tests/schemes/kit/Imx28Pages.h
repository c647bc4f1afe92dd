// Image pages for the i.MX28 boot-area tests.
//
// Imx28DbbtImagePage: an image DBBT page (2112 bytes, BCH layout: unit j's
// data at 10 + 525j, its 13 code bytes at 522 + 525j) whose last unit codes
// to 92 2A BD in code bytes 0 .. 2 and 22 28 92 in code bytes 10 .. 12, the
// values the boot ROM's code gives its DBBT page. The code is linear over
// GF(2) (up to the code of a fixed unit), so the unit is solved from the
// codes of the single-bit changes of an FF unit by elimination. The page is
// FF (no bad-block mark in its spare) but "DBBT" at 14 .. 17, 00 at 18 and
// the first 64 bytes of the solved unit.
//
// FcbPage: an image FCB page as the boot ROM checks it: data from byte 16,
// at 12 .. 15 the NOT of the byte sum of 16 .. 523 (low byte first), and
// from 524 one parity byte per data byte 12 .. 523.
#pragma once
#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "ecc/bch.h"
#include "platform/types.h"

namespace imx28test {

inline constexpr u32 kPageBytes = 2112;
inline constexpr u32 kLastUnitAt = 10 + 525 * 3;    // 1585
inline constexpr u32 kLastCodeAt = 522 + 525 * 3;   // 2097

// The 48 checked code bits of a unit: code bytes 0 .. 2 and 10 .. 12.
inline u64 CheckedBits(const std::vector<u8>& unit) {
  u8 code[13];
  ecc::Imx28Code(unit.data(), 512, code);
  u64 v = 0;
  for (int k : {0, 1, 2, 10, 11, 12}) v = v << 8 | code[k];
  return v;
}

inline std::vector<u8> Imx28DbbtImagePage() {
  const u64 want = 0x922ABD222892ull;
  const std::vector<u8> ones(512, 0xFF);
  const u64 base = CheckedBits(ones);
  // Rows: the checked bits of single-bit unit i (relative to the zero
  // unit), with the set of units combined into each row.
  const u32 kTried = 512;
  std::vector<u64> rows;
  std::vector<std::bitset<kTried>> combo;
  for (u32 i = 0; i < kTried; ++i) {
    std::vector<u8> unit(512, 0xFF);
    unit[i / 8] ^= (u8)(1u << (i % 8));
    u64 r = CheckedBits(unit) ^ base;
    std::bitset<kTried> c;
    c.set(i);
    for (size_t k = 0; k < rows.size(); ++k) {
      const u64 lead = 1ull << (63 - __builtin_clzll(rows[k]));
      if (r & lead) {
        r ^= rows[k];
        c ^= combo[k];
      }
    }
    if (r == 0) continue;
    // Keep the rows reduced on every leading bit.
    const u64 lead = 1ull << (63 - __builtin_clzll(r));
    for (size_t k = 0; k < rows.size(); ++k)
      if (rows[k] & lead) {
        rows[k] ^= r;
        combo[k] ^= c;
      }
    rows.push_back(r);
    combo.push_back(c);
  }
  u64 t = want ^ base;
  std::bitset<kTried> pick;
  for (size_t k = 0; k < rows.size(); ++k) {
    const u64 lead = 1ull << (63 - __builtin_clzll(rows[k]));
    if (t & lead) {
      t ^= rows[k];
      pick ^= combo[k];
    }
  }
  std::vector<u8> page(kPageBytes, 0xFF);
  const u8 sig[4] = {0x44, 0x42, 0x42, 0x54};
  std::memcpy(page.data() + 14, sig, 4);
  page[18] = 0;
  for (u32 i = 0; i < kTried; ++i)
    if (pick[i]) page[kLastUnitAt + i / 8] ^= (u8)(1u << (i % 8));
  return page;
}

inline std::vector<u8> Le32(u32 v) { return {(u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)}; }

// NOT of the byte sum of page[from .. from + count), low byte first.
inline std::vector<u8> Checksum(const std::vector<u8>& page, u32 from, u32 count) {
  u32 sum = 0;
  for (u32 i = from; i < from + count; ++i) sum += page[i];
  return Le32(~sum);
}

// The five parity bits of an FCB data byte, from their equations.
inline u8 Parity(u8 c) {
  auto b = [c](int i) { return (c >> i) & 1; };
  return (u8)((b(6) ^ b(5) ^ b(3) ^ b(2)) | (b(7) ^ b(5) ^ b(4) ^ b(2) ^ b(1)) << 1 |
              (b(7) ^ b(6) ^ b(5) ^ b(1) ^ b(0)) << 2 | (b(7) ^ b(4) ^ b(3) ^ b(0)) << 3 |
              (b(6) ^ b(4) ^ b(3) ^ b(2) ^ b(1) ^ b(0)) << 4);
}

inline std::vector<u8> FcbPage() {
  std::vector<u8> page(kPageBytes, 0xFF);
  for (u32 i = 16; i < 524; ++i) page[i] = (u8)(i * 5 + 1);
  const std::vector<u8> sum = Checksum(page, 16, 508);
  std::copy(sum.begin(), sum.end(), page.begin() + 12);
  for (u32 d = 0; d < 512; ++d) page[524 + d] = Parity(page[12 + d]);
  return page;
}

}  // namespace imx28test
