#include "schemes/partition/BBMgr_Qualcomm.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Qualcomm>(p);
}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }
