// BBMgr_MPF_Uboot: the Generic MPF layout with the U-Boot bad-block table
// pair in the device's two top blocks, page 0 each, as an NFC interleaved
// page (2048 + 64 bytes, four 512 + 16 units):
//
//   0 .. 511          Bbt0 bitmap, block b in byte b >> 2 (11 good, 00 bad)
//   512 .. 518        "Bbt0" 01 FF FF (last block) / "1tbB" 01 FF FF (mirror)
//   528u + 519 ..     the NFC Reed-Solomon code of unit u (calc_ecc over its
//                     512 data and first 7 spare bytes)
//   every other byte  FF; pages 1.. of the table blocks are FF pages
//
// Bad blocks are found by checking page 0 of each block: a block is bad on a
// socket only where words 512, 517 and 2048 all differ from FF. A socket
// with a bad block among the top four blocks, or whose data would land on
// its table blocks, is failed.
#pragma once
#include <memory>

#include "platform/types.h"
#include "schemes/partition/BBMgr_GenericMPF.h"

inline constexpr char kMpfUbootFile[] = "..\\BBMgr_MPF_Uboot.cpp";

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
 public:
  BBMgr_MPF_Uboot(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
                  u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start, u32 die_data_start,
                  u32 die_avail_end, u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return 1; }  // BBMARK_PAGECHECK
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int idx, int blk, int& page, u16* values, u16* masks) override;
  int BB_MarkAnalyzePageResult(int idx, int blk, u16* status) override;
  int BB_MarkGetNumPages(int /*blk*/) override { return 1; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_MPF_Uboot() override;
  using BBMgr_GenericMPF::BlockNumTranslate;

  void GetBlankPage(DATA_MODE_E& mode, u8* data[4]);
  void GetBBTable(u32 type, DATA_MODE_E& mode, u8* data[4]);
  void GenerateBBTable(u32 type, u8* page, const BB_LIST_ENTRY* list, u32 count);
  void InsertECCInPage(u8* page);
  void PopulateSubPageBuffer(u32 i, const u8* page, u8* message);
  void CopyECCToPageBuffer(u32 i, u8* page, const u8* spare);
  // The controller view (2048 main bytes, then 64 spare bytes) as the four
  // interleaved units, in place.
  void RearrangePageBuffer(u8* page);

  // Module heap, made by the constructor.
  std::unique_ptr<u8[]> m_pBlankPage;
  std::unique_ptr<u8[]> m_pTablePage[MAX_SOCKET_NUM];
  std::unique_ptr<u16[]> m_pMarkValues;
  std::unique_ptr<u16[]> m_pMarkMasks;
  std::unique_ptr<u8[]> m_pTableBBInfo;
};
