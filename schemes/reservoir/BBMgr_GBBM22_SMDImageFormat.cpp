// BBMgr_GBBM22_SMDImageFormat: construction; the slots are in the header.
#include "schemes/reservoir/BBMgr_GBBM22_SMDImageFormat.h"

BadBlockMgr* BBMgr_GBBM22_SMDImageFormat::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GBBM22_SMDImageFormat>(p);
}
