// GmpfBbtFramework: the partition layout with an on-flash Bbt0 bad-block
// table in the device's top blocks, as several NAND controllers keep it.
//
// The image is the device: sixteen partitions from the QMP settings, each
// partition's data skip-mapped over its own good blocks, socket by socket.
// With "BBT Enabled" 0 (the default) the last used partition is the table
// partition. It must end at the device's last block and is not skip-mapped:
//
//   logical  m_dev_blocks - 1   main table page "Bbt0" in page 0, moved down
//                               to the highest good block of the partition
//   logical  m_dev_blocks - 2   mirror table page "1tbB" in page 0, in place
//   logical  the rest of the top Length blocks: the image, in place
//
// Every other page of the table blocks is the image's. A socket's table page
// lists that socket's own bad blocks (Bbt0Table) with the member's controller
// layout and code. A table block of the partition that is bad on a socket,
// or that the main table took over there, gets no data on that socket.
//
// Every power-up scan first reads page 0 of the four top blocks; a member
// that recognises its own table there takes the socket's bad blocks from it
// instead of from the factory marks (devices reprogrammed in their target).
//
// The members differ only in what GmpfBbtMember says and in the hooks after
// the destructor; none derives from another. Errors carry the member's
// registry file name.
#pragma once
#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/bbt/GmpfPartitionRules.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

// A table page that is a Bbt0 bitmap from page byte 0, a marker in the spare
// area and one controller code per 512 bytes, each code of three bytes at
// code_at + 3k for the page bytes 512k .. 512k + 511. On a 16-bit bus the
// page is pair-swapped before the codes are taken; the codes themselves are
// stored as they come.
struct GmpfCodedPage {
  u32 main_bytes;       // the only page geometry the layout fits
  u32 spare_bytes;
  u32 max_blocks;       // the bitmap's capacity inside the main area
  const char* refusal;  // 552 text for any other geometry (tables on)
  u32 marker_at;        // page byte of the signature
  u32 marker_ff;        // FF bytes the writer puts after the version
  u32 code_at;          // page byte of the first code
  void (*code)(u8* buf, u8* out, int offset);
};

// The one page geometry a member's table page fits, and the 552 text that
// refuses any other when tables are built.
struct GmpfPageGeometry {
  u32 main_bytes;
  u32 spare_bytes;
  u32 max_blocks;
  const char* refusal;
};

// What tells the members apart in the framework's own code.
struct GmpfBbtMember {
  enum PAGE_LINE_E { PAGE_LINE_ALWAYS, PAGE_LINE_TABLES_ON, PAGE_LINE_NEVER };

  const char* file;    // the registry file name, for every error
  const char* banner;  // format: build date, build time, "BBT Enabled", debug level
  PAGE_LINE_E page_line;  // when "PageDataGet Blk:..." is posted for a table block
  bool debug_floor_1;     // a debug level of 0 counts as 1
  const GmpfCodedPage* coded;  // null: the member builds its own table page
};

