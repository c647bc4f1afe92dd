// BBMgr_Skip_RGB: the plain skip from block 0 on large-page devices; a socket
// with a bad block in the required-good area of the settings is refused as
// the engine reports the block.
#pragma once
#include "schemes/skip/SkipFamily.h"

namespace skipfamily {
inline constexpr char kRGBFile[] = "..\\BBMgr_Skip_RGB";
inline constexpr char kRGBReport[] = "BBMgr_Skip_RGB::ReportBadBlock()";
}  // namespace skipfamily

class BBMgr_Skip_RGB
    : public skipfamily::SkipRefusingRange<skipfamily::kRGBFile, skipfamily::kRGBReport> {
 public:
  using SkipRefusingRange::SkipRefusingRange;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  ~BBMgr_Skip_RGB() override;
};
