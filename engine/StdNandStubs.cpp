// Engine operations that this build does not provide yet. Each raises
// error 33 ("operation not provided") with its name and returns its failure
// value should the host return. One group per operation group; a group goes
// when its operations are written.
#include "engine/StdNand.h"
#include "frame/LM_Phapi.h"

// The source name errors carry.
static const char kFile[] = "StdNandStubs";

#define NOT_PROVIDED(name) Raise(33, __LINE__, kFile, name)

// ---- Sequencer walks ----

int StdNand::Verify_SM(ImagePageInfo&) {
  NOT_PROVIDED("Verify_SM");
  return 11;
}

int StdNand::VerifyBlock_SM(ImagePageInfo&, u32, u32[4]) {
  NOT_PROVIDED("VerifyBlock_SM");
  return 11;
}
