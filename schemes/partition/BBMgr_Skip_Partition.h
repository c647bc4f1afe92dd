// BBMgr_SkipMPF: "Skip with Partition style". Up to 28 partitions given in
// pages ("SMP Partition Number", "SMP Partition N Start/End/Length"); inside
// each partition the image blocks skip the socket's bad blocks, and the
// tails and the blocks outside the partitions leave the job. The special
// bad-block mark table has 64 codes.
#pragma once
#include "schemes/partition/SmpPartitionTable.h"

inline constexpr char kSkipPartitionFile[] = "..\\BBMgr_Skip_Partition";

class BBMgr_SkipMPF : public smp::SmpMarkedBody<kSkipPartitionFile> {
  using Base = smp::SmpMarkedBody<kSkipPartitionFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  ~BBMgr_SkipMPF() override;
};
