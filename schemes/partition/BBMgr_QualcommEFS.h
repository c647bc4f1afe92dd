// BBMgr_QualcommEFS: "Qualcomm MSM6100 EFS style". The boot/code part from
// device block 0, the file system from device block D, the padding between
// them unprogrammed; a socket whose FS start block D is bad, or that has
// more bad blocks at or below D than D - B, is failed.
#pragma once
#include "schemes/partition/EfsSchemeBody.h"

class BBMgr_QualcommEFS : public EfsSchemeBody<efs::kQualcommEfs> {
 public:
  using EfsSchemeBody::EfsSchemeBody;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_QualcommEFS() override;
};
