#include "schemes/reserved/BBMgr_BootRom.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::MonahansTable;

namespace {
const char* const kFile = reserved::kBootRomFile;
const MonahansTable::CountSetting kCount = {
    "RBA area: Number of blocks", "Missed Special Feature 'RBA area: Number of blocks'",
    "the value of 'RBA area: Number of blocks' is over range!"};
}  // namespace

BadBlockMgr* BBMgr_BootRom::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_BootRom>(p);
}

BBMgr_BootRom::~BBMgr_BootRom() {
  MonahansTable::Release(Buffers());
  dbgprintf("BBMgr_BootRom: dtor\n");
}

void BBMgr_BootRom::Initialize() {
  dbgprintf("BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n", (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  if (!MonahansTable::CountRead(*this, kCount, m_reserved_blocks, kFile)) return;
  u32 value = 0;
  if (m_flashapi_p->SpecialFeatureGet("Reserved block direction", &value))
    m_reserve_downward = value == 1;
  value = 0;
  if (m_flashapi_p->SpecialFeatureGet(m_spec_func_RBA_start, &value)) {
    m_reserve_start = value;
    // In 64 bits: a start near 2^32 must not wrap the top to a low block.
    const u64 top = (u64)value + m_reserved_blocks;
    if (top < m_dev_blocks) m_reserve_top = (u32)top;
  }
  MonahansTable::Reserve(*this, m_reserved_blocks, Buffers(), kFile);
}

void BBMgr_BootRom::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_BootRom::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  MonahansTable::Translate(*this, logical, phys, Buffers(), kFile);
}

u32 BBMgr_BootRom::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_BootRom::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_BootRom::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  // The code covers the buffer as it is sent, on either bus.
  MonahansTable::PageData(*this, blk, page, mode, data, impi, m_reserved_blocks, Buffers(),
                          false, kFile, [this](u8* table) {
                            MonahansTable::BootRomCode(table, table, m_mainarea_sz_bytes,
                                                       m_page_sz_bytes, m_dev_word_size == 2);
                          });
}

int BBMgr_BootRom::BadBlocksReadNotify() {
  MonahansTable::PassOptions opt;
  opt.count_trace = "m_usBadBlkFound[skt] %d";
  opt.width_raises = true;
  return MonahansTable::ReadNotify(*this, Pool(), Buffers(), opt, kFile);
}
