// ImxNfcHammingBbt: the body of the two first-generation i.MX NFC table
// schemes, which keep a Bbt0 table page with the controller's Hamming codes.
//
// The image is the device: sixteen QMP partitions, each skip-mapped over the
// socket's good blocks of the partition; the job holds the first Length
// blocks of every used partition. The table page of a socket, n = main-area
// bus words / 4 (512 on a 2048-byte 8-bit page, 256 on a 1024-word 16-bit
// page):
//
//   0 .. n-1        Bbt0 bitmap (11 good, 00 bad), block b in byte b >> 2
//   n .. n+5        42 62 74 30 01 FF   main    ("1tbB" 01 FF: mirror)
//   n+6 .. n+8      ImxCode512 of bytes 0 .. 511, low byte first
//   n+9 .. n+10     ImxCode3 of bytes n .. n+2, low byte first
//   n+11 ..         image table page (in-image table) or FF (generated)
//
// On a 16-bit bus the page is pair-swapped before its codes are taken.
//
// In-image table (ImageTable): one table, built on the image's own table
// page at logical m_dev_blocks - 1 page 0, which must start with the main
// marker. The last used partition is the table partition, kept in place;
// logical m_dev_blocks - 1 goes to the highest good block of it.
//
// Generated tables: the main table and the mirror in two good blocks of the
// top four (outside every partition), pages 1.. left unprogrammed.
//
// A scan reads page 0 of the four top blocks; a socket holding a table
// gives its bad blocks from it instead of the factory marks.
#pragma once
#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/bbt/GmpfPartitionRules.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

// What tells the two schemes apart.
struct ImxHammingMember {
  const char* file;    // registry file name, carried by every error
  const char* banner;  // format: build date, build time
  bool generated;      // main and mirror generated in the top four blocks
};

class ImxNfcHammingBbt : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BBMgr_Skip::BlockNumTranslate;

  enum { kPartitions = qmp::kPartitions, kTablePages = 4 };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  u32 GetNumBlocksPreProg() override { return Member().generated ? 2 : 1; }
  u32 GetPreProgBlock(u32 idx, u32 phys[4]) override;
  int BB_QueryStyle() override { return 2; }  // BBMARK_TABLE
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override {
    return gmpf::PartitionRules::TablePageQuery(m_dev_blocks, idx, blk, page);
  }
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override { return kTablePages; }
  int BB_GetBadBlockInfo(u8* info) override;

  // Builds the four block maps; false when a socket failure left the host
  // no socket.
  bool MapBlocks();
  // Swaps the two bytes of every pair among the first n bytes, in place.
  static void SwapEndianBuff(u8* buf, u32 n);
  // A page the engine read (one 16-bit value per bus word) into bytes;
  // width 0 is the bus width, n 0 the page's words. Other widths: 553
  // "Flexmemcpy Error\n".
  void Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width);
  // The bitmap bytes of the table page (n).
  u32 TableBytes() const { return m_page_size / 4; }

  u32 m_dwPartitionStart[kPartitions] = {};
  u32 m_dwPartitionEnd[kPartitions] = {};
  u32 m_dwPartitionLength[kPartitions] = {};
  u32 m_dwPartitionSize[kPartitions] = {};
  u32 m_dwBadBlocksInPartition[MAX_SOCKET_NUM][kPartitions] = {};
  const char* m_pszStartSF[kPartitions] = {};
  const char* m_pszEndSF[kPartitions] = {};
  const char* m_pszLengthSF[kPartitions] = {};
  bbm::HostArray<u16> m_pSpecialBBMark;  // 64 codes
  bbm::HostArraySet<u32> m_dwBlockMap;   // per socket, m_dev_blocks entries
  bbm::HostArraySet<u8> m_pTableBuf;     // per socket, one page
  bbm::HostArray<u8> m_pTableBBInfo;     // m_dev_blocks bytes, bit s = bad on s
  s32 m_iTablePageFound = -1;
  u32 m_dwTableBlockFound[MAX_SOCKET_NUM] = {};
  // Kept per object: a job never inherits an earlier job's values.
  s32 max_partitions = 0;
  u32 alg_debug = 0;
  char m_szLogBuf[qmp::kLogBufSize] = {};
  qmp::SettingNameStore m_SettingNames = {};
  // A SocketsFail of the read-back answered that no socket is left.
  bool m_bNoSocketLeft = false;

 protected:
  virtual const ImxHammingMember& Member() const = 0;
  void Post(const char* fmt, ...) PRINTF_LIKE(2, 3);

 private:
  qmp::QmpPartitionTable Table();
  gmpf::PartitionRules Rules();
  void DebugRead() { m_flashapi_p->SpecialFeatureGet("Debug Messages in Eventlog", &alg_debug); }
  bool Listed(u32 s, u32 b) const;
  // Index of the in-image table's partition, or -1 (generated tables).
  int TablePartition() const;
  // In-image table: the table partition's job block l gets no data on s.
  bool LeftOut(u32 s, u32 l) const;
  // The table part of socket s's map; false when no socket is left.
  bool TableMap(u32 s);
  // Builds socket s's page for logical blk in m_pTableBuf[s], whose bytes
  // from n + 11 already hold what the page keeps there.
  void TablePageBuild(u32 s, u32 blk);
  // Selects (on) or deselects logical blk in the erase and program maps.
  void JobBlockSet(u32 blk, bool on);
};
