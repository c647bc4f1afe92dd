#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"

const qmp::QmpDescriptor BBMgr_Skip_MPF_OMAP::kDescriptor = {kSkipMpfOmapFile,
                                                             "BBMgr_Skip_MPF_OMAP: dtor\n",
                                                             qmp::kQmpFormats,
                                                             false,
                                                             qmp::kNotEnoughSkt,
                                                             false,
                                                             qmp::MARK_BY_PAGE,
                                                             {},
                                                             {},
                                                             0,
                                                             false,
                                                             nullptr,
                                                             nullptr,
                                                             false};

BadBlockMgr* BBMgr_Skip_MPF_OMAP::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MPF_OMAP>(p);
}
