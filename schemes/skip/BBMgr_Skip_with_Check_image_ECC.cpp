// BBMgr_Skip_with_Check_image_ECC: a bad block 0 is still listed, so the skip
// of every other logical block passes over it although logical block 0 is
// written there.
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_with_Check_image_ECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_with_Check_image_ECC>(p);
}

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
  dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

int BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() { return BadBlocksCheck(false); }

int BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return 1; }
