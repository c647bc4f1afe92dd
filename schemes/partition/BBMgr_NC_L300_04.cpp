#include "schemes/partition/BBMgr_NC_L300_04.h"

const qmp::QmpV21Descriptor BBMgr_NC_L300_04::kDescriptor = {
    kNcL30004File, "BBMgr_NC_L300_04: dtor\n", false, true};

BadBlockMgr* BBMgr_NC_L300_04::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_NC_L300_04>(p);
}
