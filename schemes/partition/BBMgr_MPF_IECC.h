// BBMgr_MPF_IECC: "MPF IECC": the sixteen QMP partitions laid out by the
// partition rules of the table framework, without a table, and the devices'
// on-chip ECC switched on from a given block upwards.
//
//   blocks 0 .. "Internal ECC Starting Block #" - 1   on-chip ECC off
//   the rest of the device                          on-chip ECC on (all four)
//
// Every block maps to itself; inside a used partition its data go onto the
// socket's good blocks of the partition, in order. Only the data blocks of
// the partitions are in the job. After each scan the partition table and the
// bad blocks with their blocks are posted to the event log.
//
// The scheme answers the table style but names no table page to read, so
// the engine's scan falls back as its "bad block detection" setting says.
#pragma once
#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/bbt/GmpfPartitionRules.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

inline constexpr char kMpfIeccFile[] = "..\\BBMgr_MPF_IECC";

class BBMgr_MPF_IECC : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BBMgr_Skip::BlockNumTranslate;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { kPartitions = qmp::kPartitions };

  void Initialize() override;
  // Raises 552 "Wrong Block # Passed In" at or past the device.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  int BB_QueryStyle() override { return 2; }  // BBMARK_TABLE, with no table page
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  // 0xF (all four sockets) from m_dwIntEccStartBlock on, compared unsigned.
  u8 QueryExpOnChipECCState(int blk) override {
    return (u32)blk >= m_dwIntEccStartBlock ? 0xF : 0;
  }
  ~BBMgr_MPF_IECC() override;

  // Builds the four block maps; false when a socket failure left the host
  // no socket (the maps are still built).
  bool MapBlocks();
  bool IsPartitionUsed(u32 p) const { return p < kPartitions && m_dwPartitionStart[p] != qmp::kUnused; }

  u32 m_dwPartitionStart[kPartitions] = {};
  u32 m_dwPartitionEnd[kPartitions] = {};
  u32 m_dwPartitionLength[kPartitions] = {};
  u32 m_dwPartitionSize[kPartitions] = {};
  u32 m_dwBadBlocksInPartition[MAX_SOCKET_NUM][kPartitions] = {};
  bbm::HostArray<u16> m_pSpecialBBMark;  // 64 codes
  bbm::HostArraySet<u32> m_dwBlockMap;   // per socket, m_dev_blocks entries
  const char* m_pszStartSF[kPartitions] = {};
  const char* m_pszEndSF[kPartitions] = {};
  const char* m_pszLengthSF[kPartitions] = {};
  s32 max_partitions = 0;
  u32 m_dwIntEccStartBlock = 0;
  u32 alg_debug = 1;
  char m_szLogBuf[qmp::kLogBufSize] = {};
  // Storage of the 48 setting names.
  qmp::SettingNameStore m_SettingNames = {};

 private:
  qmp::QmpPartitionTable Table();
  gmpf::PartitionRules Rules();
};
