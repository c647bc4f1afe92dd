// BBMgr_GBBM2_PIA_RFS121: the six-slot layout with the partition page; the
// shared work is the reservoir core's, the family page set's and the XSR
// partition list's.
#include "schemes/reservoir/BBMgr_GBBM2_PIA_RFS121.h"

#include <cstring>

#include "ecc/hamming.h"
#include "platform/rtos.h"

namespace {
// The code bytes of the large-page spare.
const u32 kCodeAt = 8;
const u32 kCodeBytes = 4;
const u32 kSpareWritten = 16;
}  // namespace

BadBlockMgr* BBMgr_GBBM2_PIA_RFS121::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GBBM2_PIA_RFS121>(p);
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() {
  dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n");
  m_pcb.BuffersFree();
}

void BBMgr_GBBM2_PIA_RFS121::InitializePartInfo() {
  const u32 read = reservoir::PartitionListReadOpen(*this, m_part);
  m_partition_num = (u8)reservoir::PartitionCountByStarts(m_part, read);
  m_part.m_partition_num = m_partition_num;
  dbgprintf("m_partition_num = %d\n", (int)m_partition_num);
}

void BBMgr_GBBM2_PIA_RFS121::Initialize() {
  InitializePartInfo();
  m_core.LimitRead();
  BadBlockMgr::Initialize();
  m_pcb.BuffersPrepare();
  m_core.AreasRead();
  m_core.UnlockedStartPost();
  m_core.AreasCheck();
  // The six PCB blocks are always erased and programmed.
  m_core.PcbMapsSelect(m_core.m_usUBABlkAmount, NumBlocksProgGet());
}

void BBMgr_GBBM2_PIA_RFS121::BlockNumTranslate(u32 logical, u32 phys[4]) {
  m_core.Translate(logical, phys, NumBlocksProgGet());
}

u32 BBMgr_GBBM2_PIA_RFS121::NumBlocksProgGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_GBBM2_PIA_RFS121::NumBlocksReadGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_GBBM2_PIA_RFS121::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return m_core.WordsProgPerPage(blk);
}

u32 BBMgr_GBBM2_PIA_RFS121::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_core.WordsReadPerPage();
}

void BBMgr_GBBM2_PIA_RFS121::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                         ImagePageInfo& impi) {
  m_pcb.XsrPageGet(blk, page, mode, data, impi, NumBlocksProgGet());
}

int BBMgr_GBBM2_PIA_RFS121::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return PCBBufferGenerate();
}

int BBMgr_GBBM2_PIA_RFS121::PCBBufferGenerate() {
  m_pcb.PartitionTableBuild();
  return m_pcb.Generate(CalculateReplacementBlks());
}

int BBMgr_GBBM2_PIA_RFS121::CalculateReplacementBlks() {
  const int result = m_core.ReplacementsCalculate();
  m_core.SlotsTrace();
  return result;
}

void BBMgr_GBBM2_PIA_RFS121::SetSpareAreaValues(u8* data, u8* spare, u8 special_block) {
  m_pcb.SmallSpareWrite(data, spare, special_block);
}

void BBMgr_GBBM2_PIA_RFS121::SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 special_block) {
  m_pcb.LargeSpareWrite(spare, special_block);
  GetECC(data, spare + kCodeAt);
  memset(spare + kCodeAt + kCodeBytes, 0xFF, kSpareWritten - kCodeAt - kCodeBytes);
}

void BBMgr_GBBM2_PIA_RFS121::LargeSpare(BadBlockMgr& mgr, u8* data, u8* spare, u8 sb) {
  static_cast<BBMgr_GBBM2_PIA_RFS121&>(mgr).SetSpareAreaValuesLargeDW(data, spare, sb);
}

void BBMgr_GBBM2_PIA_RFS121::GetECC(const u8* data, u8* out) { ecc::PiaCode512(data, out); }

u32 BBMgr_GBBM2_PIA_RFS121::SwapEndian(u32 value) { return reservoir::PcbSwap32(value); }

void BBMgr_GBBM2_PIA_RFS121::SwapEndianBuff(u8* buf, u32 n) {
  reservoir::PcbPairsExchange(buf, n);
}
