#include "schemes/partition/BBMgr_QualcommSkipEFS.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_QualcommSkipEFS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QualcommSkipEFS>(p);
}

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }
