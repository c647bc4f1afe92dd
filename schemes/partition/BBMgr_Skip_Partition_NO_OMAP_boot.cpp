#include "schemes/partition/BBMgr_Skip_Partition_NO_OMAP_boot.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

BadBlockMgr* BBMgr_SkipMPF_No_OMAP::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SkipMPF_No_OMAP>(p);
}

void BBMgr_SkipMPF_No_OMAP::Initialize() {
  BadBlockMgr::Initialize();
  m_partitions.Read(m_pages_per_blk, 0);
  m_partitions.TailsDeselect(1);
  m_flashapi_p->BlockFlagsApply();
  MapsAlloc();
}

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }
