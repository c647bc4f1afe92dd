// BBMgr_Monahans_FX41_MIX: a Monahans-managed boot area at the front of the
// device (blocks 0 .. F - 1), a FlashFX Pro 4.1 volume in the middle and the
// Monahans reserve (R blocks) at the end. It lays out nothing itself: it
// builds "Monahans BBM" on the whole device and "Datalight FlashFX Pro 4.1"
// on the F + R blocks fewer of the middle, by id through the registry, and
// forwards each engine call by block range.
#pragma once
#include "bbm/BadBlockMgr.h"

namespace reserved {
inline constexpr char kMonahansFx41MixFile[] = "..\\BBMgr_Monahans_FX41_MIX.cpp";
}  // namespace reserved

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  // Builds the registered scheme of unique id id on params.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, u32 id);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int ReportBadBlock(u16 socket_mask, u32 blk) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  u8 QueryExpOnChipECCState(int blk) override;
  ~BBMgr_Monahans_FX41_MIX() override;

  BadBlockMgr* m_Monahans_p = nullptr;
  BadBlockMgr* m_FX41_p = nullptr;
  u32 m_MonahansBlocks = 6;  // F
  u32 m_MonReservedBlocks = 5;  // R

 private:
  BB_SCHEME_PARAMS Params() const;
  BadBlockMgr* Monahans();
  BadBlockMgr* Fx41();
  // The first of the FlashFX volume's two map blocks, in composite numbers.
  u32 MapBlockFirst();
};
