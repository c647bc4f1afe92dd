#include "schemes/partition/BBMgr_Skip_MixedECC.h"

const qmp::QmpDescriptor BBMgr_Skip_MixedECC::kDescriptor = {kSkipMixedECCFile,
                                                             "BBMgr_Skip_MixedECC: dtor\n",
                                                             qmp::kQmpFormats,
                                                             false,
                                                             qmp::kNotEnoughSkt,
                                                             false,
                                                             qmp::MARK_NONE,
                                                             {},
                                                             {},
                                                             0,
                                                             false,
                                                             nullptr,
                                                             nullptr,
                                                             false,
                                                             false};

BadBlockMgr* BBMgr_Skip_MixedECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MixedECC>(p);
}
