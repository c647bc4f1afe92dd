#include "schemes/reserved/BBMgr_Monahans_FX41_MIX.h"

#include <cstdio>
#include <cstring>

#include "bbm/SchemeSupport.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = reserved::kMonahansFx41MixFile;
// Spare bytes 0..7 of the FlashFX map pages.
const u8 kMapPageTag[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
}  // namespace

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Monahans_FX41_MIX>(p);
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* p, u32 id) {
  return bbm::InnerSchemeBuild(p, id, kFile, __LINE__);
}

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
  dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
  // The pool releases by count: the Monahans scheme, placed first, may go
  // first.
  if (m_Monahans_p != nullptr) {
    m_Monahans_p->DeleteObj();
    m_Monahans_p = nullptr;
  }
  if (m_FX41_p != nullptr) {
    m_FX41_p->DeleteObj();
    m_FX41_p = nullptr;
  }
}

BadBlockMgr::BB_SCHEME_PARAMS BBMgr_Monahans_FX41_MIX::Params() const {
  return bbm::OwnParams(*this);
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Monahans() {
  if (m_Monahans_p == nullptr) Raise(553, __LINE__, kFile, "Monahans not contructed");
  return m_Monahans_p;
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Fx41() {
  if (m_FX41_p == nullptr) Raise(553, __LINE__, kFile, "FX41 not contructed");
  return m_FX41_p;
}

u32 BBMgr_Monahans_FX41_MIX::MapBlockFirst() {
  return m_MonahansBlocks + Fx41()->NumBlocksProgGet() - 2;
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
  dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n",
            (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != 2048) {
    Raise(553, __LINE__, kFile, "Only 2048 page devices supportted by this BBM now");
    return;
  }
  u32 v = 0;
  m_MonahansBlocks = m_flashapi_p->SpecialFeatureGet("MONFX41_MIX: Monahans blocks", &v) ? v : 6;
  v = 0;
  m_MonReservedBlocks = m_flashapi_p->SpecialFeatureGet("MON: Number of Reserved blocks", &v)
                            ? v
                            : m_MonahansBlocks - 1;
  char line[160];
  std::snprintf(line, sizeof line,
                "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved "
                "#%d blocks for BB(at the end of the chip)\n",
                (int)m_MonahansBlocks, (int)m_MonReservedBlocks);
  LogPost(line);
  // The front needs a block and must leave the volume some; the volume's
  // counts must not wrap.
  if (m_MonahansBlocks < 1 || m_MonahansBlocks >= m_dev_blocks) {
    Raise(553, __LINE__, kFile, "Parameter out of range: MONFX41_MIX: Monahans blocks");
    return;
  }
  const u64 outside = (u64)m_MonahansBlocks + m_MonReservedBlocks;
  if (outside >= m_dev_blocks || outside >= m_img_blocks) {
    Raise(553, __LINE__, kFile, "Parameter out of range: MON: Number of Reserved blocks");
    return;
  }
  BB_SCHEME_PARAMS p = Params();
  if (m_Monahans_p == nullptr) m_Monahans_p = Construct(&p, 0x6C);
  if (m_FX41_p == nullptr) {
    p.dev_blocks -= (u32)outside;
    p.img_blocks -= (u32)outside;
    m_FX41_p = Construct(&p, 0xD2);
  }
  BadBlockMgr* mon = Monahans();
  if (mon == nullptr) return;
  mon->Initialize();
  mon->NewImageDataNotify();
  BadBlockMgr* fx = Fx41();
  if (fx == nullptr) return;
  fx->Initialize();
  fx->NewImageDataNotify();
  const u32 first = MapBlockFirst();
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, first, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, first + 1, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
  if (logical < m_MonahansBlocks) {
    if (BadBlockMgr* mon = Monahans()) mon->BlockNumTranslate(logical, phys);
    return;
  }
  if ((u64)logical + m_MonReservedBlocks >= m_dev_blocks) {
    Raise(553, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    return;
  }
  BadBlockMgr* fx = Fx41();
  if (fx == nullptr) return;
  fx->BlockNumTranslate(logical - m_MonahansBlocks, phys);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] += m_MonahansBlocks;
  if (logical >= MapBlockFirst())
    dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", (int)logical,
              (int)phys[0]);
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
  BadBlockMgr* fx = Fx41();
  u64 n = (u64)m_MonahansBlocks + (fx != nullptr ? fx->NumBlocksProgGet() : 0);
  if (n > m_dev_blocks) n = m_dev_blocks;
  if (n > m_img_blocks) n = m_img_blocks;
  return (u32)n;
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_FX41_MIX::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                          ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    m_flashapi_p->ErrorRaise(40, __LINE__, kFile, nullptr);
    return;
  }
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk < MapBlockFirst() || page != 0) {
    if (BadBlockMgr* mon = Monahans()) mon->PageDataGet(blk, page, mode, data, impi);
    return;
  }
  if ((u64)blk + m_MonReservedBlocks >= m_dev_blocks) {
    Raise(553, __LINE__, kFile, "PageDataGet() block_num over range!");
    return;
  }
  BadBlockMgr* fx = Fx41();
  if (fx == nullptr) return;
  fx->PageDataGet(blk - m_MonahansBlocks, page, mode, data, impi);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (data[s] != nullptr) std::memcpy(data[s] + m_mainarea_sz_bytes, kMapPageTag, sizeof kMapPageTag);
}

void BBMgr_Monahans_FX41_MIX::PageDataGetRead(u32 blk, u32 page, u8*& dst,
                                              ImagePageInfo& impi) {
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(u16 socket_mask, u32 blk) {
  int r = BadBlockMgr::ReportBadBlock(socket_mask, blk);
  if (r != 0) return r;
  BadBlockMgr* mon = Monahans();
  if (mon == nullptr) return 0;
  r = mon->ReportBadBlock(socket_mask, blk);
  if (blk >= m_MonahansBlocks && (u64)blk + m_MonReservedBlocks < m_dev_blocks) {
    if (BadBlockMgr* fx = Fx41()) r = fx->ReportBadBlock(socket_mask, blk - m_MonahansBlocks);
  }
  return r;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (BadBlockMgr* mon = Monahans()) mon->NewDevicesNotify();
  if (BadBlockMgr* fx = Fx41()) fx->NewDevicesNotify();
}

int BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base != 0) return base;
  BadBlockMgr* mon = Monahans();
  if (mon == nullptr) return 1;
  const int r = mon->BadBlocksReadNotify();
  if (r != 0) return r;
  BadBlockMgr* fx = Fx41();
  return fx != nullptr ? fx->BadBlocksReadNotify() : 1;
}

u8 BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int blk) {
  return (u32)blk < m_MonahansBlocks ? 0 : 0xF;
}
