// BBMgr_NFC_GMPF_LinBBT: sixteen QMP partitions skip-mapped per socket, with
// the Linux driver's Bbt0 table in page 0 of every programmed block of the
// last used partition (none with a single used partition).
//
// Table page (one 512 + 16 byte unit of the NFC interleaved page, FF where
// not listed):
//
//   0 .. 511     Bbt0 bitmap, block b in byte b / 4 (11 good, 00 bad)
//   512 .. 518   42 62 74 30 01 FF FF   8-bit bus
//                62 42 30 74 FF 01 FF   16-bit bus (signature pairs swapped,
//                                       the bitmap not)
//   519 .. 527   the NFC Reed-Solomon code of bytes 0 .. 518
//
// Blocks outside every partition are out of the job and unmapped; a read
// of such a block takes it at its own number.
#pragma once
#include <memory>

#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

inline constexpr char kNfcGmpfLinBbtFile[] = "..\\BBMgr_NFC_GMPF_LinBBT.cpp";

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_Qualcomm {
 public:
  enum { kPartitions = qmp::kPartitions, kMarkCodes = 64, kTableBytes = 528, kTableBlocks = 2048 };

  BBMgr_NFC_GMPF_LinBBT(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
                        u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                        u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                        u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  int FillBadBlocksWithZeros() override { return 1; }
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~BBMgr_NFC_GMPF_LinBBT() override;
  void BlockNumTranslate(u32 logical, u32 phys[4], u32 start) override;

  // Builds the four block maps; false when a failure left no socket.
  bool MapBlocks();
  bool IsPartitionUsed(u32 p) const { return p < kPartitions && m_dwPartitionStart[p] != qmp::kUnused; }

  u32 m_dwPartitionStart[kPartitions] = {};
  u32 m_dwPartitionEnd[kPartitions] = {};
  u32 m_dwPartitionLength[kPartitions] = {};
  u32 m_dwPartitionSize[kPartitions] = {};
  u32 m_dwBadBlocksInPartition[MAX_SOCKET_NUM][kPartitions] = {};
  const char* m_pszStartSF[kPartitions] = {};
  const char* m_pszEndSF[kPartitions] = {};
  const char* m_pszLengthSF[kPartitions] = {};
  bbm::HostArraySet<u32> m_dwBlockMap;
  std::unique_ptr<u16[]> m_pSpecialBBMark;  // module heap
  u32 m_dwBbtStartBlock = 0;
  bbm::HostArraySet<u8> m_pBbtPage;
  bbm::HostArraySet<u32> m_pRsSymbols;
  // A socket whose list is too long keeps no table page.
  bool m_bNoTable[MAX_SOCKET_NUM] = {};
  qmp::SettingNameStore m_SettingNames = {};

 private:
  qmp::QmpPartitionTable Table();
  static bool EntryCheck(const qmp::QmpPartitionTable& t, u32 i);
  void TablePageBuild(u32 s);
};
