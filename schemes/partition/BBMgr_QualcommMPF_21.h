// BBMgr_QualcommMPF_21: "Qualcomm Multiple Partition v2.1": the counted QMP
// table with a data offset; on a 16-bit bus the mark word is "BB Mark
// position" / 2.
#pragma once
#include "schemes/partition/QmpV21Body.h"

inline constexpr char kQualcommMPF21File[] = "..\\BBMgr_QualcommMPF_21";

class BBMgr_QualcommMPF_21 : public qmp::QmpV21Body {
 public:
  static const qmp::QmpV21Descriptor kDescriptor;

  template <class... A>
  explicit BBMgr_QualcommMPF_21(A... a) : QmpV21Body(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
