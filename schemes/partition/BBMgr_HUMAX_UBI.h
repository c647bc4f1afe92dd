// BBMgr_HUMAXUBI: "HUMAX UBI Style". The template page of each UBI partition
// is a UBI erase-counter header the scheme builds once per object, each
// 4-byte group of it stored with its bytes reversed:
//
//   0  23 49 42 55   magic            16 00 08 00 00   VID header offset
//   4  00 00 00 01   version          20 00 10 00 00   data offset
//   8  eight 00      erase counter    24 sequence, as the image holds it at
//   28 thirty-two 00                     byte 24 of the partition's first block
//   60 CRC-32 (reflected, from all ones, no complement) of bytes 0..59 with
//      every group turned back, least significant byte first
//
// The rest of the main area is 0xFF; each 512-byte sector k has its 7 BCH
// parity bytes at spare 16k + 9 .. 16k + 15. On a 16-bit bus the page is
// pair-swapped.
#pragma once
#include <cstddef>

#include "schemes/partition/UbiSchemeBody.h"

inline constexpr char kHumaxUbiFile[] = "..\\BBMgr_HUMAX_UBI";

extern const UbiRules kHumaxUbiRules;

class BBMgr_HUMAXUBI : public UbiScheme<BBMgr_HUMAXUBI, kHumaxUbiRules> {
 public:
  using UbiScheme::UbiScheme;
  static u32 crc32(u32 crc, const u8* data, int n);
  static bool CalculateSpareData(const u8* page, size_t page_len, size_t main_bytes, u8* spare,
                                 size_t spare_len);
  static bool CalculateECC(const u8* data, u8* out, int n, int k, int len, int ecc_bytes);
  // Reverses the bytes of every 4-byte group of n bytes.
  static void SwapBuff(u8* buf, u32 n);

  // The 64-byte erase-counter header of UBI entry i in standard byte order,
  // its sequence read from byte 24 of page 0 of the entry's first data
  // block (reversed when seq_reversed) and its CRC big-endian at 60. False
  // when the read raised.
  static bool EcHeaderBuild(UbiSchemeBody& body, u32 i, u8 head[64], bool seq_reversed);
  // The template of UBI entry i into page (all 0xFF).
  static bool TemplateBuild(UbiSchemeBody& body, u32 i, u8* page);
};
