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
                          u32 listed, u32 lo, u32 hi, u32 rba_start, u8 code) {
  const u32 n = listed < PCB_MAP_ENTRIES ? listed : (u32)PCB_MAP_ENTRIES;
  XsrBlockMapSectorsWrite(main, main_bytes, list, n, lo, hi, rba_start, 1, code);
}

void XsrBlockMapSectorsWrite(u8* main, u32 main_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                             u32 walk, u32 lo, u32 hi, u32 rba_start, u32 sectors, u8 code) {
  const u8 kMapHeader[4] = {0xFE, 0xFC, code, 0x00};
  if (main_bytes < sizeof kMapHeader || sectors == 0) return;
  // Only sectors inside the main area are written: a map never reaches
  // past its own buffer.
  u32 fit = main_bytes / PCB_SECTOR_BYTES;
  if (fit > sectors) fit = sectors;
  const u32 sector_bytes = fit == 0 ? main_bytes : (u32)PCB_SECTOR_BYTES;
  if (fit == 0) fit = 1;
  for (u32 s = 0; s < fit; ++s) memcpy(main + s * PCB_SECTOR_BYTES, kMapHeader, sizeof kMapHeader);
  u32 s = 0;
  u32 at = sizeof kMapHeader;
  for (u32 i = 0; i < walk; ++i) {
    if (list[i].blk < lo || list[i].blk >= hi) continue;
    if (at + 4 > sector_bytes) {
      if (++s == fit) return;
      at = sizeof kMapHeader;
    }
    u8* e = main + s * PCB_SECTOR_BYTES + at;
    st_le16(e, (u16)list[i].blk);
    st_le16(e + 2, (u16)(list[i].aux - rba_start));
    at += 4;
  }
}

u32 PcbPageAddress(u32 special_block, u32 rba_start, u32 dev_blocks, u32 pages_per_blk) {
  const u64 rba_page = (u64)rba_start * pages_per_blk;
  if (special_block == PCB_PAGE_LOCKED_HEADER) return (u32)(((u64)dev_blocks - 1) * pages_per_blk);
  if (special_block == PCB_PAGE_UNLOCKED_MAP) return (u32)(rba_page + 2);
  return (u32)rba_page;
}

u32 PcbSwap32(u32 value) {
  return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

void PcbPairsExchange(u8* buf, u32 n) {
  if (buf == nullptr) return;
  for (u32 i = 0; i + 1 < n; i += 2) {
    const u8 t = buf[i];
    buf[i] = buf[i + 1];
    buf[i + 1] = t;
  }
}

void PcbQuadsReverse(u8* buf, u32 n) {
  if (buf == nullptr) return;
  for (u32 i = 0; i + 4 <= n; i += 4) st_le32(buf + i, ld_be32(buf + i));
}

void XsrSmallSpareWrite(const u8* main, u8* spare, u32 special_block, u32 page_addr) {
  static const u8 kMarks[3] = {0xFE, 0xFF, 0xFF};
  if (special_block == PCB_PAGE_BLANK) return;
  u8* p = spare;
  if (special_block < PCB_PAGE_LOCKED_MAP) {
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


void XsrWideSpareWrite(u8* spare) {
  memset(spare, 0xFF, XSR_WIDE_SPARE_BYTES);
  spare[5] = 0xFE;
  spare[XSR_WIDE_SPARE_BYTES - 1] = 0xFE;
}

void XsrSmallPlace(XSR_SMALL_ROLE_E role, u32 page, bool x16, u8* (*pages)[4], u8* compose[4],
                   u8* ff, u32 page_bytes, BadBlockMgr::DATA_MODE_E& mode, u8* data[4]) {
  // The buffer of each page, -1 for the 0xFF page.
  int src = -1;
  const bool header = role == XSR_SMALL_HEADER_BLOCK;
  if (role != XSR_SMALL_BLANK_BLOCK) {
    if (x16) {
      if (page == 0)
        src = header ? PCB_PAGE_UNLOCKED_HEADER : PCB_PAGE_LOCKED_HEADER;
      else if (page == 1)
        src = header ? -1 : PCB_PAGE_PARTITION;
      else if (page < 4)
        src = header ? PCB_PAGE_UNLOCKED_MAP : PCB_PAGE_LOCKED_MAP;
    } else {
      if (page < 2)
        src = header ? PCB_PAGE_UNLOCKED_HEADER : PCB_PAGE_LOCKED_HEADER;
      else if (page < 4)
        src = header ? -1 : PCB_PAGE_PARTITION;
      else
        src = header ? PCB_PAGE_UNLOCKED_MAP : PCB_PAGE_LOCKED_MAP;
    }
  }
  // Past page 3 of a 16-bit device both blocks are one 0xFF page for all.
  mode = x16 && page >= 4 && role != XSR_SMALL_BLANK_BLOCK ? BadBlockMgr::DATA_MODE_SAME_FOR_ALL
                                                           : BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (u32 d = 0; d < BadBlockMgr::MAX_SOCKET_NUM; ++d) {
    if (src < 0) {
      data[d] = ff;
    } else if (x16) {
      u8* c = compose[d];
      memcpy(c, pages[src][d], page_bytes);
      memcpy(c + PCB_SECTOR_BYTES, c, PCB_SECTOR_BYTES);
      data[d] = c;
    } else {
      data[d] = pages[src][d];
    }
  }
}

}  // namespace reservoir
