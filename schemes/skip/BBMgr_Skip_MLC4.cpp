#include "schemes/skip/BBMgr_Skip_MLC4.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_MLC4::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MLC4>(p);
}

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4() { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }
