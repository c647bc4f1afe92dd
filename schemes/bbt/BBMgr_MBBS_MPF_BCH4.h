// BBMgr_MBBS_MPF_BCH4: "Multi bad block scheme multi partition style" with a
// Bbt0 bad-block table guarded by BCH-4 codes. The MBBS partitions
// ("ALG_MBBS: Partition %d Start/Length/Size", from 0) in two styles:
//
//   0 .. BBS 0    in place, in groups of "MBBS BCH4: Blocks Group for
//                 U-Boot" blocks that each keep at least one good block
//                 (a bad block is a hole of its socket; the last group ends
//                 at the partition's End)
//   the rest      skip-mapped inside the partition
//
// Logical blocks m_dev_blocks - 1 and - 2 carry the main ("Bbt0") and the
// mirror ("1tbB") table in page 0, on the first two good blocks from "BB-Table
// location" down. The page as written (physical layout):
//
//   520j .. 520j + 511   table bytes 512j .. (block b: byte b >> 2, pair
//                        2(b & 3), 11 good, 00 bad)
//   520j + 512 .. + 519  BCH-4 code of those 512 bytes, j = 0..3
//   2104 .. 2107         signature, 2108 version
//
// The engine reads the tables back before its mark scan: a socket whose
// device holds one keeps its body, and each scan counts the version up.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/MbbsPartitions.h"

inline constexpr char kMbbsMpfBch4File[] = "..\\BBMgr_MBBS_MPF_BCH4";

class BBMgr_MBBS_MPF_BCH4 : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum : u32 { kMain = 2048, kSectors = 4, kCodeBytes = 8, kSignatureAt = 2104, kVersionAt = 2108 };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override { return true; }
  int BB_QueryStyle() override { return 2; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, u16** data) override;
  int BB_TableGetNumPages() override { return (int)m_dwBBTReservedBlocks; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_MBBS_MPF_BCH4() override;
  using BBMgr_Skip::BlockNumTranslate;

  // Each returns false when a failure left the host no socket.
  bool MapBlocks();
  bool MapBlocks_Branch1(int socket, u32 first, u32 last);
  bool MapBlocks_Branch2(int socket, u32 first, u32 last);
  bool MapBlocks_BBT(int socket, u32 reserved);
  void CreateBBT();
  void ConvertLogicPageToPhysicalPage(u8* physical, const u8* logical);
  void ConvertPhysicalPageToLogicPage(u8* logical, const u8* physical);

  static const u8* const m_sTableMagic[2];  // "Bbt0" main copy, "1tbB" mirror
  static const u8 m_saBBMark[4];

  u32 m_dwPartitionStart[mbbs::kPartitions] = {};
  u32 m_dwPartitionLength[mbbs::kPartitions] = {};
  u32 m_dwPartitionSize[mbbs::kPartitions] = {};
  u32 m_dwPartitionEnd[mbbs::kPartitions] = {};
  u32 m_dwUnusedBlocks[mbbs::kPartitions] = {};
  u32 m_dwBBSPartition[1] = {0};
  u32 m_dwBlocksGroup = 3;
  u32 m_dwBBTInitVersion = 0;
  u8 m_bResetBBTVersion = 0;
  u32 m_dwBBTLocation = 0;
  u32 m_dwBBTReservedBlocks = 4;
  u8 m_BBTExist = 0;
  bbm::HostArray<u8> m_pbGoodBlockRequired;
  bbm::HostArraySet<u8> m_pbBadBlockFlag;
  bbm::HostArraySet<u32> m_dwBlockMap;
  bbm::HostArraySet<u8> m_pLogicalTablePage;
  bbm::HostArraySet<u8> m_pPhysicalTablePage;
  // The table blocks each socket got (kUnmapped: none), and whether its
  // mirror was left out for want of a second good block.
  u32 m_dwTableBlock[4][2] = {};
  bool m_bMirrorLeftOut[4] = {};

 private:
  mbbs::MbbsPartitions Partitions() {
    return mbbs::MbbsPartitions(*this, m_dwPartitionStart, m_dwPartitionLength,
                                m_dwPartitionSize, m_dwPartitionEnd, kMbbsMpfBch4File);
  }
  void SettingsRead();
  void GoodBlocksRead();
  // Posts the line and fails socket s (READ, 1 << s, 0, 1); false when the
  // host then has no socket left.
  bool SocketFail(u32 s, const char* fmt);
};
