#include "schemes/reserved/BBMgr_Datalight_v33.h"

#include "platform/rtos.h"

using reserved::FfxBbmHeader;

namespace {
const char* const kFile = reserved::kDatalightV33File;
}  // namespace

BadBlockMgr* BBMgrDatalight_v33::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrDatalight_v33>(p);
}

reserved::FfxBbmMembers BBMgrDatalight_v33::Members() {
  return {m_HeaderLen,    m_Header_p,     m_HeaderPage_p,      m_ReservedAreaBlocks,
          m_SerialNumber, m_HeaderPhyBlock, m_HeaderPhyBlockNext};
}

BBMgrDatalight_v33::~BBMgrDatalight_v33() {
  dbgprintf("BBMgrDatalight_v33: dtor\n");
  FfxBbmHeader::Free(Members());
}

void BBMgrDatalight_v33::Initialize() {
  if (!FfxBbmHeader::Sizes(*this, Members(), 24, kFile)) return;
  FfxBbmHeader::Prepare(*this, Members(), HeaderBlock(), kFile);
}

void BBMgrDatalight_v33::BlockNumTranslate(u32 logical, u32 phys[4]) {
  FfxBbmHeader::Translate(*this, Members(), HeaderBlock(), logical, phys);
}

u32 BBMgrDatalight_v33::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgrDatalight_v33::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrDatalight_v33::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  FfxBbmHeader::PageData(*this, Members(), HeaderBlock(), blk, page, mode, data, impi);
}

int BBMgrDatalight_v33::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify() == 1) return 1;
  if (FfxBbmHeader::Place(*this, Members(), true) == 1) return 1;
  return BMPBufferGenerate();
}

void BBMgrDatalight_v33::NewImageDataNotify() {}

int BBMgrDatalight_v33::BMPBufferGenerate() {
  FfxBbmHeader::Build(*this, Members(), kFile);
  return 0;
}
