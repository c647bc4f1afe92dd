#include "schemes/bbt/BBMgr_MPF_MECC.h"

#include "schemes/bbt/NfcInterleavedPage.h"

namespace {

const GmpfBbtMember kMember = {kMpfMeccFile, "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d",
                               GmpfBbtMember::PAGE_LINE_TABLES_ON, false, nullptr};

// The bitmap passes over unit 0's spare bytes only, so bitmap bytes from
// 1024 on would run into unit 1's spare bytes: 4096 blocks at most.
const GmpfPageGeometry kGeometry = {NfcInterleavedPage::kMainBytes, NfcInterleavedPage::kSpareBytes,
                                    4096, "MECC BB-table needs 2048+64 byte pages and at most 4096 blocks"};

// The two coded units, and the 4-byte code at each unit's spare byte 7.
const u32 kCodedUnits = 2;
const u32 kMarkerFf = 2;

}  // namespace

BadBlockMgr* BBMgr_MPF_MECC::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_MPF_MECC>(p); }

const GmpfBbtMember& BBMgr_MPF_MECC::Member() const { return kMember; }

bool BBMgr_MPF_MECC::TableGeometry(GmpfPageGeometry& g) const {
  g = kGeometry;
  return true;
}

void BBMgr_MPF_MECC::TablePageBuild(u32 s, u32 blk) {
  u8* buf = m_pTableBuf[s].get();
  Bbt0Table::MarkerWrite(buf + NfcInterleavedPage::SpareAt(0), blk != m_dev_blocks - 1, kMarkerFf);
  BitmapFill(s, blk, Bbt0Table::FirstUnitPosition, m_page_sz_bytes);
  if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
  for (u32 u = 0; u < kCodedUnits; ++u) {
    const u32 at = NfcInterleavedPage::UnitAt(u);
    ComputeECC_V1(buf, buf + at + NfcInterleavedPage::kUnitData + NfcInterleavedPage::kCodeSpare, (int)at);
  }
}

void BBMgr_MPF_MECC::OwnBlockListed(u32 s, u32 b, int idx, u32 debug) {
  if (debug == 0) return;
  Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", (int)(4 - s), (int)b, idx);
  JobBlockSet(m_dev_blocks - 1, true);
}
