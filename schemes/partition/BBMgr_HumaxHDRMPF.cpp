#include "schemes/partition/BBMgr_HumaxHDRMPF.h"

const qmp::QmpDescriptor BBMgr_HumaxHDRMPF::kDescriptor = {kHumaxHDRMPFFile,
                                                           "BBMgr_HumaxHDRMPF: dtor\n",
                                                           qmp::kQmpFormats,
                                                           false,
                                                           qmp::kNotEnoughSkt,
                                                           false,
                                                           qmp::MARK_BY_SPARE,
                                                           {},
                                                           {},
                                                           0,
                                                           false,
                                                           nullptr,
                                                           nullptr,
                                                           false};

BadBlockMgr* BBMgr_HumaxHDRMPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_HumaxHDRMPF>(p);
}
