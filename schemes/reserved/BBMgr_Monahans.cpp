#include "schemes/reserved/BBMgr_Monahans.h"

#include "platform/rtos.h"

using reserved::MonahansTable;

namespace {
const char* const kFile = reserved::kMonahansFile;
}  // namespace

BadBlockMgr* BBMgr_Monahans::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Monahans>(p);
}

BBMgr_Monahans::~BBMgr_Monahans() {
  MonahansTable::Release(Buffers());
  dbgprintf("BBMgr_Monahans: dtor");
}

void BBMgr_Monahans::Initialize() {
  dbgprintf("BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n", (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  MonahansTable::MonInitialize(
      *this, {m_reserved_blocks, m_reserve_top, m_table_ecc, m_force_ff, nullptr, true},
      Buffers(), kFile);
}

void BBMgr_Monahans::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Monahans::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  MonahansTable::Translate(*this, logical, phys, Buffers(), kFile);
}

u32 BBMgr_Monahans::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_Monahans::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  MonahansTable::PageData(*this, blk, page, mode, data, impi, m_reserved_blocks, Buffers(),
                          m_force_ff != 0, kFile, [this](u8* table) {
                            if (m_table_ecc)
                              MonahansTable::MonahansCodes(table, m_mainarea_sz_bytes,
                                                           m_spare_sz_bytes,
                                                           MonahansTable::kCodeOffset, m_dev_width);
                          });
}

int BBMgr_Monahans::BadBlocksReadNotify() {
  return MonahansTable::ReadNotify(*this, Pool(), Buffers(), {}, kFile);
}
