#include "schemes/reserved/BBMgr_Datalight_v3_MVECC.h"

#include "ecc/hamming.h"
#include "platform/rtos.h"
#include "schemes/reserved/MonahansTable.h"

using reserved::FfxBlockMapPage;

namespace {
const char* const kFile = reserved::kDatalightV3MveccFile;

// The code of every main sector of a built map page at spare 40 + 6k.
void SectorCodes(BadBlockMgr& m, u8* page) {
  reserved::MonahansTable::MonahansCodes(page, m.m_mainarea_sz_bytes, m.m_spare_sz_bytes,
                                         reserved::MonahansTable::kCodeOffset, m.m_dev_width);
}
}  // namespace

BadBlockMgr* BBMgrDatalight_v3MVECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrDatalight_v3MVECC>(p);
}

reserved::FfxMembers BBMgrDatalight_v3MVECC::Members() {
  return {m_RBAStartBlk,  m_RBANumBlks, m_UBAStartBlk, m_BmpLogBlk,
          m_PageBufBytes, m_BmpPage_p,  m_FFPage_p,    m_BmpPhyBlk};
}

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() {
  dbgprintf("BBMgrDatalight_v3MVECC: dtor\n");
  FfxBlockMapPage::PagesFree(Members());
  m_SpecialBBMark_p.Free();
}

void BBMgrDatalight_v3MVECC::Initialize() {
  if (!FfxBlockMapPage::V3Initialize(*this, Members(), m_SpecialBBMark_p, kFile)) return;
  // The sector codes must fit the spare area.
  reserved::MonahansTable::CodesFitCheck(*this, kFile);
}

void BBMgrDatalight_v3MVECC::BlockNumTranslate(u32 logical, u32 phys[4]) {
  FfxBlockMapPage::Translate(*this, Members().Layout(), m_BmpPhyBlk, logical, phys);
}

u32 BBMgrDatalight_v3MVECC::NumBlocksProgGet() { return m_BmpLogBlk + 2; }

u32 BBMgrDatalight_v3MVECC::NumBlocksReadGet() { return m_BmpLogBlk; }

u32 BBMgrDatalight_v3MVECC::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return FfxBlockMapPage::ProgWords(*this, m_BmpLogBlk, blk);
}

u32 BBMgrDatalight_v3MVECC::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return FfxBlockMapPage::ReadWords(*this);
}

void BBMgrDatalight_v3MVECC::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                         ImagePageInfo& impi) {
  FfxBlockMapPage::PageData(*this, m_BmpLogBlk, m_BmpPage_p, m_FFPage_p, blk, page, mode, data,
                            impi, kFile);
}

int BBMgrDatalight_v3MVECC::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify() == 1) return 1;
  return BMPBufferGenerate();
}

void BBMgrDatalight_v3MVECC::NewImageDataNotify() {}

bool BBMgrDatalight_v3MVECC::HasSpecialBBmark() { return m_dev_word_size == 2; }

u16* BBMgrDatalight_v3MVECC::GetSpecialBBmark() { return m_SpecialBBMark_p.get(); }

int BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
  const reserved::FfxWalkRule rule = {0, false, FfxBlockMapPage::TableEntries(m_mainarea_sz_bytes),
                                      SectorCodes};
  return FfxBlockMapPage::WalkBuild(*this, Members(), rule,
                                    FfxBlockMapPage::V3Fields(*this, m_RBANumBlks));
}

void BBMgrDatalight_v3MVECC::InsertParityBit(u16& word, int type, int bit) {
  FfxBlockMapPage::Parity16(*this, word, type, bit, kFile);
}

void BBMgrDatalight_v3MVECC::InsertParityBit(u32& word, int type, int bit) {
  FfxBlockMapPage::Parity32(*this, word, type, bit, kFile);
}

bool BBMgrDatalight_v3MVECC::ECC_Monahans_6BYTE(const unsigned char* src, unsigned char* out,
                                                unsigned char type) {
  return ecc::MonahansCode512(src, out, type);
}
