#include "schemes/reserved/BBMgr_Monahans_InternalECC.h"

#include "platform/rtos.h"

using reserved::MonahansTable;

namespace {
const char* const kFile = reserved::kMonahansInternalEccFile;
}  // namespace

BadBlockMgr* BBMgr_Monahans_InternalECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Monahans_InternalECC>(p);
}

BBMgr_Monahans_InternalECC::~BBMgr_Monahans_InternalECC() {
  MonahansTable::Release(Buffers());
  dbgprintf("BBMgr_Monahans_InternalECC: dtor\n");
}

void BBMgr_Monahans_InternalECC::Initialize() {
  dbgprintf("BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n",
            (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  MonahansTable::MonInitialize(
      *this, {m_reserved_blocks, m_reserve_top, m_table_ecc, m_force_ff, nullptr, true},
      Buffers(), kFile);
}

void BBMgr_Monahans_InternalECC::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Monahans_InternalECC::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  MonahansTable::Translate(*this, logical, phys, Buffers(), kFile);
}

u32 BBMgr_Monahans_InternalECC::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_Monahans_InternalECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_InternalECC::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                             ImagePageInfo& impi) {
  MonahansTable::PageData(*this, blk, page, mode, data, impi, m_reserved_blocks, Buffers(),
                          m_force_ff != 0, kFile, [this](u8* table) {
                            if (m_table_ecc)
                              MonahansTable::FfFields(table, m_mainarea_sz_bytes,
                                                      m_spare_sz_bytes);
                          });
}

int BBMgr_Monahans_InternalECC::BadBlocksReadNotify() {
  return MonahansTable::ReadNotify(*this, Pool(), Buffers(), {}, kFile);
}

u8 BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int /*blk*/) { return 0xF; }
