// What the table-partition tests share: the partition settings, and a Bbt0
// table read straight from the format (two bits per block, 00 bad) so that
// the device dumps are checked without the module's code.
#pragma once
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/types.h"

namespace bbt0test {

// {Start, End, Length}; the entries not given are unused (-1, -1, 0).
using Partitions = std::vector<std::array<u32, 3>>;

inline std::map<std::string, u32> PartitionSettings(const Partitions& parts) {
  std::map<std::string, u32> s;
  for (u32 i = 0; i < 16; ++i) {
    const bool used = i < parts.size();
    char name[40];
    std::snprintf(name, sizeof name, "QMP Partition %u Start", i + 1);
    s[name] = used ? parts[i][0] : 0xFFFFFFFFu;
    std::snprintf(name, sizeof name, "QMP Partition %u End", i + 1);
    s[name] = used ? parts[i][1] : 0xFFFFFFFFu;
    std::snprintf(name, sizeof name, "QMP Partition %u Length", i + 1);
    s[name] = used ? parts[i][2] : 0;
  }
  return s;
}

// The blocks whose pair in the bitmap at page[at .. at + bytes) is not 11.
inline std::set<u32> Decode(const std::vector<u8>& page, size_t at, size_t bytes) {
  std::set<u32> bad;
  for (size_t u = 0; u < bytes; ++u)
    for (u32 k = 0; k < 4; ++k)
      if (((page[at + u] >> (2 * k)) & 3) != 3) bad.insert((u32)(4 * u + k));
  return bad;
}

inline const std::vector<u8> kMainSig = {0x42, 0x62, 0x74, 0x30};
inline const std::vector<u8> kMirrorSig = {0x31, 0x74, 0x62, 0x42};

inline std::vector<u8> Bytes(const std::vector<u8>& page, size_t at, size_t n) {
  return std::vector<u8>(page.begin() + (long)at, page.begin() + (long)(at + n));
}

// Every byte of page[first, last) is value.
inline bool AllAre(const std::vector<u8>& page, size_t first, size_t last, u8 value) {
  for (size_t i = first; i < last; ++i)
    if (page[i] != value) return false;
  return true;
}

}  // namespace bbt0test
