// MtkImFile: the IM file that a MediaTek FDM 5.0 image carries in front of
// its data, with the FS disk headers inside its FS images, as read from the
// host's image and checked before any of it is used.
//
//   image byte 0 (main-area bytes only): twelve 32-bit words w0..w11
//     w0  block KB << 16 | page bytes     w2  feature set << 8 | I/O width
//     w3  ECC version << 16 | FDM version w4  IMEX version
//     w8, w9, w10  offsets of the region table, the image table and the
//                  control information   w11 images << 16 | boot regions
//   region / image record: first block, block count, flags, reserve
//   control information: count, then count physical blocks (phyBlkIdx)
//   FS disk (at its first block, as stored): h0..h11, then h2 entries
//     (block << 8 | group)
//
// Every 32-bit field is read with both byte-order swaps of GetImageData, so
// it is little-endian on a byte-wide device. A count, offset or block that
// would take a table, a page field or a job map past its end refuses the
// file: "IM file field %s out of range\n" in the event log, then 553 "IM
// File Error.\n". Host memory comes through MemAlloc; a refusal raises 553
// "Allocation of V310 buffers Failed.".
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

class MtkImFile {
 public:
  enum { kHeaderWords = 12, kDiskWords = 12 };
  enum FLAGS_E : u32 {
    FLAG_MAP = 0x01,         // mapping-table pages in the first block
    FLAG_FS = 0x04,          // the first FS image
    FLAG_U_IMAGE = 0x10,
    FLAG_HEADER_PAGE = 0x20,
    FLAG_FIRST_LAST = 0x40,  // the first block goes after the others
    FLAG_B_IMAGE = 0x80
  };
  struct Entry {  // a region or an image record
    u32 first, count, flags, reserve;
  };
  // One FS disk: its first block and h0..h11.
  struct Disk {
    u32 first;
    u32 h[kDiskWords];
    u32 entry_at;  // its first entry in Entries()
    u32 table_at;  // its table's first byte in a socket's table buffer
  };

  // scheme: geometry, host and byte-order helper; file: the name errors
  // carry.
  MtkImFile(BadBlockMgr& scheme, const char* file) : m_scheme(scheme), m_file(file) {}

  // size bytes of the image from offset into buf; main_only gathers main-area
  // bytes only (an offset in a spare area moves on to the next page); swap16
  // exchanges the bytes of each pair on a 16-bit device, swap32 then
  // reverses each 4-byte group.
  void GetImageData(u64 offset, u8* buf, u32 size, bool main_only, bool swap16, bool swap32);

  // Reads and checks the header, the tables, the control information, the
  // code data and the FS disks, and takes the per-socket table buffers;
  // prog_blocks (the scheme's NumBlocksProgGet()) bounds every range.
  void Read(u32 prog_blocks);
  // Selects the regions', the code images' and the FS disks' blocks and
  // block 0 in the program map, then BlockFlagsApply. A range holding block
  // 0 raises 553 "DummyBlk shouldn't be programmed!".
  void JobSelect();

  u32 Header(u32 w) const { return m_header[w]; }
  u32 Regions() const { return m_regions; }
  u32 Images() const { return m_images; }
  u32 CodeImages() const { return m_codeImageCnt; }
  u32 FsImages() const { return m_fsImageCnt; }
  const Entry& Region(u32 r) const { return m_regionTable[r]; }
  const Entry& Image(u32 i) const { return m_imageTable[i]; }
  u32 CtrlCount() const { return m_ctrlCount; }
  u32 PhyBlkIdx(u32 i) const { return m_ctrlInfo[i]; }
  u32 NormalCbrBlocks() const { return m_normalCBRBlockCount; }
  int UImage() const { return m_UImageIdx; }
  u32 Disks() const { return m_disks; }
  const Disk& DiskAt(u32 d) const { return m_diskTable[d]; }
  u32 DiskEntry(u32 d, u32 k) const { return m_entries[m_diskTable[d].entry_at + k]; }
  // Table blocks of a disk: ceil(h7 / block main bytes).
  u32 TableBlocks(const Disk& d) const;
  // Socket s's table buffer of disk d (ceil(h7 / page main bytes) pages).
  u8* TableBuffer(u32 s, u32 d) const { return m_tableBuf[s].get() + m_diskTable[d].table_at; }

 private:
  void Refuse(const char* field);
  void Oom();
  // Stored byte past the last of size main-area bytes read from offset.
  u64 MainOnlyEnd(u64 offset, u64 size) const;
  u64 ImageBytes() const;
  void ReadTable(bbm::HostArray<Entry>& table, u32 at, u32 n, const char* field);
  void InitCodeData();
  void InitFSData();
  // Walks FS image f's disks; with store, reads their headers and entries
  // into the tables from disk index first on. The number of disks.
  u32 WalkDisks(u32 f, u32 first, u32& entries, bool store);
  u32 Word(const u8* p) const;

  BadBlockMgr& m_scheme;
  const char* m_file;
  u32 m_prog_blocks = 0;
  u32 m_header[kHeaderWords] = {};
  u32 m_regions = 0;
  u32 m_images = 0;
  bbm::HostArray<Entry> m_regionTable;
  bbm::HostArray<Entry> m_imageTable;
  u32 m_codeImageCnt = 0;
  u32 m_fsImageCnt = 0;
  u32 m_ctrlCount = 0;
  bbm::HostArray<u32> m_ctrlInfo;
  u32 m_normalCBRBlockCount = 0;
  int m_UImageIdx = -1;
  u32 m_disks = 0;
  bbm::HostArray<Disk> m_diskTable;
  bbm::HostArray<u32> m_entries;
  bbm::HostArraySet<u8> m_tableBuf;
};
