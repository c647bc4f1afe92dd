// BBMgr_Skip_MLC2: the plain skip from block 0; pages 4 to 9, 126 and 127 of
// logical block 0 are never programmed. BBMgr_Skip_MLC4 and BBMgr_Skip_MLC5
// lay the image out alike.
#pragma once
#include "schemes/skip/SkipMlcFamily.h"

namespace skipfamily {
inline constexpr char kMlc2File[] = "..\\BBMgr_Skip_MLC2";
}  // namespace skipfamily

class BBMgr_Skip_MLC2
    : public skipfamily::SkipFixedPages<skipfamily::kMlc2File, skipfamily::kMlc2List> {
 public:
  using SkipFixedPages::SkipFixedPages;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_Skip_MLC2() override;
};
