// Engine operations that this build does not provide yet. Each raises
// error 33 ("operation not provided") with its name and returns its failure
// value should the host return. One group per operation group; a group goes
// when its operations are written.
#include "engine/StdNand.h"
#include "frame/LM_Phapi.h"

#define NOT_PROVIDED(name) Raise(33, __LINE__, __FILE__, name)

// ---- Addressing, dies, sockets and busy waits ----

int StdNand::BlkAddSet(u8, bool, u32, u32[4], u32, u32, bool) {
  NOT_PROVIDED("BlkAddSet");
  return 1;
}

int StdNand::BlkAddSet(u8, bool, u32, u32, u32, bool) {
  NOT_PROVIDED("BlkAddSet");
  return 1;
}

u32 StdNand::DeviceAddrCompute(u32, u32) {
  NOT_PROVIDED("DeviceAddrCompute");
  return 0;
}

int StdNand::BlockNumTranslate(u32, u32[4], u32[4], u32[4]) {
  NOT_PROVIDED("BlockNumTranslate");
  return 1;
}

bool StdNand::SwitchToDie(u32, u32[4]) {
  NOT_PROVIDED("SwitchToDie");
  return false;
}

u8 StdNand::MisCompare(AlgorithmTypes::DEV_OP_E, u8, u32, u16) {
  NOT_PROVIDED("MisCompare");
  return 0;
}

bool StdNand::SetDutsState(u32) {
  NOT_PROVIDED("SetDutsState");
  return false;
}

void StdNand::DisableAllDutsExcept(int, bool[4]) {
  NOT_PROVIDED("DisableAllDutsExcept");
}

void StdNand::EnableDutsExcept(int, bool[4]) {
  NOT_PROVIDED("EnableDutsExcept");
}

int StdNand::GetSocketEnumFromWord(u16) {
  NOT_PROVIDED("GetSocketEnumFromWord");
  return 0;
}

u8 StdNand::ResetDevice() {
  NOT_PROVIDED("ResetDevice");
  return 1;
}

int StdNand::ResetDie() {
  NOT_PROVIDED("ResetDie");
  return 1;
}

int StdNand::BusyWait(int, AlgorithmTypes::DEV_OP_E, u32, bool) {
  NOT_PROVIDED("BusyWait");
  return 1;
}

int StdNand::PageProgramDut(int, u32, u32[4], u32, u8*, u32) {
  NOT_PROVIDED("PageProgramDut");
  return 2;
}

void StdNand::GetDutsValue(u16[4]) {
  NOT_PROVIDED("GetDutsValue");
}

void StdNand::PageProgramGang(u8*, u32) {
  NOT_PROVIDED("PageProgramGang");
}

// ---- Power sequencing and ID checks ----

void StdNand::PowerUp() {
  NOT_PROVIDED("PowerUp");
}

int StdNand::SetUpPrePowerUp() {
  NOT_PROVIDED("SetUpPrePowerUp");
  return 1;
}

int StdNand::SetUpPostPowerUp() {
  NOT_PROVIDED("SetUpPostPowerUp");
  return 1;
}

void StdNand::PowerDown() {
  NOT_PROVIDED("PowerDown");
}

bool StdNand::IDCheck() {
  NOT_PROVIDED("IDCheck");
  return false;
}

bool StdNand::IDCheckLoop(int) {
  NOT_PROVIDED("IDCheckLoop");
  return false;
}

// ---- Factory bad-block scan ----

int StdNand::BadBlockMemUpdate(u8*) {
  NOT_PROVIDED("BadBlockMemUpdate");
  return 1;
}

u16 StdNand::SpecialBBmarkCompare(u16*) {
  NOT_PROVIDED("SpecialBBmarkCompare");
  return 0;
}

int StdNand::GetBBMarkPages(int) {
  NOT_PROVIDED("GetBBMarkPages");
  return 0;
}

int StdNand::GetRealBBMarkPage(int, int) {
  NOT_PROVIDED("GetRealBBMarkPage");
  return 0;
}

void StdNand::CheckImageBadBlkmark(u32, u8**, BadBlockMgr::DATA_MODE_E, u32, u32, u16*) {
  NOT_PROVIDED("CheckImageBadBlkmark");
}

bool StdNand::IsBlockBad(u32, u32) {
  NOT_PROVIDED("IsBlockBad");
  return false;
}

void StdNand::AddNewBadBlocksToTable(u8*) {
  NOT_PROVIDED("AddNewBadBlocksToTable");
}

// ---- Bad-block marking and filling ----

void StdNand::WriteNewBadBlocks() {
  NOT_PROVIDED("WriteNewBadBlocks");
}

void StdNand::FillBadBlock() {
  NOT_PROVIDED("FillBadBlock");
}

void StdNand::MarkBadBlock() {
  NOT_PROVIDED("MarkBadBlock");
}

void StdNand::SetBadBlockMarks() {
  NOT_PROVIDED("SetBadBlockMarks");
}

// ---- Erase ----

int StdNand::Erase() {
  NOT_PROVIDED("Erase");
  return 10;
}

int StdNand::EraseFullDevice() {
  NOT_PROVIDED("EraseFullDevice");
  return 10;
}

int StdNand::EraseUsingBBM() {
  NOT_PROVIDED("EraseUsingBBM");
  return 10;
}

int StdNand::EraseBlock(u32, u32[4], u32[4]) {
  NOT_PROVIDED("EraseBlock");
  return 10;
}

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

// ---- Free pages and pre-programmed blocks ----
// Until free-page skipping exists every page is programmed, and only a scheme
// that names pre-program blocks needs the pre-program pass.

bool StdNand::CheckBlockFreePages(ImagePageInfo&, u32) { return true; }

bool StdNand::SkipPageAsFree(u32, u32) { return false; }

bool StdNand::CheckPageFree(u8*, u32, u32, u16) { return true; }

int StdNand::PreProgVeriBlocks() {
  if (!m_bb_mgr_p || m_bb_mgr_p->GetNumBlocksPreProg() == 0) return 0;
  NOT_PROVIDED("PreProgVeriBlocks");
  return 6;
}

// Nothing was taken out of the program map yet: nothing to restore.
void StdNand::PreProgVeriBlocksFlagRestore() {}

// ---- Cache ----

void _FLUSH_CACHE(unsigned long, unsigned long) {
  ExcErrorMsg(33, __LINE__, __FILE__, "_FLUSH_CACHE");
}
