// The mixed MM2012 layout's settings for the tests: the reference layout L
// on this build's device, as a map of setting names to values that a test
// edits before it writes them.
#pragma once
#include <cstdio>
#include <map>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/types.h"

namespace mm2012test {

using Settings = std::map<std::string, u32>;

// 32-bit values as little-endian bytes.
inline std::vector<u8> Le(std::initializer_list<u32> words) {
  std::vector<u8> out;
  for (u32 w : words)
    for (int i = 0; i < 4; ++i) out.push_back((u8)(w >> (8 * i)));
  return out;
}

inline std::string Name(u32 n, const char* what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "MM2012 Partition %u %s", (unsigned)n, what);
  return buf;
}

// Partition n with its attribute and, unless negative, its three values.
inline void Put(Settings& s, u32 n, u32 attr, s64 start, s64 page = -1, s64 size = -1) {
  s[Name(n, "Attribute")] = attr;
  if (start >= 0) s[Name(n, "StartBlk")] = (u32)start;
  if (page >= 0) s[Name(n, "StartPage")] = (u32)page;
  if (size >= 0) s[Name(n, "SizeByte")] = (u32)size;
}

// Layout L: the copies at 1..3 (4097 bytes: 3 pages), RAW at 10, RSC 0 at
// 100 (393216 bytes) with its companion at 130, ARM DSP 0 at 200 with its
// companion at 240 (131072 bytes each); attributes 9..256 unused; n = 16.
inline Settings LayoutL() {
  Settings s;
  for (u32 n = 1; n <= 256; ++n) s[Name(n, "Attribute")] = 0xFFFFFFFF;
  for (u32 i = 0; i < 3; ++i) Put(s, i + 1, 0x20000000 + (i << 24), i + 1, 0, 4097);
  Put(s, 4, 0x30000000, 10);
  Put(s, 5, 0x40123456, 100, 0, 393216);
  Put(s, 6, 0x70000000, 130, 5, 4096);
  Put(s, 7, 0xA0000000, 200, 0, 131072);
  Put(s, 8, 0xB0000000, 240, 0, 131072);
  s["ARMDSP Checksum 0 "] = 0x12345678;
  s["MON: Number of Reserved blocks"] = 16;
  return s;
}

}  // namespace mm2012test
