// BBMgrDatalight_v3MVECC: the FlashFX Pro 3.0 layout for Marvell
// controllers. Settings, checks, translation and page delivery are those of
// the 3.0 layout; the map table is built in walk order (the highest two
// adjacent good reserved blocks form the pair, the blocks above it count as
// bad, replacements follow going down), and each map page carries the
// Monahans 6-byte code of every main sector at spare 40 + 6k.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/FfxBlockMapPage.h"

namespace reserved {
inline constexpr char kDatalightV3MveccFile[] = "..\\BBMgr_Datalight_v3_MVECC.cpp";
}  // namespace reserved

class BBMgrDatalight_v3MVECC : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  u32 NumWordsProgPerPageGet(u32 blk, u32 page) override;
  u32 NumWordsReadPerPageGet(u32 blk, u32 page) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  ~BBMgrDatalight_v3MVECC() override;

  // Builds the eight map pages in walk order; 1 when a socket failure left
  // no socket.
  virtual int BMPBufferGenerate();

  void InsertParityBit(u16& word, int type, int bit);
  void InsertParityBit(u32& word, int type, int bit);
  // The Monahans 6-byte code of 512 bytes (type 1 or 2).
  static bool ECC_Monahans_6BYTE(const unsigned char* src, unsigned char* out,
                                 unsigned char type);

  u32 m_RBAStartBlk = 0;
  u32 m_RBANumBlks = 0;
  u32 m_UBAStartBlk = 0;
  u32 m_BmpLogBlk = 0;
  u32 m_PageBufBytes = 0;
  u8* m_BmpPage_p[4][2] = {};  // per socket and copy: the map page (heap)
  u8* m_FFPage_p = nullptr;     // the 0xFF page of the map blocks (heap)
  bbm::HostArray<u16> m_SpecialBBMark_p;  // 16-bit bus only
  u32 m_BmpPhyBlk[4] = {0, 0, 0, 0};

 private:
  reserved::FfxMembers Members();
};
