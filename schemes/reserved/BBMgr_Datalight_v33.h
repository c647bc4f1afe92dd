// BBMgrDatalight_v33: the FlashFX Pro 3.3 layout. Image blocks keep their
// numbers; a bad one takes a good block of the reserved area at the device
// end, from the top down. Image block H (image blocks - 2) carries the
// socket's bad-block header (FfxBbmHeader.h) in the lower of the two
// highest good blocks.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/reserved/FfxBbmHeader.h"

namespace reserved {
inline constexpr char kDatalightV33File[] = "..\\BBMgr_Datalight_v33.cpp";
}  // namespace reserved

class BBMgrDatalight_v33 : public BadBlockMgr {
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
  ~BBMgrDatalight_v33() override;

  // Writes the four sockets' headers; 0.
  virtual int BMPBufferGenerate();

  u32 m_HeaderLen = 0;
  u8* m_Header_p[4] = {};      // per socket: the header (heap)
  u8* m_HeaderPage_p[4] = {};  // per socket: a header page (heap)
  u32 m_ReservedAreaBlocks = 0;
  u32 m_SerialNumber = 0;
  u32 m_HeaderPhyBlock[4] = {0, 0, 0, 0};
  u32 m_HeaderPhyBlockNext[4] = {0, 0, 0, 0};

 protected:
  reserved::FfxBbmMembers Members();
  u32 HeaderBlock() const { return m_img_blocks - 2; }
};
