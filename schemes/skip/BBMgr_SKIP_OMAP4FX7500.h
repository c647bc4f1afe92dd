// BBMgr_SKIP_OMAP4FX7500: the skip from block 0 with logical block 0 always
// on physical block 0; after the scan the base checks refuse sockets, a bad
// block 0 among them.
#pragma once
#include "schemes/skip/SkipFamily.h"

class BBMgr_SKIP_OMAP4FX7500 : public skipfamily::SkipBlock0Pinned {
 public:
  using SkipBlock0Pinned::SkipBlock0Pinned;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_SKIP_OMAP4FX7500() override;
};
