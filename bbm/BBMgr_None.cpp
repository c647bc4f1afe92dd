// BBMgr_None: block for block, bad blocks ignored.
//
// The setting "Bad Block Marker Offset" = 1 moves the engine's bad-block mark
// to spare byte 48 on a 2048-word page; any other value keeps the device's.
#include "bbm/BBMgr_None.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = "..\\BBMgr_None";
}

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_None>(p); }

BBMgr_None::BBMgr_None(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                       u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                       u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                       u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {
  u32 v = 0;
  if (!m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &v) || v != 1) return;
  if (m_page_size == 2048)
    m_bbmark_offset = 48;
  else
    Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
}

u32 BBMgr_None::NumBlocksProgGet() {
  return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

u32 BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

int BBMgr_None::BadBlocksReadNotify() { return 0; }
