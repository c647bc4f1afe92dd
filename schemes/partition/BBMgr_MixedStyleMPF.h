// BBMgr_MixedStyleMPF: "Mixed style Multiple Partition", up to sixteen
// partitions from the "QMP Partition %d ..." settings, each with its own
// style:
//
//   style 0  in place        l -> l - data start + Start, bad blocks unwritten
//   style 1  skip bb         as 0, then skipped upward from Start
//   style 2  BB map skip     the last Length blocks, skipped downward from End
//   style 3  BB map none     as 0; bad blocks unwritten
//
// The blocks of the BB-map styles (2, 3) carry a per-socket table page in
// page 0 (and in every page p with p * main bytes * 4 <= device blocks):
//
//   unit u (528 bytes, u < page bytes / 528), blocks base = p * main * 4 + 2048u on:
//     0 .. 511    bitmap, two bits per block (11 good, 00 bad), Bbt0 encoding
//     512, 513    spare 0, 1 from the image page (unit 1: spare 0 = 01)
//     514 .. 517  unit 0: "Bbt0" in the device's last block, else "1tbB"
//                 (no version byte); other units: the image page
//     518 .. 527  Reed-Solomon parity over GF(2^10) of the 512 data bytes,
//                 p0..p7 packed least significant bit first
//
// A later job reads those tables back (the engine's table walk) instead of
// the factory marks. While programming, logical block 0 and the highest
// BB-map block swap their walk positions, so that the table block goes
// first; each still lands on its own physical block.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "ecc/BinaryGaloisField.h"
#include "platform/types.h"

inline constexpr char kMixedStyleMPFFile[] = "..\\BBMgr_MixedStyleMPF";

class BBMgr_MixedStyleMPF : public BadBlockMgr {
 public:
  enum { kPartitions = 16, kNoPartition = 16, kUnitBytes = 528, kUnitBlocks = 2048 };
  enum STYLE_E { STYLE_NONE = 0, STYLE_SKIP = 1, STYLE_BBMAP_SKIP = 2, STYLE_BBMAP_NONE = 3 };

  BBMgr_MixedStyleMPF(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                      u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                      u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                      u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  // The image position of the logical block: no swap, no table.
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override { return (int)m_BBTablepages; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_MixedStyleMPF() override;
  // Per socket: from logical down past the socket's bad blocks in
  // [.., end]; a result that runs below block 0 on an active socket raises 40.
  virtual void Skip_Rev(u32 logical, u32 phys[4], u32 end);

  // The partition whose data hold logical block l; kNoPartition when none.
  u32 FindPartition(u32 l) const;
  bool IsPartitionUsed(u32 i) const;

  u32 m_dwDataFileStart[kPartitions];
  u32 m_dwPartitionStart[kPartitions];
  u32 m_dwPartitionEnd[kPartitions];
  u32 m_dwPartitionLength[kPartitions];
  u32 m_dwPartitionStyle[kPartitions];
  u32 m_dwPartitionMaxBB[kPartitions];
  bbm::HostArraySet<u8> m_pPageBuf;
  u32 m_BBTablepages = 0;
  u32 m_BBTablepagesPerBlock = 0;
  s32 m_dwTablePageRead[4];
  bbm::HostArray<u8> m_BadBlockInfo_p;
  u32 m_rs_length = 520;
  u32 m_rs_data_length = 512;
  u32 m_rs_t = 4;
  u32 m_rs_generator[9];
  BinaryGaloisField m_field;
  u32 m_bbmarklocation = 0;
  u16 m_bbmarkmask = 0xFF00;
  s32 m_dwBBMapBlock = -1;
  bbm::HostArray<u8> m_pSwapBuf;

 private:
  // The parity of the 512 bytes at data, packed into out[0..9].
  static void UnitParity(const u8* data, u8* out);
  // Reads the settings of the sixteen partitions and applies NO PADDING.
  void ReadPartitions(bool no_padding[kPartitions]);
  // The checks and the summary line of used partition i.
  void CheckPartition(u32 i, bool no_padding);
  // True while a program walk swaps block 0 and m_dwBBMapBlock.
  bool Swapping();
  // The first used BB-map partition (style 2 or 3); kNoPartition when none.
  u32 FirstBbmapPartition() const;
  // Socket s's table page p of the image page at page (in place).
  void TablePageBuild(u32 s, u32 phys, u32 p, u8* page);
  // Whether socket s lists block b.
  bool Listed(u32 s, u32 b) const;

  s8 m_blank_check = -1;  // BBMDisturbBlankCheck's answer once computed
};
