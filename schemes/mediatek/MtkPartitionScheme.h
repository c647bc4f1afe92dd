// MtkPartitionScheme: the body of the MediaTek partition schemes. The image
// starts with code partitions and ends with a file-system (FS) area that the
// target's flash driver manages in regions of 256 blocks.
//
// Image (logical) blocks, for k code partitions, L = m_logical_blk_num FS
// blocks and R = m_region_num regions, P = m_FS_Start + L:
//
//   0 .. m_FS_Start-1        code partitions at their Start blocks, and gaps
//   m_FS_Start .. P-1        the L logical FS blocks
//   P .. P+R-1               one pattern block per region
//   P+R                      the region table: L little-endian u32, value l
//                            names the region of FS block l (cumulative
//                            capacity); read, never programmed
//
// Each socket:
//   code area   logical i at the (i+1)-th good block from block 0
//   region j    physical m_FS_Start + 256j .. + 255: its first good block is
//               the pattern block, then at most 244 - (bad blocks in the
//               region) FS blocks, so that eleven good blocks stay free
//
// Generated pages, built per socket from a copy of the image page (every
// byte not named keeps the image's value; numbers little-endian):
//   boot page        logical 0 page 0: eight 64-byte records, each with the
//                    low 16 bits of the physical blocks of logical 1..6 (0
//                    for j >= Size of partition 1) at record bytes 50..61
//   partition page   last page of logical Start of partition 2: for
//                    partition j+1 (j = 1..10) the u32 physical start at
//                    16j-8 (j < k, else 0) and "ENFB" at 16j-4 when its
//                    MFlag is 1; u16 k - 1 at 160
//   block-map pages  page p of logical Start of a code partition with
//                    CodeFlag 1 and MFlag 1, while p * E <= Size (E = main
//                    words / 4): the u32 physical blocks of logical
//                    Start + 1 + pE + n, for pE + n < Size
//   pattern page     page 0 of pattern block j: V = bad blocks in the
//                    region + 12 at main bytes 64 and 320
// Their spares take the first MediaTek spare layout in form A: a normal
// page, or a special page with value V for the pattern page.
//
// The family members differ by a MtkFamilyRule: which setting carries the
// mark and which L, whether MRFlag 2 marks "RESB", the width of the count
// at 160, and for a versioned member "Version" (2: the second spare layout,
// no value on pattern pages) and "Feature set" (bit 0 clear: the FOTA
// layout). FOTA layout, k code partitions, m the first partition from 3
// with a nonzero Max blocks (k + 1 without one):
//   logical below Start(m)   skip-mapped from block 0 as above
//   partition p = m..k       from base(p) upward, bad blocks skipped:
//                            phys(Start(p-1)) + Max blocks(p-1), or the
//                            block after phys of p-1's last block when 0
//   gaps between them        out of the job, read back as erased
//   logical Start(2), page 0 header: "MTK_FOTA_SUPER_BLOCK_HEADER_V01" at
//                            0..30, the image's spare
//                     page 1 space: u32 k-2 at 4, per partition 3..12 from
//                            8 and 13..16 from 144 (first, last, span end),
//                            FF at 128..143, 0 at 192..267, word sum at 268
//                     page 2 list: for partitions 3..12 the first block at
//                            16e-8 and the mark at 16e-4, u32 k-2 at 160
// A partition that runs into the next base or into the FS area fails its
// socket.
//
// The partition settings are checked so that every map index, job-map
// block and physical block stays inside the device, and the region table
// is checked per socket: a value the socket's regions cannot hold fails
// that socket.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/mediatek/MtkPages.h"
#include "schemes/mediatek/MtkSpareLayout.h"
#include "schemes/partition/BBMgr_Qualcomm.h"

// What the members of the family differ in, read like a data sheet.
struct MtkFamilyRule {
  // The per-partition setting that holds the table mark (1: "ENFB" and
  // block-map pages; 2: "RESB" when resb_mark).
  const char* mark_field;
  // The per-partition setting that holds the FS partition's L; null: the
  // mark field holds it.
  const char* fs_field;
  bool resb_mark;
  // Width of the code-partition count at partition-page byte 160: 2 or 4.
  u32 count_bytes;
  // "Version" and "Feature set" follow the partition settings.
  bool versioned;
  // The layout traces (the translation's line is always written).
  bool traces;
};

class MtkPartitionScheme : public BBMgr_Qualcomm {
 public:
  enum : u32 {
    kPartitions = 16,
    kRegionBlocks = 256,
    kRegionCapacity = 244,  // logical FS blocks a clean region takes
    kPatternBase = 12,      // a pattern page's value is the region's bad blocks + 12
    kBootRecords = 8,
    kBootEntries = 6,
    kTableEntries = 10,
    kUnmapped = 0xFFFFFFFFu,
    kAbsent = 0xFFFFFFFFu
  };

  // The rule of the defining member: MFlag marks and holds L, u16 count.
  static constexpr MtkFamilyRule kFileTransRule = {"MFlag", nullptr, false, 2, false,
                                                     true};

