// FfxBlockMapPage: the block-map page of the FlashFX schemes and the steps
// the schemes of that family share.
//
// The last N blocks of the device form the reserved block area (RBA).
// Blocks below it keep their numbers; a bad one gets a good RBA block. Two
// RBA blocks hold the two copies of the map page. Offsets as the target
// reads the page (M = main bytes), values little-endian:
//
//   0    8   signature DB C0 95 77 7A 5C F7 2C
//   8    4   blocks outside the RBA (odd parity in bit 31)
//   12   2   block size code (odd parity in bit 15)
//   14   2   copy flag: 00 00 in copy 0, FF FF in copy 1
//   16   4   the value of offset 8
//   20   2   the value of offset 12
//   22   2   page size: 512 up to 512-byte pages, else 2048
//   24   2   FF FF
//   26   2   N (odd parity in bit 15)
//   28   2   the value of offset 26
//   30   2   FF FF
//   32   4T  the map table, T = (M - 32) / 4 entries; entry k describes
//            physical block B - 1 - k
//   M ..     0xFF
//
// On a 16-bit bus the page buffer carries device word m as bytes 2m (high)
// and 2m + 1 (low), so the page is written with the bytes of every pair
// exchanged and the target reads the same page on either bus.
//
// Nothing here keeps state: every scheme passes its own layout and buffers.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace reserved {

// The values of a map page that a scheme chooses.
struct FfxPageFields {
  u32 outside;    // offset 8 and 16, parity already applied
  u16 size_code;  // offset 12 and 20, parity already applied
  u16 reserved;   // offset 26 and 28, parity already applied
};

// Where the RBA lies and where its map blocks appear to the engine.
struct FfxLayout {
  u32 rba_start;
  u32 rba_blocks;
  u32 uba_start;
  u32 bmp_log;  // D, the logical block of copy 0
};

class FfxBlockMapPage {
 public:
  static constexpr u32 kHeaderBytes = 32;
  static constexpr u32 kFree = 0xFFFFFFFFu;
  static constexpr u32 kBadInRba = 0x7FFFFFFEu;
  static constexpr u32 kMapBlock = 0x7FFFFFFFu;
  static constexpr u32 kReplaced = 0x80000000u;

  // Entries of the map table for main_bytes (at least 32).
  static u32 TableEntries(u32 main_bytes) { return (main_bytes - kHeaderBytes) / 4; }
  // The block size code before its parity bit: log2 of the block's main
  // bytes for 32 KB .. 2 MB, else the byte count.
  static u32 BlockSizeCode(u32 block_bytes);

  // The layout checks of Initialize, then the sizes the page cannot
  // describe. Each raises 553; false once an error was raised.
  static bool LayoutCheck(BadBlockMgr& m, const FfxLayout& l, const char* file);

  // Fills page (page_bytes) with 0xFF and writes the header and entries
  // table[0 .. entries - 1] into the main area, pair-exchanged when wide.
  static void Write(u8* page, u32 page_bytes, u32 main_bytes, const FfxPageFields& f, bool copy1,
                    const u32* table, u32 entries, bool wide);

  // The two count checks of socket s with c listed blocks: each refusal
  // posts its line and reports the socket failed. refused tells whether
  // one did; the result is 1 when the host has no socket left, else 0.
  static int CountCheck(BadBlockMgr& m, u32 s, u32 c, u32 n, u32 rba_blocks, bool& refused);
  // Posts text and reports socket s failed (READ, address 0, value 1): 1
  // when the host has no socket left.
  static int Refuse(BadBlockMgr& m, u32 s, const char* text);
  // "No free block pair for the block map on DUT%d \n" for socket s.
  static int RefuseNoPair(BadBlockMgr& m, u32 s);

  // Logical D and D + 1 go to the map pair of each socket; other blocks
  // pass the RBA and then follow each socket's list to their replacement.
  static void Translate(BadBlockMgr& m, const FfxLayout& l, const u32 bmp_phy[4], u32 logical,
                        u32 phys[4]);
  // Image pages below D; page 0 of D and D + 1 the sockets' map pages of
  // that copy, every other page there ff_page.
  static void PageData(BadBlockMgr& m, u32 bmp_log, u8* const pages[4][2], u8* ff_page, u32 blk,
                       u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                       ImagePageInfo& impi, const char* file);
};

}  // namespace reserved
