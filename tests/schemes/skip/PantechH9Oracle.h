// What the Pantech H9 scheme's target expects in the first block of each
// socket, written out for the rig and the job tests: the system block,
// its coded pages, and where each area's skip puts a logical block.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "ecc/rs.h"
#include "platform/types.h"
#include "tests/schemes/kit/Oracles.h"

namespace pantechoracle {

inline void Le32(std::vector<u8>& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (u8)(v >> (8 * i));
}
inline void Text(std::vector<u8>& b, size_t at, const char* s, size_t n) {
  std::copy(s, s + n, b.begin() + (long)at);
}

// The system block the target's file system expects: fixed fields and the
// bad-block table of each area (block numbers, in the order met).
inline std::vector<u8> SystemBlock(const std::vector<u32> (&tables)[3]) {
  std::vector<u8> b(16384, 0xFF);
  Text(b, 0, "OKNFS_SYS_FAT_100S", 19);
  Text(b, 15872, "OKNFS_SYS_FAT_100S", 19);
  const u32 fields[][2] = {{512, 3},          {516, 13},   {520, 11},   {528, 0x00010001},
                           {532, 16},         {536, 6128}, {692, 0x00010001}, {696, 6144},
                           {700, 10240},      {856, 0x00010001}, {860, 16384}, {864, 16384}};
  for (const auto& f : fields) Le32(b, f[0], f[1]);
  for (int a = 0; a < 3; ++a) {
    const size_t t = 2560 + 2048 * (size_t)a;
    Text(b, t, "OKNFS1S0", 8);
    Le32(b, t + 8, (u32)tables[a].size());
    for (size_t i = 0; i < tables[a].size(); ++i) Le32(b, t + 12 + 4 * i, tables[a][i] * 16);
    Text(b, t + 2040, "OKNFS1S0", 8);
  }
  return b;
}

// Coded page i of a system block: four units, each the 512 block bytes
// (units 0 of pages 0 and 1 followed by the 4 bytes from 2048 i + 2000, the
// others by 0xFF), each 32-bit word byte-reversed, then the unit's 8 parity
// bytes from the codec library.
inline std::vector<u8> CodedPage(const std::vector<u8>& sys, u32 i) {
  std::vector<u8> page;
  for (u32 k = 0; k < 4; ++k) {
    u8 unit[528];
    std::memcpy(unit, sys.data() + 2048 * i + 512 * k, 512);
    std::memset(unit + 512, 0xFF, 16);
    if (i < 2 && k == 0) std::memcpy(unit + 512, sys.data() + 2048 * i + 2000, 4);
    u8 coded[528];
    ecc::PantechH9Code(unit, coded);
    for (u32 w = 0; w < 130; ++w)
      for (u32 j = 0; j < 4; ++j) page.push_back(unit[4 * w + 3 - j]);
    page.insert(page.end(), coded + 520, coded + 528);
  }
  return page;
}

// The skip of one area: logical first + n goes to the (n + 1)-th block from
// phys_first that is not bad.
inline u32 AreaPhys(const std::vector<u32>& bad, u32 first, u32 logical) {
  return kit::KthGood(bad, logical - first, first);
}
inline u32 PhysOf(const std::vector<u32>& bad, u32 logical) {
  return AreaPhys(bad, logical < 384 ? 0 : 384, logical);
}

}  // namespace pantechoracle
