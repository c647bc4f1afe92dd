// Bbt0Table: the two-bit-per-block bad-block table that many targets keep in
// the top blocks of their NAND device, with its "Bbt0" / "1tbB" marker.
//
// Bitmap: block b is bit pair 2 x (b & 3) of table byte b >> 2.
//
//   table byte u:   bit 7 6 | 5 4 | 3 2 | 1 0
//                   block   4u+3  4u+2  4u+1  4u      11 = good, 00 = bad
//
// Clearing block b ANDs its byte with FC, F3, CF or 3F (b & 3 = 0..3).
// Writers write only 11 and 00; every byte they do not fill is FF. On
// reading, every pair other than 11 names a bad block: a target's driver
// marks blocks that wore out in service with 01 or 10.
//
// Marker (main copy, mirror copy), then the writer's trailing FF bytes:
//
//   +0  42 62 74 30  "Bbt0"      31 74 62 42  "1tbB"
//   +4  01           version     01
//
// Where a writer places table byte u in its page is its position rule: the
// plain rule puts it at page byte u; controllers that interleave 16 spare
// bytes after each 512-byte unit move it further up. One table page
// describes one socket's device.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

class Bbt0Table {
 public:
  // Page byte of table byte u.
  typedef u32 (*POSITION_RULE)(u32 u);

  static constexpr u8 kVersion = 0x01;
  static constexpr u32 kSignatureBytes = 4;
  static const u8 kMainSignature[kSignatureBytes];    // "Bbt0"
  static const u8 kMirrorSignature[kSignatureBytes];  // "1tbB"

  // The mask that clears block b's pair.
  static constexpr u8 ClearMask(u32 b) { return (u8) ~(0x03u << (2 * (b & 3))); }

  // Table byte u at page byte u.
  static u32 PlainPosition(u32 u) { return u; }
  // The 16 spare bytes of every 512 + 16 unit are passed over.
  static u32 EveryUnitPosition(u32 u) { return u + 16 * (u / 512); }
  // Only the first unit's 16 spare bytes are passed over.
  static u32 FirstUnitPosition(u32 u) { return u >= 512 ? u + 16 : u; }

  // Clears block b's pair in the page of page_bytes bytes, at the place the
  // rule gives; the byte's new value. A byte past the page changes nothing
  // and gives 0xFF.
  static u8 MarkBad(u8* page, u32 page_bytes, u32 b, POSITION_RULE rule = PlainPosition);
  // Clears the pair of each of the count listed blocks (any order; a block
  // listed twice stays 00).
  static void MarkList(u8* page, u32 page_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                       u32 count, POSITION_RULE rule = PlainPosition);
  // Signature, version 01, then trailing_ff bytes of FF, from at on.
  static void MarkerWrite(u8* at, bool mirror, u32 trailing_ff);

  // The main marker as the readers require it: exactly 42 62 74 30 01 FF. A
  // mirror, or any other version, is not a table.
  static bool IsMainMarker(const u8* at);

  // Calls bad(b) for every block the table names as bad, in ascending
  // order. Table byte u runs while u < main_bytes and 4u < dev_blocks, at the
  // page byte the rule gives; FF bytes name nothing, and so do a byte whose
  // place lies past the page and a field that names a block at or past
  // dev_blocks.
  template <class F>
  static void Decode(const u8* page, u32 page_bytes, u32 main_bytes, u32 dev_blocks,
                     POSITION_RULE rule, F&& bad) {
    for (u32 u = 0; u < main_bytes && (u64)u * 4 < dev_blocks; ++u) {
      const u32 at = rule(u);
      if (at >= page_bytes) break;
      const u8 v = page[at];
      if (v == 0xFF) continue;
      for (u32 k = 0; k < 4; ++k) {
        const u32 b = 4 * u + k;
        if (b >= dev_blocks) break;
        if (((v >> (2 * k)) & 0x03) != 0x03) bad(b);
      }
    }
  }
};
