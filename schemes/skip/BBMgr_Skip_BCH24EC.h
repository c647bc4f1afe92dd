// BBMgr_Skip_BCH24EC: the plain skip scheme under its own registry record.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_Skip_BCH24EC() override;
};