class GmpfBbtFramework : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BBMgr_Skip::BlockNumTranslate;

  enum { kPartitions = qmp::kPartitions, kMarkCodes = 64, kTablePages = 4 };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  u32 GetPreProgBlock(u32 idx, u32 phys[4]) override;
  int BB_QueryStyle() override { return 2; }  // BBMARK_TABLE
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableGetNumPages() override { return kTablePages; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~GmpfBbtFramework() override;

  // Builds the four block maps; false when a socket failure left the host
  // no socket (the maps are still built).
  bool MapBlocks();
  void PrintPartitionTable(u32 s, u32 p);
  void PrintMappedBlocks(u32 s);
  bool IsPartitionUsed(u32 p) const { return p < kPartitions && m_dwPartitionStart[p] != qmp::kUnused; }
  // Swaps the two bytes of every pair among the first n bytes, in place.
  static void SwapEndianBuff(u8* buf, u32 n);
  // A page the engine read, one 16-bit value per bus word, into bytes: width
  // 16 stores each value high byte first, width 8 keeps its low byte (the
  // data byte of an 8-bit bus). Width 0 is the bus width, n 0 the page's
  // words. Other widths: 553 "Flexmemcpy Error\n".
  void Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width);

  u32 m_dwPartitionStart[kPartitions] = {};
  u32 m_dwPartitionEnd[kPartitions] = {};
  u32 m_dwPartitionLength[kPartitions] = {};
  u32 m_dwPartitionSize[kPartitions] = {};
  u32 m_dwBadBlocksInPartition[MAX_SOCKET_NUM][kPartitions] = {};
  bbm::HostArray<u16> m_pSpecialBBMark;   // kMarkCodes codes
  bbm::HostArraySet<u32> m_dwBlockMap;    // per socket, m_dev_blocks entries
  const char* m_pszLengthSF[kPartitions] = {};
  const char* m_pszStartSF[kPartitions] = {};
  const char* m_pszEndSF[kPartitions] = {};
  bbm::HostArraySet<u8> m_pTableBuf;      // per socket, one page
  s32 m_iTablePageFound = -1;
  bbm::HostArray<u8> m_pTableBBInfo;      // m_dev_blocks bytes, bit s = bad on s
  u32 m_dwTableBlockFound[MAX_SOCKET_NUM] = {};
  s32 max_partitions = 0;
  u32 m_dwBBTEnabled = 0;
  u32 alg_debug = 1;
  char m_szLogBuf[qmp::kLogBufSize] = {};

  // Storage of the 48 setting names.
  qmp::SettingNameStore m_SettingNames = {};
  // A SocketsFail of the table read-back answered that no socket is left.
  bool m_bNoSocketLeft = false;

 protected:
  virtual const GmpfBbtMember& Member() const = 0;
  // Builds socket s's table page for logical block blk (m_dev_blocks - 1:
  // main, m_dev_blocks - 2: mirror) in m_pTableBuf[s], which is all FF. The
  // default builds the member's coded page.
  virtual void TablePageBuild(u32 s, u32 blk);
  // The reading members' trace lines: before the page of index i is looked
  // at, after socket s's page is in m_pTableBuf[s], and when it holds a
  // table.
  // By default they are the event-log lines of a member whose
  // ReadTracePrefix is not null.
  virtual void TableSearchTrace(int idx);
  virtual void TablePageTrace(u32 s, int idx);
  virtual void TableFoundTrace(u32 s, int idx);
  // The listing shows a block mapped to itself as "--> %d" too, not as
  // "--> Not used".
  virtual bool MappedFormAlways() const { return false; }
  // The member's name at the head of its read-back lines; null: no lines.
  virtual const char* ReadTracePrefix() const { return nullptr; }
  // The geometry refused when tables are on; false: any geometry. The
  // default is that of the member's coded page.
  virtual bool TableGeometry(GmpfPageGeometry& g) const;
  // The table of socket s, read at index idx, lists its own block b as bad.
  // The block is not recorded; the member decides what the job does with it.
  virtual void OwnBlockListed(u32 /*s*/, u32 /*b*/, int /*idx*/, u32 /*debug*/) {}

  // The analysis the reading members share: page idx of every active socket
  // is a table when its bytes 512..517 hold the main marker; its bitmap,
  // placed by rule, is ORed into m_pTableBBInfo. 0 for idx past the four
  // table pages, else 1.
  int TableAnalyze(int idx, u16** data, Bbt0Table::POSITION_RULE rule);

  // Clears the pair of every block of socket s's list in m_pTableBuf[s] at
  // the page byte the rule gives (a byte at or past area_bytes is left), with
  // the "Adding B.Blk#" line above debug level 1; blk is the table's
  // logical block.
  void BitmapFill(u32 s, u32 blk, Bbt0Table::POSITION_RULE rule, u32 area_bytes);
  // Selects (on) or deselects logical block blk in the erase and program
  // maps and applies the change.
  void JobBlockSet(u32 blk, bool on);

  // The setting read before the debug level; false when refused. By
  // default "BBT Enabled" into m_dwBBTEnabled: 0 or 1, else refused.
  virtual bool LeadSettingRead();
  // The banner's figure after the build date and time.
  virtual u32 LeadSetting() const { return m_dwBBTEnabled; }
  // Socket s's map of the partitions, every block to itself first, and its
  // bad counts; the table partition except is counted and checked but not
  // walked. False when a failure left the host no socket. By default every
  // partition is skip-mapped (PartitionRules::MapSocket).
  virtual bool PartitionsMap(u32 s, int except);

  // Formats into m_szLogBuf (cut to its size) and posts the line.
  void Post(const char* fmt, ...) PRINTF_LIKE(2, 3);
  // The partition table as the QMP helpers see it.
  qmp::QmpPartitionTable Table();
  // Block b is in socket s's bad-block list.
  bool Listed(u32 s, u32 b) const;

 private:
  // The partition rules over this scheme's members.
  gmpf::PartitionRules Rules();
  // The framework's limits on entry i, run right after its End check; false
  // when it raised.
  static bool EntryLimitsCheck(const qmp::QmpPartitionTable& table, u32 i);
  // The lead setting and the debug level; false when refused.
  bool SettingsRead();
  // The sixteen entries with their checks and the table-partition check;
  // false when one raised.
  bool PartitionsRead();
  void JobMapSet();
  // "Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark
  // Masks", 0 when absent.
  using MarkSettings = gmpf::MarkSettings;
  // False when the offset is refused.
  bool MarkSettingsRead(MarkSettings& m);
  void MarkTableBuild(const MarkSettings& m);
  void CodedPageBuild(u32 s, u32 blk, const GmpfCodedPage& l);
  // Index of the table partition, or -1 when tables are off.
  int TablePartition() const;
  // The table partition's block l gets no data on socket s.
  bool LeftOut(u32 s, u32 l) const;
  // One socket of MapBlocks; false when a SocketsFail answered that no
  // socket is left.
  bool SocketMap(u32 s);
};
