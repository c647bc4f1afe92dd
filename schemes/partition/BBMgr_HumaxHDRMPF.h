// BBMgr_HumaxHDRMPF: "Humax Multiple Partition style": the QMP layout without the page check,
// the "SKT %d" wording.
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kHumaxHDRMPFFile[] = "..\\BBMgr_HumaxHDRMPF";

class BBMgr_HumaxHDRMPF : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_HumaxHDRMPF(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
