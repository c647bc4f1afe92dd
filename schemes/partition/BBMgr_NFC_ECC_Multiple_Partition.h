// BBMgr_NFC_ECC_Multiple_Parition: "NFC MPF", the Generic Multiple Partition
// layout for NAND flash controllers that keep their own mark in the spare
// area. The engine fills pages 0 and 1 of every factory-bad block with
// zeros, and the bad-block scan reads the mark table below on every page
// size:
//
//   8-bit bus:  spare byte 0 and spare byte 53 compared (low byte, AND),
//               the walk ends at entry 54
//   16-bit bus: spare words 0 and 5 compared (whole word, AND), ends at 6
//
// The table lives in the object, built by the constructor; a bus that is
// neither 8 nor 16 bits wide is refused there.
#pragma once
#include "schemes/partition/BBMgr_GenericMPF.h"

inline constexpr char kNfcEccMultiplePartitionFile[] = "..\\BBMgr_NFC_ECC_Multiple_Partition";

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  BBMgr_NFC_ECC_Multiple_Parition(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                  u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                  FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                  u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                  u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  int FillBadBlocksWithZeros() override { return 1; }
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pNfcSpecialBBMark; }
  ~BBMgr_NFC_ECC_Multiple_Parition() override;

  static constexpr u32 kNfcMarkCodes = 64;
  u16 m_pNfcSpecialBBMark[kNfcMarkCodes] = {};
};
