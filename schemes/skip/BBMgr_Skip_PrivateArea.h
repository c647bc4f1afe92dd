// BBMgr_Skip_PRA: the plain skip from block 0, confined to the private area
// at the start of the device: only the first "Blocks of Private Area"
// logical blocks of the image are programmed, verified and read; the rest of
// the image is left out. Large-page devices only.
#pragma once
#include "schemes/skip/SkipFamily.h"

namespace skipfamily {
inline constexpr char kSkipPrivateAreaFile[] = "..\\BBMgr_Skip_PrivateArea";
}  // namespace skipfamily

class BBMgr_Skip_PRA : public skipfamily::SkipWithStart<skipfamily::kSkipPrivateAreaFile> {
  using Base = skipfamily::SkipWithStart<skipfamily::kSkipPrivateAreaFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  u32 NumBlocksProgGet() override;
  ~BBMgr_Skip_PRA() override;

  // Logical blocks of the private area ("Blocks of Private Area"); never more
  // than the device holds once every allowed bad block is skipped, so a
  // socket the base checks accept never runs past the device.
  u32 m_private_area_blocks = 0;
};
