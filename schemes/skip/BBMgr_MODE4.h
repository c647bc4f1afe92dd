// BBMgr_MODE4: the skip layout with a per-socket bad-block list block at
// logical block 0 and the image after it (SkipListPage). The list page
// starts with "NAND128MMODE4" and carries the count in one byte.
//
// The count of blocks is the image (no more than the device holds) plus the list
// block. Initialize touches no job map: the list block, the last index, is
// programmed only when the host selects it.
#pragma once
#include "schemes/skip/SkipListPageFamily.h"

namespace skipfamily {
inline constexpr char kMode4File[] = "..\\BBMgr_MODE4";
inline constexpr ListPageFormat kMode4Format{kMode4File, "NAND128MMODE4", 1, false, false,
                                               "BBMgr_MODE4: dtor\n"};
}  // namespace skipfamily

class BBMgr_MODE4 : public skipfamily::SkipListPage<skipfamily::kMode4Format> {
  using Base = skipfamily::SkipListPage<skipfamily::kMode4Format>;

 public:
  using Base::Base;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
