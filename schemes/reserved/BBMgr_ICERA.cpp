#include "schemes/reserved/BBMgr_ICERA.h"

#include <cstdio>

#include "ecc/crc.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

using reserved::IceraLayout;

const reserved::IceraCodec BBMgr_ICERA::kCodec = {
    reserved::kIceraFile, false, &BBMgr_ICERA::CalculateChecksumI4, &BBMgr_ICERA::SpareCode,
    &BBMgr_ICERA::SpareCheck};

BBMgr_ICERA::BBMgr_ICERA(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                         u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                         u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                         u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : IceraScheme(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset, kCodec) {}

BadBlockMgr* BBMgr_ICERA::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_ICERA>(p); }

BBMgr_ICERA::~BBMgr_ICERA() {
  m_Icera.Free();
  dbgprintf("BBMgr_ICERA: dtor\n");
}

u32 BBMgr_ICERA::CalculateChecksumI4(const u8* data, int len) { return ecc::IceraChecksum(data, len); }

u16 BBMgr_ICERA::mphalnand_ECCCalculate(const u8* data) {
  return (u16)ecc::IceraCode(data, IceraLayout::kPieceBytes);
}

// Each piece's field is zeroed before its code is taken; the last piece
// covers the fields of all earlier ones, so the pieces go in order.
void BBMgr_ICERA::SpareCode(BadBlockMgr& m, u8* page) {
  const u32 pieces = m.m_page_sz_bytes / IceraLayout::kPieceBytes;
  for (u32 f = 0; f < pieces; ++f) {
    u8* field = page + m.m_mainarea_sz_bytes + IceraLayout::kPieceSpare * f + IceraLayout::kFieldAt;
    st_le16(field, 0);
    st_le16(field, mphalnand_ECCCalculate(page + IceraLayout::kPieceBytes * f));
  }
}

bool BBMgr_ICERA::SpareCheck(BadBlockMgr& m, u8* page, int idx, u32 s) {
  const u32 pieces = m.m_page_sz_bytes / IceraLayout::kPieceBytes;
  for (u32 f = 0; f < pieces; ++f) {
    const u32 at = m.m_mainarea_sz_bytes + IceraLayout::kPieceSpare * f + IceraLayout::kFieldAt;
    const u32 offset = IceraLayout::kPieceBytes * f;
    const u16 stored = ld_le16(page + at);
    st_le16(page + at, 0);
    const u16 real = mphalnand_ECCCalculate(page + offset);
    if (stored != real) {
      dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", idx);
      dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n",
                (int)SocketNumChange(s + 1), (unsigned)f, (int)at, (int)offset);
      dbgprintf("ecc = 0x%X, realecc = 0x%X\n", (unsigned)stored, (unsigned)real);
      m.m_flashapi_p->EventLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
      return false;
    }
    st_le16(page + at, stored);
  }
  return true;
}
