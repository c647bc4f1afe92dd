// MtkPartitionScheme: settings and their checks, the job maps, the code-area
// skip and the region walk, translation, and the generated pages.
#include "schemes/mediatek/MtkPartitionScheme.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/mediatek/MtkPages.h"
#include "schemes/mediatek/MtkPlacement.h"

namespace {

const char kMapRefused[] = "No enough memory for block map";
const char kRegionReadFailed[] = "Region table read failed.";
const u8 kEnfb[4] = {0x45, 0x4E, 0x46, 0x42};  // "ENFB"
const u8 kResb[4] = {0x52, 0x45, 0x53, 0x42};  // "RESB"

}  // namespace

MtkPartitionScheme::MtkPartitionScheme(const char* file, u32 dev_blocks, u32 img_blocks,
                                       u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
                                       u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                       u32 die_avail_start, u32 die_data_start,
                                       u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                       u32 bbmark_offset, const MtkFamilyRule& rule)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                     flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                     die_data_end, dev_avail_size, bbmark_offset),
      m_file(file),
      m_rule(rule) {}

MtkPartitionScheme::~MtkPartitionScheme() {
  // The block maps go back to the host with their owners.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_dwBlockMap[s].Free();
    delete[] m_PageBuf[s];
    m_PageBuf[s] = nullptr;
    delete[] m_BadBlksInRegion[s];
    m_BadBlksInRegion[s] = nullptr;
  }
}

void MtkPartitionScheme::RaiseText(u32 code, u16 line, const char* fmt, u32 arg) {
  char text[96] = "";
  TextAppend(text, sizeof text, fmt, (int)arg);
  Raise(code, line, m_file, text);
}

mtkspare::SpareGeometry MtkPartitionScheme::SpareGeometryGet() const {
  return mtkspare::SpareGeometry{mtkspare::FORM_A, m_page_size, m_dev_word_size, m_spare_sz_bytes,
                                 false};
}

bool MtkPartitionScheme::SpareLayoutApply(const u8* data, u8* spare, bool special,
                                          int value) const {
  if (m_rule.versioned && m_Version == 2)
    return mtkspare::SecondLayout(SpareGeometryGet(), data, spare, special);
  return mtkspare::FirstLayout(SpareGeometryGet(), data, spare, special, value);
}

// ---- Initialize ----

void MtkPartitionScheme::Initialize() {
  BadBlockMgr::Initialize();
  const u32 need = mtkspare::NeededSpare(SpareGeometryGet());
  if (m_spare_sz_bytes < need) {
    RaiseText(552, __LINE__, "MTK spare layout needs %d spare bytes", need);
    return;
  }
  // The boot page's records fill the first 512 main bytes.
  if (m_mainarea_sz_bytes < kBootRecords * 64) {
    RaiseText(552, __LINE__, "MTK pages need a main area of %d bytes or more", kBootRecords * 64);
    return;
  }
  ReadSettings();
  FindFsArea();
  if (m_rule.traces)
    dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n",
              (int)m_region_num, (int)m_logical_blk_num, (int)m_Codepart_num);
  CheckLayout();

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s])
      m_dwBlockMap[s].Alloc(m_flashapi_p, m_dev_blocks, kMapRefused, __LINE__, m_file, 0xFF);
    if (m_PageBuf[s] == nullptr) {
      m_PageBuf[s] = new u8[m_page_sz_bytes];
      memset(m_PageBuf[s], 0xFF, m_page_sz_bytes);
    }
    if (m_bFSUsed && m_BadBlksInRegion[s] == nullptr)
      m_BadBlksInRegion[s] = new u32[m_region_num > 0 ? m_region_num : 1]();
  }
  JobMapsSet();
}

