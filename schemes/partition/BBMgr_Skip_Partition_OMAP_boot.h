// BBMgr_SkipMPF_OMAP: "Skip with Partition style" for an OMAP boot area. Up
// to 16 partitions in pages, as "Skip with Partition style" reads them;
// partition 1 is the boot area:
//
//   partition 1   Start ........... End-1 | End
//                 copies of image block 0  | out of the job: the spare for
//                 (skip-mapped)            | one bad block of the area
//
// Every logical block up to partition 1's End gets image block 0, page for
// page, from a copy in the host's work space. Partitions 2.. lose their
// tails from the job; the blocks outside the partitions keep the host's
// selection and are programmed in place. No special mark table.
#pragma once
#include "schemes/partition/SmpPartitionTable.h"

inline constexpr char kSkipPartitionOmapFile[] = "..\\BBMgr_Skip_Partition_OMAP_boot";

class BBMgr_SkipMPF_OMAP
    : public smp::SmpSchemeBody<smp::kOmapCapacity, kSkipPartitionOmapFile> {
  using Base = smp::SmpSchemeBody<smp::kOmapCapacity, kSkipPartitionOmapFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // A work space short of one block of pages: 545; a short copy of image
  // block 0: 553 "ImageBufGet failed".
  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  ~BBMgr_SkipMPF_OMAP() override;

  // The host's work space holding image block 0; the host's, never freed.
  u8* m_pWorkSpace = nullptr;
};
