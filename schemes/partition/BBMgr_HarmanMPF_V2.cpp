#include "schemes/partition/BBMgr_HarmanMPF_V2.h"

#include <cstdio>

#include "schemes/partition/BBMgr_HarmanMPF.h"

const qmp::QmpDescriptor BBMgr_HarmanMPF_V2::kDescriptor =
    BBMgr_HarmanMPF::DescriptorFor(kHarmanMPFV2File, "BBMgr_HarmanMPF_V2: dtor\n");

namespace {
// Partitions 1 to 4 have no valid-page count.
const u32 kFirstCounted = 4;
}  // namespace

BadBlockMgr* BBMgr_HarmanMPF_V2::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_HarmanMPF_V2>(p);
}

void BBMgr_HarmanMPF_V2::Initialize() {
  if (!TableRead()) return;
  m_dwUsedPartitions = 0;
  while (m_dwUsedPartitions < qmp::kPartitions && IsPartitionUsed(m_dwUsedPartitions))
    ++m_dwUsedPartitions;
  for (u32 i = kFirstCounted; i < m_dwUsedPartitions; ++i) {
    std::snprintf(m_pszValidPageCntSF[i], sizeof m_pszValidPageCntSF[i],
                  "QMP Partition %d validpagecnt", (int)(i + 1));
    SFValueGetPrivate(m_pszValidPageCntSF[i], &m_dwValidPageCnt[i], __LINE__, kHarmanMPFV2File);
  }
  JobSet();
}

void BBMgr_HarmanMPF_V2::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  for (u32 i = kFirstCounted; i < m_dwUsedPartitions; ++i) {
    // A partition without data has no last data block.
    if (m_dwPartitionLength[i] == 0) continue;
    if (blk != m_dwPartitionStart[i] + m_dwPartitionLength[i] - 1) continue;
    const u32 last = m_dwValidPageCnt[i] - (m_dwPartitionLength[i] - 1) * m_pages_per_blk;
    if (page > last && page < m_pages_per_blk) {
      for (int s = 0; s < 4; ++s) data[s] = nullptr;
      return;
    }
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
}
