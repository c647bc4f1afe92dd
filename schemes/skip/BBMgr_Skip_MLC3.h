// BBMgr_Skip_MLC3: the plain skip from block 0; while the host runs a program
// operation, every page whose image data (main and spare area) are all 0xFF
// is left unprogrammed, in any block, so that it stays erased. Under any other
// operation (a verify, for one) the page is handed out as it is, and compares
// with the erased page.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/skip/SkipMlcFamily.h"

namespace skipfamily {
inline constexpr char kMlc3File[] = "..\\BBMgr_Skip_MLC3";
}  // namespace skipfamily

class BBMgr_Skip_MLC3 : public skipfamily::SkipWithStart<skipfamily::kMlc3File> {
  using Base = skipfamily::SkipWithStart<skipfamily::kMlc3File>;

 public:
  // Takes the blank page from the host; a refusal raises 553 "Allocation of
  // blank page Failed.".
  BBMgr_Skip_MLC3(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  ~BBMgr_Skip_MLC3() override;

  // An erased page, m_page_sz_bytes bytes of 0xFF, from host memory.
  bbm::HostArray<u8> m_blank_page_p;
};
