// BBMgr_Skip_Inventec: no bad block is allowed in blocks 0 to 9.
#include "schemes/skip/BBMgr_Skip_Inventec.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_Inventec::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_Inventec>(p);
}

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

void BBMgr_Skip_Inventec::Initialize() {
  if (!InitializeLargePage()) return;
  m_req_good_start = 0;
  m_req_good_count = 10;
}
