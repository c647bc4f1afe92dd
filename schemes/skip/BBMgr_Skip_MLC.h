// BBMgr_Skip_MLC: the plain skip from block 0; pages 2 to 5, 126 and 127 of
// logical block 0 are never programmed.
#pragma once
#include "schemes/skip/SkipMlcFamily.h"

namespace skipfamily {
inline constexpr char kMlcFile[] = "..\\BBMgr_Skip_MLC";
}  // namespace skipfamily

class BBMgr_Skip_MLC
    : public skipfamily::SkipFixedPages<skipfamily::kMlcFile, skipfamily::kMlcList> {
 public:
  using SkipFixedPages::SkipFixedPages;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_Skip_MLC() override;
};
