#include "schemes/partition/BBMgr_Visteon_UBI.h"

#include <cstdio>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
qmp::QmpDescriptor UbiDescriptor() {
  qmp::QmpDescriptor d = {kVisteonUbiFile, "BBMgr_Visteon_UBI: dtor\n",
                          qmp::kQmpFormats, true,
                          qmp::kNotEnoughSkt, true,
                          qmp::MARK_BY_SPARE, {},
                          {}, 0,
                          false, nullptr,
                          nullptr, false};
  d.ubi_walk = true;
  return d;
}
}  // namespace

const qmp::QmpDescriptor BBMgr_Visteon_UBI::kDescriptor = UbiDescriptor();

BadBlockMgr* BBMgr_Visteon_UBI::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Visteon_UBI>(p);
}

void BBMgr_Visteon_UBI::Initialize() {
  if (!TableRead()) return;
  JobSet();
  u32* const starts[4] = {&m_MTD1_StartBLK, &m_MTD2_StartBLK, &m_MTD3_StartBLK, &m_MTD4_StartBLK};
  for (int k = 0; k < 4; ++k) {
    char name[32], trace[48];
    std::snprintf(name, sizeof name, "MTD%d Start block", k + 1);
    u32 v = qmp::kUnused;
    if (!m_flashapi_p->SpecialFeatureGet(name, &v)) continue;
    *starts[k] = v;
    std::snprintf(trace, sizeof trace, "m_MTD%d_StartBLK=%x\n", k + 1, (unsigned)v);
    dbgprintf("%s", trace);
  }
  m_dwNoFailFrom = m_MTD1_StartBLK;
}

void BBMgr_Visteon_UBI::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                    ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    Raise(40, __LINE__, m_desc.file, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwBlockMap[s] || m_pdwBlockMap[s][blk] != qmp::kUnmapped) continue;
    mode = DATA_MODE_PER_SOCKET;
    data[s] = nullptr;
  }
}
