#include "schemes/bbt/BBMgr_Skip_SG_BBT.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_SG_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SG_BBT>(p);
}

void BBMgr_SG_BBT::Initialize() {
  BadBlockMgr::Initialize();
  m_hardware_ecc = HardwareEccRead();
  m_table.MapsAlloc("Allocation of SG BBT buffers Failed.");
  // The blocks between the image area and the tables translate to no block:
  // they must not be written at their own numbers.
  TableBlocksSelect(ImageEnd());
  m_table.WorkSpaceTake();
}

int BBMgr_SG_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  m_table.MapsClear();
  const u32 image_end = ImageEnd();
  for (u32 l = 0; l < image_end; ++l) {
    u32 phys[4] = {0, 0, 0, 0};
    SkipWalk(l, phys, 0, 0xF, kSgBbtFile);
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (m_table.Map(s) != nullptr) m_table.Map(s)[l] = phys[s];
  }
  m_table.Build();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_table.OverlapCheck(s, 0, image_end)) return 1;
  if (m_hardware_ecc == 0) m_table.HammingSpare(NAND_m_Ecc1Calculate);
  return 0;
}

BBMgr_SG_BBT::~BBMgr_SG_BBT() { dbgprintf("BBMgr_SG_BBT: dtor\n"); }
