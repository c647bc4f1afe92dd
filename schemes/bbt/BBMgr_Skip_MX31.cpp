#include "schemes/bbt/BBMgr_Skip_MX31.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

constexpr u32 kSectorBytes = 528;
constexpr u32 kCodedSectors = 12;  // the first three pages

const ImxBootTableSkip::Layout kLayout = {
    kSkipMx31File, BBMgr_Skip_MX31::kTablePages, 2048, 64, 16,
    552,           nullptr,                      "Skip_MX31 needs 2048+64 byte pages",
    "Malloc is not successful.", nullptr, nullptr};

}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                                 u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                 u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                                 u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : ImxBootTableSkip(kLayout, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                       flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end,
                       dev_avail_size, bbmark_offset) {
  u32 offset = 0;
  if (m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &offset) && offset == 1) {
    if (m_page_size == 2048)
      m_bbmark_offset = 48;
    else
      Raise(553, __LINE__, kSkipMx31File, "Invalid setting for \"BB Marker Offset\"");
  }
}

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MX31>(p); }

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

void BBMgr_Skip_MX31::JobMapSet() {
  // The image area and the copies; the blocks between are left out.
  const u32 area_end = FirstBehind();
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, area_end, true);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, area_end, m_dev_blocks - kTableBlocks - area_end, false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dev_blocks - kTableBlocks, kTableBlocks, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_Skip_MX31::Seal(u8* copy) {
  for (u32 k = 0; k < kCodedSectors; ++k) {
    u8* sector = copy + kSectorBytes * k;
    const u32 main = make_ecc_512byte(sector);
    const u32 spare = make_ecc_3byte(sector + 512);
    sector[518] = (u8)main;
    sector[519] = (u8)(main >> 8);
    sector[520] = (u8)(main >> 16);
    sector[521] = (u8)spare;
    sector[522] = (u8)(spare >> 8);
  }
}
