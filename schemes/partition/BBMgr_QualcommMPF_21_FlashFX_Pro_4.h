// BBMgr_QualcommMPF_21_FX4: "Qualcomm V2.1 FlashFXPro 4": a device in two
// regions, each laid out by another registered scheme built by its id.
//
//   0 ............ F - 1 | F ............................. T, T + 1 .. end
//   QMP v2.1 (0x73),      | FlashFX Pro 4.1 (0xD2) on the region alone,
//   built on the whole    | numbered from F; its last two blocks T and T + 1
//   device                | carry the block-map pages, with the spare tag
//                         | FF FF 8A 0C 13 0F BB BB in page 0
//
// F is the Start of the last QMP partition ("QMP Partition %d Start" with
// "QMP Max Partitions" - 1), D the "QMP Data Offset" in blocks, n the FlashFX
// scheme's block count and T = F + n - 2. Image blocks F + D .. T - 1 feed
// the region's relative blocks 0 ..; T and T + 1 keep their numbers. Every
// engine call goes to the inner scheme that owns the block.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

inline constexpr char kQualcommMPF21FX4File[] = "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4";

class BBMgr_QualcommMPF_21_FX4 : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  // The inner scheme of unique id id, through the registry.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, u32 id);

  enum : u32 { kQmpId = 0x73, kFxId = 0xD2 };

  void Initialize() override;
  void BlockNumTranslate(u32 blk, u32 phys[4]) override;
  // min(F + n, device blocks, image blocks); 0 before Initialize built the
  // FlashFX scheme.
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int ReportBadBlock(u16 socket_mask, u32 blk) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  u8 QueryExpOnChipECCState(int /*blk*/) override { return 0; }
  ~BBMgr_QualcommMPF_21_FX4() override;

  BadBlockMgr* m_pQmpScheme = nullptr;
  BadBlockMgr* m_pFxScheme = nullptr;
  u32 m_FXstartBlock = 0;
  u32 m_dwDataOffset = 0;
  u32 m_dwDataOffsetBlocks = 0;

 private:
  // The inner schemes; a null one raises its "not contructed" error.
  BadBlockMgr* Qmp();
  BadBlockMgr* Fx();
  // T, the first of the region's two map blocks.
  u32 MapBlockFirst();
  // The FlashFX scheme's Initialize, with the program map it selects in its
  // own numbering set back to what it was.
  void FxInitialize();
};
