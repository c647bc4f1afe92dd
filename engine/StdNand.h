// StdNand: the NAND programming engine, the one algorithm object the host
// drives for a job. It derives from FlashAlg64; the host holds its
// KVAlgorithm view, and calls through any view reach this object.
//
// The object lives in the LM_Phapi buffer pool: CreateObj places it there,
// and KVAlgorithm::AlgorithmDestruct runs the destructor in place and gives
// the storage back to the pool.
#pragma once
#include "frame/DevRecords.h"
#include "include/FlashAlg64.h"

class StdNand : public FlashAlg64 {
 public:
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
          unsigned long die_avail_start, unsigned long die_data_start,
          unsigned long die_avail_end, unsigned long die_data_end, unsigned long dev_avail_size,
          bool use_8bit_bb_marking);
  ~StdNand() override;

  // Builds the engine in pool storage; null when the pool has no room.
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, unsigned long die_avail_start,
                            unsigned long die_data_start, unsigned long die_avail_end,
                            unsigned long die_data_end, unsigned long dev_avail_size,
                            bool use_8bit_bb_marking);

  // The algorithm type without the pool flag.
  u32 AlgoTypeGet() override;

 protected:
  // The part common to every constructor.
  void CtorInit();

  u32 m_AleStyle;
  u32 m_DevBlocks;
  u32 m_ImgBlocks;
  u32 m_BlkBadMax;
  u64 m_DieAvailStart;
  u64 m_DieDataStart;
  u64 m_DevAvailSize;
  u64 m_DieAvailEnd;
  u64 m_DieDataEnd;
  u64 m_HostBlkOffset;
  u32 m_PagesPerBlk;
  u32 m_MainAreaWords;
  u32 m_SpareWords;
  u32 m_read_timeout;
  u32 m_reset_timeout;
  u32 m_WaitStates;
  PIN_NAME_E m_pinCE;
  PIN_NAME_E m_pinWE;
  PIN_NAME_E m_pinOE;
  PIN_NAME_E m_pinALE;
  PIN_NAME_E m_pinCLE;
  PIN_NAME_E m_pinSE;
  const char* m_BBTypeSFName;
  u8 m_DataWidth;
  bool m_bUse8BitBadBlockMarking;
};
