// BBMgr_Skip_BCH24EC: BBMgr_Skip's layout and checks unchanged.
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_BCH24EC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_BCH24EC>(p);
}

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
