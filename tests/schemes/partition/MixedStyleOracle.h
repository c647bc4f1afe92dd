// The table page of the mixed-style scheme, written from its format: a
// plain GF(2^10) long division (x^10 + x^3 + 1, g(x) = (x + a)..(x + a^8))
// for the parity and the least-significant-bit-first packing, never the
// module's code.
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "platform/types.h"
#include "tests/schemes/kit/Oracles.h"

namespace mixedtest {

// ---- the oracle: GF(2^10) with x^10 + x^3 + 1, g(x) = (x + a)..(x + a^8) ----

inline u32 GfMul(u32 a, u32 b) {
  u32 p = 0;
  for (int i = 0; i < 10; ++i)
    if ((b >> i) & 1u) p ^= a << i;
  for (int bit = 19; bit >= 10; --bit)
    if ((p >> bit) & 1u) p ^= 0x409u << (bit - 10);
  return p;
}

inline std::vector<u32> Generator() {
  std::vector<u32> g = {1};  // g[k]: coefficient of x^k
  u32 root = 1;
  for (int i = 1; i <= 8; ++i) {
    root = GfMul(root, 2);
    std::vector<u32> n(g.size() + 1, 0);
    for (size_t k = 0; k < g.size(); ++k) {
      n[k + 1] ^= g[k];
      n[k] ^= GfMul(g[k], root);
    }
    g = n;
  }
  return g;
}

// The ten parity bytes of data[0..511]: data byte i is the coefficient of
// x^(519 - i); the remainder by g(x) by long division, p_k packed LSB first.
inline std::vector<u8> Parity(const u8* data) {
  static const std::vector<u32> g = Generator();
  std::vector<u32> poly(520, 0);
  for (int i = 0; i < 512; ++i) poly[519 - i] = data[i];
  for (int deg = 519; deg >= 8; --deg) {
    const u32 c = poly[deg];
    if (c == 0) continue;
    for (int k = 0; k <= 8; ++k) poly[deg - 8 + k] ^= GfMul(c, g[k]);
  }
  std::vector<u8> out(10, 0);
  for (int k = 0; k < 80; ++k)
    if ((poly[k / 10] >> (k % 10)) & 1u) out[k / 8] |= (u8)(1u << (k % 8));
  return out;
}

inline const std::vector<u8> kBbt0 = {0x42, 0x62, 0x74, 0x30};
inline const std::vector<u8> k1tbB = {0x31, 0x74, 0x62, 0x42};

// The table page the scheme writes over image page img: bad lists the
// socket's bad blocks, page p of a device of dev blocks.
inline std::vector<u8> TablePage(std::vector<u8> img, const std::vector<u32>& bad, u32 p, u32 main,
                          u32 dev, bool last_block) {
  const std::vector<u8>& sig = last_block ? kBbt0 : k1tbB;
  std::copy(sig.begin(), sig.end(), img.begin() + 514);
  for (u32 u = 0; u < img.size() / 528; ++u) {
    u8* unit = img.data() + 528 * u;
    std::fill(unit, unit + 512, 0xFF);
    if (u == 1) unit[512] = 0x01;
    const u64 base = (u64)p * main * 4 + 2048u * u;
    for (u32 b : bad)
      if (base <= dev && b >= base && b < base + 2048) {
        const u32 r = b - (u32)base;
        unit[r / 4] &= (u8) ~(3u << (2 * (r % 4)));
      }
    const std::vector<u8> par = Parity(unit);
    std::copy(par.begin(), par.end(), unit + 518);
  }
  return img;
}

// ---- the layout of the four-partition job on the small device ----
//   P1 {0, 19, 18} skip bb   P2 {20, 29, 10} none   P3 {30, 39, 2} BB map none
//   P4 {40, 63, 2} BB map skip

struct JobPart {
  u32 start, end, length, style;
};
inline const std::vector<JobPart>& JobParts() {
  static const std::vector<JobPart> parts = {{0, 19, 18, 1}, {20, 29, 10, 0}, {30, 39, 2, 3}, {40, 63, 2, 2}};
  return parts;
}

// The physical block of image block l on a socket with these bad blocks.
inline u32 Placed(u32 l, const std::set<u32>& bad) {
  if (l < 18) return kit::KthGood(bad, l, 0);
  if (l < 62) return l;
  // Style 2: the good blocks counted down from End, image 63 first.
  std::vector<u32> good;
  for (u32 b = 64; b-- > 40;)
    if (!bad.count(b)) good.push_back(b);
  return good[63 - l];
}

// What one block of the layout holds: image block `logical` (with the
// table page over its page 0 when `table`), or nothing when `image` is
// false (a bad block where the image block was due).
struct Held {
  bool image;
  u32 logical;
  bool table;
};
// The blocks a socket whose bad blocks are `bad` (the table's listing)
// holds, by physical block; the others are left out.
inline std::map<u32, Held> JobLayout(const std::set<u32>& bad) {
  std::map<u32, Held> out;
  for (u32 l = 0; l < 18; ++l) out[Placed(l, bad)] = {true, l, false};
  for (u32 l = 20; l < 30; ++l) out[l] = {!bad.count(l), l, false};
  for (u32 l : {30u, 31u, 62u, 63u}) {
    const u32 at = Placed(l, bad);
    out[at] = {!bad.count(at), l, true};
  }
  return out;
}

}  // namespace mixedtest
