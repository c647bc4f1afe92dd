// BBMgr_BBM_ZIMG: the SG partition layout with a main and a mirror Bbt0
// table in each socket's two highest good blocks, the block heads KFS0 and
// KFS1 that tell the target where a partition's blocks lie, and an ST-style
// code in the spare area of every page the scheme builds.
//
//   partitions      the sixteen QMP entries, ascending from entry 0 without
//                   holes; each one's data skip past bad blocks inside it
//   logical dev - 1 main table, the socket's highest good block
//   logical dev - 2 mirror table, its second highest good block
//   head blocks     the first three logical blocks of partition H (counted
//                   from 1, "ZIMG: BlockHeadStartPartition") hold KFS0, those
//                   of partition H + 1 hold KFS1; the image's own data for
//                   these six blocks is not programmed
//
// Table page (page 0 of a table block; the pages above carry the image):
//   main 0..2047   the Bbt0 bitmap, block b in byte b / 4 (11 good, 00 bad)
//   spare 8..11    "Bbt0" (main) or "1tbB" (mirror), spare 12 version 01
//
// Block head, 131,072 bytes, one 2048-byte slice per page of a head block,
// 32-bit little-endian words:
//   0               "ZIMG: SwVersion"
//   4 + 4i          map[P + 3 + i] - map[P], i < "ZIMG: TotalBlocks" (P the
//                   head partition's Start): where the partition's i-th data
//                   block lies from its first physical block
//   0x1FFFC         the word CRC over a word-reversed copy of 0..0x1FFFB
//   elsewhere       0
// Both heads hold the same entries.
//
// Spare rule: four chunks of 16 bytes, chunk i for main bytes 512i..512i +
// 511: the 3-byte ST code of those bytes with every 32-bit word reversed,
// "AFM", the two extra line parities, FF to the end (bar the signature).
// The table page is code-covered as it is programmed; a head page with its
// words reversed.
//
// Read-back: page 0 of the two top physical blocks. A "Bbt0" page, or a
// "1tbB" page on a socket without a table yet, names the socket's bad
// blocks; a table that lists its own block changes the job maps by the
// debug level. A device without a table among devices with one fails.
//
// The spare code meets the engine's image-mark check in spare bytes 0..2:
// jobs set "Check BB Marker In DataFile" to 0.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/bbt/SgPartitionTable.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "platform/types.h"

inline constexpr char kBbmZimgFile[] = "..\\BBMgr_BBM_ZIMG";

class BBMgr_BBM_ZIMG : public BBMgr_Qualcomm {
 public:
  BBMgr_BBM_ZIMG(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
                 u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start, u32 die_data_start,
                 u32 die_avail_end, u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum {
    kMainBytes = 2048,
    kPageBytes = 2048 + 64,
    kPagesPerBlock = 64,
    kMaxBlocks = 8192,
    kHeadBytes = 131072,
    kCrcAt = kHeadBytes - 4,
    kMaxTotalBlocks = 32766,
    BLOCKHEADTOTAL = 3
  };

  void Initialize() override;
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  u32 GetNumBlocksPreProg() override { return 2; }
  u32 GetPreProgBlock(u32 idx, u32 phys[4]) override;
  int BB_QueryStyle() override { return 2; }  // BBMARK_TABLE
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override { return 2; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_BBM_ZIMG() override;

  // The partition maps, then the two table blocks of every socket and the
  // overlap check; false when a failure left the host no socket.
  bool MapBlocks();
  // Each socket's table page from its list, held word-reversed.
  bool mapBBT();
  // The table block for logical dev - 1 (the highest good block) or dev - 2
  // (the second highest); a block below the four top blocks fails the socket.
  u32 GETBBTBLOCK(u32 s, u32 logical);
  // The spare rule over a page buffer's four 512-byte units.
  void SetSpareECC(u8* page);
  // Signature and version of the table block blk into the page's spare.
  void SetSpareBBTSignature(u8* page, u32 blk);
  // KFS0 and KFS1 of every socket from its map.
  bool GenerateBlockHead();
  bool IsPartitionUsed(u32 n) const { return m_partitions.View().Used(n); }
  void Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width);
  static void SwapEndianBuff(u8* buf, u32 n);
  static void stm_ecc_gen(const u8* data, u8* out, u32 n);
  static u8 stm_afm_lp1617(const u8* data);
  static u32 crc32word(const u8* data, u32 n);

  const bbm::HostArraySet<u32>& Maps() const { return m_dwBlockMap; }
  const u8* Head(u32 s, bool second) const { return (second ? m_KFS1 : m_KFS0)[s].get(); }

 private:
  // Index (from 0) of the partition holding KFS0.
  u32 HeadPartition() const { return m_BlockHeadStartPartition - 1; }
  // The settings of the heads, each refused when it would reach past the
  // head, the maps or the device; false when it raised.
  bool HeadSettingsCheck();

  sgbbt::SgPartitionTable m_partitions{*this, kBbmZimgFile};
  bbm::HostArraySet<u32> m_dwBlockMap;
  u32 m_SwVersion = 0;
  u32 m_TotalBlocks = 0;
  u32 m_BlockHeadStartPartition = 2;
  bbm::HostArraySet<u8> m_pTablePage;
  bbm::HostArraySet<u8> m_pPageBuf;
  bbm::HostArraySet<u8> m_KFS0;
  bbm::HostArraySet<u8> m_KFS1;
  bbm::HostArraySet<u8> m_pReadBuf;
  bbm::HostArray<u8> m_pBBInfo;
  u32 m_found_page = 0xFFFFFFFFu;
  u32 m_found_block[MAX_SOCKET_NUM] = {};
  u32 m_debug = 0;
  bool m_no_socket_left = false;
  char m_szLogBuf[120] = {};
};
