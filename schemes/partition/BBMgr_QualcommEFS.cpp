#include "schemes/partition/BBMgr_QualcommEFS.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_QualcommEFS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QualcommEFS>(p);
}

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }
