// BBMgr_Skip_Inventec: the plain skip from block 0 on large-page devices; a
// socket with a bad block among blocks 0 to 9 is refused as the engine
// reports the block.
#pragma once
#include "schemes/skip/SkipFamily.h"

namespace skipfamily {
inline constexpr char kInventecFile[] = "..\\BBMgr_Skip_Inventec";
inline constexpr char kInventecReport[] = "BBMgr_Skip_Inventec::ReportBadBlock()";
}  // namespace skipfamily

class BBMgr_Skip_Inventec
    : public skipfamily::SkipRefusingRange<skipfamily::kInventecFile,
                                           skipfamily::kInventecReport> {
 public:
  using SkipRefusingRange::SkipRefusingRange;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  ~BBMgr_Skip_Inventec() override;
};
