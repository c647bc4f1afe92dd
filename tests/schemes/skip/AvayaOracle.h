// The picture the Avaya skip scheme's target expects of its header page,
// written out for the rig and the job tests: the skip translation, the
// 428-byte header, and the 13-byte BCH code (t = 8 over GF(2^13)) of each
// quarter.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tests/schemes/kit/Oracles.h"

namespace avayatest {

constexpr u32 kAvaya = 0x10B;

// One partition slot: Start, End, Length (blocks).
struct Slot {
  u32 start, end, length;
};

// Partitions 1..9 at 10 (N - 1) .. 10 (N - 1) + 9, Length 8 for the first and
// 10 for the others.
inline std::vector<Slot> NineSlots() {
  std::vector<Slot> v;
  for (u32 n = 1; n <= 9; ++n) v.push_back({10 * (n - 1), 10 * (n - 1) + 9, n == 1 ? 8u : 10u});
  return v;
}

inline std::string SettingName(u32 n, const char* what) {
  return "QMP Partition " + std::to_string(n) + " " + what;
}

// Logical block l on a socket with the bad blocks bad: the (l + 1)-th good one.
inline u32 SkipPhys(const std::vector<u32>& bad, u32 l) { return kit::KthGood(bad, l); }

inline void PutLe32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}

// The header of a socket with the bad blocks bad; bs bytes of main area per
// block.
inline std::vector<u8> Header(const std::vector<Slot>& slots, const std::vector<u32>& bad,
                              u32 bs) {
  static const char* const names[9] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                        "k1",    "root0", "root1", "AvayaFS"};
  std::vector<u8> h(428, 0);
  PutLe32(h, 0, 0xB005F1ADu);
  PutLe32(h, 4, 9);
  u32 start_blk = SkipPhys(bad, slots[0].start);
  for (u32 j = 0; j < 9; ++j) {
    const u32 end_blk = SkipPhys(bad, slots[j].end);
    const size_t e = 8 + 28 * (size_t)j;
    PutLe32(h, e, start_blk * bs);
    PutLe32(h, e + 4, slots[j].length * bs);
    PutLe32(h, e + 8, (end_blk - start_blk + 1) * bs);
    std::memcpy(h.data() + e + 12, names[j], std::strlen(names[j]));
    start_blk = end_blk + 1;
  }
  return h;
}

// R(x) = M(x) x^104 mod g(x), message bits most significant first, R as 13
// bytes with x^103 first; g = 0x115F914E07B0C138741C5C4FB23.
inline std::vector<u8> Bch13(const u8* data, size_t len) {
  static const u8 g[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                           0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
  std::vector<u8> r(13, 0);
  for (size_t i = 0; i < len; ++i)
    for (int bit = 7; bit >= 0; --bit) {
      const int fb = ((data[i] >> bit) & 1) ^ (r[0] >> 7);
      for (int k = 0; k < 12; ++k) r[k] = (u8)(r[k] << 1 | r[k + 1] >> 7);
      r[12] = (u8)(r[12] << 1);
      if (fb)
        for (int k = 0; k < 13; ++k) r[k] ^= g[k];
    }
  return r;
}

// The header page of a 2048 + 64-byte page.
inline std::vector<u8> HeaderPage(const std::vector<u8>& header) {
  std::vector<u8> p(2048 + 64, 0xFF);
  std::copy(header.begin(), header.end(), p.begin());
  p[2049] = 0x85;
  p[2050] = 0x19;
  for (u32 q = 0; q < 4; ++q) {
    const std::vector<u8> code = Bch13(p.data() + 512 * q, 512);
    std::copy(code.begin(), code.end(), p.begin() + 2048 + 16 * q + 3);
  }
  return p;
}

}  // namespace avayatest