void MtkPartitionScheme::ReadSettings() {
  const char* const fields[5] = {"Start", "Size", "CodeFlag", m_rule.mark_field, m_rule.fs_field};
  u32* const dest[5] = {m_PartStart, m_PartSize, m_PartCodeFlag, m_PartMFlag, m_PartMaxBlocks};
  const u32 count = m_rule.fs_field != nullptr ? 5 : 4;
  for (u32 n = 0; n < kPartitions; ++n) {
    for (u32 f = 0; f < count; ++f) {
      char name[48];
      snprintf(name, sizeof name, "MTK Partition %d %s", (int)(n + 1), fields[f]);
      SFValueGetPrivate(name, &dest[f][n], __LINE__, m_file);
      if (f == 2) bbm::SettingRangeCheck(m_flashapi_p, name, m_PartCodeFlag[n], 0, 1, __LINE__, m_file);
    }
    if (m_PartStart[n] != kAbsent && m_PartStart[n] > m_dev_blocks) {
      Raise(553, __LINE__, m_file, "Partition Address exceeds device size.");
      return;
    }
  }
  if (m_rule.versioned) {
    SFValueGetPrivate("Version", &m_Version, __LINE__, m_file);
    SFValueGetPrivate("Feature set", &m_FeatureSet, __LINE__, m_file);
    m_bFota = (m_FeatureSet & 1u) == 0;
  }
}

void MtkPartitionScheme::FindFsArea() {
  m_bFSUsed = false;
  m_FS_Start = m_dev_blocks;
  m_region_num = 0;
  m_logical_blk_num = 0;
  u32 fs = kPartitions;
  for (u32 n = 0; n < kPartitions && fs == kPartitions; ++n)
    if (m_PartCodeFlag[n] == 0) fs = n;
  if (fs == kPartitions) {
    // No FS partition: the code partitions end at the first absent one.
    u32 k = 0;
    while (k < kPartitions && IsPartitionUsed(k)) ++k;
    m_Codepart_num = k;
    return;
  }
  m_Codepart_num = fs;
  if (!IsPartitionUsed(fs)) return;
  m_bFSUsed = true;
  m_FS_Start = m_PartStart[fs];
  m_region_num = m_PartSize[fs] / kRegionBlocks;
  m_logical_blk_num = m_rule.fs_field != nullptr ? m_PartMaxBlocks[fs] : m_PartMFlag[fs];
}

void MtkPartitionScheme::FotaCheck() {
  const u32 k = m_Codepart_num;
  if (k < 2) {
    Raise(553, __LINE__, m_file, "FOTA layout needs partitions 1 and 2 as code partitions");
    return;
  }
  m_FotaFirst = k;
  for (u32 i = 2; i < k && m_FotaFirst == k; ++i)
    if (m_PartMaxBlocks[i] != 0) m_FotaFirst = i;
  // Each fixed span must hold its partition, and the partitions from the
  // one before the first fixed span on must ascend without overlap.
  for (u32 i = m_FotaFirst - 1; i < k; ++i) {
    if (i + 1 < k && m_PartMaxBlocks[i] != 0 && m_PartMaxBlocks[i] < m_PartSize[i]) {
      RaiseText(553, __LINE__, "Parameter out of range: MTK Partition %d Max blocks", i + 1);
      return;
    }
    if (i >= m_FotaFirst && (u64)m_PartStart[i] < (u64)m_PartStart[i - 1] + m_PartSize[i - 1]) {
      RaiseText(553, __LINE__, "MTK Partition %d overlaps the partition before it", i + 1);
      return;
    }
  }
}

bool MtkPartitionScheme::FotaGap(u32 blk) const {
  if (!m_bFota) return false;
  for (u32 i = m_FotaFirst; i < m_Codepart_num; ++i)
    if (blk >= m_PartStart[i - 1] + m_PartSize[i - 1] && blk < m_PartStart[i]) return true;
  return false;
}

