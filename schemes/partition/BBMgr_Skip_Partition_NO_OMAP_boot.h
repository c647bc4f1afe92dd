// BBMgr_SkipMPF_No_OMAP: "Skip with Partition style" with up to 16
// partitions in pages and no boot-area copies. Partitions 2.. lose their
// tails from the job; partition 1 keeps its whole range in the job, so its
// room check takes every block of it as data: a socket with a bad block in
// partition 1 is failed rather than have the tail pushed onto partition 2.
// The blocks outside the partitions keep the host's selection and are
// programmed in place. No special mark table.
#pragma once
#include "schemes/partition/SmpPartitionTable.h"

inline constexpr char kSkipPartitionNoOmapFile[] = "..\\BBMgr_Skip_Partition_NO_OMAP_boot";

class BBMgr_SkipMPF_No_OMAP
    : public smp::SmpSchemeBody<smp::kOmapCapacity, kSkipPartitionNoOmapFile> {
  using Base = smp::SmpSchemeBody<smp::kOmapCapacity, kSkipPartitionNoOmapFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BadBlocksReadNotify() override { return MapsBuild(true, smp::PairRange()); }
  ~BBMgr_SkipMPF_No_OMAP() override;
};