  // file: the scheme's source file name, which its errors carry.
  MtkPartitionScheme(const char* file, u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                     u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p,
                     u8 dev_width, u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                     u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset,
                     const MtkFamilyRule& rule = kFileTransRule);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~MtkPartitionScheme() override;
  using BBMgr_Skip::BlockNumTranslate;

  // Builds m_dwBlockMap and m_BadBlksInRegion for the sockets not in skip
  // (bit s); 1 when a refusal left no socket.
  int MapBlocks(u16 skip = 0);
  bool IsPartitionUsed(u32 index) const { return m_PartStart[index] != kAbsent; }
  static u32 SwapEndian(u32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  }
  static u16 SwapEndian(u16 v) { return (u16)((v >> 8) | (v << 8)); }

  // The first layout in form A over a page of this device ("Version" 2 of
  // a versioned rule: the second layout, which takes no value).
  bool SpareLayoutApply(const u8* data, u8* spare, bool special, int value) const;

  const char* const m_file;
  const MtkFamilyRule& m_rule;
  u32 m_PartStart[kPartitions] = {};
  u32 m_PartSize[kPartitions] = {};
  u32 m_PartCodeFlag[kPartitions] = {};
  // The mark setting of each partition (MFlag, or MRFlag).
  u32 m_PartMFlag[kPartitions] = {};
  // The FS-count setting of a rule with fs_field (Max blocks), else 0.
  u32 m_PartMaxBlocks[kPartitions] = {};
  // "Version" and "Feature set" of a versioned rule, else 0.
  u32 m_Version = 0;
  u32 m_FeatureSet = 0;
  // The firmware-update (FOTA) layout of a versioned rule ("Feature set"
  // bit 0 clear): code partitions from m_FotaFirst on (the first from
  // partition 3 with a nonzero Max blocks, else m_Codepart_num) start at a
  // base set by the partition before them; the gaps between them stay out
  // of the job; partition 2's pages 0..2 are the FOTA header, space and
  // list pages.
  bool m_bFota = false;
  u32 m_FotaFirst = 0;
  bbm::HostArray<u32> m_dwBlockMap[4];
  u8* m_PageBuf[4] = {nullptr, nullptr, nullptr, nullptr};
  u32 m_Codepart_num = 0;
  u32 m_FS_Start = 0;
  u32 m_region_num = 0;
  u32 m_logical_blk_num = 0;
  u32* m_BadBlksInRegion[4] = {nullptr, nullptr, nullptr, nullptr};
  bool m_bFSUsed = false;

 protected:
  mtkspare::SpareGeometry SpareGeometryGet() const;
  // First block after the last code partition (0 without one).
  u32 CodeEnd() const;
  // First pattern block: m_FS_Start + L.
  u32 PatternFirst() const { return m_FS_Start + m_logical_blk_num; }
  // The blocks Initialize took out of the job (read back as erased).
  bool LeftOut(u32 blk) const;
  void RaiseText(u32 code, u16 line, const char* fmt, u32 arg);

 private:
  void ReadSettings();
  void FindFsArea();
  void CheckLayout();
  void JobMapsSet();
  // Reads the L region-table values into a heap buffer (null when L is 0);
  // raises 553 on a short read.
  u8* RegionTableRead();
  // Listed bad blocks of socket s in [first, end).
  u32 ListedIn(u32 s, u64 first, u64 end) const;
  // Fails socket s with the line text; true while sockets are left.
  bool SocketRefuse(u32 s, const char* text);
  // Places socket s's FS and pattern blocks by the region table; false,
  // with the refusal's line in why, when a value does not fit the socket.
  bool MapRegions(u32 s, const u8* table, char* why, size_t why_len);
  // The nth good block at or above first on socket s (the skip walk).
  static u32 GoodBlockFrom(BadBlockMgr& m, u32 s, u32 first, u32 nth);

  // Generated pages, into buf (a copy of the image page).
  void BootPageBuild(u32 s, u8* buf);
  void PartitionPageBuild(u32 s, u8* buf);
  void BlockMapPageBuild(u32 s, u32 part, u32 page, u8* buf);
  void PatternPageBuild(u32 s, u32 region, u8* buf);
  // Which page to build for (blk, page): 0 none, else the kind.
  enum PAGE_KIND_E {
    PAGE_IMAGE,
    PAGE_BOOT,
    PAGE_PATTERN,
    PAGE_TABLE,
    PAGE_BLOCK_MAP,
    PAGE_FOTA_HEADER,
    PAGE_FOTA_SPACE,
    PAGE_FOTA_LIST
  };
  void FotaCheck();
  // Places the fixed-span partitions of socket s; false, with the refusal
  // in why, when one runs into the next or past the code area.
  bool FotaPlace(u32 s, char* why, size_t why_len);
  // A block between two fixed-span partitions.
  bool FotaGap(u32 blk) const;
  void FotaSpacePageBuild(u32 s, u8* buf);
  void FotaListPageBuild(u32 s, u8* buf);
  // Marks "ENFB" (flag 1) or, with resb_mark, "RESB" (flag 2) at at.
  void MarkPut(u32 flag, u8* at) const;
  mtkpage::MARK_E MarkOf(u32 flag) const;
  PAGE_KIND_E PageKind(u32 blk, u32 page, u32* which) const;
};
