// The "Samsung PocketMory Filesystem" scheme (0x6F) as its tests picture it:
// the area settings, the VFL context record in its on-flash form, and the
// flag and context pages with their spare areas. The spare codes come from
// the library's sector code over the bytes the test expects.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ecc/pocketmory.h"
#include "platform/types.h"

namespace pocketmorytest {

constexpr u32 kPocketMory = 0x6F;
const char* const kFile = "..\\BBMgr_SAM_PocketMory.cpp";
const char* const kAllocFailed = "Allocation of PocketMory buffers Failed.";

// One area: Start, End, Length (blocks within a bank).
struct Area {
  u32 start, end, length;
};
using Areas = std::vector<Area>;  // areas 1..7

// The one-bank layout of this build's device: TOC 10..13, pairs from 14,
// data 24.. and 448.., context 400..407, reserve 408..447.
inline Areas OneBank() {
  return {{2, 9, 4},     {10, 13, 1},  {14, 23, 6},   {24, 399, 300},
          {400, 407, 1}, {408, 447, 0}, {448, 1023, 500}};
}
// Two banks of 400 logical blocks on 1024 device blocks (512 each).
inline Areas TwoBanks() {
  return {{2, 9, 4},     {10, 13, 1},  {14, 23, 6},  {24, 199, 100},
          {200, 207, 1}, {208, 247, 0}, {248, 399, 100}};
}
// Four banks of 240 logical blocks on 1024 device blocks (256 each).
inline Areas FourBanks() {
  return {{2, 9, 4},     {10, 13, 1},  {14, 23, 6},  {24, 179, 100},
          {180, 187, 1}, {188, 199, 0}, {200, 239, 20}};
}

inline std::string SettingName(u32 n, const char* what) {
  return "PocketMory " + std::to_string(n) + " " + what;
}

// The 28 settings; Option 1 = option, the other Options 0.
inline std::map<std::string, u32> Settings(const Areas& a, u32 option = 0) {
  std::map<std::string, u32> s;
  for (u32 n = 1; n <= 7; ++n) {
    s[SettingName(n, "Start")] = a[n - 1].start;
    s[SettingName(n, "End")] = a[n - 1].end;
    s[SettingName(n, "Length")] = a[n - 1].length;
    s[SettingName(n, "Option")] = n == 1 ? option : 0;
  }
  return s;
}

// What one record must hold.
struct Record {
  u32 bank = 0;
  u32 first_start = 448;        // entries 0..9 count up from it
  u32 prev = 3;                 // offset 140
  u16 count = 0, eff = 0;       // offsets 144, 150
  std::vector<u16> table;       // entries from 0; the rest 0
  std::map<u32, u8> groups;     // bad-group bytes that are not 0xFF
  std::vector<u8> flags = {0, 0, 0, 0};
};

inline void Le16(std::vector<u8>& v, size_t at, u32 x) {
  v[at] = (u8)x;
  v[at + 1] = (u8)(x >> 8);
}
inline void Le32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}

// The 2012 bytes of a record as the page carries them.
inline std::vector<u8> RecordBytes(const Record& r) {
  std::vector<u8> v(2012, 0x00);
  Le32(v, 0, r.bank);
  for (u32 k = 0; k < 65; ++k) Le16(v, 4 + 2 * k, k < 10 ? r.first_start + k : 0xFFFF);
  Le32(v, 136, 0xFFFFFFFFu);
  Le32(v, 140, r.prev);
  Le16(v, 144, r.count);
  Le16(v, 150, r.eff);
  for (size_t i = 0; i < r.table.size(); ++i) Le16(v, 152 + 2 * i, r.table[i]);
  for (u32 i = 0; i < 256; ++i) v[1752 + i] = 0xFF;
  for (const auto& g : r.groups) v[1752 + g.first] = g.second;
  for (u32 i = 0; i < 4; ++i) v[2008 + i] = r.flags[i];
  return v;
}

inline std::vector<u8> Code(const u8* data) {
  std::vector<u8> c(7);
  ecc::PocketMoryCode(data, 512, c.data());
  return c;
}

// The spare of a generated page: FF 00 FF FF, FF x 4, the type byte (FF
// flag page, 00 context page), FF, then per 512-byte sector its code and
// 00 (from 16 on a 2048-byte page, 24 on a 4096-byte one), the code of W
// and 00, and a copy of those 8 bytes. W: the spare from byte 4 up to its
// code, then 0xFF to 512 bytes.
inline std::vector<u8> Spare(const std::vector<u8>& main, u32 spare_bytes, bool context) {
  std::vector<u8> s(spare_bytes, 0xFF);
  s[1] = 0x00;
  s[8] = context ? 0x00 : 0xFF;
  const u32 sectors = (u32)main.size() / 512;
  const u32 codes_at = main.size() == 2048 ? 16 : 24;
  for (u32 k = 0; k < sectors; ++k) {
    const std::vector<u8> c = Code(main.data() + 512 * k);
    std::copy(c.begin(), c.end(), s.begin() + codes_at + 8 * k);
    s[codes_at + 8 * k + 7] = 0x00;
  }
  const u32 w_at = codes_at + 8 * sectors;
  std::vector<u8> w(512, 0xFF);
  std::copy(s.begin() + 4, s.begin() + w_at, w.begin());
  const std::vector<u8> c = Code(w.data());
  std::copy(c.begin(), c.end(), s.begin() + w_at);
  s[w_at + 7] = 0x00;
  std::copy(s.begin() + w_at, s.begin() + w_at + 8, s.begin() + w_at + 8);
  return s;
}

inline std::vector<u8> Join(std::vector<u8> main, const std::vector<u8>& spare) {
  main.insert(main.end(), spare.begin(), spare.end());
  return main;
}

// Page 0 of the context block: the record, 0x00 to the end of the main area.
inline std::vector<u8> ContextPage(const Record& r, u32 main_bytes = 2048, u32 spare_bytes = 64) {
  std::vector<u8> main(main_bytes, 0x00);
  const std::vector<u8> rec = RecordBytes(r);
  std::copy(rec.begin(), rec.end(), main.begin());
  return Join(main, Spare(main, spare_bytes, true));
}

// Page 126 of a bank's first block: the four flags, 0xFF.
inline std::vector<u8> FlagPage(const std::vector<u8>& flags, u32 main_bytes, u32 spare_bytes) {
  std::vector<u8> main(main_bytes, 0xFF);
  std::copy(flags.begin(), flags.end(), main.begin());
  return Join(main, Spare(main, spare_bytes, false));
}

}  // namespace pocketmorytest
