// BBMgr_MBBS_MPF: "Multi bad block scheme multi partition style". Sixteen
// partitions in blocks ("ALG_MBBS: Partition %d Start/Length/Size", from
// 0), each with one of three bad-block styles chosen by its position
// (MbbsPartitions):
//
//   0 .. BBS 0         in place, a bad block is a hole of its socket
//   .. BBS 1           in place in pairs, a pair with a bad block a hole
//   the rest           skip-mapped inside the partition
//
// A socket that keeps no good block (or pair) in a partition of the first
// two styles, or has more bad blocks than spare blocks in one of the third,
// is failed with "Not enough blocks in partition %d on SKT %d \n". The blank
// check takes the expected data from PageDataGet, so holes stay unchecked.
// One mark-table code per spare byte.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/MbbsPartitions.h"

inline constexpr char kMbbsMpfFile[] = "..\\BBMgr_MBBS_MPF";

class BBMgr_MBBS_MPF : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  // A logical block past the device: error 40, no text.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  bool BBMDisturbBlankCheck() override { return true; }
  ~BBMgr_MBBS_MPF() override;
  using BBMgr_Skip::BlockNumTranslate;

  // The four maps from the flags of the bad-block lists; false when a
  // socket failure left the host no socket (mapping stops there).
  bool MapBlocks();
  // Each returns false when a failure left the host no socket. A failing
  // partition of branch 1 or 2 ends that branch on the socket; branch 3
  // covers every partition from first on (last is not used).
  bool MapBlocks_Branch1(int socket, u32 first, u32 last);
  bool MapBlocks_Branch2(int socket, u32 first, u32 last);
  bool MapBlocks_Branch3(int socket, u32 first, u32 last);

  u32 m_dwPartitionStart[mbbs::kPartitions] = {};
  u32 m_dwPartitionLength[mbbs::kPartitions] = {};
  u32 m_dwPartitionSize[mbbs::kPartitions] = {};
  u32 m_dwPartitionEnd[mbbs::kPartitions] = {};
  u32 m_dwBBSPartition[2] = {0, 1};
  u32 m_dwUnusedBlocks[mbbs::kPartitions] = {};
  bbm::HostArraySet<u8> m_pbBadBlockFlag;
  bbm::HostArraySet<u32> m_dwBlockMap;
  bbm::HostArray<u16> m_pSpecialBBMark;

 private:
  // Branches 1 (unit 1) and 2 (unit 2): each unit of partitions first ..
  // last maps in place when none of its blocks is listed.
  bool InPlaceMap(u32 s, u32 first, u32 last, u32 unit);
  mbbs::MbbsPartitions Partitions() {
    return mbbs::MbbsPartitions(*this, m_dwPartitionStart, m_dwPartitionLength,
                                m_dwPartitionSize, m_dwPartitionEnd, kMbbsMpfFile);
  }
};
