// MtkWctLayout: the MediaTek WCT layout of code partitions and a file-system
// (FS) area, one body for the WCT schemes; a variant descriptor names what
// each scheme does differently. FMD 4 keeps the FS area in regions of 256
// blocks; FMD 5 takes the regions the image describes.
//
// Settings (partitions numbered from 0): "FMD Version", "ECC Version",
// "Feature set" (F = low two bits), "Map Table Offset" (M, an image byte);
// F = 1: "Ex-Header Block", "Ex-Header Addr"; F = 2, 3: "FielSystem Start
// Block" (-1: no FS area), "FielSystem Start Physical Block",
// "FileSystem Physical number of Blocks"; "Max Partitions" N, then per
// partition "MTK Partition %d Start", "Size", "Attribute", "Max Blks".
//
// Image (logical) blocks, with L FS blocks and R = physical FS blocks / 256
// regions, T = FS start + L:
//   0 .. Start(0)-1        header blocks, never programmed
//   code partitions        at their Start; the gaps after them stay out
//   FS start .. T-1        the L FS blocks
//   T .. T+R-1             one pattern block per region; above: out
//   FMD 5: the FS regions the image describes (their head blocks out);
//   the blocks past the regions stay out as well
// The map table at M: the u32 L, then the L region-table values; the page
// just below M is the pattern page.
//
// Code area on each socket, by F:
//   3  logical b at the (b - Start(0))-th good block from block 0
//   2  the same up to the first partition from index 2 with a Max Blks;
//      from there each partition starts at the block its predecessor's
//      Max Blks (or its end) sets, bad blocks skipped
//   1  as 2 from index 4, with five blocks left free before partition 3;
//      FMD 4 serves no socket in this format
// FS area: region j is physical FS start + 256j; its first good block takes
// pattern block j, then the FS blocks its region-table values name.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/mediatek/MtkPartitionScheme.h"
#include "schemes/partition/BBMgr_Qualcomm.h"


// One FS region of FMD 5 as its header in the image gives it.
struct MtkFdm5Region {
  u32 first;       // image block of the header
  u32 head;        // RegionHeadBlkNum: head blocks, never programmed
  u32 groups;      // GroupNum, 1..8
  u32 entries;     // PhysicalBlkNum
  u32 data;        // DataBlknum
  u32 rvd_start;   // RvdBlkStartAddr
  u32 table_size;  // mapping_table_size
  u32 entry0;      // index of its first entry in the scheme's entry store
  bool first_part;  // a region of the first FS partition
};

// One replaced FS data block of a socket.
struct MtkWctRemapRecord {
  u8 region;
  u16 data_index;
  u8 group;
  u16 next_row;
  u16 row;
};

// The mapping-table block of an FMD 5 region.
struct MtkWctRemapBlock {
  u32 log_blk_num;
  u32 mapping_table_size;
};

// What a WCT scheme does differently from the first one.
struct MtkWctVariant {
  const char* file;  // the scheme's source file name, carried by its errors
  bool traces;       // writes its debug-channel lines
  // Attribute 0x80 marks a final B-Image, which a U-Image may precede; the
  // B-Image and that U-Image stand in the space page's slot and out of the
  // FOTA pages' entries; a last U-Image is an ordinary partition.
  bool b_image;
  // FMD 5: attribute 0x40 rotates a code partition's blocks by one after it
  // is mapped, and gives it block-map pages in F = 1.
  bool rotate;
  // Each ex-header copy is patched in its own block's pages when they are
  // asked for (page a + 1 only when the ex-header runs into it), and the
  // boot page reads and patches it afresh; one work buffer, no ex-header
  // step after mapping.
  bool ex_header_in_place;
  // The replacement records are cleared for each new device set instead of
  // by each mapping.
  bool records_per_device_set;
  // Initialize applies the job flags once per code partition and once at
  // the end only.
  bool fewer_applies;
};

class MtkWctLayout : public BBMgr_Qualcomm {
 public:
  enum : u32 {
    kPartitions = 16,
    kAbsent = 0xFFFFFFFFu,
    kUnmapped = 0xFFFFFFFFu,
    kFmd5 = 0x500,
    kAttrFsStart = 0x04,
    kAttrUImage = 0x10,
    kExHeaderBytes = 128,
    kAttrRotate = 0x40,
    kAttrBImage = 0x80,
  };

