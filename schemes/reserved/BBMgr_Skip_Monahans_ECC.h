// BBMgr_Skip_Monahans_ECC: no table and no code despite its name: the plain
// skip from block 0 (logical block L goes to the (L + 1)-th block that is not
// listed bad), over the image but no more blocks than the device holds once
// every allowed bad block is skipped.
#pragma once
#include "bbm/BadBlockMgr.h"

namespace reserved {
inline constexpr char kSkipMonahansEccFile[] = "..\\BBMgr_Skip_Monahans_ECC.cpp";
}  // namespace reserved

class BBMgr_Skip_Monahans_ECC : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  ~BBMgr_Skip_Monahans_ECC() override;

  // The skip from start; past the device on any socket, active or not: 40.
  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);
};
