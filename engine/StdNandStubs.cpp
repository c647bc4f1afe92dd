// Engine operations that this build does not provide yet. Each raises
// error 33 ("operation not provided") with its name and returns its failure
// value should the host return. One group per operation group; a group goes
// when its operations are written.
#include "engine/StdNand.h"
#include "frame/LM_Phapi.h"

// The source name errors carry.
static const char kFile[] = "StdNandStubs";

#define NOT_PROVIDED(name) Raise(33, __LINE__, kFile, name)

// ---- Program (processor path) ----

int StdNand::Program(ImagePageInfo&) {
  NOT_PROVIDED("Program");
  return 6;
}

int StdNand::Program_Std(ImagePageInfo&) {
  NOT_PROVIDED("Program_Std");
  return 6;
}

int StdNand::ProgramBlock_Std(ImagePageInfo&, u32, u32[4]) {
  NOT_PROVIDED("ProgramBlock_Std");
  return 6;
}

int StdNand::GetProgResult(u32, u32[4], u32) {
  NOT_PROVIDED("GetProgResult");
  return 6;
}

int StdNand::ProgStatusCheck() {
  NOT_PROVIDED("ProgStatusCheck");
  return 6;
}

u8 StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E, u8* const[4]) {
  NOT_PROVIDED("CheckDutlife");
  return 0;
}

void StdNand::PageProgramSet(u8*[4], u32) {
  NOT_PROVIDED("PageProgramSet");
}

// ---- Verify and read (processor path) ----

int StdNand::Verify(ImagePageInfo&) {
  NOT_PROVIDED("Verify");
  return 11;
}

int StdNand::Verify_Std(ImagePageInfo&) {
  NOT_PROVIDED("Verify_Std");
  return 11;
}

int StdNand::VerifyBlock_Std(ImagePageInfo&, u32, u32[4]) {
  NOT_PROVIDED("VerifyBlock_Std");
  return 11;
}

int StdNand::PageVerifyGang(u32, u32, u8*, u32) {
  NOT_PROVIDED("PageVerifyGang");
  return 11;
}

int StdNand::PageVerifySet(u32, u32, u8*[4], u32) {
  NOT_PROVIDED("PageVerifySet");
  return 11;
}

u16 StdNand::ProcessVerifyBitFail(u32, u32, u16, int[4]) {
  NOT_PROVIDED("ProcessVerifyBitFail");
  return 0xF;
}

int StdNand::Read(ImagePageInfo&) {
  NOT_PROVIDED("Read");
  return 12;
}

int StdNand::VerifySecProt() {
  NOT_PROVIDED("VerifySecProt");
  return 2;
}

int StdNand::ReadSecProt() {
  NOT_PROVIDED("ReadSecProt");
  return 2;
}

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

// ---- Pre-programmed blocks ----
// Only a scheme that names pre-program blocks needs the pre-program pass.

int StdNand::PreProgVeriBlocks() {
  if (!m_bb_mgr_p || m_bb_mgr_p->GetNumBlocksPreProg() == 0) return 0;
  NOT_PROVIDED("PreProgVeriBlocks");
  return 6;
}

// Nothing was taken out of the program map yet: nothing to restore.
void StdNand::PreProgVeriBlocksFlagRestore() {}
