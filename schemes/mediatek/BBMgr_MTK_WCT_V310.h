// BBMgr_MTK_WCT_V310: "MTK WCT/SE2/CS5 Style V310", the MediaTek FDM 5.0
// layout that the image itself describes in its IM file (MtkImFile): boot
// regions, code images with a replacement area, and FS disks with per-group
// spare blocks.
//
// Per socket:
//   logical 0            the highest good block: the re-mark block, whose
//                        page 0 carries the re-mark text and value
//   boot region 0        physical blocks from 0 up, bad ones skipped
//   later regions, code  phyBlkIdx entries from a cursor, bad ones skipped;
//                        image 0 replaces a bad block from behind its
//                        2 x normal-CBR area; a reserve fixes the span
//   FS data blocks       their own entry, or the next good spare of its group
//                        (the disk's table then records the spare)
//   FS table blocks      group-0 entries from the end of the disk's list
//
// Pages: every page but the re-mark block's goes out in the controller's
// sector layout (528-byte units: 512 main bytes + 16 spare bytes). The pages
// through which the target finds its data (layout, CBR, code list, space,
// code maps and replaced FS tables) are rebuilt per socket and get a fresh
// BCH code per unit; the others keep the image's spare bytes.
//
// Detection (page-check style): page 0 bytes 512..513 against 0xFFFF and
// the re-mark value; walked from the top, an erased block means a fresh
// device, a re-mark block a programmed one, whose marks the engine then uses
// (the re-mark block counted good). Fresh and programmed devices in one job
// fail the programmed ones.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/mediatek/MtkImFile.h"
#include "schemes/partition/BBMgr_Qualcomm.h"

inline constexpr char kMtkWctV310File[] = "..\\BBMgr_MTK_WCT_V310.cpp";

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
 public:
  enum : u32 {
    kUnmapped = 0xFFFFFFFFu,
    kUnitBytes = 528,  // one sector unit: 512 main + 16 spare bytes
    kUnitMain = 512,
    kUnitSpare = 16,
    kBiOffset = 512,  // byte of both mark checks in page 0
    kRmarkMax = 512,  // longest re-mark text: the value follows at 512
    kSpaceWords = 68,
    kMaxGroups = 8
  };
  // Pages of one region or code image on one socket.
  struct PageRec {
    u32 first;  // first page
    u32 end;    // regions: first page after the span; code images: last page of the span
    u32 used;   // last page used
  };

  BBMgr_MTK_WCT_V310(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                     u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                     u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                     u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return 1; }  // the page-check scan
  int BB_MarkQueryPage(int idx, int blk, int& page, u16* values, u16* masks) override;
  int BB_MarkAnalyzePageResult(int idx, int blk, u16* status) override;
  int BB_MarkGetNumPages(int /*blk*/) override { return 2; }
  int BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_MTK_WCT_V310() override;
  using BBMgr_Skip::BlockNumTranslate;

  // size bytes of the image from offset (see MtkImFile::GetImageData).
  void GetImageData(u64 offset, u8* buf, u32 size, bool main_only, bool swap16, bool swap32) {
    m_im.GetImageData(offset, buf, size, main_only, swap16, swap32);
  }

  // ---- placement of socket s; false: the socket cannot be placed ----
  bool MakeLastGoodBlockTable(u32 s);
  bool MakeBootRemapTable(u32 s);
  bool MakeCodeRemapTable(u32 s);
  bool MakeFSRemapTable(u32 s);
  // More taken blocks among e's block numbers than its reserve (0: no limit).
  bool BadBlockOverNum(u32 s, const MtkImFile::Entry& e);

  // Selects or leaves out [first, first + count) in the program map.
  void EnableBlocks(u32 first, u32 count) {
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, first, count, true);
  }
  void DisableBlocks(u32 first, u32 count) {
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, first, count, false);
  }
  // The image page src (main, then spare) into the sector layout at dst.
  void ConvertFormat(u8* dst, const u8* src) const;

  // ---- codecs ----
  static void make_ecc_512_4bit_v31(u8* unit);
  void BCHECC_Init(int t, int data_bytes, int spare_bytes, int covered_spare_bytes);
  bool BCHECC_Encode(char* bits);
  void BCHECC_DeInit() {}

  // ---- byte order ----
  static u32 SwapEndian(u32 v) {
    return v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24;
  }
  static u16 SwapEndian(u16 v) { return (u16)(v >> 8 | v << 8); }
  // The two 16-bit halves exchanged on a 16-bit bus; unchanged otherwise.
  u32 SwapWordEndian(u32 v) const { return m_dev_word_size == 2 ? (v >> 16 | v << 16) : v; }
  // The bytes of each pair of n (even) bytes exchanged.
  void SwapBuff(u8* buf, u32 n) { BBMgr_SwapEndian(buf, n, nullptr, 16); }
  // Each 4-byte group of n (a multiple of 4) bytes reversed.
  void SwapEndianBuff(u8* buf, u32 n) { BBMgr_SwapEndian(buf, n, nullptr, 32); }

  const MtkImFile& Im() const { return m_im; }
  u16 RmarkValue() const { return m_GoodBi[1]; }
  const char* RmarkPattern() const { return m_RmarkPattern; }
  u32 MapEntry(u32 s, u32 l) const {
    return m_dwBlockMap[s] && l < m_dev_blocks ? m_dwBlockMap[s][l] : kUnmapped;
  }
  u32 PlaceOf(u32 s, u32 l) const {
    return m_BlkIdx[s] && l < m_dev_blocks ? m_BlkIdx[s][l] : kUnmapped;
  }

 private:
  // A 32-bit field of a generated page: little-endian on a byte-wide bus,
  // two bus words (low half first) on a 16-bit one.
  void Put32(u8* p, u32 v) const;
  u32 Get32(const u8* p) const;
  // A 16-bit value of a mapping table: little-endian, or one bus word.
  void Put16(u8* p, u16 v) const;
  // Posts "Not enough blocks on SKT %d \n"; false.
  bool NotEnough(u32 s);
  // Moves the phyBlkIdx cursor c past the entries taken on socket s; phys =
  // the entry's block. At the end of the list: NotEnough.
  bool NextGoodEntry(u32 s, u64& c, u32& phys);
  void ClearSocket(u32 s);
  void ReadSettings();
  // Socket s's version of image page (blk, page) in m_WorkPage; false when
  // the page is not rebuilt for s.
  bool BuildPage(u32 s, u32 blk, u32 page, const u8* src);
  void BuildBrlyt(u32 s);
  void BuildCodeList(u32 s);
  void BuildSpace(u32 s);
  bool BuildCodeMap(u32 s, u32 image, u32 page);
  bool BuildFsTable(u32 s, u32 blk, u32 page);
  // Page page of the re-mark block: page 0 the text and value, others erased.
  void BuildRemark(u8* dst, u32 page) const;
  // The BCH code of every unit of a converted page.
  void CodeUnits(u8* page);
  // The FS disk whose table blocks hold blk, or -1.
  int TableDiskOf(u32 blk) const;

  u16 m_GoodBi[2] = {0xFFFF, 0x1234};  // the erased value, the re-mark value
  bbm::HostArray<u8> m_BiCheck[2];     // per check and block: sockets that differ
  char* m_RmarkPattern = nullptr;      // host memory, freed by the destructor
  bbm::HostArraySet<u32> m_dwBlockMap;
  bbm::HostArraySet<u32> m_BlkIdx;
  bbm::HostArraySet<u8> m_BlkTaken;
  bbm::HostArraySet<u8> m_PageBuf;
  bbm::HostArray<u8> m_WorkPage;
  MtkImFile m_im;  // the IM data
  bbm::HostArraySet<PageRec> m_RegionRec;
  bbm::HostArraySet<PageRec> m_CodeRec;
  u32 m_BootArea[4][2] = {};
  u32 m_CodeArea[4][3] = {};
  bbm::HostArraySet<u32> m_FsTableBytes;
  // BCHECC_Init's figures for BCHECC_Encode.
  int m_bch_t = 4, m_bch_data = 512, m_bch_spare = 16, m_bch_covered = 8;
};
