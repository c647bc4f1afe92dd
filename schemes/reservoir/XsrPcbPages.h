// The pages the reservoir schemes write into their partition-control (PCB)
// blocks, for the target's XSR flash driver. A page is known by its
// special-block number; each is one whole device page, main then spare.
//
//   special_block 0  PcbHeaderPage "ULOCKPCH"   names the socket's UPCB#2
//   special_block 1  all 0xFF (built, not programmed)
//   special_block 2  PcbHeaderPage "LOCKPCHD"   names the socket's LPCB
//   special_block 3  XsrBlockMapPage, unlocked area
//   special_block 4  XsrBlockMapPage, locked area (and below the UBA)
//
// PcbHeaderPage (main area; little-endian):
//   0..7    signature, ASCII, no terminator
//   8..9    01 00
//   10..11  block number, low 16 bits
//   12..19  00 x 8
//   20..    0xFF
//
// XsrBlockMapPage (main area; little-endian):
//   0..3          FE FC 01 00
//   4 + 4i..5+4i  entry i: bad block, low 16 bits
//   6 + 4i..7+4i  entry i: replacement - RBA start, low 16 bits
//   then 0xFF. Entries come from the first 127 list entries whose bad block
//   lies in the page's area: the header and 127 entries fill 512 bytes.
//
// Spare of a 512-byte page on an 8-bit bus (16 bytes):
//   special_block 0, 2, 3: 0..2 page address (24-bit LE, from the settings,
//     not from where the page lands), 3..5 FE FF FF, 6..8 the 3-byte
//     Hamming code of the 512 main bytes, 9..10 00 00, 11..15 0xFF
//   special_block 4: 0..2 FE FF FF, 3..5 the code, 6..7 00 00, 8..15 0xFF
//   special_block 1: all 0xFF
// Spare of a 512-word page on a 16-bit bus: all 0xFF.
// Spare of a 1024- or 2048-word page: 0..7 FF FF FF FF FF FE FF FF, then 0xFF.
//
// On a 16-bit bus the finished page has the bytes of every pair exchanged
// (the code is taken before), unless the host's byte-order option is set.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace reservoir {

enum PCB_PAGE_E {
  PCB_PAGE_UNLOCKED_HEADER = 0,
  PCB_PAGE_BLANK = 1,
  PCB_PAGE_PARTITION = 1,  // the XSR members' partition page takes its place
  PCB_PAGE_LOCKED_HEADER = 2,
  PCB_PAGE_UNLOCKED_MAP = 3,
  PCB_PAGE_LOCKED_MAP = 4,
  PCB_PAGE_EMPTY_MAP = 5  // a map header alone (shared by all sockets)
};

enum {
  PCB_SECTOR_BYTES = 512,      // a map page's entries and the code cover one sector
  PCB_MAP_ENTRIES = 127,       // entries of one map page
  PCB_HEADER_BYTES = 20,       // written bytes of a PcbHeaderPage
  PCB_SMALL_SPARE_BYTES = 16,  // spare rule of a 512-byte page
  PCB_LARGE_SPARE_BYTES = 8    // written bytes of the large-page spare rule
};

// Which spare rule a page size and bus width take.
enum PCB_SPARE_RULE_E {
  PCB_SPARE_SMALL_X8,         // 512 words, 8-bit bus: address, code, marks
  PCB_SPARE_SMALL_X16,        // 512 words, 16-bit bus: all 0xFF
  PCB_SPARE_SMALL_UNCHANGED,  // 512 words, another bus width: left as it is
  PCB_SPARE_LARGE,            // 1024 or 2048 words
  PCB_SPARE_UNDER_DEVELOPMENT,  // 256 words
  PCB_SPARE_UNDEFINED         // any other size
};
PCB_SPARE_RULE_E PcbSpareRule(u32 page_words, u32 bus_width);

// Bytes 0..19 of a header page's main area.
void PcbHeaderPageWrite(u8* main, const char* signature, u32 blk);