  MtkWctLayout(const MtkWctVariant& variant, u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
               u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p,
               u8 dev_width, u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
               u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~MtkWctLayout() override;
  using BBMgr_Skip::BlockNumTranslate;

  // 1 when no socket is left.
  int FMD4MapBlocks();
  int FMD5MapBlocks();
  // Reads, checks and records the FMD 5 regions and their entry lists;
  // false when it raised.
  bool MakeFSData();
  // The spare layouts in form B ("ECC Version" 2: the second) and their
  // codecs.
  void SetSpareAreaValues(const u8* data, u8* spare, bool special, int value);
  void SetSpareAreaValues_Ver2(const u8* data, u8* spare, bool special);
  static void GetECCVal(const u8* data, u8* out);
  static void make_ecc_256_ECC2(u8* out, const u8* data);
  static void make_ecc_8_ECC2(u8* out, const u8* data);
  // The generated pages, into a copy of the image page.
  void MakeListPage(u8* page, int skt);
  void MakeMappingTablePage(u8* page, int skt, int pg, u8 region);
  void MakeSpacePage(u8* page, int skt);
  // Reads the 128-byte ex-header of block m_ex_header0 into out (pairs
  // exchanged on a 16-bit device); false when it raised.
  bool GetExtBlkData(u8* out);
  // The sockets' patched ex-headers (F = 1), after each mapping.
  void MakeExHeaderPage();
  // Patches one 128-byte ex-header for socket skt: V(lo + k) at 32 + 4k
  // while lo + k <= hi, V(hi) at 72, with lo = Start(1) (0 when the first
  // copy is block 0) and hi = Start(1) + Size(1) - 1.
  void MakeExHeaderPage(u8* header, int skt);
  // Entry i of the FMD 5 code-block table (i below its length).
  u32 GetBlkDataInFile(u32 i) const;
  // The little-endian u32 at image byte base + 4j (pairs exchanged first on
  // a 16-bit device); false on a short read.
  bool GetPhyBlkForFS(u32 base, u32 j, u32* value);
  // The family's byte-order helpers.
  static u32 SwapEndian(u32 v) { return MtkPartitionScheme::SwapEndian(v); }
  static u16 SwapEndian(u16 v) { return MtkPartitionScheme::SwapEndian(v); }
  // Exchanges the two bytes of every 16-bit pair of n bytes.
  static void SwapBuff(u8* buf, u32 n);

  const MtkWctVariant& m_v;
  u32 Feature() const { return m_Feature & 3u; }
  bool Feature1() const { return Feature() == 1; }
  bool Fmd5() const { return m_FMDVersion == kFmd5; }
  u32 MapEntry(u32 s, u32 logical) const {
    return m_dwBlockMap[s] && logical < m_dev_blocks ? m_dwBlockMap[s][logical] : kUnmapped;
  }

  u32 m_dwPartitionStartBlock[kPartitions] = {};
  u32 m_dwPartitionSize[kPartitions] = {};
  u32 m_dwPartitionAttribute[kPartitions] = {};
  u32 m_dwPartitionMaxblocks[kPartitions] = {};
  u32 m_ECCVersion = 0;
  u32 m_FMDVersion = 0;
  u32 m_Feature = 0;
  u32 m_num_code_partitions = 0;
  u32 m_num_fs_partitions = 0;
  u32 m_MapTableOffset = 0;
  bbm::HostArraySet<u32> m_dwBlockMap;
  bbm::HostArraySet<u32> m_dwRemapIdx;
  bbm::HostArraySet<u8> m_PageBuf;
  bbm::HostArray<u8> m_pattern_data;
  bbm::HostArraySet<u8> m_ExHeaderBuf;
  u32 m_FS_Start_L = kAbsent;
  u32 m_FS_Start_P = 0;
  u32 m_FS_Phy_Blocks = 0;
  u16 m_region_num = 0;
  u32 m_logical_blk_num = 0;
  bbm::HostArraySet<u32> m_BadBlksInRegion;
  bool m_bFSUsed = false;
  u16 m_ex_header0 = 0;
  u16 m_ex_header1 = 0;
  u32 m_ex_addr = 0;
  bbm::HostArraySet<MtkWctRemapRecord> m_FsRemapRecords;
  bbm::HostArray<MtkWctRemapBlock> m_logical_remap_blk;
  // Records written per socket.
  u32 m_num_records[4] = {0, 0, 0, 0};
  // The L region-table values as read (little-endian words).
  bbm::HostArray<u8> m_fs_table;
  // FMD 5: the code-block table (little-endian words), the regions and
  // their entry lists.
  bbm::HostArray<u8> m_code_table;
  u32 m_code_table_len = 0;
  bbm::HostArray<MtkFdm5Region> m_regions;
  bbm::HostArray<u32> m_region_entries;
  // F = 1 (a B-Image variant): the U-Image before a final B-Image, -1 when
  // there is none.
  s32 m_UImageIdx = -1;

 protected:
  // FMD 5: every socket's replacement records cleared.
  void RecordsClear();

 private:
  bool ReadSettings();
  bool CheckPartitions();
  // F = 1: U-Images and B-Images only where the variant allows them.
  bool CheckCodeImages();
  bool CheckFsArea();
  bool AllocBuffers();
  bool ReadCodeTable();
  // Main-area bytes [x, x + len) of the image (one spare area skipped per
  // page passed) into dst.
  bool ImageMainRead(u64 x, u8* dst, u32 len, const char* text);
  // The socket lists block b as bad.
  bool Listed(u32 s, u32 b) const;
  // Code partitions 1.. of socket s by the code-block table; false (why
  // set) when the table runs out.
  bool TableCodeMap(u32 s, char* why, size_t why_len);
  // The FS regions of socket s with their replacement records; false (why
  // set) when the socket cannot hold them.
  bool RegionsRemap(u32 s, char* why, size_t why_len);
  void JobMapsSet();
  void RecordClear(u32 s);
  // Image bytes [off, off + len) into dst; false (553 with text) when short.
  bool ImageRead(u64 off, u8* dst, u32 len, const char* text);
  u32 PatternFirst() const { return m_FS_Start_L + m_logical_blk_num; }
  // Socket s is still in the job.
  bool Active(u32 s);
  // Fails socket s with the line; false when no socket is left.
  bool SocketRefuse(u32 s, const char* text);
  // The code area of socket s by F; false (why set) when a fixed-span
  // partition does not fit. *v: the physical block the first loop reached.
  bool CodeMap(u32 s, u32* v, char* why, size_t why_len);
  // A block Initialize took out of the program job.
  bool LeftOut(u32 blk) const;
  // FMD 5: a block from the FS start on that lies in no FS region and no
  // code partition, so no logical block of the layout is mapped there.
  bool OutsideFsRegions(u32 blk) const;
  static u32 GoodBlockFrom(BadBlockMgr& m, u32 s, u32 first, u32 nth);
  // V(x): the physical block (FMD 4) or the table index (FMD 5).
  u32 V(u32 s, u32 logical) const;
  void SpareApply(u8* page, bool special, int value);
  enum PAGE_KIND_E {
    PAGE_IMAGE,
    PAGE_BOOT,
    PAGE_PATTERN,
    PAGE_MAP_TABLE,
    PAGE_LIST,
    PAGE_FOTA_HEADER,
    PAGE_SPACE,
    PAGE_EX_HEADER,
    PAGE_BLOCK_MAP
  };
  // The last code partition is a U-Image (the first variant: listed in the
  // slot only), or a B-Image (the B-Image variant, F = 1).
  bool UImageLast() const;
  bool BImageLast() const;
  // The code partitions the FOTA pages list: n, less a final B-Image.
  u32 FotaLimit() const;
  // m_UImageIdx names a U-Image inside the listed range.
  bool UImageValid() const;
  void ExHeaderPageBuild(u32 s, u32 page, u8* buf);
  // Which page (blk, page) is; which: region or partition.
  PAGE_KIND_E PageKind(u32 blk, u32 page, u32* which) const;
  void BootPageBuild(u32 s, u8* buf);
  void BlockMapPageBuild(u32 s, u32 part, u32 page, u8* buf);
  void RaiseText(u32 code, u16 line, const char* fmt, u32 a, u32 b = 0);
  // Sockets failed in this scan; they keep an unmapped map.
  u8 m_failed = 0;
};
