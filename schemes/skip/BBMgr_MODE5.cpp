#include "schemes/skip/BBMgr_MODE5.h"

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MODE5>(p); }
