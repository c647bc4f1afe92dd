// BBMgr_Skip_with_Check_image_ECC: the skip from block 0 with logical block 0
// always on physical block 0. After the scan it refuses sockets with too many
// bad blocks or a bad block in the required-good area, but not for a bad
// block 0; the engine erases only the blocks the scheme maps.
#pragma once
#include "schemes/skip/SkipFamily.h"

class BBMgr_Skip_with_Check_image_ECC : public skipfamily::SkipBlock0Pinned {
 public:
  using SkipBlock0Pinned::SkipBlock0Pinned;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  int BadBlocksReadNotify() override;
  int NeedBBMStyleErase() override;
  ~BBMgr_Skip_with_Check_image_ECC() override;
};
