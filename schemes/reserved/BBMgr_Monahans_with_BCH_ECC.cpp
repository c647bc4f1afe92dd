#include "schemes/reserved/BBMgr_Monahans_with_BCH_ECC.h"

#include "platform/rtos.h"

using reserved::MonahansTable;

namespace {
const char* const kFile = reserved::kMonahansBchEccFile;
}  // namespace

BadBlockMgr* BBMgr_Monahans_with_BCH_ECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Monahans_with_BCH_ECC>(p);
}

BBMgr_Monahans_with_BCH_ECC::~BBMgr_Monahans_with_BCH_ECC() {
  MonahansTable::Release(Buffers());
  dbgprintf("BBMgr_Monahans_with_BCH_ECC: dtor\n");
}

void BBMgr_Monahans_with_BCH_ECC::Initialize() {
  dbgprintf("BBMgr_Monahans_with_BCH_ECC::Initialize () m_dev_word_size = #%dByte\n",
            (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  // One code at fixed spare bytes: main areas past 2048 bytes are served.
  MonahansTable::MonInitialize(
      *this, {m_reserved_blocks, m_reserve_top, m_table_ecc, m_force_ff, nullptr, false},
      Buffers(), kFile);
}

void BBMgr_Monahans_with_BCH_ECC::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Monahans_with_BCH_ECC::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  MonahansTable::Translate(*this, logical, phys, Buffers(), kFile);
}

u32 BBMgr_Monahans_with_BCH_ECC::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_Monahans_with_BCH_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_with_BCH_ECC::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                              ImagePageInfo& impi) {
  MonahansTable::PageData(*this, blk, page, mode, data, impi, m_reserved_blocks, Buffers(),
                          m_force_ff != 0, kFile, [this](u8* table) { TableCode(table); });
}

void BBMgr_Monahans_with_BCH_ECC::TableCode(u8* table) {
  if (!m_table_ecc) return;
  if (m_dev_word_size != 2) {
    MonahansTable::BootRomCode(table, table, m_mainarea_sz_bytes, m_page_sz_bytes, false);
    return;
  }
  // The code reads the page as the target does: a pair-exchanged copy,
  // given back right after.
  bbm::HostBlock scratch;
  u8* copy = static_cast<u8*>(scratch.Alloc(m_flashapi_p, m_page_sz_bytes,
                                            "No Enough memory allocated", __LINE__, kFile));
  if (copy == nullptr) return;
  BBMgr_SwapEndian(table, m_page_sz_bytes, copy, 16);
  MonahansTable::BootRomCode(table, copy, m_mainarea_sz_bytes, m_page_sz_bytes, true);
}

int BBMgr_Monahans_with_BCH_ECC::BadBlocksReadNotify() {
  return MonahansTable::ReadNotify(*this, Pool(), Buffers(), {}, kFile);
}
