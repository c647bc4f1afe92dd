#include "schemes/reserved/BBMgr_Monahans_InternalECC_V2.h"

#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::MonahansTable;

namespace {
const char* const kFile = reserved::kMonahansInternalEccV2File;
}  // namespace

BadBlockMgr* BBMgr_Monahans_InternalECC_V2::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Monahans_InternalECC_V2>(p);
}

BBMgr_Monahans_InternalECC_V2::~BBMgr_Monahans_InternalECC_V2() {
  MonahansTable::Release(Buffers());
  dbgprintf("BBMgr_Monahans_InternalECC_V2: dtor\n");
}

void BBMgr_Monahans_InternalECC_V2::Initialize() {
  dbgprintf("BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n",
            (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  // A signed count that indexes nothing: any value is taken as it is.
  u32 count = 1;
  m_flashapi_p->SpecialFeatureGet("OMAP ECC Block Cnt", &count);
  m_omap_ecc_blocks = (s32)count;
  MonahansTable::MonInitialize(
      *this, {m_reserved_blocks, m_reserve_top, m_table_ecc, m_force_ff, nullptr, true},
      Buffers(), kFile);
}

void BBMgr_Monahans_InternalECC_V2::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Monahans_InternalECC_V2::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  MonahansTable::Translate(*this, logical, phys, Buffers(), kFile);
}

u32 BBMgr_Monahans_InternalECC_V2::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_Monahans_InternalECC_V2::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_InternalECC_V2::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode,
                                                u8* data[4], ImagePageInfo& impi) {
  MonahansTable::PageData(
      *this, blk, page, mode, data, impi, m_reserved_blocks, Buffers(), m_force_ff != 0, kFile,
      [this](u8* table) {
        if (!m_table_ecc) return;
        // Block 0 below the count is programmed without on-chip ECC: it
        // carries the software code.
        if (m_omap_ecc_blocks > 0)
          MonahansTable::MonahansCodes(table, m_mainarea_sz_bytes, m_spare_sz_bytes,
                                       MonahansTable::kCodeOffset, m_dev_width);
        else
          MonahansTable::FfFields(table, m_mainarea_sz_bytes, m_spare_sz_bytes);
      });
}

int BBMgr_Monahans_InternalECC_V2::BadBlocksReadNotify() {
  return MonahansTable::ReadNotify(*this, Pool(), Buffers(), {}, kFile);
}

u8 BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int blk) {
  return (s32)blk < m_omap_ecc_blocks ? 0 : 0xF;
}

bool BBMgr_Monahans_InternalECC_V2::ECC_Monahans_6BYTE(const unsigned char* src,
                                                       unsigned char* out, unsigned char type) {
  return ecc::MonahansCode512(src, out, type);
}
