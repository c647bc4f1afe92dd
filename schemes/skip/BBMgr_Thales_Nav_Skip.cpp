// BBMgr_Thales_Nav_Skip: skip layout, base bad-block checks, no mark table.
#include "schemes/skip/BBMgr_Thales_Nav_Skip.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Thales_Nav_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Thales_Nav_Skip>(p);
}

BBMgr_Thales_Nav_Skip::~BBMgr_Thales_Nav_Skip() { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
