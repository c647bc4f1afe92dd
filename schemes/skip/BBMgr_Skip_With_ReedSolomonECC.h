// BBMgr_Skip_With_ReedSolomonECC: the plain skip layout, counting one logical
// block more than BBMgr_Skip.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_With_ReedSolomonECC() override;

  // Exchanges the two bytes of every whole pair below n, in place.
  virtual void SwapBuff(unsigned char* buf, unsigned long n);

 private:
  u8 m_bSetBBTable = 0;  // 1 once BadBlocksReadNotify has run; traced only
};
