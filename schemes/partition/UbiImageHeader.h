// UbiImageHeader: the partition list a UBI data image carries in its block 0.
//
//   image offset 4             partition count, u32 little-endian, 1..15
//   image offset 512 + 16 i    entry i: LStart, LSize, PStart, PSize (u32 LE)
//   image offset 752 + i       IsUBIFS of entry i (1 = UBI partition)
//   page i + 1 of block 0      template page of entry i
//
// On a 16-bit bus the 240 entry bytes are stored with the bytes of each pair
// exchanged. The list ends at the first entry whose LSize is 0.
//
// Logical blocks seen by the engine:
//   0                                   header block
//   1 .. real - 1                       data blocks, partition by partition
//   real .. total - 1                   fill blocks, PSize - LSize per UBI
//                                       partition, in table order
//   total .. image blocks - 1           out of the job
//
// Plain functions over the decoded record; they read the image through the
// host and raise through the scheme, and change no job map.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace ubi {

inline constexpr u32 kEntries = 15;
inline constexpr u32 kCountOffset = 4;
inline constexpr u32 kEntryOffset = 512;
inline constexpr u32 kUbiFlagOffset = 752;
inline constexpr u32 kUnmapped = 0xFFFFFFFFu;

struct UbiPartitionEntry {
  u32 LStart;
  u32 LSize;
  u32 PStart;
  u32 PSize;
};

struct UbiImageHeader {
  u32 m_num_partitions = 0;  // the count as stored
  u32 listed = 0;            // entries before the first LSize of 0
  UbiPartitionEntry m_ubi_entry[kEntries] = {};
  u8 IsUBIFS[kEntries] = {};
  u32 m_Blank_info[kEntries][2] = {};  // fill range [start, end) of each UBI entry
  u32 m_tot_real_img_blks = 0;
  u32 m_tot_img_blks = 0;
  bool m_pad_overflow = false;

  bool Ubi(u32 i) const { return i < listed && IsUBIFS[i] == 1; }
  u32 Fill(u32 i) const { return m_ubi_entry[i].PSize - m_ubi_entry[i].LSize; }
  // The UBI entry whose fill range holds logical block blk, or kEntries.
  u32 FillOwner(u32 blk) const;
  // The UBI entry whose data range holds logical block blk, or kEntries.
  u32 DataOwner(u32 blk) const;
};

// Copies len image bytes at off into dst; a short copy raises 553
// "ImageBufGet failed" in file's name. False when it raised.
bool ImageRead(FlashProgAPI* api, u32 off, u8* dst, u32 len, const char* file);

// Reads the count, the entries and the IsUBIFS bytes and checks them, in
// order: count 0 (553 "Image Error: Number of Partitions set to 0."), count
// above 15 (553 "Image Error: Number of Partitions exceeds 15."); then per
// listed entry i: data reaching the image's last block, LSize above PSize,
// a physical range past the device, a physical range sharing a block with an
// earlier entry, an LStart that is not the sum of the earlier LSize values
// (553 "Image Error: Partition %d ..."). Sets listed and m_tot_real_img_blks.
// False when it raised.
bool HeaderRead(const BadBlockMgr& m, UbiImageHeader& h, const char* file);

// The fill ranges and m_tot_img_blks. cut: a range reaching past the image
// is cut to it and sets m_pad_overflow (a range starting at or past it
// raises 32 "assert failed: dwSt < m_img_blocks"); otherwise a range ending
// at or past the image's last block raises 32 "assert failed: dwEnd <
// m_img_blocks". False when it raised.
bool FillRanges(const BadBlockMgr& m, UbiImageHeader& h, bool cut, const char* file);

}  // namespace ubi
