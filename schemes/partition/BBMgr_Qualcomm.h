// BBMgr_Qualcomm: the skip layout with an empty NewImageDataNotify.
//
// Registered on its own ("Qualcomm MSM6100 style") it lays the image out
// exactly as BBMgr_Skip does. It is also the common base of the partition
// schemes, so its constructor and destructor are open to subclasses.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void NewImageDataNotify() override {}
  ~BBMgr_Qualcomm() override;
};
