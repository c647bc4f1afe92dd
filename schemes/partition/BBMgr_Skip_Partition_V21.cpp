#include "schemes/partition/BBMgr_Skip_Partition_V21.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kSkipPartitionV21File;
const char* const kRangeStartName = "SWP: Special Range Start Block";
const char* const kRangeEndName = "SWP: Special Range End Block";
}  // namespace

BadBlockMgr* BBMgr_SkipMPF_V21::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SkipMPF_V21>(p);
}

void BBMgr_SkipMPF_V21::Initialize() {
  BadBlockMgr::Initialize();
  m_dwSpecialRangeStart = 0xFFFFFFFFu;
  m_dwSpecialRangeEnd = 0xFFFFFFFEu;
  u32 start = 0, end = 0;
  const bool has_start = m_flashapi_p->SpecialFeatureGet(kRangeStartName, &start);
  const bool has_end = m_flashapi_p->SpecialFeatureGet(kRangeEndName, &end);
  // One without the other is a missing setting; neither is no range.
  if (has_start && !has_end) SFValueGetPrivate(kRangeEndName, &end, __LINE__, kFile);
  if (!has_start && has_end) SFValueGetPrivate(kRangeStartName, &start, __LINE__, kFile);
  if (has_start && has_end) {
    m_dwSpecialRangeStart = start;
    m_dwSpecialRangeEnd = end;
    if (((end - start + 1) & 1u) != 0) {
      m_flashapi_p->ErrorRaise(553, __LINE__, kFile,
                               "The special Range must have even number of blocks!");
      return;
    }
  }
  PartitionsInitialize();
}

smp::PairRange BBMgr_SkipMPF_V21::Pairs() const {
  smp::PairRange r;
  r.present = m_dwSpecialRangeStart <= m_dwSpecialRangeEnd;
  r.start = m_dwSpecialRangeStart;
  r.end = m_dwSpecialRangeEnd;
  return r;
}

int BBMgr_SkipMPF_V21::BadBlocksReadNotify() { return MapsBuild(false, Pairs()); }

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() { dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }
