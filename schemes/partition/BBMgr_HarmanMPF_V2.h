// BBMgr_HarmanMPF_V2: "Harman Multiple Partition V2 style": the Harman QMP
// layout (64-entry mark table from the mark settings, the "DUT%d" wording)
// with a valid-page count for partitions 5 and up.
//
//   partition i >= 4, count C = "QMP Partition <i + 1> validpagecnt":
//   data blocks Start .. Start + Length - 2   every page programmed
//   last data block Start + Length - 1        pages 0 .. r programmed,
//                                             r = C - (Length - 1) x pages
//                                             (32-bit; a count below the full
//                                             blocks wraps: nothing skipped)
// A skipped page is left unprogrammed on every socket; reading back is never
// affected (the base page lookup).
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kHarmanMPFV2File[] = "..\\BBMgr_HarmanMPF_V2";

class BBMgr_HarmanMPF_V2 : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_HarmanMPF_V2(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) override;

  u32 m_dwValidPageCnt[qmp::kPartitions] = {};
  u32 m_dwUsedPartitions = 0;
  char m_pszValidPageCntSF[qmp::kPartitions][qmp::SettingNameStore::kNameMax] = {};
};
