#include "schemes/partition/BBMgr_X-Loader_Skip.h"

BadBlockMgr* BBMgr_XLoader_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_XLoader_Skip>(p);
}

// Writes no line of its own; BBMgr_GenericMPF's destructor follows.
BBMgr_XLoader_Skip::~BBMgr_XLoader_Skip() = default;
