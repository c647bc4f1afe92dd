// BBMgr_MTK_MTD_MP: an image whose partitions lie back to back in the file
// goes to partitions that start at fixed physical blocks, as the target's
// MTD partition table places them. Inside the device bad blocks are skipped
// from block 0, so a bad block below a partition's start moves it up.
//
// Partition i (0..31), block bytes B = main bytes per page x pages:
//   "Partition i Physical Start"  bytes; / B = first physical block;
//                                 absent: the partition is absent
//   "Partition i Data Size"       bytes; / B = image blocks of its data
// Data starts follow one another from image block 0, absent partitions
// with a size included:
//
//   image   | part 0 data | part 1 data | ...
//   device  | part 0 at PhyStart[0] | ... | part 1 at PhyStart[1] | ...
//
// Image blocks in no present partition leave the program map. Two present
// partitions whose physical ranges overlap are refused.
#pragma once
#include "bbm/BadBlockMgr.h"

inline constexpr char kMtkMtdMpFile[] = "..\\BBMgr_MTK_MTD_MP.cpp";

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum : u32 { kPartitions = 32 };
  static constexpr u32 kAbsent = 0xFFFFFFFFu;

  BBMgr_MTK_MTD_MP(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                   u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                   u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                   u32 dev_avail_size, u32 bbmark_offset);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  ~BBMgr_MTK_MTD_MP() override;

  bool IsPartitionUsed(u32 index) const { return m_PhyStartBlock[index] != kAbsent; }

  u32 m_PhyStartBlock[kPartitions] = {};
  u32 m_DataStartBlock[kPartitions] = {};
  u32 m_DataBlocks[kPartitions] = {};

 private:
  // The lowest present partition whose data holds image block b, or -1.
  int PartitionOf(u32 b) const;
};
