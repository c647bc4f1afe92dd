#include "schemes/bbt/BBMgr_Skip_SG_BBT_MPF.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_SG_BBT_MPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SG_BBT_MPF>(p);
}

void BBMgr_SG_BBT_MPF::Initialize() {
  BadBlockMgr::Initialize();
  m_hardware_ecc = HardwareEccRead();
  m_partitions.Read(sgbbt::SgPartitionTable::ANY_ORDER);
  m_table.MapsAlloc("Allocation of SG BBT buffers Failed.");
  m_partitions.SelectData();
  TableBlocksSelect(m_dev_blocks);
  m_table.WorkSpaceTake();
}

int BBMgr_SG_BBT_MPF::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  if (!m_partitions.Layout(m_table)) return 1;
  if (m_hardware_ecc == 0) m_table.HammingSpare(NAND_m_Ecc1Calculate);
  return 0;
}

BBMgr_SG_BBT_MPF::~BBMgr_SG_BBT_MPF() { dbgprintf("BBMgr_SG_BBT_MPF: dtor\n"); }
