#include "schemes/reserved/BBMgr_Datalight_FlashFX_Tera.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::FfxBbmHeader;

namespace {
const char* const kFile = reserved::kDatalightTeraFile;
// The spare tag and its two marker bytes.
const u8 kTag2048[6] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
const u8 kTag512[6] = {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF};
}  // namespace

BadBlockMgr* BBMgr_Datalight_FlashFX_Tera::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Datalight_FlashFX_Tera>(p);
}

reserved::FfxBbmMembers BBMgr_Datalight_FlashFX_Tera::Members() {
  return {m_HeaderLen,    m_Header_p,     m_HeaderPage_p,      m_ReservedAreaBlocks,
          m_SerialNumber, m_HeaderPhyBlock, m_HeaderPhyBlockNext};
}

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() {
  dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n");
  FfxBbmHeader::Free(Members());
}

void BBMgr_Datalight_FlashFX_Tera::Initialize() {
  if (!FfxBbmHeader::Sizes(*this, Members(), 20, kFile)) return;
  u32 v = 0;
  if (!m_flashapi_p->SpecialFeatureGet("ECC store from", &v)) {
    Raise(545, __LINE__, kFile, "<<ECC store from>> missed, check Database !!!");
    return;
  }
  // The sector codes must end inside the spare area.
  if ((u64)v + 3 * (u64)(m_mainarea_sz_bytes / 512) > m_spare_sz_bytes) {
    Raise(553, __LINE__, kFile, "Parameter out of range: ECC store from");
    return;
  }
  m_ECCStoreFrom_Byte = v;
  dbgprintf("m_ECCStoreFrom_Byte = %x\n", (unsigned)m_ECCStoreFrom_Byte);
  // Only these page sizes have a tag.
  if (m_mainarea_sz_bytes != 512 && m_mainarea_sz_bytes != 2048) {
    Raise(545, __LINE__, kFile, nullptr);
    return;
  }
  FfxBbmHeader::Prepare(*this, Members(), HeaderBlock(), kFile);
}

void BBMgr_Datalight_FlashFX_Tera::BlockNumTranslate(u32 logical, u32 phys[4]) {
  FfxBbmHeader::Translate(*this, Members(), HeaderBlock(), logical, phys);
}

u32 BBMgr_Datalight_FlashFX_Tera::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgr_Datalight_FlashFX_Tera::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Datalight_FlashFX_Tera::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode,
                                               u8* data[4], ImagePageInfo& impi) {
  FfxBbmHeader::PageData(*this, Members(), HeaderBlock(), blk, page, mode, data, impi);
  if (!FfxBbmHeader::HeaderPage(*this, Members(), HeaderBlock(), blk, page)) return;
  const bool small = m_mainarea_sz_bytes == 512;
  const u32 mark = small ? 11 : 44;  // the two 0xC2 bytes
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* p = data[s];
    if (p == nullptr) continue;
    u8* spare = p + m_mainarea_sz_bytes;
    for (u32 i = 0; i < 6 && i < m_spare_sz_bytes; ++i) spare[i] = small ? kTag512[i] : kTag2048[i];
    for (u32 i = mark; i < mark + 2 && i < m_spare_sz_bytes; ++i) spare[i] = 0xC2;
    FfxBbmHeader::SectorCodes(p, m_mainarea_sz_bytes, m_spare_sz_bytes, m_ECCStoreFrom_Byte);
    BBMgr_SwapEndian(p, 0, nullptr, 0);
  }
}

int BBMgr_Datalight_FlashFX_Tera::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify() == 1) return 1;
  if (FfxBbmHeader::Place(*this, Members(), false) == 1) return 1;
  return BMPBufferGenerate();
}

void BBMgr_Datalight_FlashFX_Tera::NewImageDataNotify() {}

int BBMgr_Datalight_FlashFX_Tera::BMPBufferGenerate() {
  FfxBbmHeader::Build(*this, Members(), kFile);
  return 0;
}
