// The FlashFX block-map page as the tests expect it, written from the
// layout: the header of this build's device (1024 blocks, 24 reserved,
// 64 pages of 2048 bytes) and a table given entry by entry.
#pragma once
#include <map>
#include <vector>

#include "platform/types.h"

namespace ffxtest {

// Header bytes 0..31 of copy 0 on this build's device.
inline std::vector<u8> Header() {
  return {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xE8, 0x03, 0x00, 0x80, 0x11, 0x80, 0x00, 0x00,
          0xE8, 0x03, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x18, 0x80, 0x18, 0x80, 0xFF, 0xFF};
}

// A page of page_bytes: header (copy 1 with FF FF at 14..15), the given
// table entries (little-endian from byte 32), 0xFF everywhere else.
inline std::vector<u8> Page(std::vector<u8> header, int copy, const std::map<u32, u32>& entries,
                            u32 page_bytes = 2048 + 64) {
  std::vector<u8> p(page_bytes, 0xFF);
  if (copy == 1) header[14] = header[15] = 0xFF;
  for (size_t i = 0; i < header.size(); ++i) p[i] = header[i];
  for (const auto& e : entries) {
    const size_t at = 32 + 4 * (size_t)e.first;
    p[at] = (u8)e.second;
    p[at + 1] = (u8)(e.second >> 8);
    p[at + 2] = (u8)(e.second >> 16);
    p[at + 3] = (u8)(e.second >> 24);
  }
  return p;
}

// Every byte pair of the first bytes exchanged, as a 16-bit bus buffer holds them.
inline std::vector<u8> PairExchanged(std::vector<u8> p, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const u8 t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
  return p;
}

}  // namespace ffxtest

#include "ecc/hamming.h"

namespace ffxtest {

// The header-page spare of the 4.1 layout on an 8-bit page: status 0x0F at
// spare status (when below the spare), then the code of each of the first
// sectors at spare ecc1 + 3k and again at ecc2 + 3k.
inline std::vector<u8> WithHeaderSpare(std::vector<u8> p, u32 main, u32 status, u32 ecc1,
                                       u32 ecc2, u32 sectors) {
  if (main + status < p.size()) p[main + status] = 0x0F;
  for (u32 k = 0; k < sectors; ++k) {
    const u32 c = ecc::DclCode(p.data() + 512 * k, 512);
    const u8 code[3] = {(u8)((c >> 14) & 0xFF), (u8)((c >> 6) & 0xFF), (u8)(((c & 0x3F) << 2) | 3)};
    for (u32 from : {ecc1, ecc2})
      for (u32 i = 0; i < 3; ++i) p[main + from + 3 * k + i] = code[i];
  }
  return p;
}

}  // namespace ffxtest