void MtkPartitionScheme::CheckLayout() {
  if (m_bFota) {
    FotaCheck();
    if (m_Codepart_num < 2) return;
  }
  const u64 limit = m_bFSUsed ? m_FS_Start : m_dev_blocks;
  for (u32 i = 0; i < m_Codepart_num; ++i) {
    if (!IsPartitionUsed(i)) {
      RaiseText(553, __LINE__, "MTK Partition %d Start: code partition not in use", i + 1);
      return;
    }
    const u64 end = (u64)m_PartStart[i] + m_PartSize[i];
    if (end > limit || m_PartStart[i] >= m_dev_blocks ||
        (m_PartMFlag[i] == 1 && end >= m_dev_blocks)) {
      RaiseText(553, __LINE__, "MTK Partition %d overlaps the FS area or the device end", i + 1);
      return;
    }
  }
  if (!m_bFSUsed) return;
  if ((u64)m_FS_Start + (u64)kRegionBlocks * m_region_num > m_dev_blocks) {
    Raise(553, __LINE__, m_file, "Partition Address exceeds device size.");
    return;
  }
  if ((u64)m_logical_blk_num > (u64)kRegionCapacity * m_region_num) {
    char text[96] = "";
    TextAppend(text, sizeof text, "MTK Partition %d %s exceeds the FS area capacity",
               (int)(m_Codepart_num + 1),
               m_rule.fs_field != nullptr ? m_rule.fs_field : m_rule.mark_field);
    Raise(553, __LINE__, m_file, text);
    return;
  }
  const u64 table = (u64)PatternFirst() + m_region_num;
  if (table > NumBlocksProgGet() || (m_logical_blk_num > 0 && table >= m_img_blocks)) {
    RaiseText(553, __LINE__, "Region table block %d lies outside the image or the programmed range",
              (u32)table);
    return;
  }
}

u32 MtkPartitionScheme::CodeEnd() const {
  if (m_Codepart_num == 0) return 0;
  const u32 last = m_Codepart_num - 1;
  return m_PartStart[last] + m_PartSize[last];
}

void MtkPartitionScheme::JobMapsSet() {
  for (u32 i = 0; i < m_Codepart_num; ++i)
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_PartStart[i], true);
  // The gaps between fixed-span partitions have no place on the devices.
  for (u32 i = m_bFota ? m_FotaFirst : m_Codepart_num; i < m_Codepart_num; ++i) {
    const u32 gap = m_PartStart[i - 1] + m_PartSize[i - 1];
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, gap, m_PartStart[i] - gap, false);
  }
  if (m_bFSUsed) {
    const u32 p = PatternFirst();
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, p, m_region_num, true);
    const u32 gap = CodeEnd();
    if (gap < m_FS_Start) {
      if (m_rule.traces) dbgprintf("nBlk = %d, m_FS_Start = %d\n", (int)gap, (int)m_FS_Start);
      bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, gap, m_FS_Start - gap, false);
    }
    const u32 rest = p + m_region_num;
    if (m_rule.traces) dbgprintf("nBlk = %d, m_dev_blocks = %d\n", (int)rest, (int)m_dev_blocks);
    if (rest < m_dev_blocks)
      bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, rest, m_dev_blocks - rest, false);
  }
  // Every series ends with one apply, with or without an FS area.
  m_flashapi_p->BlockFlagsApply();
}

bool MtkPartitionScheme::LeftOut(u32 blk) const {
  if (FotaGap(blk)) return true;
  if (!m_bFSUsed) return false;
  return (blk >= CodeEnd() && blk < m_FS_Start) || blk >= PatternFirst() + m_region_num;
}

// ---- bad blocks and maps ----

int MtkPartitionScheme::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base != 0) return base;
  u16 failed = 0;
  if (m_bFSUsed) {
    const u64 last = (u64)m_FS_Start + (u64)kRegionBlocks * m_region_num;
    const u32 allowed = kRegionCapacity * m_region_num - m_logical_blk_num;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      const u32 count = ListedIn(s, m_FS_Start, last);
      if (count <= allowed) continue;
      char text[96] = "";
      TextAppend(text, sizeof text, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                 (int)count, (int)SocketNumChange(s + 1), (int)allowed);
      failed |= (u16)(1u << s);
      if (!SocketRefuse(s, text)) return 1;
    }
  }
  return MapBlocks(failed);
}

u32 MtkPartitionScheme::ListedIn(u32 s, u64 first, u64 end) const {
  return mtkplace::ListedIn(*this, s, first, end);
}

bool MtkPartitionScheme::SocketRefuse(u32 s, const char* text) {
  LogPost(text);
  return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) != 0;
}

u8* MtkPartitionScheme::RegionTableRead() {
  if (!m_bFSUsed || m_logical_blk_num == 0) return nullptr;
  const u64 bytes = 4ull * m_logical_blk_num;
  const u64 off = (u64)m_page_sz_bytes * m_pages_per_blk * (PatternFirst() + m_region_num);
  u8* table = new u8[(size_t)bytes];
  u32 got = 0;
  if (off + bytes <= 0xFFFFFFFFull) got = m_flashapi_p->ImageBufGet((u32)off, &table, (u32)bytes);
  if (got < bytes) {
    delete[] table;
    Raise(553, __LINE__, m_file, kRegionReadFailed);
    return nullptr;
  }
  return table;
}

