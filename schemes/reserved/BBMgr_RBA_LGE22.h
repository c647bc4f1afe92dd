// BBMgrRBALGE22: BBMgrRBALGE25 on the numbers of devices of more than 3968
// blocks: user blocks 0 .. 3951, the two table copies within 3952 .. 3967
// (logical blocks 3952 and 3953), the reserve from 3968 to the device end.
// Map page, spare code, copy placement and translation are BBMgrRBALGE25's.
#pragma once
#include "schemes/reserved/BBMgr_RBA_LGE25.h"

namespace reserved {
inline constexpr char kRbaLge22File[] = "..\\BBMgr_RBA_LGE22.cpp";
}  // namespace reserved

class BBMgrRBALGE22 : public BBMgrRBALGE25 {
 public:
  using BBMgrRBALGE25::BBMgrRBALGE25;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  ~BBMgrRBALGE22() override;
};
