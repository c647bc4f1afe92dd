// IceraLayout: the device layout of the two ICERA modem schemes, which
// differ only in the spare code of their table pages and one header field.
//
//   0 .. H - 1          header copies: copy n is block n; page 0 carries the
//                       socket's header, page 1 its bad-block bitmap
//   H .. F - S - 1      C boot-code copies of B blocks, skipped past bad
//                       blocks from H
//   F - S .. F - 1      S spare blocks that take boot code moved by bad
//                       blocks; never selected for programming
//   from F              up to five file-system partitions, each skipped from
//                       its own start into the room above it
//   last m_blk_bad_max  never programmed
//
// Header page (bytes from 0, each value least significant byte first):
//   0..3    checksum of bytes 4..59
//   16..19  blocks in the device
//   20..23  the copy's own index
//   24..39  the physical starts of boot-code copies 0..3 on the socket
//   56..59  (one variant only) the physical block of the last block of
//           boot-code copy 3
// Bitmap page: bit (b mod 8) of byte b / 8 set for every bad block b of the
// socket, main area otherwise 00, spare area FF.
//
// Both pages carry a spare code over consecutive 528-byte pieces; its
// fields of piece f lie at main + 16f + 8. On a 16-bit bus every field is
// written with the two bytes of each bus word exchanged, and the page is
// exchanged back before it goes out.
//
// With "bad block detection" on, the engine reads page 1 of every header
// copy; the bitmaps are taken only when every copy passes its code check on
// every active socket.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

namespace reserved {

// What one ICERA scheme adds to the shared design.
struct IceraCodec {
  const char* file;     // the scheme's source file, named in its errors
  bool boot_end_field;  // header bytes 56..59 carry boot copy 3's last block
  // The header checksum over len bytes.
  u32 (*checksum)(const u8* data, int len);
  // Writes the spare code onto a finished page (in the 16-bit view).
  void (*code)(BadBlockMgr& m, u8* page);
  // Checks the spare code of a page read back from table page idx on socket
  // s; false (after its report) on a mismatch.
  bool (*check)(BadBlockMgr& m, u8* page, int idx, u32 s);
};

class IceraLayout {
 public:
  static constexpr u32 kPartitions = 5;
  static constexpr u32 kPieceBytes = 528;
  static constexpr u32 kPieceSpare = 16;  // spare bytes of one piece
  static constexpr u32 kFieldAt = 8;      // the code field within them
  static constexpr u32 kBootFields = 4;   // boot-copy starts in the header
  static constexpr u32 kSumBytes = 56;    // the checksum covers bytes 4..59
  static const char* const kAllocRefused;

  IceraLayout(BadBlockMgr& owner, const IceraCodec& codec) : m(owner), m_codec(codec) {}
  IceraLayout(const IceraLayout&) = delete;
  IceraLayout& operator=(const IceraLayout&) = delete;

  // The base Initialize, the settings and their checks, the job map, the
  // layout checks and the buffers.
  void Initialize();
  void Translate(u32 logical, u32 phys[4]);
  u32 NumBlocksProgGet() const;
  // The base PageDataGet, then the built pages of a header block and the
  // sockets that sit out a bad header block.
  void PageData(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                ImagePageInfo& impi);
  // The base check, then the header, boot and partition counts.
  int ReadNotify();
  bool DisturbBlankCheck() const { return m_dwMaxBBallowedWithinHeaderArea != 0; }
  int InitialHandleBBMark();
  int TableQueryPage(int idx, int& blk, int& page) const;
  int TableAnalyzeResult(int idx, u16** data);
  int TableGetNumPages() const { return (int)m_dwNumHeaderCpy; }
  int GetBadBlockInfo(u8* info) const;
  // The partition in use whose data blocks hold blk; -1 for none.
  int FindFSPartition(u32 blk) const;
  // Every buffer back to the host.
  void Free() noexcept;

  // Pieces of 528 bytes a page buffer holds.
  u32 Pieces() const { return m.m_page_sz_bytes / kPieceBytes; }
  // The 16-bit view of a page and back (nothing on an 8-bit bus).
  void Exchange(u8* page) const;

  // ---- state, in the order of the design ----
  u32 m_usRBAStart = 0;
  u32 m_usRBASize = 0;
  u32 m_usUBAStart = 0;
  s32 m_LastTablePage = -1;
  bbm::HostArray<u8> m_BadBlockInfo_p;  // m_dev_blocks bytes, bit s: bad on socket s
  u32 m_dwNumHeaderCpy = 4;                   // H
  u32 m_dwMaxBBallowedWithinHeaderArea = 0;   // M
  u32 m_dwBootCodeBlocks = 1;                 // B
  u32 m_dwBootCodeCopies = 4;                 // C
  u32 m_dwImageFSStartBlock = 16;             // F
  u32 m_FSPartStart[kPartitions] = {0, 0, 0, 0, 0};
  u32 m_FSPartBlocks[kPartitions] = {0, 0, 0, 0, 0};
  u32 m_FSPartMaxBB[kPartitions] = {0, 0, 0, 0, 0};
  u32 m_BootSpareBlks = 0;                    // S
  bbm::HostArray<u8> m_HeaderPage_p[4];
  bbm::HostArray<u8> m_BitmapPage_p[4];
  bbm::HostArray<u8> m_EccPage_p[4];

 private:
  bool SettingsRead();
  bool PartitionsSet();
  void JobMapSet();
  bool InUse(u32 j) const;
  bool Listed(u32 s, u32 blk) const;
  // The physical block of logical on every socket when skipped from H; a
  // logical past the device raises 40.
  bool BootPlace(u64 logical, u32 phys[4]);
  bool HeaderBuild(u32 n);
  void BitmapBuild();
  // The page as the engine read it, unpacked into the 16-bit view.
  void Unpack(u8* dst, u16* src);
  // Posts text and fails socket s; true when the host has no socket left.
  bool SocketRefuse(u32 s, const char* text);

  BadBlockMgr& m;
  const IceraCodec& m_codec;
};

}  // namespace reserved
