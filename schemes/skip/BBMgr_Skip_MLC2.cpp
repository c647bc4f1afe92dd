#include "schemes/skip/BBMgr_Skip_MLC2.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_MLC2::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MLC2>(p);
}

BBMgr_Skip_MLC2::~BBMgr_Skip_MLC2() { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }
