/*
 * Builds the table page for each socket and proves the codec before trusting it with data.
 * TablePageBuild first lets TableHeadWrite put the marker and the built-in code into an otherwise
 * empty page, and CodecCheck compares the codec's result with that code. Only after a match are
 * the bitmap, the four unit codes and the byte swap applied, in that order. The steps share the
 * socket's buffer in m_pTableBuf.
 */
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "schemes/bbt/NfcInterleavedPage.h"

namespace {

const GmpfBbtMember kMember = {kGmpfNfcImx35File,
                               "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d",
                               GmpfBbtMember::PAGE_LINE_NEVER, true, nullptr};

// Every unit's spare is passed over: 2048 bitmap bytes, 8192 blocks.
const GmpfPageGeometry kGeometry = {NfcInterleavedPage::kMainBytes, NfcInterleavedPage::kSpareBytes,
                                    8192, "i.MX35 BB-table needs 2048+64 byte pages and at most 8192 blocks"};

const u32 kMarkerFf = 2;
const u32 kCodeAt = NfcInterleavedPage::kCodedBytes;  // 519, spare byte 7 of a unit
const u32 kCodeBytes = 9;

// The code of unit 0 of an empty table page, main and mirror marker.
const u8 kBuiltIn[2][kCodeBytes] = {{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB},
                                    {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}};

}  // namespace

BadBlockMgr* BBMgr_GMPF_NFC_IMX35_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GMPF_NFC_IMX35_BBT>(p);
}

const GmpfBbtMember& BBMgr_GMPF_NFC_IMX35_BBT::Member() const { return kMember; }

bool BBMgr_GMPF_NFC_IMX35_BBT::TableGeometry(GmpfPageGeometry& g) const {
  g = kGeometry;
  return true;
}

void BBMgr_GMPF_NFC_IMX35_BBT::TableHeadWrite(u8* buf, bool mirror) {
  Bbt0Table::MarkerWrite(buf + NfcInterleavedPage::SpareAt(0), mirror, kMarkerFf);
  // The bool picks the row: false is 0 for the main code, true is 1 for the mirror.
  for (u32 k = 0; k < kCodeBytes; ++k) buf[kCodeAt + k] = kBuiltIn[mirror][k];
}

int BBMgr_GMPF_NFC_IMX35_BBT::CodecCheck(u8* buf, u8* code, void (*codec)(u8* buf, u8* out, int offset)) {
  const u8 held = buf[kCodeAt];
  buf[kCodeAt] = 0xFF;
  codec(buf, code, 0);
  // The held byte must be back before the comparison, which starts at this very byte.
  buf[kCodeAt] = held;
  for (u32 k = 0; k < kCodeBytes; ++k)
    if (code[k] != buf[kCodeAt + k]) return (int)k;
  return -1;
}

void BBMgr_GMPF_NFC_IMX35_BBT::TablePageBuild(u32 s, u32 blk) {
  u8* buf = m_pTableBuf[s].get();
  // The last block takes the main marker; a page for another block takes the mirror marker.
  TableHeadWrite(buf, blk != m_dev_blocks - 1);
  // The codec must give the built-in code of the empty page.
  u8 code[kCodeBytes];
  const int bad = CodecCheck(buf, code, ComputeNFC_ECC_IMX35);
  if (alg_debug != 0)
    Post("ecc-SanityChk blk:%d  %X %X %X %X %X %X %X %X %X", (int)blk, code[0], code[1], code[2], code[3],
         code[4], code[5], code[6], code[7], code[8]);
  // The code field is FF again up to the first difference.
  for (u32 k = 0; k < kCodeBytes && (int)k != bad; ++k) buf[kCodeAt + k] = 0xFF;
  // With bad at -1 the loop above has cleared all nine bytes. With bad at 3 it stopped before byte
  // 522, so the message can still show the expected value.
  if (bad >= 0) {
    Post("BB-TABLE ECC Calculation Error! %X %X %X ", (unsigned)bad, buf[kCodeAt + bad], code[bad]);
    Raise(552, __LINE__, Member().file, "Bbt0 Signature has wrong ECC value.");
    return;
  }

  // The bitmap has to be complete before the codes, which cover it.
  BitmapFill(s, blk, Bbt0Table::EveryUnitPosition, m_page_sz_bytes);
  // The line of unit u from debug level 0, 1, 2, 2 up.
  static const u32 kLineAbove[NfcInterleavedPage::kUnits] = {0, 1, 2, 2};
  for (u32 u = 0; u < NfcInterleavedPage::kUnits; ++u) {
    u8* out = buf + NfcInterleavedPage::UnitAt(u) + kCodeAt;
    // For unit 1 the codec reads from byte 528 and writes its code at 528 + 519 = 1047.
    ComputeNFC_ECC_IMX35(buf, out, (int)NfcInterleavedPage::UnitAt(u));
    if (alg_debug > kLineAbove[u])
      Post("ecc-tbl%uCheck blk:%d  %X %X %X %X %X %X %X %X %X", (unsigned)u, (int)blk, out[0], out[1], out[2],
           out[3], out[4], out[5], out[6], out[7], out[8]);
  }
  // Swapping comes last because the codes are taken over the unswapped bytes.
  if (m_dev_word_size == 2 && m_flashapi_p->OptionFlagGet(OPTION_FLAG_BYTE_ORDER) == 0)
    SwapEndianBuff(buf, m_page_sz_bytes);
}

void BBMgr_GMPF_NFC_IMX35_BBT::OwnBlockListed(u32 s, u32 b, int idx, u32 debug) {
  if (debug == 0) return;
  const bool on = debug >= 2;
  // One bitmap byte holds four blocks, so block 2048 is in byte 512, placed at 528, and ofst
  // prints 10 hex.
  Post("BBmark found: s:%d b:%d i:%d ofst:%x, %s Erase & Program for BBTABLE block.", (int)(4 - s), (int)b, idx,
       (unsigned)(Bbt0Table::EveryUnitPosition(b >> 2) - (b >> 2)), on ? "Enabling" : "Disabling");
  JobBlockSet(m_dev_blocks - 1, on);
}
