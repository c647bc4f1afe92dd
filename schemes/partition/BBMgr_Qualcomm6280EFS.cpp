#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Qualcomm6280EFS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Qualcomm6280EFS>(p);
}

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }
