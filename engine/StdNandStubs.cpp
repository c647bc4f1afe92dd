// Engine operations that this build does not provide yet. Each raises
// error 33 ("operation not provided") with its name and returns its failure
// value should the host return. One group per operation group; a group goes
// when its operations are written.
#include "engine/StdNand.h"
#include "frame/LM_Phapi.h"

// The source name errors carry.
static const char kFile[] = "StdNandStubs";

#define NOT_PROVIDED(name) Raise(33, __LINE__, kFile, name)

// ---- Blank check ----

int StdNand::BlankCheck() {
  NOT_PROVIDED("BlankCheck");
  return 3;
}

int StdNand::BlankCheck_Std() {
  NOT_PROVIDED("BlankCheck_Std");
  return 3;
}

int StdNand::BlankCheck_SM() {
  NOT_PROVIDED("BlankCheck_SM");
  return 3;
}

int StdNand::Protect() {
  NOT_PROVIDED("Protect");
  return 2;
}

// ---- OTP areas (never called while m_OtpInfo_p is null) ----

int StdNand::BlankCheckOTP() {
  NOT_PROVIDED("BlankCheckOTP");
  return 12;
}

int StdNand::ProgramOTP(ImagePageInfo&) {
  NOT_PROVIDED("ProgramOTP");
  return 6;
}

int StdNand::VerifyOTP(ImagePageInfo&) {
  NOT_PROVIDED("VerifyOTP");
  return 11;
}

int StdNand::ReadOTP(ImagePageInfo&) {
  NOT_PROVIDED("ReadOTP");
  return 12;
}

// ---- Sequencer walks ----

int StdNand::Program_SM(ImagePageInfo&) {
  NOT_PROVIDED("Program_SM");
  return 6;
}

int StdNand::ProgramBlock_SM(ImagePageInfo&, u32, u32[4]) {
  NOT_PROVIDED("ProgramBlock_SM");
  return 6;
}

void StdNand::GenerateDevAddr(u32[4], u32, u32[5]) {
  NOT_PROVIDED("GenerateDevAddr");
}

int StdNand::Verify_SM(ImagePageInfo&) {
  NOT_PROVIDED("Verify_SM");
  return 11;
}

int StdNand::VerifyBlock_SM(ImagePageInfo&, u32, u32[4]) {
  NOT_PROVIDED("VerifyBlock_SM");
  return 11;
}

// ---- Super-Boost streaming ----

int StdNand::PV_SB(ImagePageInfo&, AlgorithmTypes::DEV_OP_E) {
  NOT_PROVIDED("PV_SB");
  return 6;
}

bool StdNand::SB_Seek(u64, int&, int&, int&, u32&) {
  NOT_PROVIDED("SB_Seek");
  return false;
}

bool StdNand::CreatePseudoImagePageInfo(ImagePageInfo&, int, int) {
  NOT_PROVIDED("CreatePseudoImagePageInfo");
  return false;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo&) {
  NOT_PROVIDED("DestroyPseudoImagePageInfo");
}

