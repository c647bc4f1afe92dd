#include "schemes/partition/BBMgr_QualcommMPF.h"

const qmp::QmpDescriptor BBMgr_QualcommMPF::kDescriptor = DescriptorFor(kQualcommMPFFile);

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QualcommMPF>(p);
}
