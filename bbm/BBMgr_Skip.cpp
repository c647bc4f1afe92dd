// BBMgr_Skip: skip translation over the per-socket bad-block lists.
//
// Socket s, list {2, 3, 7}, start 0:  logical 0 1 2 3 4 5
//                                     phys    0 1 4 5 6 8
// The translation is recomputed on every call from the lists.
#include "bbm/BBMgr_Skip.h"

#include "platform/rtos.h"

namespace {
const char* const kFile = "..\\BBMgr_Skip";
}  // namespace

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip>(p); }

BBMgr_Skip::BBMgr_Skip(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                       u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                       u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                       u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {}

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Skip::BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
  SkipWalk(logical, phys, start, 0xF, kFile);
}

u32 BBMgr_Skip::NumBlocksProgGet() { return SkipCount(); }

u32 BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
