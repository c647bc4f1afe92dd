// BBMgr_TI_XL_FFX3: TI targets that boot an X-Loader image and a second
// image from the start of the NAND and run a FlashFX 3.0 file system above
// them. Partitions 1 and 2 each take their image blocks from their start
// block upward past the bad ones, and their pad blocks (left out of the
// program map) absorb those bad blocks. The file-system area, from its start
// block to the device end, has the 3.0 layout: N reserved blocks at the end,
// replacements in walk order and two map-page copies whose sizes describe
// the file-system area alone.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/FfxBlockMapPage.h"

namespace reserved {
inline constexpr char kTiXlFfx3File[] = "..\\BBMgr_TI_XL_FFX3.cpp";
}  // namespace reserved

class BBMgr_TI_XL_FFX3 : public BadBlockMgr {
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
  ~BBMgr_TI_XL_FFX3() override;

  // Builds the eight map pages in walk order; 1 when a socket failure left
  // no socket.
  virtual int BMPBufferGenerate();

  // Fills each socket's map of the logical blocks below the file system.
  void MapBlocks();
  void InsertParityBit(u16& word, int type, int bit);
  void InsertParityBit(u32& word, int type, int bit);

  u32 m_RBAStartBlk = 0;
  u32 m_RBANumBlks = 0;
  u32 m_UBAStartBlk = 0;
  u32 m_BmpLogBlk = 0;
  // Per socket the physical block of every logical block below the file
  // system (device-blocks entries; 0 for a pad block).
  bbm::HostArray<u32> m_BlockMap_p[4];
  u32 m_Img1PadBlks = 0;
  u32 m_Img2PadBlks = 0;
  u32 m_Img1StartBlk = 0;
  u32 m_Img2StartBlk = 53;
  u32 m_FSStartBlk = 165;
  u32 m_Img1NumBlks = 52;
  u32 m_Img2NumBlks = 56;
  // Setting names, in the order of the five members above.
  const char* m_SettingNames[5] = {
      "TI Parition: 1st Image Start Block", "TI Partition: 2nd Image Start Block",
      "TI Partition: FS Image Start Block", "TI Partition: 1st Image Code Size (blocks)",
      "TI Partition: 2nd Image Code Size (blocks)"};
  u32 m_PageBufBytes = 0;
  u8* m_BmpPage_p[4][2] = {};  // per socket and copy: the map page (heap)
  u8* m_FFPage_p = nullptr;     // the 0xFF page of the map blocks (heap)
  u32 m_LastBlk = m_dev_blocks - 1;  // where the replacement walk starts
  u32 m_BmpPhyBlk[4] = {0, 0, 0, 0};

 private:
  reserved::FfxMembers Members();
  // Posts the line and fails socket s when its bad blocks do not fit the
  // partitions; 1 when the host then has no socket left.
  int PartitionCheck(u32 s);
};
