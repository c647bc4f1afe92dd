// MtkPages: the fields the MediaTek schemes write into their generated
// pages, shared by the partition family and the WCT layout. Each scheme
// picks the values (physical blocks or table indices) and the spare; these
// place them (numbers little-endian).
//
//   boot page   eight 64-byte records, each with six u16 entries at 50..61
//   list page   ten 16-byte groups e = 1..10: u32 value at 16e-8, mark at
//               16e-4 ("ENFB" / "RESB" / the image's), u32 count at 160
//   block map   u32 entries from byte 0
//   pattern     u32 V at 64 and 320
#pragma once
#include <cstring>

#include "platform/endian.h"
#include "platform/types.h"

namespace mtkpage {

inline constexpr u32 kBootRecords = 8;
inline constexpr u32 kBootEntries = 6;
inline constexpr u32 kListGroups = 10;
inline constexpr char kFotaHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";

inline void BootEntries(u8* buf, const u32 (&entries)[kBootEntries]) {
  for (u32 g = 0; g < kBootRecords; ++g)
    for (u32 j = 0; j < kBootEntries; ++j) st_le16(buf + 64 * g + 50 + 2 * j, (u16)entries[j]);
}

enum MARK_E : u8 { MARK_KEEP = 0, MARK_ENFB = 1, MARK_RESB = 2 };

struct ListGroups {
  u32 value[kListGroups] = {};
  MARK_E mark[kListGroups] = {};
  // The group's value is also written at bytes 8..11 (a later write wins).
  bool copy_first[kListGroups] = {};
  // The group is left as the image has it: no value, no mark.
  bool keep[kListGroups] = {};
  u32 count = 0;
};

inline void ListPage(u8* buf, const ListGroups& l) {
  static const u8 kEnfb[4] = {0x45, 0x4E, 0x46, 0x42};
  static const u8 kResb[4] = {0x52, 0x45, 0x53, 0x42};
  for (u32 e = 1; e <= kListGroups; ++e) {
    if (l.keep[e - 1]) continue;
    st_le32(buf + 16 * e - 8, l.value[e - 1]);
    if (l.copy_first[e - 1]) st_le32(buf + 8, l.value[e - 1]);
    if (l.mark[e - 1] == MARK_ENFB) std::memcpy(buf + 16 * e - 4, kEnfb, 4);
    if (l.mark[e - 1] == MARK_RESB) std::memcpy(buf + 16 * e - 4, kResb, 4);
  }
  st_le32(buf + 160, l.count);
}

// Space page: the u32 count at 4; fourteen 12-byte entries (first, last,
// span end) at 8..127 and 144..191; the 16-byte slot at 128..143; zero at
// 192..267; at 268 the sum of the 67 little-endian words at 0..267 (bytes
// 0..3 are the image's).
inline constexpr u32 kSpaceEntries = 14;
struct SpaceEntries {
  u32 entry[kSpaceEntries][3] = {};
  u8 slot[16];
  u32 count = 0;
  SpaceEntries() { std::memset(slot, 0xFF, sizeof slot); }
};

inline void SpacePage(u8* buf, const SpaceEntries& sp) {
  st_le32(buf + 4, sp.count);
  for (u32 k = 0; k < kSpaceEntries; ++k) {
    u8* e = buf + (k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10));
    for (u32 w = 0; w < 3; ++w) st_le32(e + 4 * w, sp.entry[k][w]);
  }
  std::memcpy(buf + 128, sp.slot, sizeof sp.slot);
  std::memset(buf + 192, 0x00, 76);
  u32 sum = 0;
  for (u32 w = 0; w < 67; ++w) sum += ld_le32(buf + 4 * w);
  st_le32(buf + 268, sum);
}

// Entries first .. of a block map of size entries, per_page to a page.
template <class Value>
void BlockMapPage(u8* buf, u32 per_page, u32 first, u32 size, Value value) {
  for (u32 n = 0; n < per_page && first + n < size; ++n) st_le32(buf + 4 * n, value(first + n));
}

// A generated page for the four sockets: each socket's buffer gets a copy
// of the image page src (bytes long), then build(s, buf); the page goes out
// one buffer per socket. False, with nothing handed over, when a buffer is
// missing.
template <class Mode, class Build>
bool PerSocketPages(u8* const bufs[4], const u8* src, u32 bytes, Mode& mode, Mode per_socket,
                    u8* data[4], Build build) {
  for (u32 s = 0; s < 4; ++s)
    if (bufs[s] == nullptr) return false;
  for (u32 s = 0; s < 4; ++s) {
    std::memcpy(bufs[s], src, bytes);
    build(s, bufs[s]);
  }
  mode = per_socket;
  for (u32 s = 0; s < 4; ++s) data[s] = bufs[s];
  return true;
}

inline void PatternValue(u8* buf, u32 v) {
  st_le32(buf + 64, v);
  st_le32(buf + 320, v);
}

}  // namespace mtkpage
