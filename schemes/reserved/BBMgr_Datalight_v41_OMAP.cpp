#include "schemes/reserved/BBMgr_Datalight_v41_OMAP.h"

#include <cstdio>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(
    u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
    u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
    u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
    u32 bbmark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                        spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                        die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BadBlockMgr* BBMgrDatalight_v41_OMAP::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrDatalight_v41_OMAP>(p);
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() {
  dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n");
}

void BBMgrDatalight_v41_OMAP::Initialize() {
  dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  u32 v = 0;
  m_OmapECCBlockCnt = 4;
  if (m_flashapi_p->SpecialFeatureGet("OMAP ECC Block Cnt", &v)) m_OmapECCBlockCnt = (s32)v;
  m_ECCStoreFrom = 2;
  char line[96];
  if (m_flashapi_p->SpecialFeatureGet("ECC store from", &v)) {
    // The target's codes take 3 spare bytes per 512-byte sector.
    const s64 limit = (s64)m_spare_sz_bytes - 3 * (s64)(m_mainarea_sz_bytes / 512);
    if ((s64)v < limit) {
      m_ECCStoreFrom = (u16)v;
    } else {
      std::snprintf(line, sizeof line,
                    "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                    (int)v, (int)(limit - 1));
      LogPost(line);
    }
  }
  std::snprintf(line, sizeof line, "OMAP ECC result store from #%d byte of spare area, 0 based.\n",
                (int)m_ECCStoreFrom);
  LogPost(line);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                          ImagePageInfo& impi) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, data, impi);
  if (blk < m_BmpLogBlk || page != 0) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (data[s] == nullptr) continue;
    // Spare byte 3 in the target's byte order.
    BBMgr_SwapEndian(data[s], 0, nullptr, 0);
    data[s][m_mainarea_sz_bytes + 3] = 0x00;
    BBMgr_SwapEndian(data[s], 0, nullptr, 0);
  }
}

int BBMgrDatalight_v41_OMAP::BadBlocksReadNotify() {
  return BBMgrDatalight_v3::BadBlocksReadNotify();
}

u8 BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int blk) {
  return blk < m_OmapECCBlockCnt ? 0 : 0xF;
}
