// BBMgr_GMPF_NFC_IMX28_BBT: the boot area of an i.MX28 target that boots
// from NAND, and sixteen QMP partitions behind it.
//
//   blocks 0 .. F-1    FCB copies from the image (F = "iMX FCB Copies");
//                      page 0 of block 0 is checked (checksum, parity)
//   blocks F .. W-1    DBBT copies (W = "iMX FW Starting Block #"); with
//                      "iMX DBBT Create?" page 0 is the socket's DBBT header
//                      page, page 4 its bad-block list page
//   blocks W ..        firmware and partitions
//
// Partition 1 (the FCB blocks) is kept in place, partition 2 (the DBBT
// blocks) too while DBBT pages are generated; the others are skip-mapped.
// A block mapped to itself gets no data on a socket where it is bad, nor
// does a block of a skip-mapped partition whose physical block lies past
// the partition's End.
//
// Every generated page has the boot ROM's BCH layout: bytes 0 .. 9 metadata,
// unit j's 512 data bytes at 10 + 525j and its 13 code bytes at 522 + 525j
// (unit 0's code covers bytes 0 .. 521). The DBBT header page (from the
// image's page 0 of block F):
//
//   10 .. 13   checksum of 14 .. 521      22 .. 25   N, little-endian
//   14 .. 17   "DBBT"                     26 .. 29   4N / 2048 + 1
//
// The list page: zero but bytes 1 .. 9 and the first spare byte FF, N at
// 14 .. 17 and the N listed blocks from byte 18, 32-bit little-endian.
// N counts the socket's bad blocks up to the End of partition "iMX DBBT
// last partition included in DBBT" (all with 0), at most 126.
//
// A scan reads 25 pages of blocks 4 .. 10 (block 4 + i / 4, page i mod 5)
// and takes a socket's bad blocks from its DBBT list pages.
#pragma once
#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/bbt/GmpfPartitionRules.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

inline constexpr char kGmpfNfcImx28File[] = "..\\BBMgr_GMPF_NFC_IMX28_BBT.cpp";

class BBMgr_GMPF_NFC_IMX28_BBT : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BBMgr_Skip::BlockNumTranslate;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum {
    kPartitions = qmp::kPartitions,
    kTablePages = 25,
    kSignatureBytes = 32,
    kMaxListed = 126,  // list entries inside the first unit (bytes 18 .. 521)
    kTableAreas = 5,
    kUnitAreas = 8
  };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  bool BBMDisturbBlankCheck() override { return true; }
  int BB_QueryStyle() override { return 2; }  // BBMARK_TABLE
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int idx, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int idx, u16** data) override;
  int BB_TableGetNumPages() override { return kTablePages; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_GMPF_NFC_IMX28_BBT() override;

  // Builds the four block maps; false when a socket failure left the host
  // no socket.
  bool MapBlocks();
  // Builds every socket's DBBT header and list page; false when no socket
  // is left.
  bool CreateDBBTPage();
  void PrintMappedBlocks(u32 s);
  static void SwapEndianBuff(u8* buf, u32 n);
  void Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width);
  void Init_BCH_8bits_m13() {}
  // The 13 code bytes of the unit whose data start at data (flag nonzero),
  // or of unit 0, whose data start at data and whose code covers data - 10
  // (flag 0).
  static void BCH_8bits_m13(const u8* data, u8* out, int flag);
  // The code bytes of every unit of the page.
  void UnitCodesAdd(u8* page) const;
  // Units of the BCH layout the page holds.
  u32 Units() const;
  // The socket's list entries N counts.
  u32 DbbtEntries(u32 s) const;

  u32 m_dwPartitionStart[kPartitions] = {};
  u32 m_dwPartitionEnd[kPartitions] = {};
  u32 m_dwPartitionLength[kPartitions] = {};
  u32 m_dwPartitionSize[kPartitions] = {};
  u32 m_dwBadBlocksInPartition[MAX_SOCKET_NUM][kPartitions] = {};
  const char* m_pszStartSF[kPartitions] = {};
  const char* m_pszEndSF[kPartitions] = {};
  const char* m_pszLengthSF[kPartitions] = {};
  s32 m_dwMaxPartitions = 0;
  bbm::HostArray<u16> m_pSpecialBBMark;
  bbm::HostArraySet<u32> m_dwBlockMap;

  u32 m_dwFwStartBlock = 8;
  u32 m_dwDbbtCreate = 0;
  u32 m_dwFcbCopies = 4;
  u32 m_dwDbbtCopies = 4;
  u32 m_dwDbbtLastPartition = 0;
  u32 m_dwDbbtLastBlock = 0;
  u32 m_dwChipIdProgramming = 0;
  u32 m_dwChipIdBlock = 4096;
  u8 m_abChipIdSignature[kSignatureBytes];
  u32 m_dwDebugLevel = 1;

  bbm::HostArraySet<u8> m_pPageBuf;
  bbm::HostArraySet<u8> m_pDbbtHeaderPage;
  bbm::HostArraySet<u8> m_pDbbtListPage;
  bbm::HostArray<u8> m_pDbbtImagePage;

  bbm::HostArray<u8> m_pTableBBInfo;
  s32 m_iDbbtFound = -1;
  u32 m_dwDbbtCount[MAX_SOCKET_NUM] = {};  // byte 18 of the socket's header
  // The read-back of the generated form: N of the socket's header (none:
  // 0xFFFFFFFF), and whether a header and the list were found.
  u32 m_dwDbbtListCount[MAX_SOCKET_NUM] = {};
  bool m_bDbbtHeader[MAX_SOCKET_NUM] = {};
  bool m_bDbbtList[MAX_SOCKET_NUM] = {};
  // A socket whose list is too long for its page gets no DBBT pages.
  bool m_bDbbtRefused[MAX_SOCKET_NUM] = {};

  // Codec work areas, taken and returned as the boot ROM's codec set-up
  // does; the library codec needs none of them.
  bbm::HostArray<u8> m_pTableArea[kTableAreas];
  bbm::HostArray<u8> m_pDataBits;
  bbm::HostArray<u8> m_pDataP[kUnitAreas];
  bool m_bBchReady = false;

  // Kept per object.
  bool programming = false;
  u32 once = 0;
  bool m_bNoSocketLeft = false;
  char m_szLogBuf[200] = {};
  qmp::SettingNameStore m_SettingNames = {};

 private:
  qmp::QmpPartitionTable Table();
  gmpf::PartitionRules Rules();
  void Post(const char* fmt, ...) PRINTF_LIKE(2, 3);
  bool Listed(u32 s, u32 b) const;
  bool SettingsRead(gmpf::MarkSettings& marks);
  void SignatureRead();
  bool CodecAreasTake();
  bool PartitionsRead();
  // Socket s gets no data for logical block blk outside the boot area.
  bool NoData(u32 s, u32 blk) const;
  // The FCB page's checks; false when it raised.
  bool FcbCheck(const u8* page, u32 blk, u32 page_no);
  void ChipIdPages(u32 blk, u32 page, const u8* window, u8* data[4]);
  // The list entries of a list page read back; true when the page is one.
  bool ListRead(u32 s, const u8* page, int idx);
};