// The third byte of a map header: FE FC 01 00 in the format; members
// that mark their locked map FE FC 00 00 pass 0x00.
enum { PCB_MAP_CODE = 0x01 };

// The header and entries of a map page into its main area (main_bytes
// long, already 0xFF): list entries [0, min(listed, 127)) whose block lies in
// [lo, hi), with their aux as the replacement. Entries stop where the main
// area ends.
void XsrBlockMapPageWrite(u8* main, u32 main_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                          u32 listed, u32 lo, u32 hi, u32 rba_start, u8 code = PCB_MAP_CODE);

// A map repeated over up to `sectors` 512-byte sectors of a main area
// (main_bytes long, already 0xFF): each sector that lies inside the main
// area gets the map header; list entries [0, walk) whose block lies in
// [lo, hi) fill sector 0, then sector 1 and so on, 127 to a sector. The walk
// stops at the end of the list or when the last sector inside the main area
// is full; a main area shorter than a sector holds what fits of sector 0.
void XsrBlockMapSectorsWrite(u8* main, u32 main_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                             u32 walk, u32 lo, u32 hi, u32 rba_start, u32 sectors,
                             u8 code = PCB_MAP_CODE);

// The page address of a 512-byte page's spare, from the settings:
// special_block 2 the first page of the device's last block, 3 page 2 of the
// RBA start block, any other the first page of the RBA start block.
u32 PcbPageAddress(u32 special_block, u32 rba_start, u32 dev_blocks, u32 pages_per_blk);

// The four bytes of value reversed.
u32 PcbSwap32(u32 value);
// The bytes of each pair of the first n bytes exchanged in place (an odd
// last byte stays).
void PcbPairsExchange(u8* buf, u32 n);
// The bytes of each whole 4-byte group of the first n bytes reversed in
// place (a short tail stays).
void PcbQuadsReverse(u8* buf, u32 n);

// The 16-byte spare of a 512-byte page from its main bytes; page_addr is
// unused for special_block 4 and above (no address field), and
// special_block 1 writes nothing.
void XsrSmallSpareWrite(const u8* main, u8* spare, u32 special_block, u32 page_addr);

// Bytes 0..7 of a large page's spare.
void XsrLargeSpareWrite(u8* spare);

// The spare of a 512-word page on a 16-bit bus in the XSR layouts, before
// the pair exchange: 0xFF with 0xFE at bytes 5 and 21 (22 bytes written).
enum { XSR_WIDE_SPARE_BYTES = 22 };
void XsrWideSpareWrite(u8* spare);

// Where a 512-word PCB page comes from in the XSR placement. The roles:
// the header block ("ULOCKPCH", then the unlocked map), the table block
// ("LOCKPCHD", the partition page, the locked map), and any other (0xFF).
//
//   8-bit bus    header block  pages 0-1 B0, 2-3 0xFF, 4.. B3
//                table block   pages 0-1 B2, 2-3 B1,   4.. B4
//   16-bit bus   each buffer delivered with its first 512 bytes twice:
//                header block  page 0 B0, 1 0xFF, 2-3 B3, 4.. 0xFF (all)
//                table block   page 0 B2, 1 B1,   2-3 B4, 4.. 0xFF (all)
enum XSR_SMALL_ROLE_E { XSR_SMALL_HEADER_BLOCK, XSR_SMALL_TABLE_BLOCK, XSR_SMALL_BLANK_BLOCK };
// Delivers the page: pages[x][d] is buffer x of socket d, compose[d] the
// socket's buffer for a doubled page, ff the shared 0xFF page (all
// page_bytes long).
void XsrSmallPlace(XSR_SMALL_ROLE_E role, u32 page, bool x16, u8* (*pages)[4], u8* compose[4],
                   u8* ff, u32 page_bytes, BadBlockMgr::DATA_MODE_E& mode, u8* data[4]);

}  // namespace reservoir
