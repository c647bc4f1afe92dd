// BBMgr_QualcommSkipEFS: "Qualcomm MSM EFS Skip", the MSM6100 EFS layout
// whose padding continues the boot/code walk below D, so the padding blocks
// carry image data where they fit:
//
//   B = 20, I = D = 24, socket list {5, 17}:
//   logical   ... 19 | 20 21 | 22 23          | 24 ...
//   physical  ... 21 | 22 23 | -- (would be D) | 24 ...
//
// A padding block that would land at D or above is unmapped and leaves the
// erase map (by its logical number, for all four sockets), so whatever the
// device holds there survives the erase. A bad FS start block is stepped
// over.
#pragma once
#include "schemes/partition/EfsSchemeBody.h"

class BBMgr_QualcommSkipEFS : public EfsSchemeBody<efs::kQualcommSkipEfs> {
 public:
  using EfsSchemeBody::EfsSchemeBody;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_QualcommSkipEFS() override;
};
