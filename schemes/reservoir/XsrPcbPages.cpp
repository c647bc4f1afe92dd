// The PCB page formats and their spare rules.
#include "schemes/reservoir/XsrPcbPages.h"

#include <cstring>

#include "ecc/free_functions.h"
#include "platform/endian.h"

namespace reservoir {

PCB_SPARE_RULE_E PcbSpareRule(u32 page_words, u32 bus_width) {
  switch (page_words) {
    case 512:
      if (bus_width == 8) return PCB_SPARE_SMALL_X8;
      if (bus_width == 16) return PCB_SPARE_SMALL_X16;
      return PCB_SPARE_SMALL_UNCHANGED;
    case 1024:
    case 2048:
      return PCB_SPARE_LARGE;
    case 256:
      return PCB_SPARE_UNDER_DEVELOPMENT;
    default:
      return PCB_SPARE_UNDEFINED;
  }
}

void PcbHeaderPageWrite(u8* main, const char* signature, u32 blk) {
  memcpy(main, signature, 8);
  st_le16(main + 8, 1);
  st_le16(main + 10, (u16)blk);
  memset(main + 12, 0, 8);
}

void XsrBlockMapPageWrite(u8* main, u32 main_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                          u32 listed, u32 lo, u32 hi, u32 rba_start) {
  static const u8 kMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
  if (main_bytes < sizeof kMapHeader) return;
  memcpy(main, kMapHeader, sizeof kMapHeader);
  const u32 n = listed < PCB_MAP_ENTRIES ? listed : (u32)PCB_MAP_ENTRIES;
  u32 at = sizeof kMapHeader;
  for (u32 i = 0; i < n && at + 4 <= main_bytes; ++i) {
    if (list[i].blk < lo || list[i].blk >= hi) continue;
    st_le16(main + at, (u16)list[i].blk);
    st_le16(main + at + 2, (u16)(list[i].aux - rba_start));
    at += 4;
  }
}

void XsrSmallSpareWrite(const u8* main, u8* spare, u32 special_block, u32 page_addr) {
  static const u8 kMarks[3] = {0xFE, 0xFF, 0xFF};
  if (special_block == PCB_PAGE_BLANK) return;
  u8* p = spare;
  if (special_block != PCB_PAGE_LOCKED_MAP) {
    p[0] = (u8)page_addr;
    p[1] = (u8)(page_addr >> 8);
    p[2] = (u8)(page_addr >> 16);
    p += 3;
  }
  memcpy(p, kMarks, sizeof kMarks);
  EccGen3(main, false);
  p[3] = ecc_gen[0];
  p[4] = ecc_gen[1];
  p[5] = ecc_gen[2];
  p[6] = 0x00;
  p[7] = 0x00;
}

void XsrLargeSpareWrite(u8* spare) {
  static const u8 kLargeSpare[PCB_LARGE_SPARE_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFE, 0xFF, 0xFF};
  memcpy(spare, kLargeSpare, sizeof kLargeSpare);
}

}  // namespace reservoir
