#include "schemes/reserved/BBMgr_RBA_LGE22.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgrRBALGE22::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrRBALGE22>(p);
}

BBMgrRBALGE22::~BBMgrRBALGE22() { dbgprintf("BBMgrRBALGE22: dtor"); }

void BBMgrRBALGE22::Initialize() { LayoutInitialize(3952, 3968, reserved::kRbaLge22File); }
