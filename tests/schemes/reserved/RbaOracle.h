// The map pages of the RBA family as their targets read them, built for the
// tests from the on-flash formats: the header and entry bytes written out in
// the test, the fill, and the spare codes of the codec library over the
// expected sectors.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "ecc/bch.h"
#include "ecc/hamming.h"
#include "ecc/rs.h"
#include "platform/types.h"

namespace rbatest {

const u32 kMain = 2048;
const u32 kSpare = 64;

// A 32-bit value's bytes, most significant first or last.
inline std::vector<u8> Be32(u32 v) {
  return {(u8)(v >> 24), (u8)(v >> 16), (u8)(v >> 8), (u8)v};
}
inline std::vector<u8> Le32(u32 v) {
  return {(u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)};
}
inline std::vector<u8> Cat(std::initializer_list<std::vector<u8>> parts) {
  std::vector<u8> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The 32-bit members' page: head then 00 over the main area, and per
// 512-byte sector i FF at spare 16i .. 16i + 8 and the seven parity bytes
// of the sector and those nine FF bytes at 16i + 9 (wider spare: FF).
// bcm picks the GF(2^13) code, else the GF(2^14) one.
inline std::vector<u8> BchPage(const std::vector<u8>& head, bool bcm, u32 main = kMain,
                               u32 spare = kSpare) {
  std::vector<u8> page(main + spare, 0x00);
  std::copy(head.begin(), head.end(), page.begin());
  std::fill(page.begin() + main, page.end(), 0xFF);
  for (u32 i = 0; i < main / 512; ++i) {
    u8 message[521];
    std::memcpy(message, page.data() + 512 * i, 512);
    std::memset(message + 512, 0xFF, 9);
    u8* parity = page.data() + main + 16 * i + 9;
    if (bcm)
      ecc::Rba4bcmCode(message, parity, 4224, 4172, 4, 521, 7);
    else
      ecc::BchSerialCodeD(message, parity, 4224, 4168, 521, 7);
  }
  return page;
}

// The LGE14 page: the table bytes through the data parts of 528-byte units
// (512 data, 16 spare), data 00 after them, unit spare bytes 0..5 FF and
// the Reed-Solomon parity at 6..15.
inline std::vector<u8> UnitPage(const std::vector<u8>& table, u32 main = kMain,
                                u32 spare = kSpare) {
  std::vector<u8> page(main + spare, 0x00);
  for (size_t i = 0; i < table.size(); ++i) page[(i / 512) * 528 + i % 512] = table[i];
  for (u32 u = 0; u < main / 512; ++u) {
    u8* unit = page.data() + 528 * u;
    std::memset(unit + 512, 0xFF, 16);
    ecc::Rbalge14Code(unit, unit + 512);
  }
  return page;
}

// The Hyundai page: head then FF, and spare bytes 6..8 the complemented
// Hamming code of main bytes 0..511.
inline std::vector<u8> HammingPage(const std::vector<u8>& head) {
  std::vector<u8> page(kMain + kSpare, 0xFF);
  std::copy(head.begin(), head.end(), page.begin());
  ecc::StdCode512(page.data(), page.data() + kMain + 6, true);
  return page;
}

// ---- the bench's preset: socket 0 none, socket 1 block 3, socket 2 blocks
// 5 and 17, socket 3 block 1 and the last block (top) ----

const std::vector<u8> kSigBe = {0x81, 0x92, 0xA5, 0xA7};
const std::vector<u8> kSigLe = {0xA6, 0xA5, 0x92, 0x81};

// The 32-bit page heads of LGE25/LGE22 (every listed block below the
// reserve has an entry; the count is the blocks below the table area plus
// the passed-over top) and of BCM (the count is the reserved blocks used):
// on the preset both are the same bytes. word(v) writes one value.
inline std::vector<u8> PresetHead(u32 s, u32 top, std::vector<u8> (*word)(u32),
                                  const std::vector<u8>& sig) {
  switch (s) {
    case 0: return Cat({sig, word(0), word(top)});
    case 1: return Cat({sig, word(1), word(top - 1), word(3), word(top)});
    case 2: return Cat({sig, word(2), word(top - 2), word(5), word(top), word(17), word(top - 1)});
    default: return Cat({sig, word(2), word(top - 2), word(1), word(top - 1)});
  }
}
// LGE25 and LGE22 (bcm false) or BCM (bcm true), big-endian.
inline std::vector<u8> PresetBchPage(u32 s, u32 top, bool bcm, u32 main = kMain,
                                     u32 spare = kSpare) {
  return BchPage(PresetHead(s, top, Be32, kSigBe), bcm, main, spare);
}
// LGE14, little-endian in units.
inline std::vector<u8> PresetUnitPage(u32 s, u32 top) {
  return UnitPage(PresetHead(s, top, Le32, kSigLe));
}
// Hyundai on 1024 blocks (reserve top 1021); socket 3's page lists block
// 1 only (1023 is a table block).
inline std::vector<u8> PresetHammingPage(u32 s) {
  switch (s) {
    case 0: return HammingPage({0x81, 0x7E, 0x00, 0x00});
    case 1: return HammingPage({0x81, 0x7E, 0x01, 0x00, 0x03, 0x00, 0xFD, 0x03});
    case 2:
      return HammingPage(
          {0x81, 0x7E, 0x02, 0x00, 0x05, 0x00, 0xFD, 0x03, 0x11, 0x00, 0xFC, 0x03});
    default: return HammingPage({0x81, 0x7E, 0x01, 0x00, 0x01, 0x00, 0xFD, 0x03});
  }
}

}  // namespace rbatest
