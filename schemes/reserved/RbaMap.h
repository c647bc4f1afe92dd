// RbaMap: what the schemes of the RBA map-page family share. Each of them
// cuts the device at fixed block numbers into a user area, a table area
// and a reserved area (RBA) at the top:
//
//   0 (or 1) .. user end - 1     user blocks: logical n on physical n unless
//                                n is bad on the socket
//   table area                   the socket's table block(s); page 0 holds
//                                the socket's map page
//   RBA start .. RBA end         good blocks stand in for bad user blocks,
//                                taken from the top down; bad reserved
//                                blocks are passed over
//
// The map page of the 32-bit members (bytes from 0):
//
//   0..3     signature
//   4..7     bad-block count (each scheme has its own counting rule)
//   8..11    the next reserved block that would have been tried
//   12..     one pair per listed bad block below a limit, ascending:
//            bad block, its replacement; then a fill byte up to 12 + 8n
//            (n = the socket's listed bad blocks)
//   ..       the fill byte to the end of the main area
//
// each value big- or little-endian as the scheme says. The 16-bit member
// writes 16-bit pairs after a 4-byte header. Built pages carry a software
// code in the spare area: 16 spare bytes for every 512-byte sector.
//
// Nothing here keeps state: every scheme holds its own layout values and
// buffers and passes them in.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

namespace reserved {

// One socket's map-page header values.
struct RbaBadBlkInfo {
  u32 dwSignature;
  u32 dwBadBlkCnt;
  u32 dwReDirectBlkIdx;
};

// What the replacement choice gave on one socket.
struct RbaChoice {
  u32 given;   // replacements stored in the list's aux words
  u32 passed;  // listed reserved blocks passed over
  u32 next;    // the candidate that would have been tried next
};

// The layout a scheme's Initialize checks and the buffers it takes.
struct RbaPrepare {
  u32 uba_start;
  u32 rba_start;
  s64 rba_size;       // signed: a reserve that would start past the device is negative
  bool size_in_line;  // the totals line gives the reserve's size
  bool sector_codes;  // the map page carries a code per 512-byte sector
  u8 page_fill;       // the map pages' first fill
};

class RbaMap {
 public:
  static constexpr u32 kSectorBytes = 512;
  static constexpr u32 kSectorSpare = 16;   // spare bytes that belong to one sector
  static constexpr u32 kUnitBytes = kSectorBytes + kSectorSpare;
  static constexpr u32 kHeaderBytes = 12;
  static constexpr u32 kPairBytes = 8;
  static constexpr u32 kCodedSpare = 9;     // spare bytes of a sector inside its message
  static constexpr u32 kMessageBytes = kSectorBytes + kCodedSpare;
  static constexpr u32 kParityBytes = 7;

  static const char* const kAllocRefused;

  enum PairForm { PAIR_BE32, PAIR_LE32, PAIR_LE16 };

  // ---- Initialize ----
  // The event-log lines, the layout checks, the room of the map page, the
  // lowered limit, the base Initialize, then each socket's block map (0xFF)
  // and map page (page_fill). False once an error was raised.
  static bool Prepare(BadBlockMgr& m, const RbaPrepare& p, bbm::HostArraySet<u32>& maps,
                      bbm::HostArraySet<u8>& pages, const char* file);
  // The four layout checks, in order, each 553 with its text; computed in
  // 64 bits. With empty_refused a reserve of no block fails the third.
  static bool LayoutCheck(BadBlockMgr& m, u32 uba_start, u32 rba_start, s64 rba_size,
                          bool empty_refused, const char* file);
  // The per-sector code takes 16 spare bytes for every whole 512-byte
  // sector of the main area: 553 otherwise.
  static bool SectorSpareCheck(BadBlockMgr& m, const char* file);
  // Selects (on) or leaves out [first, first + count) of the program map,
  // then applies the series.
  static void ProgramMapApply(BadBlockMgr& m, u32 first, u32 count, bool on);

