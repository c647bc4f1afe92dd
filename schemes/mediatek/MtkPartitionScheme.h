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
// The partition settings are checked so that every map index, job-map
// block and physical block stays inside the device, and the region table
// is checked per socket: a value the socket's regions cannot hold fails
// that socket.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/mediatek/MtkSpareLayout.h"
#include "schemes/partition/BBMgr_Qualcomm.h"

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

  // file: the scheme's source file name, which its errors carry.
  MtkPartitionScheme(const char* file, u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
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

  // The first layout in form A over a page of this device.
  bool SpareLayoutApply(const u8* data, u8* spare, bool special, int value) const;

  const char* const m_file;
  u32 m_PartStart[kPartitions] = {};
  u32 m_PartSize[kPartitions] = {};
  u32 m_PartCodeFlag[kPartitions] = {};
  u32 m_PartMFlag[kPartitions] = {};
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
  void PatternPlace(u32 s, u32 region);
  u32 GoodBlockFrom(u32 s, u32 first, u32 nth);

  // Generated pages, into buf (a copy of the image page).
  void BootPageBuild(u32 s, u8* buf);
  void PartitionPageBuild(u32 s, u8* buf);
  void BlockMapPageBuild(u32 s, u32 part, u32 page, u8* buf);
  void PatternPageBuild(u32 s, u32 region, u8* buf);
  // Which page to build for (blk, page): 0 none, else the kind.
  enum PAGE_KIND_E { PAGE_IMAGE, PAGE_BOOT, PAGE_PATTERN, PAGE_TABLE, PAGE_BLOCK_MAP };
  PAGE_KIND_E PageKind(u32 blk, u32 page, u32* which) const;
};
