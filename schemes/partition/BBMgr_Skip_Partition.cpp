#include "schemes/partition/BBMgr_Skip_Partition.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_SkipMPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SkipMPF>(p);
}

void BBMgr_SkipMPF::Initialize() {
  BadBlockMgr::Initialize();
  PartitionsInitialize();
}

BBMgr_SkipMPF::~BBMgr_SkipMPF() { dbgprintf("BBMgr_SkipMPF: dtor\n"); }
