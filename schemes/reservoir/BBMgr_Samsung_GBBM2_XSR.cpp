// BBMgr_Samsung_GBBM2_XSR: the GBBM2 layout with an XSR partition page; the
// shared work is the reservoir core's, the GBBM2 page set's and the XSR
// partition list's.
#include "schemes/reservoir/BBMgr_Samsung_GBBM2_XSR.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Samsung_GBBM2_XSR::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Samsung_GBBM2_XSR>(p);
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() {
  dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n");
  m_pcb.BuffersFree();
}

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
  const u32 read = reservoir::PartitionListReadOpen(*this, m_part);
  m_partition_num = (u8)reservoir::PartitionCountByStarts(m_part, read);
  m_part.m_partition_num = m_partition_num;
  dbgprintf("m_partition_num = %d\n", (int)m_partition_num);
}

void BBMgr_Samsung_GBBM2_XSR::Initialize() {
  dbgprintf("OK1\n");
  InitializePartInfo();
  dbgprintf("OK1\n");
  m_core.LimitRead();
  BadBlockMgr::Initialize();
  m_pcb.BuffersPrepare();
  m_core.AreasRead();
  m_core.UnlockedStartPost();
  m_core.AreasCheck();
  // The PCB blocks are always erased and programmed, whatever the user chose.
  m_core.PcbMapsSelect(NumBlocksReadGet(), NumBlocksProgGet());
}

void BBMgr_Samsung_GBBM2_XSR::BlockNumTranslate(u32 logical, u32 phys[4]) {
  m_core.Translate(logical, phys, NumBlocksProgGet());
}

u32 BBMgr_Samsung_GBBM2_XSR::NumBlocksProgGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_Samsung_GBBM2_XSR::NumBlocksReadGet() { return m_core.m_usUBABlkAmount; }

u32 BBMgr_Samsung_GBBM2_XSR::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return m_core.WordsProgPerPage(blk);
}

u32 BBMgr_Samsung_GBBM2_XSR::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_core.WordsReadPerPage();
}

void BBMgr_Samsung_GBBM2_XSR::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                          ImagePageInfo& impi) {
  m_pcb.XsrPageGet(blk, page, mode, data, impi, NumBlocksProgGet());
}

int BBMgr_Samsung_GBBM2_XSR::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return PCBBufferGenerate();
}

int BBMgr_Samsung_GBBM2_XSR::PCBBufferGenerate() {
  m_pcb.PartitionTableBuild();
  return m_pcb.Generate(CalculateReplacementBlks());
}

int BBMgr_Samsung_GBBM2_XSR::CalculateReplacementBlks() { return m_core.ReplacementsCalculate(); }

void BBMgr_Samsung_GBBM2_XSR::SetSpareAreaValues(u8* data, u8* spare, u8 special_block) {
  m_pcb.SmallSpareWrite(data, spare, special_block);
}

void BBMgr_Samsung_GBBM2_XSR::SetSpareAreaValuesLargeDW(u8* /*data*/, u8* spare,
                                                        u8 special_block) {
  m_pcb.LargeSpareWrite(spare, special_block);
}

u32 BBMgr_Samsung_GBBM2_XSR::SwapEndian(u32 value) { return reservoir::PcbSwap32(value); }

void BBMgr_Samsung_GBBM2_XSR::SwapEndianBuff(u8* buf, u32 n) {
  reservoir::PcbPairsExchange(buf, n);
}

void BBMgr_Samsung_GBBM2_XSR::SwapEndianBuff_4BYTE(u8* buf, u32 n) {
  reservoir::PcbQuadsReverse(buf, n);
}
