// The engine's bus cycles on the gang port, shared by its operations.
//
// A command cycle raises CLE, writes the command byte to the gang data port
// (every enabled socket takes it) and lowers CLE. An address cycle does the
// same with ALE. A per-socket address cycle carries a different byte to each
// socket through the four socket address registers.
//
// Address cycles by address style (bytes per cycle, first cycle first; the
// row of a socket is its die block x pages per block + page):
//   0        3 cycles: column, row 7..0, row 15..8
//   1        4 cycles: column, row 7..0, row 15..8, row 23..16
//   2, 4     4 cycles: column 7..0, column 15..8, row 7..0, row 15..8
//   3, 5-7   5 cycles: column 7..0, column 15..8, row 7..0, row 15..8, row 23..16
//   above 7  no cycles
// A row-only address (erase) leaves the column cycles out.
#pragma once
#include "frame/DevRecords.h"
#include "hw/NANDAPI.h"
#include "platform/FlashProgAPI.h"
#include "platform/types.h"

// The read set-up command: data output from the start of the page.
constexpr u8 READ_MAIN_ARRAY = 0x00;

namespace stdnand {

void CmdCycle(NANDHardwareAPI& api, u8 cmd);
// One address cycle with the same byte for every socket.
void AddrCycle(NANDHardwareAPI& api, u8 a);

// Read ID: 90h and address 00h; with reissue the pair goes out twice.
void ReadIdCommand(NANDHardwareAPI& api, bool reissue);

// Column and row cycles of an address style; both 0 above style 7.
u32 ColumnCycles(u32 style);
u32 RowCycles(u32 style);

// The address cycles of the style for column col and the four rows, each
// through the hardware layer's AddrWriteSet; with skt_regs interrupts are
// masked around each load-and-clear of the socket address registers.
void AddrCyclesPerSocket(NANDHardwareAPI& api, u32 style, bool skt_regs, u32 col,
                         const u32 rows[4], bool row_only);

// The image byte address and length of a sector, from the sector table or,
// without one, from the sector groups; false when the layout has no such
// sector.
bool SectorSpan(const DEVSECTORS* sects, u32 count, const DEVSECTORGROUPS* groups, u32 sector,
                u64& start, u64& bytes);

// Polls the gang port's status up to polls times, a short spin apart, and
// re-issues 70h after each read when reissue is set: 0 once every socket
// compares, else the last status read.
u16 PollStatus(NANDHardwareAPI& api, u32 polls, bool reissue);

// A short delay: an empty loop of n iterations. It makes no bus access, so
// the virtual clock does not move.
void SpinDelay(u32 n);

// Appends "1, ", "2, ", "3, ", "4, " for the sockets 3, 2, 1, 0 of mask, in
// that order, to the text in buf (buf_len bytes, always terminated).
void AppendSocketList(char* buf, u32 buf_len, u32 mask);

// A host buffer taken with MemAlloc and given back when the scope ends, so
// that an error raised in between does not leak it.
class HostBuf {
 public:
  // bytes 0 takes nothing.
  HostBuf(ProgAPI* api, u32 bytes) : m_api(api), m_p(bytes ? api->MemAlloc(bytes) : nullptr) {}
  ~HostBuf() {
    if (m_p) m_api->MemFree(m_p);
  }
  HostBuf(const HostBuf&) = delete;
  HostBuf& operator=(const HostBuf&) = delete;
  void* get() const { return m_p; }
  u8* bytes() const { return static_cast<u8*>(m_p); }

 private:
  ProgAPI* m_api;
  void* m_p;
};

}  // namespace stdnand
