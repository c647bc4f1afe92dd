// BBMgr_ST_SKIP_BBT: the skip layout with the bad-block table pair of an ST
// U-Boot target in each socket's two highest good blocks.
//
//   logical 0 .. L1 - 1    the image, skipping bad blocks (L1 = m_dev_blocks
//                          - m_blk_bad_max)
//   logical L1             mirror table: its highest good block but one
//   logical L2 = L1 + 1    main table: the socket's highest good block
//
// Page 0 of a table block is the socket's Bbt0 bitmap (block b in byte
// b / 4, 11 good, 00 bad) in the ST BCH layout: 1024 data bytes, their 32
// parity bytes, the next 1024 and theirs. The last page is the constant
// signature page ("Bbt0" main, "1tbB" mirror); the pages between stay
// unprogrammed. A scan reads page 0 and the last page of the four top
// blocks; a socket whose main signature is found takes its bad blocks from
// the bitmap read just before it.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

inline constexpr char kStSkipBbtFile[] = "..\\BBMgr_ST_SKIP_BBT";

class BBMgr_ST_SKIP_BBT : public BBMgr_Skip {
 public:
  BBMgr_ST_SKIP_BBT(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
                    u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start, u32 die_data_start,
                    u32 die_avail_end, u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { kPageBytes = 2112, kMainBytes = 2048, kMaxBlocks = 8192, kTablePages = 8 };

  void Initialize() override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  u32 GetNumBlocksPreProg() override { return 1; }
  u32 GetPreProgBlock(u32 idx, u32 phys[4]) override;
  int BB_QueryStyle() override { return 2; }  // BBMARK_TABLE
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override { return kTablePages; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_ST_SKIP_BBT() override;
  void BlockNumTranslate(u32 logical, u32 phys[4], u32 start) override;
  using BBMgr_Skip::BlockNumTranslate;

  // Builds the table pages and finds the table blocks; false when a socket
  // failure left no socket.
  bool MapBlocks();
  static u32 SwapEndian(u32 v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }
  static void SwapEndianBuff(u8* buf, u32 n);
  void Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width);
  void MakeSpare(u8* page);
  static void data_expand_to_bit(const u8* src, u8* bits, int bytes);
  static void data_contract_to_byte(const u8* bits, u8* dst, int bytes);

  bbm::HostArraySet<u8> m_pReadBuf;
  bbm::HostArray<u8> m_pBBInfo;
  bool m_FoundTableInDevice[MAX_SOCKET_NUM] = {};
  bbm::HostArray<u8> m_bBBT_mirror_sig;
  bbm::HostArray<u8> m_bBBT_main_sig;
  bbm::HostArraySet<u8> m_pTablePage;
  u32 m_location_mirror[MAX_SOCKET_NUM] = {};
  u32 m_location_main[MAX_SOCKET_NUM] = {};
  u32 L1 = 0;
  u32 L2 = 0;
  char m_szLogBuf[100] = {};

 private:
  void SignatureBuild(u8* page, bool mirror);
  bool Listed(u32 s, u32 b) const;
};
