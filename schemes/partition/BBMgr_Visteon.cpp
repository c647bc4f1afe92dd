#include "schemes/partition/BBMgr_Visteon.h"

const qmp::QmpDescriptor BBMgr_Visteon::kDescriptor =
    qmp::FormattedQmpDescriptor(kVisteonFile, "BBMgr_Visteon: dtor\n");

BadBlockMgr* BBMgr_Visteon::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Visteon>(p);
}
