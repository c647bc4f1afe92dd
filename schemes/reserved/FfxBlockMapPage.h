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
#include "bbm/SchemeSupport.h"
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

// The members a map-page scheme keeps, by reference, so that schemes with
// their own member order share the steps below.
struct FfxMembers {
  u32& rba_start;
  u32& rba_blocks;
  u32& uba_start;
  u32& bmp_log;
  u32& page_buf_bytes;
  u8* (&pages)[4][2];
  u8*& ff_page;
  u32 (&bmp_phy)[4];
  FfxLayout Layout() const { return {rba_start, rba_blocks, uba_start, bmp_log}; }
};

// How the walk-order table is built: listed blocks below first get no
// replacement, and a replacement entry is kReplaced + (b - first), or
// (b - first) with odd parity in bit 31.
struct FfxWalkRule {
  u32 first;
  bool parity_entry;
  u32 table_entries;  // entries of the working table (at least the page's)
  // Adds the scheme's spare area to a built map page; may be null.
  void (*spare)(BadBlockMgr& m, u8* page);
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

  // ---- Initialize ----
  // The whole Initialize of the 3.0 layout: N = device blocks x 24 / 1024,
  // the base's Initialize, the page buffers, the RBA, the special mark table
  // on a 16-bit bus (553 when refused) and the "Max user data size" line.
  // False once an error was raised.
  static bool V3Initialize(BadBlockMgr& m, FfxMembers f, bbm::HostArray<u16>& marks,
                           const char* file);
  // Clears the list counts and (re)allocates the eight map pages and the
  // 0xFF page, all filled with 0xFF.
  static void PagesAlloc(BadBlockMgr& m, FfxMembers f);
  static void PagesFree(FfxMembers f);
  // The RBA of m_blk_bad_max blocks at the device end, its checks, D, and
  // D and D + 1 selected in the program map. False once an error was raised.
  static bool RbaPlace(BadBlockMgr& m, FfxMembers f, const char* file);

  // Words per page: main words, plus the spare when the base programs it or
  // for the map blocks (blk >= D); the read never adds it for map blocks.
  static u32 ProgWords(const BadBlockMgr& m, u32 bmp_log, u32 blk) {
    return m.m_mainarea_sz_words + (m.m_prog_spare || blk >= bmp_log ? m.m_spare_sz_words : 0);
  }
  static u32 ReadWords(const BadBlockMgr& m) {
    return m.m_mainarea_sz_words + (m.m_prog_spare ? m.m_spare_sz_words : 0);
  }

  // The parity rule with its 553 "parity bit location invalid".
  static void Parity16(BadBlockMgr& m, u16& word, int type, int bit, const char* file);
  static void Parity32(BadBlockMgr& m, u32& word, int type, int bit, const char* file);

  // Whether socket s lists blk as bad.
  static bool Listed(const BadBlockMgr& m, u32 s, u32 blk);

  // ---- the walk-order build ----
  // The map pages of every socket built in walk order: the highest two
  // adjacent good RBA blocks form the pair (every block above it marked bad
  // in the RBA), then each listed block from rule.first up to the RBA start
  // takes the next good block going down, the listed blocks passed marked
  // bad. A socket without a pair, or whose walk reaches the RBA start, or
  // that the count checks refuse, is failed and gets 0xFF pages with its
  // pair at B - 2. 1 when the host has no socket left, else 0.
  static int WalkBuild(BadBlockMgr& m, FfxMembers f, const FfxWalkRule& rule,
                       const FfxPageFields& fields);

  // The header values of the 3.0 page: B - N, the block size code and N,
  // each with odd parity through the scheme's own parity members.
  template <class Scheme>
  static FfxPageFields V3Fields(Scheme& m, u32 rba_blocks) {
    u32 outside = m.m_dev_blocks - rba_blocks;
    m.InsertParityBit(outside, 1, 31);
    u32 size_code = BlockSizeCode(m.m_mainarea_sz_bytes * m.m_pages_per_blk);
    m.InsertParityBit(size_code, 1, 15);
    u16 reserved = (u16)rba_blocks;
    m.InsertParityBit(reserved, 1, 15);
    return {outside, (u16)size_code, reserved};
  }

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
