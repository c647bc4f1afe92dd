// BBMgr_ADI_HiFFS: an ADI target that boots from the first good blocks of an
// 8-block boot area and runs the HiFFS file system. Layout of one device:
// the boot area, the user area, M map blocks from D - (X + M) upward (moved
// past bad blocks) and X replacement blocks at the end, used from the top
// down. Each map block carries the socket's map table in HiFFS map sectors,
// one page per 120 slots, each page with a Hamming-coded spare area.
#pragma once
#include "bbm/BadBlockMgr.h"

namespace reserved {
inline constexpr char kAdiHiffsFile[] = "..\\BBMgr_HiFFS_ADI.cpp";
}  // namespace reserved

class BBMgr_ADI_HiFFS : public BadBlockMgr {
 public:
  BBMgr_ADI_HiFFS(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  u32 NumWordsProgPerPageGet(u32 blk, u32 page) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_ADI_HiFFS() override;

  // Map blocks and replacements of every socket, rebuilt from its list; 0.
  virtual int BMPBufferGenerate();

  void BootLoaderBlockMapGenerate();
  // The spare area of a map page: bytes 8..10 the code of data bytes
  // 0..511, 11..12 and 14 the check of spare bytes 2..7, the rest 0xFF.
  void SetSpareAreaValues(u8* data, u8* spare);
  void MakeECC(const u8* data, u8* out);
  void ECC_SpareGen(const u8* spare, u8* out);
  void SwapEndianBuff(u8* buf, u32 bytes, u32 type);

  u32 m_MapAreaStartBlk = 0;  // first physical block of the map area
  u32 m_ReservedAreaBlks = 0;  // map and replacement areas together
  u32 m_MapLogStartBlk = 0;   // logical block of map copy 0
  u32 m_PageBufBytes = 0;     // one page with its spare area
  u32 m_MapEntries = 0;       // slots of the map table
  u32* m_MapTable_p[4] = {nullptr, nullptr, nullptr, nullptr};
  u8* m_FFPage_p = nullptr;
  u8* m_MapPage_p[4] = {nullptr, nullptr, nullptr, nullptr};
  u32* m_BootMap_p[4] = {nullptr, nullptr, nullptr, nullptr};
  u32* m_MapPhyBlk_p[4] = {nullptr, nullptr, nullptr, nullptr};
  u32 m_BootAreaBlks = 8;
  u32 m_BootCodeBlks = 0;          // "BootCode SizeBlock"
  u32 MAP_TABLE_NUM_BLOCKS = 2;    // "HiFFS Version", 0 meaning 2

 private:
  bool Listed(u32 s, u32 blk) const;
};
