// The job set-up: Initialize, the engine's settings and InitAPIParams.
#include "engine/StdNand.h"

#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

bool StdNand::bDisable_SB = false;
u16 StdNand::default_BBmark_16bitsmallpage[SPECIAL_BBMARK_CODES] = {2, 0, 0, 0, 0, 0, 15};
const char* StdNand::strSFVerfiyAfterProg = "Verify After Programming";
const char* StdNand::strSFVerfiyLevel = "Verify Level";

void StdNand::Initialize() { FlashAlg64::Initialize(); }
