// BBMgr_Skip_MixedECC: "Skip with mixed ECC": the sixteen-partition QMP
// layout without a special mark table (the engine's own mark check applies)
// and without the page check, "SKT %d" wording. The devices' on-chip ECC is
// on from the Start of partition 2 upwards; with partition 2 unused it is
// never on.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kSkipMixedECCFile[] = "..\\BBMgr_Skip_MixedECC";

class BBMgr_Skip_MixedECC : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_Skip_MixedECC(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // 0xF (all four sockets) for a block at or above partition 2's Start
  // (compared unsigned), else 0.
  u8 QueryExpOnChipECCState(int blk) override {
    return (u32)blk >= m_dwPartitionStart[1] ? 0xF : 0;
  }
};
