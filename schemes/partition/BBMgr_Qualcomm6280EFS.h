// BBMgr_Qualcomm6280EFS: "Qualcomm MSM6280 EFS style", the MSM6100 EFS
// layout with one socket check: a socket with more listed bad blocks than
// the device's maximum or than the D - B blocks below D is failed, wherever
// its bad blocks lie. A bad FS start block is stepped over.
#pragma once
#include "schemes/partition/BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
 public:
  using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  int BadBlocksReadNotify() override { return SocketsCheck(efs::kQualcomm6280EfsChecks); }
  ~BBMgr_Qualcomm6280EFS() override;
};
