// BBMgr_SkipMPF_V21: "Skip with Partition V21 style", the partition skip of
// "Skip with Partition style" with one block range mapped in pairs:
//
//   "SWP: Special Range Start Block" .. "SWP: Special Range End Block"
//   (an even number of blocks, inside one partition)
//
//   logical  .. k   k+1 ..        a pair with a listed block is passed over
//   physical .. p   p+1 ..        whole: the data move on by two blocks
//
// Both settings absent: no range, every partition skips block by block. A
// socket whose lost pairs would push a data block past its partition's End
// is failed with the short-partition line.
#pragma once
#include "schemes/partition/SmpPartitionTable.h"

inline constexpr char kSkipPartitionV21File[] = "..\\BBMgr_Skip_Partition_V21";

class BBMgr_SkipMPF_V21 : public smp::SmpMarkedBody<kSkipPartitionV21File> {
  using Base = smp::SmpMarkedBody<kSkipPartitionV21File>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_SkipMPF_V21() override;

  // The empty range (Start above End) until both settings are read.
  u32 m_dwSpecialRangeStart = 0xFFFFFFFFu;
  u32 m_dwSpecialRangeEnd = 0xFFFFFFFEu;

 private:
  smp::PairRange Pairs() const;
};
