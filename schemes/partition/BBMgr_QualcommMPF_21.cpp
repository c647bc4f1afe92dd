#include "schemes/partition/BBMgr_QualcommMPF_21.h"

const qmp::QmpV21Descriptor BBMgr_QualcommMPF_21::kDescriptor = {
    kQualcommMPF21File, "BBMgr_QualcommMPF_21: dtor\n", true, false};

BadBlockMgr* BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QualcommMPF_21>(p);
}
