// BBMgr_MBBS_MPF: Initialize reads the table and its limits, takes the blocks
// without data out of the job and takes the maps, flags and mark table; each
// power-up builds the maps branch by branch.
//
//   defaults, partitions [0, 3] and [4, 11], socket list {2, 7}:
//   logical   0 1 2 3 | 4 5 6 7 8 9 10 11 | 12 ..
//   physical  0 1 - 3 | 4 5 - - 8 9 10 11 | skip-mapped
#include "schemes/partition/BBMgr_MBBS_MPF.h"

#include <cstring>

#include "platform/rtos.h"
#include "schemes/partition/SmpPartitionTable.h"

namespace {
const char* const kFile = kMbbsMpfFile;
}  // namespace

BadBlockMgr* BBMgr_MBBS_MPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MBBS_MPF>(p);
}

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() {
  dbgprintf("BBMgr_MBBS_MPF: dtor\n");
  m_dwBlockMap.Free();
  m_pbBadBlockFlag.Free();
  m_pSpecialBBMark.Free();
}

void BBMgr_MBBS_MPF::Initialize() {
  BadBlockMgr::Initialize();
  const mbbs::MbbsPartitions parts = Partitions();
  parts.Read();
  parts.BbsRead(m_dwBBSPartition);
  parts.LimitsCheck(m_dwBBSPartition);
  parts.Deselect(m_dwUnusedBlocks);
  parts.Qmp().MapsAlloc(m_dwBlockMap);
  parts.FlagsAlloc(m_pbBadBlockFlag);
  parts.Qmp().MarkTableBuild(m_pSpecialBBMark);
}

void BBMgr_MBBS_MPF::BlockNumTranslate(u32 logical, u32 phys[4]) {
  qmp::MapTranslate(*this, m_dwBlockMap, logical, phys, kFile);
}

void BBMgr_MBBS_MPF::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  mbbs::MbbsPartitions::HolesClear(*this, m_dwBlockMap, blk, mode, data);
}

int BBMgr_MBBS_MPF::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return MapBlocks() ? 0 : 1;
}

bool BBMgr_MBBS_MPF::MapBlocks() {
  const mbbs::MbbsPartitions parts = Partitions();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_dwBlockMap[s].get();
    u8* flags = m_pbBadBlockFlag[s].get();
    if (map == nullptr || flags == nullptr) continue;
    std::memset(map, 0xFF, (size_t)m_dev_blocks * sizeof(u32));
    parts.FlagsFill(s, flags);
    if (!MapBlocks_Branch1((int)s, 0, m_dwBBSPartition[0])) return false;
    if (!MapBlocks_Branch2((int)s, m_dwBBSPartition[0] + 1, m_dwBBSPartition[1])) return false;
    if (!MapBlocks_Branch3((int)s, m_dwBBSPartition[1] + 1, mbbs::kPartitions - 1)) return false;
  }
  return true;
}

bool BBMgr_MBBS_MPF::MapBlocks_Branch1(int socket, u32 first, u32 last) {
  return InPlaceMap((u32)socket, first, last, 1);
}

bool BBMgr_MBBS_MPF::MapBlocks_Branch2(int socket, u32 first, u32 last) {
  return InPlaceMap((u32)socket, first, last, 2);
}

bool BBMgr_MBBS_MPF::InPlaceMap(u32 s, u32 first, u32 last, u32 unit) {
  u32* map = m_dwBlockMap[s].get();
  const u8* flags = m_pbBadBlockFlag[s].get();
  for (u32 i = first; i <= last && i < mbbs::kPartitions; ++i) {
    // Size 0 is End below Start: no unit, the partition fails. Pair sizes
    // are even, so every unit lies inside its partition.
    const u32 start = m_dwPartitionStart[i], stop = start + m_dwPartitionSize[i];
    bool good = false;
    for (u32 b = start; b + unit <= stop; b += unit) {
      bool bad = false;
      for (u32 k = 0; k < unit; ++k) bad = bad || flags[b + k] != 0;
      if (bad) continue;
      for (u32 k = 0; k < unit; ++k) map[b + k] = b + k;
      good = true;
    }
    if (!good) return Partitions().PartitionFail(s, i);
  }
  return true;
}

bool BBMgr_MBBS_MPF::MapBlocks_Branch3(int socket, u32 first, u32 /*last*/) {
  return Partitions().SkipBranch((u32)socket, first, m_dwBlockMap[(u32)socket].get());
}
