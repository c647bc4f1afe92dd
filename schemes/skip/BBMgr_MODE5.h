// BBMgr_MODE5: the skip layout with a per-socket bad-block list block at
// logical block 0 and the image after it (SkipListPage). The list page
// starts with "NAND002GMODE5" and carries the count as a 16-bit value, low
// byte first.
//
// When the image is smaller than the room on the device, the list block takes
// the place of the image's last block: that block is neither programmed nor
// read back (a read gives the list page in its place). Initialize selects the
// list block's index in both job maps.
#pragma once
#include "schemes/skip/SkipListPageFamily.h"

namespace skipfamily {
inline constexpr char kMode5File[] = "..\\BBMgr_MODE5";
inline constexpr ListPageFormat kMode5Format{kMode5File, "NAND002GMODE5", 2, true, true,
                                               "BBMgr_MODE5: dtor\n"};
}  // namespace skipfamily

class BBMgr_MODE5 : public skipfamily::SkipListPage<skipfamily::kMode5Format> {
  using Base = skipfamily::SkipListPage<skipfamily::kMode5Format>;

 public:
  using Base::Base;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
