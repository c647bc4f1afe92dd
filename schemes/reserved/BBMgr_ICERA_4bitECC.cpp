#include "schemes/reserved/BBMgr_ICERA_4bitECC.h"

#include <cstring>

#include "ecc/bch.h"
#include "ecc/crc.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

const reserved::IceraCodec BBMgr_ICERA_4bitECC::kCodec = {
    reserved::kIcera4bitFile, true, &BBMgr_ICERA_4bitECC::CalculateChecksumI4,
    &BBMgr_ICERA_4bitECC::SpareCode, &BBMgr_ICERA_4bitECC::SpareCheck};

BBMgr_ICERA_4bitECC::BBMgr_ICERA_4bitECC(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                         u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                         FlashProgAPI* flashapi_p, u8 dev_width,
                                         u32 die_avail_start, u32 die_data_start,
                                         u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                         u32 bbmark_offset)
    : IceraScheme(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset, kCodec) {}

BadBlockMgr* BBMgr_ICERA_4bitECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_ICERA_4bitECC>(p);
}

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() {
  m_Icera.Free();
  dbgprintf("BBMgr_ICERA_4bitECC: dtor\n");
}

u32 BBMgr_ICERA_4bitECC::CalculateChecksumI4(const u8* data, int len) {
  return ecc::IceraChecksum(data, len);
}

int BBMgr_ICERA_4bitECC::Calculate4bitECC(u8* page) {
  ecc::IceraPageCode(page, m_page_sz_bytes, m_mainarea_sz_bytes, (int)m_dev_word_size);
  return 0;
}

void BBMgr_ICERA_4bitECC::SpareCode(BadBlockMgr& m, u8* page) {
  static_cast<BBMgr_ICERA_4bitECC&>(m).Calculate4bitECC(page);
}

// The parities are recomputed in place and the whole spare area compared
// with the one read.
bool BBMgr_ICERA_4bitECC::SpareCheck(BadBlockMgr& m, u8* page, int /*idx*/, u32 /*s*/) {
  const u32 spare = m.m_page_sz_bytes - m.m_mainarea_sz_bytes;
  bbm::HostArray<u8> saved;
  if (saved.Alloc(m.m_flashapi_p, spare > 0 ? spare : 1, reserved::IceraLayout::kAllocRefused,
                  __LINE__, reserved::kIcera4bitFile) == nullptr)
    return false;
  std::memcpy(saved.get(), page + m.m_mainarea_sz_bytes, spare);
  SpareCode(m, page);
  if (std::memcmp(saved.get(), page + m.m_mainarea_sz_bytes, spare) == 0) return true;
  m.m_flashapi_p->EventLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
  return false;
}
