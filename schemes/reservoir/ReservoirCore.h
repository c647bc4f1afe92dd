// The reservoir layout shared by the GBBM2 / XSR family of schemes.
//
// The device is cut into areas (block numbers, "below" = lower numbers):
//
//   0 .. UBA start - 1              not programmed; bad blocks here still get
//                                   a replacement and show in the locked map
//   UBA start .. unlocked start - 1 locked area: image blocks; bad ones are
//                                   replaced from the top of the device down
//   unlocked start .. RBA start - 1 unlocked area: image blocks; bad ones are
//                                   replaced from the bottom of the RBA up
//   RBA start .. last block         reserved block area: the partition-control
//                                   (PCB) blocks and every replacement
//
// Each socket gets its own PCB blocks: the lowest good RBA blocks ("bottom"
// slots) and the highest good blocks of the device ("top" slots). A
// member's layout says how many of each it takes; its PCB slots follow the
// user blocks as logical blocks, bottom slots first.
//
// Logical blocks 0 .. m_usUBABlkAmount - 1 are written in place from the UBA
// start on; a listed bad block goes to its replacement, kept in the aux word
// of its list entry. A block counts as good on a socket exactly when it is
// not in that socket's list.
//
// Every member derives straight from BadBlockMgr, so the core is a helper
// the scheme holds and calls: it works on the scheme's own lists and
// settings and raises in the scheme's file name.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace reservoir {

// How many PCB blocks a member takes from each end.
struct RESERVOIR_LAYOUT {
  u32 bottom_pcbs;  // lowest good blocks at or above the RBA start
  u32 top_pcbs;     // highest good blocks of the device
};

class ReservoirCore {
 public:
  enum { MAX_PCB_BLOCKS = 6 };

  ReservoirCore(BadBlockMgr& mgr, const RESERVOIR_LAYOUT& layout, const char* file)
      : m_mgr(mgr), m_layout(layout), m_file(file) {}
  ReservoirCore(const ReservoirCore&) = delete;
  ReservoirCore& operator=(const ReservoirCore&) = delete;

  u32 PcbBlocks() const { return m_layout.bottom_pcbs + m_layout.top_pcbs; }

  // ---- Initialize, in the members' order ----
  // Reads "Unlocked area: Start block" and "RBA area: Number of blocks" and
  // lowers m_blk_bad_max to what the RBA absorbs once the PCB blocks are
  // taken. An RBA smaller than the PCB blocks or larger than the device is
  // refused here, before the base Initialize sizes the lists from the limit.
  void LimitRead();
  // Reads the RBA start and size and the UBA start, each followed by its
  // event-log line.
  void AreasRead();
  // Reads the RBA start and size only, posting nothing.
  void RbaRead();
  // Reads "OS: Start block" and "OS: Number of blocks": both must exist, the
  // values are not used.
  void OsSettingsRead();
  // Posts the unlocked start.
  void UnlockedStartPost();
  // The area checks (553 with the first failing check's text), then the
  // number of user blocks.
  void AreasCheck();
  // One area check each; a member runs those that apply in its order.
  enum AREA_CHECK_E {
    AREA_IMAGE_FITS,          // "Image blks exceed device blks"
    AREA_UBA_IN_DEVICE,       // "UBA area exceeds device size."
    AREA_RBA_IN_DEVICE,       // "RBA area exceeds device size."
    AREA_RBA_AT_END,          // "RBA area is not at the end of the device"
    AREA_UBA_OUTSIDE_RBA,     // "UBA start block is in RBA area."
    AREA_UNLOCKED_ABOVE_UBA,  // "Start of second partition is below UBA start"
    AREA_UNLOCKED_BELOW_RBA,  // "Start of second partition overlaps with RBA area"
    AREA_IMAGE_HOLDS_AREAS,   // "Image blks too few for UBA and RBA areas"
    AREA_IMAGE_COVERS_DEVICE  // the same text: an image smaller than the device
  };
  // Runs the checks of the list in its order; the first that fails raises
  // 553 with its text.
  void AreasChecked(const AREA_CHECK_E* checks, u32 n);
  // Selects logical blocks [first, end) in the program map and then in the
  // erase map, block by block, and applies the series once.
  void PcbMapsSelect(u32 first, u32 end);

  // Chooses the PCB slots and the replacement of every listed bad block, for
  // all four sockets, active or not. A socket listing more than the limit is
  // failed; 1 when that left no socket, else 0.
  int ReplacementsCalculate();

  // The physical block of logical l on each socket; prog_blocks is the
  // member's NumBlocksProgGet.
  void Translate(u32 logical, u32 phys[4], u32 prog_blocks);

  // Logical block l is one of the PCB blocks (at or past the user blocks).
  bool IsPcbBlock(u32 logical) const { return logical >= m_usUBABlkAmount; }
  // Bus words a page of logical block l is programmed with: PCB pages
  // always carry their spare, user pages with the spare setting.
  u32 WordsProgPerPage(u32 logical) const;
  // Bus words a page is read back with: the spare only with the setting.
  u32 WordsReadPerPage() const;
  bool IsListed(u32 socket, u32 blk) const;

  // Settings and derived values.
  u32 m_UnlockedAreaStartBlk = 0;
  u32 m_usRBAStartNo = 0;
  u32 m_usRBABlkAmount = 0;
  u32 m_usUBAStartNo = 0;
  u32 m_usUBABlkAmount = 0;
  // PCB slot k of socket d, bottom slots first.
  u32 m_pcb_blk[MAX_PCB_BLOCKS][4] = {};
  // Listed blocks below this take no replacement (they map to themselves).
  u32 m_replace_from = 0;
  // The unlocked area may not start below this block either.
  u32 m_unlocked_min = 0;
  // When set, cursors that cross fail that socket with this line (the
  // listed count and d + 1) instead of raising "RBA table overflow".
  const char* m_overflow_line = nullptr;
  // After ReplacementsCalculate: the sockets it failed, and where the
  // bottom cursor stands on each socket it served.
  bool m_socket_failed[4] = {};
  u32 m_bottom_next[4] = {};
  // The socket failed with a formatted line (count n, d + 1); result 1
  // when no socket is left.
  void SocketFail(u32 d, const char* fmt, u32 n, int& result);

  // The debug line of the six-slot members after the choice of blocks:
  // first UPCB (slot 2) and first LPCB (slot 4) of each socket that was
  // not failed.
  void SlotsTrace() const;

  // Raises in the member's file name; the host does not return.
  void Raise(u32 code, u16 line, const char* text);
  // One line to the host's event log.
  void Post(const char* text);
  // False for a socket listing more bad blocks than its map pages hold: the
  // event line, and the socket failed (result 1 when no socket is left).
  bool MapFits(u32 d, u32 entries, int& result);

 private:

  BadBlockMgr& m_mgr;
  const RESERVOIR_LAYOUT m_layout;
  const char* const m_file;
};

}  // namespace reservoir