  // ---- the power-up ----
  static bool Listed(const BadBlockMgr& m, u32 s, u64 blk);
  // Listed blocks of socket s below limit.
  static u32 CountBelow(const BadBlockMgr& m, u32 s, u32 limit);
  // From top down to floor, the entries below limit get, in list order,
  // the next candidate that is not listed; entries at or above limit get
  // none. Every aux word of the list is rewritten (0: no replacement).
  static RbaChoice Choose(BadBlockMgr& m, u32 s, u32 top, u32 floor, u32 limit);
  // map[l] = l for every block, then each listed block with a replacement
  // maps to it.
  static void MapFill(const BadBlockMgr& m, u32 s, u32* map);
  // Choose, then MapFill into map.
  static RbaChoice Relocate(BadBlockMgr& m, u32 s, u32 top, u32 floor, u32 limit, u32* map);
  // The 32-bit members' map of socket s: signature, the block-0 report,
  // the count of the listed blocks below count_limit plus the passed-over
  // ones, the choice from the device top down to rba_start, the map. 1 when
  // the host has no socket left.
  static int TopDownMap(BadBlockMgr& m, u32 s, RbaBadBlkInfo& info, u32* map, u32 signature,
                        u32 count_limit, u32 rba_start);
  // A listed block 0: "0 block is bad block on DUT%d \n" and the socket is
  // failed. 1 when the host has no socket left.
  static int Block0Check(BadBlockMgr& m, u32 s);
  // Two distinct table copies: copy 1 the lowest good block of [first, top),
  // copy 2 the highest good block of (copy 1, top]. False when there are
  // none.
  static bool CopiesFind(const BadBlockMgr& m, u32 s, u32 first, u32 top, u32& copy1,
                         u32& copy2);
  // Posts text and fails socket s (READ, address 0, value 1); 1 when the
  // host has no socket left.
  static int SocketRefuse(BadBlockMgr& m, u32 s, const char* text);
  // Every map entry that differs from its index, on the debug channel.
  static void MapTrace(const BadBlockMgr& m, const bbm::HostArraySet<u32>& maps);

  // ---- the map page ----
  // The pairs of the listed blocks below limit, in list order, then fill up
  // to the span of all n listed blocks; nothing past room bytes. The bytes
  // written.
  static u32 PairsWrite(u8* dst, u32 room, const BadBlockMgr& m, u32 s, u32 limit, PairForm form,
                        u8 fill);
  // The 32-bit page: main area 00, the header and the pairs below limit in
  // one byte order, spare area FF.
  static void WordPage(const BadBlockMgr& m, u8* page, const RbaBadBlkInfo& info, u32 s,
                       u32 limit, bool big_endian);
  // A sector code: the 521-byte message (sector and nine spare bytes) to
  // seven parity bytes.
  typedef void (*SectorCode)(const u8* message, u8* parity);
  // For each 512-byte sector i of main, the message of the sector and spare
  // 16i .. 16i + 8 through code into spare 16i + 9 .. 16i + 15.
  static void SectorCodes(const u8* main, u32 main_bytes, u8* spare, SectorCode code);
  // The first n bytes of p, 16 to a line, on the debug channel.
  static void Dump(const char* title, const u8* p, u32 n);

  // ---- the engine's requests ----
  // Each socket's map entry; a block at or past the device raises 40.
  static void Translate(BadBlockMgr& m, const bbm::HostArraySet<u32>& maps, u32 logical,
                        u32 phys[4], const char* file);
  // The base page (its range checks raise 40); in table block first or
  // second, page 0 is each socket's map page and, with a filler, every
  // other page the filler. False when the base gave no page.
  static bool TablePageData(BadBlockMgr& m, u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                            u8* data[4], ImagePageInfo& impi, u32 first, u32 second,
                            const bbm::HostArraySet<u8>& pages, u8* filler);
};

}  // namespace reserved
