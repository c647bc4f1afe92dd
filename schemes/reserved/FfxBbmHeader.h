// FfxBbmHeader: the bad-block header of the FlashFX 3.3 and Tera schemes and
// the steps those schemes share.
//
// The last N blocks of the device are the reserved area; the header describes
// R = N + 2 blocks from the device end. Every image block keeps its number
// unless it is bad on the socket; a bad one takes a good reserved block from
// the top down. Logical block H carries the socket's header instead of image
// data, programmed into one of two header blocks at the top. Header bytes,
// little-endian (L = 48 + 4R):
//
//   0    8   "dBBM5.00"
//   8    4   serial number
//   12   4   12
//   16   2   pages per block
//   18   1   log2 of the main bytes per page
//   19   1   0
//   20   4   R
//   24   4   B - R
//   28   4   R
//   32   4   1
//   36   4   the other header block (top byte 0)
//   40   4   0
//   44   4   CRC-32 of the L bytes, computed with this field zero
//   44+4i 4  slot i (1 .. R) for block B - i: free 0xFFFFFFFF, the bad block
//            a replacement stands for, a reserved bad block itself, or
//            0x10000000 + block for a header block
//
// On a 16-bit bus the finished L bytes are exchanged pairwise.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace reserved {

// The members of a header scheme, by reference.
struct FfxBbmMembers {
  u32& header_len;
  u8* (&header)[4];
  u8* (&header_page)[4];
  u32& reserved_blocks;
  u32& serial;
  u32 (&header_phy)[4];
  u32 (&header_next)[4];
};

class FfxBbmHeader {
 public:
  static constexpr u32 kFixedBytes = 48;
  static constexpr u32 kHeaderFlag = 0x10000000u;

  // N = B x ratio / 1024, or "BB: max allowed" when present and below B;
  // R = N + 2 (553 when R passes the device), the serial number, traced.
  // False once an error was raised.
  static bool Sizes(BadBlockMgr& m, FfxBbmMembers f, u32 ratio, const char* file);
  // The base's Initialize, the header buffers, the event-log notes and the
  // program map: the reserved blocks out, header block h in. False once an
  // error was raised.
  static bool Prepare(BadBlockMgr& m, FfxBbmMembers f, u32 h, const char* file);
  static void Free(FfxBbmMembers f);

  // After the base checks: each socket's two header blocks (the first found
  // is header_next when first_is_next, else header_phy) and the
  // replacements, which stay inside the header's R blocks. A socket that
  // cannot be served posts its line and is failed. 1 when the host then has
  // no socket left, else 0.
  static int Place(BadBlockMgr& m, FfxBbmMembers f, bool first_is_next);
  // Writes the four sockets' headers; 553 when a buffer is missing.
  static void Build(BadBlockMgr& m, FfxBbmMembers f, const char* file);

  // Page page of logical block blk carries header bytes.
  static bool HeaderPage(const BadBlockMgr& m, const FfxBbmMembers& f, u32 h, u32 blk,
                         u32 page) {
    return blk == h && page <= f.header_len / m.m_mainarea_sz_bytes;
  }
  // The image's page; a header page per socket: the image's page with its
  // main area replaced by the header bytes of that page.
  static void PageData(BadBlockMgr& m, FfxBbmMembers f, u32 h, u32 blk, u32 page,
                       BadBlockMgr::DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi);
  // Logical h to each socket's header block; a listed block to its
  // replacement; any other block to itself.
  static void Translate(BadBlockMgr& m, const FfxBbmMembers& f, u32 h, u32 logical, u32 phys[4]);
  // Spare bytes from + 3k .. from + 3k + 2 of page: the complemented low
  // three bytes of the split Hamming code of main sector k (none past the
  // spare).
  static void SectorCodes(u8* page, u32 main_bytes, u32 spare_bytes, u32 from);
};

}  // namespace reserved
