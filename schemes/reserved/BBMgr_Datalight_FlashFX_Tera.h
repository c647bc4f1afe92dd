// BBMgr_Datalight_FlashFX_Tera: the FlashFX Tera layout. As FlashFX Pro
// 3.3 (FfxBbmHeader.h), with a reserve of 20 blocks per 1024, the header in
// the last image block and programmed into the highest good block, and a
// spare tag and the sector codes from "ECC store from" on its pages.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/reserved/FfxBbmHeader.h"

namespace reserved {
inline constexpr char kDatalightTeraFile[] = "..\\BBMgr_Datalight_FlashFX_Tera.cpp";
}  // namespace reserved

class BBMgr_Datalight_FlashFX_Tera : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override;
  ~BBMgr_Datalight_FlashFX_Tera() override;

  // Writes the four sockets' headers; 0.
  virtual int BMPBufferGenerate();

  u32 m_HeaderLen = 0;
  u8* m_Header_p[4] = {};      // per socket: the header (heap)
  u8* m_HeaderPage_p[4] = {};  // per socket: a header page (heap)
  u32 m_ReservedAreaBlocks = 0;
  u32 m_SerialNumber = 0;
  u32 m_HeaderPhyBlock[4] = {0, 0, 0, 0};
  u32 m_HeaderPhyBlockNext[4] = {0, 0, 0, 0};
  u32 m_ECCStoreFrom_Byte = 0;

 private:
  reserved::FfxBbmMembers Members();
  u32 HeaderBlock() const { return m_img_blocks - 1; }
};
