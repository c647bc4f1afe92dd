// The MediaTek partition fixture on this build's device (1024 blocks, at
// most 20 bad, so 1004 programmable): code partitions 1..3 at 0 (4 blocks),
// 8 (8, block-map pages) and 16 (20, block-map pages), the FS partition 4 at
// 100 with 512 blocks (two regions) and 300 logical FS blocks, partitions
// 5..16 absent. Pattern blocks 400 and 401, the region table in block 402.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace mtkfixture {

struct Partition {
  u32 start, size, code_flag, m_flag;
};

inline std::vector<Partition> Partitions() {
  std::vector<Partition> p = {{0, 4, 1, 0}, {8, 8, 1, 1}, {16, 20, 1, 1}, {100, 512, 0, 300}};
  while (p.size() < 16) p.push_back({0xFFFFFFFFu, 0, 0, 0});
  return p;
}

inline std::string Name(u32 n, const char* field) {
  return "MTK Partition " + std::to_string(n) + " " + field;
}

// Each of the 64 settings through set(name, value).
inline void Apply(const std::vector<Partition>& parts,
                  const std::function<void(const std::string&, u32)>& set) {
  for (u32 n = 1; n <= parts.size(); ++n) {
    const Partition& p = parts[n - 1];
    set(Name(n, "Start"), p.start);
    set(Name(n, "Size"), p.size);
    set(Name(n, "CodeFlag"), p.code_flag);
    set(Name(n, "MFlag"), p.m_flag);
  }
}

// Writes the region-table values little-endian at byte offset off of img
// (grown as needed).
inline void PutTable(std::vector<u8>& img, u64 off, const std::vector<u32>& values) {
  if (img.size() < off + 4 * values.size()) img.resize(off + 4 * values.size(), 0xFF);
  for (size_t l = 0; l < values.size(); ++l)
    for (int i = 0; i < 4; ++i) img[off + 4 * l + i] = (u8)(values[l] >> (8 * i));
}

inline std::vector<u32> Identity(u32 n) {
  std::vector<u32> v(n);
  for (u32 l = 0; l < n; ++l) v[l] = l;
  return v;
}

// Where the fixture puts each logical block on four sockets with the bad
// blocks below, range by range: logical first..last at phys_first on.
struct Range {
  u32 first, last, phys_first;
};
struct SocketLayout {
  std::vector<u32> bad;
  std::vector<Range> ranges;
};

inline std::vector<SocketLayout> FixtureLayouts() {
  return {
      {{}, {{0, 99, 0}, {100, 343, 101}, {344, 399, 357}, {400, 400, 100}, {401, 401, 356}}},
      {{3, 356},
       {{0, 2, 0}, {3, 99, 4}, {100, 343, 101}, {344, 399, 358}, {400, 400, 100}, {401, 401, 357}}},
      {{5, 17, 150},
       {{0, 4, 0}, {5, 15, 6}, {16, 99, 18}, {100, 148, 101}, {149, 342, 151}, {343, 399, 357},
        {400, 400, 100}, {401, 401, 356}}},
      {{1, 612, 1023},
       {{0, 0, 0}, {1, 99, 2}, {100, 343, 101}, {344, 399, 357}, {400, 400, 100}, {401, 401, 356}}},
  };
}

// Physical block of logical l on socket s of the fixture; 0xFFFFFFFF when
// not mapped.
inline u32 FixturePhys(int s, u32 l) {
  const std::vector<SocketLayout> layouts = FixtureLayouts();
  for (const Range& r : layouts[s].ranges)
    if (l >= r.first && l <= r.last) return r.phys_first + l - r.first;
  return 0xFFFFFFFFu;
}

}  // namespace mtkfixture
