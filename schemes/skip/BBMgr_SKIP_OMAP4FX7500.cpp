// BBMgr_SKIP_OMAP4FX7500: block 0 pinned, default checks.
#include "schemes/skip/BBMgr_SKIP_OMAP4FX7500.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_SKIP_OMAP4FX7500::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SKIP_OMAP4FX7500>(p);
}

BBMgr_SKIP_OMAP4FX7500::~BBMgr_SKIP_OMAP4FX7500() { dbgprintf("BBMgr_SKIP_OMAP4FX7500: dtor\n"); }