u32 MtkPartitionScheme::GoodBlockFrom(BadBlockMgr& m, u32 s, u32 first, u32 nth) {
  MtkPartitionScheme& self = static_cast<MtkPartitionScheme&>(m);
  u32 phys[4] = {0, 0, 0, 0};
  self.SkipWalk(first + nth, phys, first, 0, self.m_file);
  return phys[s];
}

int MtkPartitionScheme::MapBlocks(u16 skip) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_dwBlockMap[s]) memset(m_dwBlockMap[s].get(), 0xFF, (size_t)m_dev_blocks * 4);

  // The code area: the plain skip from block 0, the same walk on every
  // socket, up to the first fixed-span partition of the FOTA layout.
  const u32 skip_end =
      m_bFota && m_FotaFirst < m_Codepart_num ? m_PartStart[m_FotaFirst] : m_FS_Start;
  for (u32 i = 0; i < skip_end && i < m_dev_blocks; ++i) {
    u32 phys[4] = {0, 0, 0, 0};
    SkipWalk(i, phys, 0, 0, m_file);
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (m_dwBlockMap[s] && phys[s] < m_dev_blocks) m_dwBlockMap[s][i] = phys[s];
  }
  int result = 0;
  if (m_bFota && m_FotaFirst < m_Codepart_num) {
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!m_dwBlockMap[s] || (skip & (1u << s))) continue;
      char why[80] = "";
      if (!FotaPlace(s, why, sizeof why)) {
        memset(m_dwBlockMap[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
        skip |= (u16)(1u << s);
        if (!SocketRefuse(s, why)) return 1;
      }
    }
  }
  if (!m_bFSUsed) return result;

  u8* table = RegionTableRead();
  if (table == nullptr && m_logical_blk_num > 0) return 1;
  for (u32 s = 0; s < MAX_SOCKET_NUM && result == 0; ++s) {
    if (!m_dwBlockMap[s]) continue;
    u32* map = m_dwBlockMap[s].get();
    if (skip & (1u << s)) {
      memset(map, 0xFF, (size_t)m_dev_blocks * 4);
      continue;
    }
    // The last code block pushed into the FS area would share a block with
    // a pattern or FS block.
    if (m_Codepart_num > 0 && m_PartSize[m_Codepart_num - 1] > 0 &&
        map[CodeEnd() - 1] >= m_FS_Start) {
      char text[64] = "";
      TextAppend(text, sizeof text, "Code partitions reach the FS area on DUT%d \n",
                 (int)SocketNumChange(s + 1));
      memset(map, 0xFF, (size_t)m_dev_blocks * 4);
      if (!SocketRefuse(s, text)) result = 1;
      continue;
    }
    char why[96] = "";
    if (!MapRegions(s, table, why, sizeof why)) {
      memset(map, 0xFF, (size_t)m_dev_blocks * 4);
      if (!SocketRefuse(s, why)) result = 1;
    }
  }
  delete[] table;
  return result;
}

bool MtkPartitionScheme::FotaPlace(u32 s, char* why, size_t why_len) {
  const mtkplace::FixedSpans spans = {m_PartStart, m_PartSize, m_PartMaxBlocks, m_FotaFirst,
                                      m_Codepart_num, m_bFSUsed ? m_FS_Start : m_dev_blocks,
                                      1};
  return mtkplace::FixedSpansPlace(*this, s, spans, m_dwBlockMap[s].get(), GoodBlockFrom, why,
                                   why_len);
}

bool MtkPartitionScheme::MapRegions(u32 s, const u8* table, char* why, size_t why_len) {
  const mtkplace::Regions r = {m_FS_Start,     m_region_num,       m_FS_Start,
                               PatternFirst(), m_logical_blk_num, m_rule.traces};
  return mtkplace::RegionsMap(*this, s, r, table, m_dwBlockMap[s].get(), m_BadBlksInRegion[s],
                              GoodBlockFrom, why, why_len);
}

// ---- translation and pages ----

