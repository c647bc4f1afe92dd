#include "schemes/reserved/BBMgr_Monahans_AtmelECC.h"

#include "platform/rtos.h"

using reserved::MonahansTable;

namespace {
const char* const kFile = reserved::kMonahansAtmelEccFile;
}  // namespace

BadBlockMgr* BBMgr_Monahans_AtmelECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Monahans_AtmelECC>(p);
}

BBMgr_Monahans_AtmelECC::~BBMgr_Monahans_AtmelECC() {
  MonahansTable::Release(Buffers());
  dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n");
}

void BBMgr_Monahans_AtmelECC::Initialize() {
  dbgprintf("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
            (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  MonahansTable::MonInitialize(
      *this, {m_reserved_blocks, m_reserve_top, m_table_ecc, m_force_ff, &m_ecc_byte_swap, true},
      Buffers(), kFile);
}

void BBMgr_Monahans_AtmelECC::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Monahans_AtmelECC::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  MonahansTable::Translate(*this, logical, phys, Buffers(), kFile);
}

u32 BBMgr_Monahans_AtmelECC::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_Monahans_AtmelECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_AtmelECC::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                          ImagePageInfo& impi) {
  // On an 8-bit bus the swap setting changes nothing.
  const bool exchanged = m_dev_word_size == 2 && !m_ecc_byte_swap;
  MonahansTable::PageData(*this, blk, page, mode, data, impi, m_reserved_blocks, Buffers(),
                          m_force_ff != 0, kFile, [this, exchanged](u8* table) {
                            if (m_table_ecc)
                              MonahansTable::AtmelCodes(table, m_mainarea_sz_bytes,
                                                        m_spare_sz_bytes, exchanged);
                          });
}

int BBMgr_Monahans_AtmelECC::BadBlocksReadNotify() {
  return MonahansTable::ReadNotify(*this, Pool(), Buffers(), {}, kFile);
}
