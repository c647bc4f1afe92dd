#include "schemes/partition/BBMgr_HarmanMPF.h"

const qmp::QmpDescriptor BBMgr_HarmanMPF::kDescriptor =
    DescriptorFor(kHarmanMPFFile, "BBMgr_HarmanMPF: dtor\n");

BadBlockMgr* BBMgr_HarmanMPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_HarmanMPF>(p);
}
