#include "schemes/skip/BBMgr_Skip_MLC5.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_MLC5::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MLC5>(p);
}

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5() { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }
