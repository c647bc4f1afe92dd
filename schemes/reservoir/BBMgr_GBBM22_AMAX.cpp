// BBMgr_GBBM22_AMAX: construction; the slots are in the header.
#include "schemes/reservoir/BBMgr_GBBM22_AMAX.h"

BadBlockMgr* BBMgr_GBBM22_AMAX::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GBBM22_AMAX>(p);
}