void MtkPartitionScheme::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical >= m_dev_blocks) {
    Raise(40, __LINE__, m_file, nullptr);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32 entry = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : kUnmapped;
    if (entry == kUnmapped) {
      phys[s] = m_dev_blocks - 1;
      dbgprintf("unused %d blk in %d has called\n", (int)logical, (int)s);
    } else {
      phys[s] = entry;
    }
  }
}

u32 MtkPartitionScheme::NumBlocksProgGet() {
  return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
}

MtkPartitionScheme::PAGE_KIND_E MtkPartitionScheme::PageKind(u32 blk, u32 page, u32* which) const {
  if (blk == 0 && page == 0) return PAGE_BOOT;
  if (blk >= m_FS_Start) {
    const u32 p = PatternFirst();
    if (m_bFSUsed && page == 0 && blk >= p && blk - p < m_region_num) {
      *which = blk - p;
      return PAGE_PATTERN;
    }
    return PAGE_IMAGE;
  }
  if (m_bFota && blk == m_PartStart[1] && page < 3)
    return page == 0 ? PAGE_FOTA_HEADER : page == 1 ? PAGE_FOTA_SPACE : PAGE_FOTA_LIST;
  if (!m_bFota && blk == m_PartStart[1] && page == m_pages_per_blk - 1) return PAGE_TABLE;
  const u64 entries = m_page_size / 4;
  for (u32 i = 0; i < m_Codepart_num; ++i) {
    if (blk != m_PartStart[i] || m_PartCodeFlag[i] != 1 || m_PartMFlag[i] != 1) continue;
    if ((u64)page * entries <= m_PartSize[i]) {
      *which = i;
      return PAGE_BLOCK_MAP;
    }
  }
  return PAGE_IMAGE;
}

void MtkPartitionScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  // The base lets page m_pages_per_blk pass; this scheme does not.
  if (page >= m_pages_per_blk || blk >= NumBlocksProgGet()) {
    Raise(40, __LINE__, m_file, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  u32 which = 0;
  const PAGE_KIND_E kind = PageKind(blk, page, &which);
  if (kind == PAGE_IMAGE || data[0] == nullptr) return;
  const bool built = mtkpage::PerSocketPages(
      m_PageBuf, data[0], m_page_sz_bytes, mode, DATA_MODE_PER_SOCKET, data, [&](u32 s, u8* buf) {
        switch (kind) {
          case PAGE_BOOT: BootPageBuild(s, buf); break;
          case PAGE_PATTERN: PatternPageBuild(s, which, buf); break;
          case PAGE_TABLE: PartitionPageBuild(s, buf); break;
          case PAGE_FOTA_HEADER:
            memcpy(buf, mtkpage::kFotaHeader, sizeof mtkpage::kFotaHeader - 1);
            break;
          case PAGE_FOTA_SPACE: FotaSpacePageBuild(s, buf); break;
          case PAGE_FOTA_LIST: FotaListPageBuild(s, buf); break;
          default: BlockMapPageBuild(s, which, page, buf); break;
        }
      });
  if (!built) Raise(40, __LINE__, m_file, nullptr);
}

void MtkPartitionScheme::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  if (LeftOut(blk)) {
    // Out of the job: nothing of this block is on the devices.
    u8* p = WindowPage(blk, page, impi, m_file);
    if (p != nullptr) memset(p, 0xFF, m_page_sz_bytes);
    dst = nullptr;
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}

namespace {
u32 MapAt(const bbm::HostArray<u32>& map, u32 logical, u32 dev_blocks) {
  return map && logical < dev_blocks ? map[logical] : 0xFFFFFFFFu;
}
}  // namespace

void MtkPartitionScheme::BootPageBuild(u32 s, u8* buf) {
  u32 entries[mtkpage::kBootEntries];
  for (u32 j = 1; j <= kBootEntries; ++j)
    entries[j - 1] = j < m_PartSize[0] ? MapAt(m_dwBlockMap[s], j, m_dev_blocks) : 0;
  mtkpage::BootEntries(buf, entries);
  SpareLayoutApply(buf, buf + m_mainarea_sz_bytes, false, 0);
}

void MtkPartitionScheme::PartitionPageBuild(u32 s, u8* buf) {
  for (u32 j = 1; j <= kTableEntries; ++j) {
    const u32 v = j < m_Codepart_num ? MapAt(m_dwBlockMap[s], m_PartStart[j], m_dev_blocks) : 0;
    st_le32(buf + 16 * j - 8, v);
    MarkPut(m_PartMFlag[j], buf + 16 * j - 4);
  }
  const u32 count = m_Codepart_num > 0 ? m_Codepart_num - 1 : 0;
  if (m_rule.count_bytes == 4)
    st_le32(buf + 160, count);
  else
    st_le16(buf + 160, (u16)count);
  SpareLayoutApply(buf, buf + m_mainarea_sz_bytes, false, 0);
}

void MtkPartitionScheme::MarkPut(u32 flag, u8* at) const {
  if (flag == 1) memcpy(at, kEnfb, sizeof kEnfb);
  if (m_rule.resb_mark && flag == 2) memcpy(at, kResb, sizeof kResb);
}

mtkpage::MARK_E MtkPartitionScheme::MarkOf(u32 flag) const {
  if (flag == 1) return mtkpage::MARK_ENFB;
  return m_rule.resb_mark && flag == 2 ? mtkpage::MARK_RESB : mtkpage::MARK_KEEP;
}

// Space page: u32 k - 2 at 4, an entry per partition 3..16 (first block,
// last block, end of the span), the slot all FF.
void MtkPartitionScheme::FotaSpacePageBuild(u32 s, u8* buf) {
  const u32 k = m_Codepart_num;
  mtkpage::SpaceEntries sp;
  sp.count = k - 2;
  for (u32 p = 3; p <= kPartitions; ++p) {
    if (p > k) continue;
    const u32 i = p - 1;
    const u32 first = MapAt(m_dwBlockMap[s], m_PartStart[i], m_dev_blocks);
    const u32 last = m_PartSize[i] == 0
                         ? first
                         : MapAt(m_dwBlockMap[s], m_PartStart[i] + m_PartSize[i] - 1, m_dev_blocks);
    u32* e = sp.entry[p - 3];
    e[0] = first;
    e[1] = last;
    e[2] = m_PartMaxBlocks[i] != 0 ? first + m_PartMaxBlocks[i] - 1 : last;
  }
  mtkpage::SpacePage(buf, sp);
  SpareLayoutApply(buf, buf + m_mainarea_sz_bytes, false, 0);
}

// List page: for partitions 3..12 the u32 first block at 16e - 8 and the
// mark at 16e - 4 (e = partition - 2), u32 k - 2 at 160.
void MtkPartitionScheme::FotaListPageBuild(u32 s, u8* buf) {
  const u32 k = m_Codepart_num;
  mtkpage::ListGroups l;
  for (u32 e = 1; e <= kTableEntries; ++e) {
    const u32 i = e + 1;  // partition e + 2
    l.value[e - 1] = i < k ? MapAt(m_dwBlockMap[s], m_PartStart[i], m_dev_blocks) : 0;
    l.mark[e - 1] = MarkOf(m_PartMFlag[i]);
  }
  l.count = k - 2;
  mtkpage::ListPage(buf, l);
  SpareLayoutApply(buf, buf + m_mainarea_sz_bytes, false, 0);
}

void MtkPartitionScheme::BlockMapPageBuild(u32 s, u32 part, u32 page, u8* buf) {
  const u32 entries = m_page_size / 4;
  mtkpage::BlockMapPage(buf, entries, page * entries, m_PartSize[part], [&](u32 n) {
    return MapAt(m_dwBlockMap[s], m_PartStart[part] + 1 + n, m_dev_blocks);
  });
  SpareLayoutApply(buf, buf + m_mainarea_sz_bytes, false, 0);
}

void MtkPartitionScheme::PatternPageBuild(u32 s, u32 region, u8* buf) {
  const u32 count = m_BadBlksInRegion[s] != nullptr ? m_BadBlksInRegion[s][region] : 0;
  const u32 v = count + kPatternBase;
  if (m_rule.traces)
    dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", (int)s, (int)region, (int)count,
              (int)v);
  mtkpage::PatternValue(buf, v);
  SpareLayoutApply(buf, buf + m_mainarea_sz_bytes, true, (int)v);
}
