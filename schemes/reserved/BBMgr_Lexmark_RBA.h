// BBMgrLexmarkRBA: a pool of n replacement blocks below "Lex: Next Block of
// Reserved Area" (the device end by default), used downward: the k-th listed
// bad block of a socket goes to top - (k + 1). Block 0 carries the socket's
// relocation table: device facts in page 0 and the entry list (bad block x
// 65536 + replacement) in page 30 (512-byte pages) or at byte 1024 of page 63
// (2048-byte pages), each page with a Hamming code and a CRC byte in its
// spare. With "bad block detection" the scheme reads its list back instead of
// the factory marks. Every 32-bit value follows "Lex: Data Swap Mode".
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

namespace reserved {
inline constexpr char kLexmarkRbaFile[] = "..\\BBMgr_Lexmark_RBA.cpp";
}  // namespace reserved

class BBMgrLexmarkRBA : public BadBlockMgr {
 public:
  BBMgrLexmarkRBA(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override;
  int BB_GetBadBlockInfo(u8* info) override;
  u32 ErrorBitsAllowedPerSector(int blk) override;
  u32 TotallyErrorBitsAllowedInBlock(int blk) override;
  ~BBMgrLexmarkRBA() override;

  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start);

  u32 m_ReservedBlks;
  u32 m_NextReservedBlk;
  u32 m_DataSwapMode = 2;
  bbm::HostArray<u8> m_TablePage_p[4];  // per socket: header fields and entries from 176
  bbm::HostArray<u32> m_ReplBlk_p[4];   // per socket: replacement of each listed block
  u32 m_ManufactoryID = 0xFF;
  u32 m_DeviceID = 0xFF;
  u32 m_TableAddr = 0;
  s32 m_TableReadState[4] = {-1, -1, -1, -1};
  bbm::HostArray<u8> m_BadBlockInfo_p;
  bbm::HostArray<u8> m_OutPage_p[4];
  s32 m_MaxErrBitsPerBlock = -1;
  s32 m_NoErrBitsStart = 0;
  s32 m_NoErrBitsNum = 0;

 private:
  u32 ListPage() const { return m_mainarea_sz_bytes == 512 ? 30 : 63; }
  u32 ListOffset() const { return m_mainarea_sz_bytes == 512 ? 0 : 1024; }
  void Put32(u8* at, u32 v) const;
  // The bad block of a read slot in the swap mode; 0xFFFF for an empty slot.
  u32 SlotBlock(const u8* slot) const;
  u32 m_Entries[4] = {0, 0, 0, 0};  // entries of each socket's table image
  u8 m_WindowFull = 0;              // sockets whose read window was full
};
