// BBMgrDatalight_v3: the FlashFX Pro 3.0 layout. The last N blocks
// (N = device blocks x 24 / 1024) form the reserved block area; image
// blocks 0 .. D - 1 (D = image blocks - N) keep their numbers, a bad one
// gets a good reserved block taken from the top down, and two reserved
// blocks carry the socket's two copies of the block-map page
// (FfxBlockMapPage.h), programmed as logical blocks D and D + 1.
//
// Every count comes from the scheme's record and the program map is edited
// in the record's numbering, so a composite may run this scheme on a part of
// the device.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/FfxBlockMapPage.h"

namespace reserved {
inline constexpr char kDatalightV3File[] = "..\\BBMgr_Datalight_v3.cpp";
}  // namespace reserved

class BBMgrDatalight_v3 : public BadBlockMgr {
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
  ~BBMgrDatalight_v3() override;

  // Builds the eight map pages; 1 when a socket failure left no socket.
  virtual int BMPBufferGenerate();
  // Fills table for socket s and gives each listed bad block below the RBA
  // its replacement; returns the upper block of the map pair, or 0 when the
  // RBA holds no free pair (nothing is then assigned).
  virtual u32 BlockMapGenerate(u32 socket, u32* table, bool from_top);

  // Odd (type 1) or even parity in the given bit; a bit outside the word
  // raises 553.
  void InsertParityBit(u16& word, int type, int bit);
  void InsertParityBit(u32& word, int type, int bit);
  // The Hamming code of the map pages' spare area.
  static u32 DclEccGenerate(const u8* data, size_t count);

  u32 m_RBAStartBlk = 0;
  u32 m_RBANumBlks = 0;
  u32 m_UBAStartBlk = 0;
  u32 m_BmpLogBlk = 0;
  u32 m_PageBufBytes = 0;
  u8* m_BmpPage_p[4][2] = {};  // per socket and copy: the map page (heap)
  u8* m_FFPage_p = nullptr;     // the 0xFF page of the map blocks (heap)
  bbm::HostArray<u16> m_SpecialBBMark_p;    // 16-bit bus only
  u32 m_BmpPhyBlk[4] = {0, 0, 0, 0};

 protected:
  reserved::FfxMembers Members();
  reserved::FfxLayout Layout() const {
    return {m_RBAStartBlk, m_RBANumBlks, m_UBAStartBlk, m_BmpLogBlk};
  }
  // The header values of this device's map pages.
  reserved::FfxPageFields PageFields();
  // Called once a socket's map pages are written; subclasses add their spare.
  virtual void MapPagesBuilt(u32 /*socket*/) {}
};
