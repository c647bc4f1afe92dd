/*
 * Maps logical blocks by walking past the listed bad ones with the base class's SkipWalk; the
 * two-argument translation starts that walk at block 0, and the read count is the same as the
 * program count.
 */
#include "schemes/reserved/BBMgr_Skip_Monahans_ECC.h"

#include "platform/rtos.h"

BadBlockMgr* BBMgr_Skip_Monahans_ECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_Monahans_ECC>(p);
}

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() {
  dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n");
}

void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Skip_Monahans_ECC::BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
  SkipWalk(logical, phys, start, 0xF, reserved::kSkipMonahansEccFile);
}

u32 BBMgr_Skip_Monahans_ECC::NumBlocksProgGet() { return SkipCount(); }

u32 BBMgr_Skip_Monahans_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }
