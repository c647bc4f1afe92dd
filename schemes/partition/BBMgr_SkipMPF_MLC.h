// BBMgr_SkipMPF_MLC: "Multiple Parition Skip for MLC": the QMP layout over
// sixteen partitions with a fixed 64-entry mark table, the "DUT%d" wording,
// no page check, and MLC programming: while the host programs, an image page
// whose main and spare bytes are all 0xFF is left unwritten on every socket,
// so that the page stays erased. A verify still compares it with its image.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kSkipMPFMLCFile[] = "..\\BBMgr_SkipMPF_MLC";

class BBMgr_SkipMPF_MLC : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  // Takes the erased page from the host (a refusal is raised by Initialize).
  template <class... A>
  explicit BBMgr_SkipMPF_MLC(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
};
