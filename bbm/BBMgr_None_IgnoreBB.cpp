// BBMgr_None_IgnoreBB: block for block; a block bad on a socket is dropped on
// that socket only.
//
// Each socket has a block map of m_dev_blocks words, rebuilt after every
// bad-block scan: entry b holds b for a usable block and 0 for a listed bad
// block. Block 0 is never dropped (its map entry is 0 either way).
#include "bbm/BBMgr_None_IgnoreBB.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = "..\\BBMgr_None_IgnoreBB";
}

BadBlockMgr* BBMgr_None_IgnoreBB::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_None_IgnoreBB>(p); }

BBMgr_None_IgnoreBB::BBMgr_None_IgnoreBB(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                         u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                         FlashProgAPI* flashapi_p, u8 dev_width,
                                         u32 die_avail_start, u32 die_data_start,
                                         u32 die_avail_end, u32 die_data_end,
                                         u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_None(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                 flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                 die_data_end, dev_avail_size, bbmark_offset),
      m_block_map_p{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_None_IgnoreBB::~BBMgr_None_IgnoreBB() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_block_map_p[s] != nullptr) m_flashapi_p->MemFree(m_block_map_p[s]);
    m_block_map_p[s] = nullptr;
  }
}

void BBMgr_None_IgnoreBB::Initialize() {
  BadBlockMgr::Initialize();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_block_map_p[s] != nullptr) continue;
    m_block_map_p[s] = static_cast<u32*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(u32)));
    if (m_block_map_p[s] == nullptr) {
      Raise(553, __LINE__, kFile, "No enough memory for block map");
      return;
    }
  }
  // Until the first scan every block counts as usable.
  MapBlocks();
}

void BBMgr_None_IgnoreBB::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_block_map_p[s];
    if (map == nullptr) continue;
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (u32 i = 0; i < m_num_listed[s]; ++i) {
      u32 b = m_bad_list_p[s][i].blk;
      if (b < m_dev_blocks) map[b] = 0;
    }
  }
}

int BBMgr_None_IgnoreBB::BadBlocksReadNotify() {
  MapBlocks();
  return 0;
}

void BBMgr_None_IgnoreBB::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Past the device there is no map entry; the block stays itself (the
    // engine does not walk beyond NumBlocksProgGet).
    if (m_block_map_p[s] == nullptr || logical >= m_dev_blocks)
      phys[s] = logical;
    else
      phys[s] = m_block_map_p[s][logical];
  }
}

void BBMgr_None_IgnoreBB::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                      ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk == 0 || blk >= m_dev_blocks) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_block_map_p[s] == nullptr || m_block_map_p[s][blk] != 0) continue;
    if (page == 0) dbgprintf("   Drop Block %d, Skt %d\n", (int)blk, 4 - s);
    mode = DATA_MODE_PER_SOCKET;
    data[s] = nullptr;
  }
}
