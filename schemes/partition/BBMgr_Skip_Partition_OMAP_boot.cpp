#include "schemes/partition/BBMgr_Skip_Partition_OMAP_boot.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kSkipPartitionOmapFile;
}  // namespace

BadBlockMgr* BBMgr_SkipMPF_OMAP::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SkipMPF_OMAP>(p);
}

void BBMgr_SkipMPF_OMAP::Initialize() {
  BadBlockMgr::Initialize();
  smp::SmpTable& t = m_partitions;
  t.Read(m_pages_per_blk, 1);
  if (t.Number() == 0) return;  // refused above; a host that returns goes no further

  // The boot area: Start .. End - 1 into the job, End out; its data are
  // every block but the last.
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, t.Start(0), t.Size(0) - 1, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, t.End(0), false);
  t.LengthSet(0, t.Size(0) - 1);
  t.TailsDeselect(1);
  m_flashapi_p->BlockFlagsApply();
  MapsAlloc();

  m_pWorkSpace = nullptr;
  u8* ws = nullptr;
  const u32 size = m_flashapi_p->WorkSpaceGet(&ws);
  const u64 need = (u64)m_pages_per_blk * m_page_sz_bytes;
  if (ws == nullptr || size < need) {
    m_flashapi_p->ErrorRaise(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    return;
  }
  u8* dst = ws;
  if (m_flashapi_p->ImageBufGet(0, &dst, (u32)need) < need) {
    m_flashapi_p->ErrorRaise(553, __LINE__, kFile, "ImageBufGet failed");
    return;
  }
  m_pWorkSpace = ws;
}

void BBMgr_SkipMPF_OMAP::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  if (m_pWorkSpace == nullptr || m_partitions.Number() == 0 || blk > m_partitions.End(0)) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  if (page >= m_pages_per_blk) {
    m_flashapi_p->ErrorRaise(40, __LINE__, kFile, nullptr);
    return;
  }
  // Page `page` of the copy of image block 0, for every socket.
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pWorkSpace + (size_t)page * m_page_sz_bytes;
}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }
