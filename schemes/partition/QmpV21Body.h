// QmpV21Body: the counted QMP table ("QMP v2.1") and its NComputing copy.
//
//   "QMP Max Partitions" N entries "QMP Partition 0 Start" .. "QMP Partition
//   <N - 1> Length"; "QMP Data Offset" in image bus words, a whole number D
//   of blocks:
//
//   image blocks  0 .. D - 1 | Start + D .. Start + D + Length - 1 | ...
//                 no data    | partition i's data, on the socket's good
//                            | blocks counted from Start
//
// Only blocks leave the program map: those below D and those outside every
// used partition's data range. Each power-up builds the per-socket maps. The
// NComputing copy lays its first partition out in place (a listed block
// there stays unmapped) and refuses a socket whose block 7 is bad.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace qmp {

struct QmpV21Descriptor {
  const char* file;       // the registry file name every error carries
  const char* dtor_line;  // the destructor's debug line
  bool word_half;         // 16-bit bus: the mark word is "BB Mark position" / 2 (else the position)
  bool ncomputing;        // first partition in place, the block-7 check
};

class QmpV21Body : public BBMgr_Qualcomm {
 public:
  template <class... A>
  explicit QmpV21Body(const QmpV21Descriptor& desc, A... a) : BBMgr_Qualcomm(a...), m_desc(desc) {}

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~QmpV21Body() override;
  using BBMgr_Skip::BlockNumTranslate;

  // Builds the four maps; false when a socket failure left the host no
  // socket (mapping stops there).
  bool MapBlocks();
  bool IsPartitionUsed(u32 i) const {
    return i < m_dwNumPartitions && m_pdwPartitionStart[i] != kUnused;
  }

  u32* m_pdwPartitionStart = nullptr;
  u32* m_pdwPartitionEnd = nullptr;
  u32* m_pdwPartitionLength = nullptr;
  u32* m_pdwPartitionSize = nullptr;
  u32* m_pdwBadBlocksInPartition[4] = {nullptr, nullptr, nullptr, nullptr};
  bbm::HostArray<u16> m_pSpecialBBMark;
  bbm::HostArraySet<u32> m_pdwBlockMap;
  u32 m_dwNumPartitions = 0;
  u32 m_dwDataOffset = 0;
  u32 m_dwDataOffsetBlocks = 0;

 private:
  QmpPartitionTable Table() {
    return QmpPartitionTable(*this, m_pdwPartitionStart, m_pdwPartitionEnd, m_pdwPartitionLength,
                             m_pdwPartitionSize, m_desc.file, m_dwNumPartitions);
  }
  // The data of a used entry must fit the device behind the offset.
  static bool DataFitCheck(const QmpPartitionTable& t, u32 i);
  // The module-heap arrays: the four of the table and the four counts.
  enum { kArrays = 8 };
  void ArrayPointers(u32** out[kArrays]);
  void ArraysFree();
  bool ArraysTake();
  // The NComputing first partition: image block Start + D + j at physical
  // Start + j, unmapped where that block is listed, for j = 0 .. Size - 2.
  void InPlace(u32 s, u32* map) const;
  bool Listed(u32 s, u32 blk) const;

  const QmpV21Descriptor& m_desc;
};

}  // namespace qmp
