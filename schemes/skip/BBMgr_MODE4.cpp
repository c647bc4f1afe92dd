#include "schemes/skip/BBMgr_MODE4.h"

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MODE4>(p); }
