// BBMgr_IP8855E_MICRON_UBI: "HUMAX IP8855E Ubi Style", the HUMAX UBI rules
// for one target device of 2048 + 64-byte pages and 64-page blocks with an
// 8-bit-correcting BCH code in the spare area (13 parity bytes per sector at
// spare 12 + 13k). The template page is the standard big-endian UBI
// erase-counter header. Logical block 0 stays in the job and goes to
// physical block 0 on every socket, whose page 0 is the socket's boot
// record:
//
//   0  53 34 35 33  1F 0B 0E 0E  0F 0E 00 00  33 00 00 00
//   16 05 03 03 01  40 40 01 01  start page of entry 1, of entry 2 (LE):
//                                (PStart + bad blocks below it) * 64
//   32 sixteen FF   48 00 04 00 00   52 eight FF, then FF to the spare
#pragma once
#include <cstddef>

#include "schemes/partition/UbiSchemeBody.h"

inline constexpr char kIp8855eUbiFile[] = "..\\BBMgr_IP8850E_MICRON_UBI";

extern const UbiRules kIp8855eUbiRules;

class BBMgr_IP8855E_MICRON_UBI : public UbiScheme<BBMgr_IP8855E_MICRON_UBI, kIp8855eUbiRules> {
 public:
  using UbiScheme::UbiScheme;
  static u32 crc32(u32 crc, const u8* data, int n);
  static bool CalculateSpareData(const u8* page, size_t page_len, size_t main_bytes, u8* spare,
                                 size_t spare_len);
  static void CalculateECC(const u8* data, u8* out13);
  static void reverse_bytes(u8* sector);

  static bool GeometryCheck(UbiSchemeBody& body);
  static bool TemplateBuild(UbiSchemeBody& body, u32 i, u8* page);
  static void BootPageBuild(UbiSchemeBody& body, u32 s, u8* page);
};
