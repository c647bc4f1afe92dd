// BBMgr_GenericMPF: "Generic Multiple Partition", sixteen partitions from the
// QMP settings, of which only each partition's first Length blocks are
// programmed.
//
//   device  0 ... Start ......... Start+Length-1 .... End ... (next partition)
//   program map   |<- selected: the data ->|<- out ->|
//
// Every block leaves the program map first; then the data blocks of each
// used partition are put back, in one series closed by one apply. The erase
// map is left alone. At each power-up every socket gets the QMP block map:
// a partition's logical blocks Start .. End go onto that socket's good
// blocks from Start upward, and a socket with more bad blocks in a
// partition than its spares (Size - Length) is failed.
//
// The base of "X-Loader Skip", "NFC MPF" and the U-Boot table scheme, which
// call its constructor, Initialize, MapBlocks, BadBlocksReadNotify and
// BlockNumTranslate. Errors of Initialize and MapBlocks carry this file's
// name under every one of them.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

inline constexpr char kGenericMPFFile[] = "..\\BBMgr_GenericMPF";

class BBMgr_GenericMPF : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  // A logical block past the device, or a socket without a map: error 40
  // (no text) instead of a read past the maps.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  int BadBlocksReadNotify() override;
  // The 7-code table serves small pages only (main area of 512 bus words
  // at most).
  bool HasSpecialBBmark() override { return m_page_size <= 512; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~BBMgr_GenericMPF() override;
  using BBMgr_Skip::BlockNumTranslate;

  // Builds the four maps from the bad-block lists; false when a socket
  // failure left the host no socket (mapping stops there).
  bool MapBlocks();
  bool IsPartitionUsed(u32 i) const {
    return i < qmp::kPartitions && m_dwPartitionStart[i] != qmp::kUnused;
  }

  u32 m_dwPartitionStart[qmp::kPartitions] = {};
  u32 m_dwPartitionEnd[qmp::kPartitions] = {};
  u32 m_dwPartitionLength[qmp::kPartitions] = {};
  u32 m_dwPartitionSize[qmp::kPartitions] = {};
  u32 m_dwBadBlocksInPartition[4][qmp::kPartitions] = {};
  bbm::HostArray<u16> m_pSpecialBBMark;  // 7 codes
  bbm::HostArraySet<u32> m_pdwBlockMap;
  const char* m_pszLengthSF[qmp::kPartitions] = {};
  const char* m_pszStartSF[qmp::kPartitions] = {};
  const char* m_pszEndSF[qmp::kPartitions] = {};

 protected:
  qmp::QmpPartitionTable Table() {
    return qmp::QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd,
                                  m_dwPartitionLength, m_dwPartitionSize, kGenericMPFFile);
  }

 private:
  // Puts the data blocks of the used partitions back into the program map,
  // each after its checks; false when one raised.
  bool DataBlocksSelect();

  qmp::SettingNameStore m_names;
};
