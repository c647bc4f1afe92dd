#include "engine/StdNand.h"

#include <new>

#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                 unsigned long die_avail_start, unsigned long die_data_start,
                 unsigned long die_avail_end, unsigned long die_data_end,
                 unsigned long dev_avail_size, bool use_8bit_bb_marking)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_STDNAND,
                 AlgorithmTypes::PROG_API_TYPE_FLASH),
      m_AleStyle(params->ale_style),
      m_DevBlocks(params->dev_blocks),
      m_ImgBlocks(params->img_blocks),
      m_BlkBadMax(params->blk_bad_max),
      m_DieAvailStart(die_avail_start),
      m_DieDataStart(die_data_start),
      m_DevAvailSize(dev_avail_size),
      m_DieAvailEnd(die_avail_end),
      m_DieDataEnd(die_data_end),
      m_HostBlkOffset(params->host_blk_offset),
      m_PagesPerBlk(params->pages_per_blk),
      m_MainAreaWords(params->mainarea_sz),
      m_SpareWords(params->spare_sz),
      m_read_timeout(params->read_timeout),
      m_reset_timeout(params->reset_timeout),
      m_WaitStates(params->fpga_wait_states),
      m_pinCE(params->pin_ce),
      m_pinWE(params->pin_we),
      m_pinOE(params->pin_oe),
      m_pinALE(params->pin_ale),
      m_pinCLE(params->pin_cle),
      m_pinSE(params->pin_se),
      m_BBTypeSFName(params->bb_sf_name),
      m_DataWidth(parms->data_width),
      m_bUse8BitBadBlockMarking(use_8bit_bb_marking) {
  CtorInit();
}

void StdNand::CtorInit() {
  dbgprintf("StdNand CtorInit\n");
  m_AlgoType |= ALGO_TYPE_IN_LM_BUFFER;
}

StdNand::~StdNand() { dbgprintf("StdNand dtor\n"); }

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, unsigned long die_avail_start,
                            unsigned long die_data_start, unsigned long die_avail_end,
                            unsigned long die_data_end, unsigned long dev_avail_size,
                            bool use_8bit_bb_marking) {
  void* mem = LM_Phapi::AlignedBufGet((unsigned)sizeof(StdNand));
  if (!mem) return nullptr;
  return new (mem) StdNand(parms, pins, sectors, params, die_avail_start, die_data_start,
                           die_avail_end, die_data_end, dev_avail_size, use_8bit_bb_marking);
}

u32 StdNand::AlgoTypeGet() { return m_AlgoType & 0xFFFF; }
