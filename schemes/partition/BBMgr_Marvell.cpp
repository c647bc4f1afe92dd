#include "schemes/partition/BBMgr_Marvell.h"

const qmp::QmpDescriptor BBMgr_Marvell::kDescriptor = {kMarvellFile,
                                                       "BBMgr_Marvell: dtor\n",
                                                       qmp::kQmpFormats,
                                                       false,
                                                       qmp::kNotEnoughDut,
                                                       false,
                                                       qmp::MARK_FIXED,
                                                       {7, 2, {0, 5, 0}},
                                                       {7, 2, {0, 5, 0}},
                                                       0,
                                                       false,
                                                       nullptr,
                                                       nullptr,
                                                       false};

BadBlockMgr* BBMgr_Marvell::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Marvell>(p);
}
