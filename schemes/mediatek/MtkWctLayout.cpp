// MtkWctLayout: settings and their checks, job flags, the FMD 4 code and FS
// placement, the FMD 5 regions and records, translation, generated pages.
#include "schemes/mediatek/MtkWctLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ecc/bits.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/mediatek/MtkPages.h"
#include "schemes/mediatek/MtkPlacement.h"
#include "schemes/mediatek/MtkSpareLayout.h"

namespace {
const char kAllocFailed[] = "Allocation of WCT buffers Failed.";
const char kMapTableReadFailed[] = "Map table read failed.";
constexpr u32 kFsFreeBefore3 = 5;  // F = 1: blocks left free before partition 3
}  // namespace

MtkWctLayout::MtkWctLayout(const MtkWctVariant& variant, u32 dev_blocks, u32 img_blocks,
                           u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                           FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                           u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                           u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                     flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                     die_data_end, dev_avail_size, bbmark_offset),
      m_v(variant) {}

MtkWctLayout::~MtkWctLayout() = default;

void MtkWctLayout::SwapBuff(u8* buf, u32 n) { ecc::SwapPairsCopy(buf, buf, n & ~1u); }

void MtkWctLayout::RaiseText(u32 code, u16 line, const char* fmt, u32 a, u32 b) {
  char text[112] = "";
  TextAppend(text, sizeof text, fmt, (int)a, (int)b);
  Raise(code, line, m_v.file, text);
}

u32 MtkWctLayout::GoodBlockFrom(BadBlockMgr& m, u32 s, u32 first, u32 nth) {
  MtkWctLayout& self = static_cast<MtkWctLayout&>(m);
  u32 phys[4] = {0, 0, 0, 0};
  self.SkipWalk(first + nth, phys, first, 0, self.m_v.file);
  return phys[s];
}

bool MtkWctLayout::ImageRead(u64 off, u8* dst, u32 len, const char* text) {
  u8* p = dst;
  if (off + len > 0xFFFFFFFFull || m_flashapi_p->ImageBufGet((u32)off, &p, len) < len) {
    Raise(553, __LINE__, m_v.file, text);
    return false;
  }
  return true;
}

bool MtkWctLayout::GetPhyBlkForFS(u32 base, u32 j, u32* value) {
  u8 w[4];
  if (!ImageRead((u64)base + 4ull * j, w, 4, kMapTableReadFailed)) return false;
  if (m_dev_word_size == 2) SwapBuff(w, 4);
  *value = ld_le32(w);
  return true;
}

// ---- Initialize ----

void MtkWctLayout::Initialize() {
  if (m_v.traces) dbgprintf("BBMgr_MTK_WCT: Initialize\n");
  BadBlockMgr::Initialize();
  m_failed = 0;
  m_region_num = 0;
  m_logical_blk_num = 0;
  m_UImageIdx = -1;
  // Everything is read and checked before the first job flag.
  if (!ReadSettings() || !CheckPartitions() || !CheckFsArea()) return;
  if (Fmd5()) {
    if (Feature() == 1 && m_bFSUsed) m_FS_Start_L = m_dwPartitionStartBlock[m_num_code_partitions];
    if (!ReadCodeTable() || (m_bFSUsed && !MakeFSData())) return;
  }
  if (!AllocBuffers()) return;
  JobMapsSet();
}

bool MtkWctLayout::ReadSettings() {
  FlashProgAPI* api = m_flashapi_p;
  api->SpecialFeatureGet("FMD Version", &m_FMDVersion);
  api->SpecialFeatureGet("ECC Version", &m_ECCVersion);
  api->SpecialFeatureGet("Feature set", &m_Feature);
  if (m_v.traces) dbgprintf("m_Feature = 0x%4X\n", (unsigned)m_Feature);
  api->SpecialFeatureGet("Map Table Offset", &m_MapTableOffset);
  if (Feature() == 1) {
    u32 blocks = ((u32)m_ex_header1 << 16) | m_ex_header0;
    api->SpecialFeatureGet("Ex-Header Block", &blocks);
    m_ex_header0 = (u16)blocks;
    m_ex_header1 = (u16)(blocks >> 16);
    api->SpecialFeatureGet("Ex-Header Addr", &m_ex_addr);
    // The FS area starts with the first FS partition.
    m_bFSUsed = false;
    m_FS_Start_L = m_dev_blocks;
  } else {
    // Each Initialize starts without an FS area.
    m_FS_Start_L = kAbsent;
    api->SpecialFeatureGet("FielSystem Start Block", &m_FS_Start_L);
    m_bFSUsed = m_FS_Start_L != kAbsent;
    if (!m_bFSUsed) m_FS_Start_L = m_dev_blocks;
    if (m_bFSUsed) {
      api->SpecialFeatureGet("FielSystem Start Physical Block", &m_FS_Start_P);
      api->SpecialFeatureGet("FileSystem Physical number of Blocks", &m_FS_Phy_Blocks);
    }
  }
  u32 count = 0;
  api->SpecialFeatureGet("Max Partitions", &count);
  if (count == 0) {
    Raise(553, __LINE__, m_v.file, "Image Error: Number of Partitions set to 0.");
    return false;
  }
  if (count > kPartitions) {
    Raise(553, __LINE__, m_v.file, "Parameter out of range: Max Partitions");
    return false;
  }
  static const char* const kFields[4] = {"Start", "Size", "Attribute", "Max Blks"};
  u32* const dest[4] = {m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionAttribute,
                        m_dwPartitionMaxblocks};
  for (u32 i = 0; i < count; ++i)
    for (u32 f = 0; f < 4; ++f) {
      char name[48];
      snprintf(name, sizeof name, "MTK Partition %d %s", (int)i, kFields[f]);
      api->SpecialFeatureGet(name, &dest[f][i]);
    }
  m_num_code_partitions = count;
  for (u32 i = 0; i < count; ++i) {
    const u32 start = m_dwPartitionStartBlock[i];
    if (start != kAbsent && start > m_dev_blocks) {
      Raise(553, __LINE__, m_v.file, "Partition Address exceeds device size.");
      return false;
    }
    if (Feature() == 1 && !m_bFSUsed && (m_dwPartitionAttribute[i] & kAttrFsStart)) {
      m_num_code_partitions = i;
      m_bFSUsed = true;
    }
  }
  m_num_fs_partitions = count - m_num_code_partitions;
  return true;
}

bool MtkWctLayout::CheckPartitions() {
  const u32 f = Feature(), n = m_num_code_partitions;
  if ((!Fmd5() && f == 0) || (Fmd5() && (f == 2 || f == 3))) {
    RaiseText(552, __LINE__, "Feature set %d is not supported with FMD Version 0x%X", f,
              m_FMDVersion);
    return false;
  }
  const u32 need = f == 1 ? 4 : f == 2 ? 2 : 1;
  if (n < need) {
    RaiseText(553, __LINE__, "Feature set %d needs at least %d code partitions", f, need);
    return false;
  }
  if (f == 1) {
    if (m_ex_header0 >= NumBlocksProgGet() || m_ex_header1 >= NumBlocksProgGet()) {
      Raise(553, __LINE__, m_v.file, "Parameter out of range: Ex-Header Block");
      return false;
    }
    if ((u64)m_ex_addr + kExHeaderBytes > (u64)m_pages_per_blk * m_mainarea_sz_bytes) {
      Raise(553, __LINE__, m_v.file, "Parameter out of range: Ex-Header Addr");
      return false;
    }
  }
  if (f == 1 && !CheckCodeImages()) return false;
  // Partitions whose Max Blks sets the next one's base (F = 2) or table
  // index (FMD 5) must hold their own blocks in it.
  u32 spans_from = n;
  if (Fmd5()) {
    spans_from = 1;
  } else if (f == 2) {
    u32 m = n;
    for (u32 i = 2; i < n && m == n; ++i)
      if (m_dwPartitionMaxblocks[i] != 0) m = i;
    spans_from = m - 1;
  }
  const u64 fs_limit = f == 1 && m_bFSUsed ? m_dwPartitionStartBlock[n] : m_FS_Start_L;
  for (u32 i = 0; i < n; ++i) {
    const u32 start = m_dwPartitionStartBlock[i], size = m_dwPartitionSize[i];
    if (start == kAbsent) {
      RaiseText(553, __LINE__, "MTK Partition %d Start: code partition not in use", i);
      return false;
    }
    if (size == 0) {
      RaiseText(553, __LINE__, "Parameter out of range: MTK Partition %d Size", i);
      return false;
    }
    const u32 max = m_dwPartitionMaxblocks[i];
    if (i >= spans_from && i + 1 < n && max != 0 && max < size) {
      RaiseText(553, __LINE__, "Parameter out of range: MTK Partition %d Max Blks", i);
      return false;
    }
    const u64 end = (u64)start + size;
    const u64 next = i + 1 < n ? (u64)m_dwPartitionStartBlock[i + 1] : fs_limit;
    if (end > next || end > m_dev_blocks) {
      RaiseText(553, __LINE__, "MTK Partition %d overlaps the next partition, the FS area or the device end", i);
      return false;
    }
  }
  for (u32 i = n; i < n + m_num_fs_partitions; ++i) {
    const u64 start = m_dwPartitionStartBlock[i], end = start + m_dwPartitionSize[i];
    const u64 next = i + 1 < n + m_num_fs_partitions ? (u64)m_dwPartitionStartBlock[i + 1]
                                                      : (u64)m_dev_blocks;
    if (start == kAbsent || end > next || end > m_dev_blocks) {
      RaiseText(553, __LINE__, "MTK Partition %d overlaps the next partition, the FS area or the device end", i);
      return false;
    }
  }
  return true;
}

bool MtkWctLayout::CheckCodeImages() {
  const u32 n = m_num_code_partitions;
  const bool b_last = BImageLast();
  for (u32 i = 0; i + 1 < n; ++i) {
    const u32 attr = m_dwPartitionAttribute[i];
    if (m_v.b_image && (attr & kAttrBImage)) {
      Raise(553, __LINE__, m_v.file, "B-Image is not the last code image");
      return false;
    }
    if (!(attr & kAttrUImage)) continue;
    if (!b_last) {
      Raise(553, __LINE__, m_v.file, "U-Image is not the last code image");
      return false;
    }
    m_UImageIdx = (s32)i;
  }
  // The space page counts lim - 4 entries with both images.
  if (UImageValid() && n < 5) {
    Raise(553, __LINE__, m_v.file,
          "Feature set 1 with a U-Image and a B-Image needs at least 5 code partitions");
    return false;
  }
  return true;
}

bool MtkWctLayout::CheckFsArea() {
  if (Fmd5() || !m_bFSUsed) return true;
  // FMD 4: L at M, the table after it, the pattern page before it.
  const u64 q = m_page_sz_bytes;
  const u64 image = (u64)m_img_blocks * m_pages_per_blk * q;
  const u64 m = m_MapTableOffset;
  if (m < q || m + 4 > image) {
    Raise(553, __LINE__, m_v.file, "Parameter out of range: Map Table Offset");
    return false;
  }
  if (!GetPhyBlkForFS(m_MapTableOffset, 0, &m_logical_blk_num)) return false;
  m_region_num = (u16)(m_FS_Phy_Blocks / mtkplace::kRegionBlocks);
  const u64 l = m_logical_blk_num, r = m_FS_Phy_Blocks / mtkplace::kRegionBlocks;
  if (m + 4 + 4 * l > image) {
    Raise(553, __LINE__, m_v.file, "Parameter out of range: Map Table Offset");
    return false;
  }
  if (l > mtkplace::kRegionCapacity * r || (u64)m_FS_Start_L + l + r > NumBlocksProgGet()) {
    RaiseText(553, __LINE__, "Map table: FS block count %u does not fit the FS area", (u32)l);
    return false;
  }
  if ((u64)m_FS_Start_P + mtkplace::kRegionBlocks * r > m_dev_blocks) {
    Raise(553, __LINE__, m_v.file,
          "Parameter out of range: FileSystem Physical number of Blocks");
    return false;
  }
  return true;
}

bool MtkWctLayout::AllocBuffers() {
  FlashProgAPI* api = m_flashapi_p;
  const u32 q = m_page_sz_bytes;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] &&
        !m_dwBlockMap[s].Alloc(api, m_dev_blocks, kAllocFailed, __LINE__, m_v.file, 0xFF))
      return false;
    if (!m_PageBuf[s] && !m_PageBuf[s].Alloc(api, q, kAllocFailed, __LINE__, m_v.file, 0xFF))
      return false;
    if (Fmd5() && !m_dwRemapIdx[s] &&
        !m_dwRemapIdx[s].Alloc(api, m_dev_blocks, kAllocFailed, __LINE__, m_v.file, 0xFF))
      return false;
  }
  if (!Fmd5() && m_bFSUsed) {
    if (!m_pattern_data &&
        (!m_pattern_data.Alloc(api, q, kAllocFailed, __LINE__, m_v.file, 0xFF) ||
         !ImageRead((u64)m_MapTableOffset - q, m_pattern_data.get(), q, kMapTableReadFailed)))
      return false;
    // The table is read again: a new image may carry other values.
    m_fs_table.Free();
    if (m_logical_blk_num > 0) {
      if (!m_fs_table.Alloc(api, 4 * m_logical_blk_num, kAllocFailed, __LINE__, m_v.file))
        return false;
      u8* t = m_fs_table.get();
      if (!ImageRead((u64)m_MapTableOffset + 4, t, 4 * m_logical_blk_num, kMapTableReadFailed))
        return false;
      if (m_dev_word_size == 2) SwapBuff(t, 4 * m_logical_blk_num);
    }
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      m_BadBlksInRegion[s].Free();
      if (!m_BadBlksInRegion[s].Alloc(api, m_region_num > 0 ? m_region_num : 1, kAllocFailed,
                                      __LINE__, m_v.file, 0))
        return false;
    }
  }
  if (Fmd5() && m_bFSUsed)
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!m_FsRemapRecords[s] &&
          !m_FsRemapRecords[s].Alloc(api, m_blk_bad_max > 0 ? m_blk_bad_max : 1, kAllocFailed,
                                     __LINE__, m_v.file, 0xFF))
        return false;
  // Four patched ex-headers, or the one work buffer of the in-place variant.
  const u32 ex_bufs = m_v.ex_header_in_place ? 1 : MAX_SOCKET_NUM;
  if (Feature() == 1)
    for (u32 s = 0; s < ex_bufs; ++s)
      if (!m_ExHeaderBuf[s] &&
          !m_ExHeaderBuf[s].Alloc(api, kExHeaderBytes, kAllocFailed, __LINE__, m_v.file,
                                  m_v.ex_header_in_place ? 0xFF : 0))
        return false;
  return true;
}

void MtkWctLayout::JobMapsSet() {
  FlashProgAPI* api = m_flashapi_p;
  const u32 dev = m_dev_blocks;
  // The header and FS series; the fewer-applies variant commits them with
  // the first code partition.
  auto apply = [&] {
    if (!m_v.fewer_applies) api->BlockFlagsApply();
  };
  bbm::ProgramMapSet(api, dev, 0, m_dwPartitionStartBlock[0], false);
  apply();
  if (m_bFSUsed && !Fmd5()) {
    const u32 t = PatternFirst();
    bbm::ProgramMapSet(api, dev, t, m_region_num, true);
    apply();
    bbm::ProgramMapSet(api, dev, t + m_region_num, dev - (t + m_region_num), false);
    apply();
  }
  if (m_bFSUsed && Fmd5()) {
    for (u32 r = 0; r < m_region_num; ++r) {
      const MtkFdm5Region& g = m_regions[r];
      bbm::ProgramMapSet(api, dev, g.first, g.head, false);
      apply();
      api->BlockFlagSet(BLOCK_MAP_PROGRAM, g.first + g.head, true);
      apply();
    }
    // The blocks past the regions are no block of the layout: left in the
    // job they would all translate onto the device's last block.
    bool any = false;
    for (u32 b = m_FS_Start_L; b < dev; ++b)
      if (OutsideFsRegions(b)) {
        api->BlockFlagSet(BLOCK_MAP_PROGRAM, b, false);
        any = true;
      }
    if (any) apply();
  }
  const u32 n = m_num_code_partitions;
  for (u32 i = 0; i < n; ++i) {
    const u32 start = m_dwPartitionStartBlock[i], end = start + m_dwPartitionSize[i];
    const u32 next = i + 1 < n ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
    api->BlockFlagSet(BLOCK_MAP_PROGRAM, start, true);
    if (next > end) bbm::ProgramMapSet(api, dev, end, next - end, false);
    api->BlockFlagsApply();
  }
  if (m_v.fewer_applies) api->BlockFlagsApply();
}

bool MtkWctLayout::LeftOut(u32 blk) const {
  if (blk < m_dwPartitionStartBlock[0]) return true;
  const u32 n = m_num_code_partitions;
  for (u32 i = 0; i < n; ++i) {
    const u32 end = m_dwPartitionStartBlock[i] + m_dwPartitionSize[i];
    const u32 next = i + 1 < n ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
    if (blk >= end && blk < next) return true;
  }
  if (m_bFSUsed && Fmd5()) {
    for (u32 r = 0; r < m_region_num; ++r)
      if (blk >= m_regions[r].first && blk - m_regions[r].first < m_regions[r].head) return true;
    return OutsideFsRegions(blk);
  }
  return m_bFSUsed && blk >= PatternFirst() + m_region_num;
}

bool MtkWctLayout::OutsideFsRegions(u32 blk) const {
  if (!m_bFSUsed || !Fmd5() || blk < m_FS_Start_L) return false;
  for (u32 r = 0; r < m_region_num; ++r) {
    const MtkFdm5Region& g = m_regions[r];
    if (blk >= g.first && (u64)blk - g.first < (u64)g.head + 1 + g.data) return false;
  }
  for (u32 i = 0; i < m_num_code_partitions; ++i) {
    const u32 start = m_dwPartitionStartBlock[i];
    if (start != kAbsent && blk >= start && blk - start < m_dwPartitionSize[i]) return false;
  }
  return true;
}

// ---- bad blocks and maps ----

bool MtkWctLayout::Active(u32 s) {
  return m_flashapi_p->SocketStateGet((u16)(4 - s)) == SOCKET_STATE_ACTIVE;
}

bool MtkWctLayout::SocketRefuse(u32 s, const char* text) {
  LogPost(text);
  m_failed |= (u8)(1u << s);
  return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) != 0;
}

int MtkWctLayout::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base != 0) return base;
  m_failed = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s]) memset(m_dwBlockMap[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
    if (m_dwRemapIdx[s]) memset(m_dwRemapIdx[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!Active(s)) continue;
    char text[112] = "";
    if (m_num_listed[s] > m_blk_bad_max) {
      TextAppend(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                 (int)m_num_listed[s], (int)SocketNumChange(s + 1), (int)m_blk_bad_max);
      if (!SocketRefuse(s, text)) return 1;
      continue;
    }
    if (m_bFSUsed && Feature() != 1) {
      const u64 first = m_FS_Start_P;
      const u32 count =
          mtkplace::ListedIn(*this, s, first, first + (u64)mtkplace::kRegionBlocks * m_region_num);
      const u32 allowed = mtkplace::kRegionCapacity * m_region_num - m_logical_blk_num;
      if (count > allowed) {
        TextAppend(text, sizeof text,
                   "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                   (int)count, (int)SocketNumChange(s + 1), (int)allowed);
        if (!SocketRefuse(s, text)) return 1;
      }
    }
  }
  const int result = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
  if (result == 0 && Feature1() && !m_v.ex_header_in_place) MakeExHeaderPage();
  return result;
}

bool MtkWctLayout::CodeMap(u32 s, u32* v, char* why, size_t why_len) {
  u32* map = m_dwBlockMap[s].get();
  const u32 f = Feature(), n = m_num_code_partitions, s0 = m_dwPartitionStartBlock[0];
  // m: the first fixed-span partition (n: none); shift: F = 1 leaves five
  // blocks free before partition 3.
  u32 m = n;
  const u32 from = f == 1 ? 4 : 2;
  if (f == 1 || f == 2)
    for (u32 i = from; i < n && m == n; ++i)
      if (m_dwPartitionMaxblocks[i] != 0) m = i;
  const u32 stop = m < n ? m_dwPartitionStartBlock[m] : m_FS_Start_L;
  *v = 0;
  for (u32 b = s0; b < stop; ++b) {
    const u32 shift = f == 1 && b >= m_dwPartitionStartBlock[3] ? kFsFreeBefore3 : 0;
    const u32 phys = GoodBlockFrom(*this, s, 0, b - s0 + shift);
    if (phys >= m_dev_blocks) break;
    map[b] = phys;
    *v = phys;
  }
  if (m == n) return true;
  const u64 limit = m_bFSUsed && f != 1 ? m_FS_Start_P : m_dev_blocks;
  const mtkplace::FixedSpans spans = {m_dwPartitionStartBlock, m_dwPartitionSize,
                                      m_dwPartitionMaxblocks, m, n, limit, 0};
  if (!mtkplace::FixedSpansPlace(*this, s, spans, map, GoodBlockFrom, why, why_len)) return false;
  *v = map[m_dwPartitionStartBlock[m]];
  return true;
}

int MtkWctLayout::FMD4MapBlocks() {
  const u32 f = Feature();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] || (m_failed & (1u << s)) || !Active(s)) continue;
    u32* map = m_dwBlockMap[s].get();
    char why[112] = "";
    u32 v = 0;
    if (f == 3 || f == 2 || f == 1) {
      if (!CodeMap(s, &v, why, sizeof why)) {
        memset(map, 0xFF, (size_t)m_dev_blocks * 4);
        if (!SocketRefuse(s, why)) return 1;
        continue;
      }
    }
    if (m_bFSUsed && f != 1 && m_FS_Start_P <= v) {
      // The last code block would share the first FS block.
      TextAppend(why, sizeof why, "FS Image start after %d, on DUT%d, currently %d \n",
                 (int)m_FS_Start_P, (int)SocketNumChange(s + 1), (int)v);
      memset(map, 0xFF, (size_t)m_dev_blocks * 4);
      if (!SocketRefuse(s, why)) return 1;
      continue;
    }
    if (f == 1) {
      memset(map, 0xFF, (size_t)m_dev_blocks * 4);
      if (!SocketRefuse(s, "Format 3 does not use FMD4x \n")) return 1;
      continue;
    }
    if (!m_bFSUsed) continue;
    if (m_v.traces)
      dbgprintf("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n",
              (int)m_FS_Start_L, (int)m_logical_blk_num, (int)m_FS_Start_P);
    const mtkplace::Regions r = {m_FS_Start_P,   m_region_num,       m_FS_Start_L,
                                 PatternFirst(), m_logical_blk_num, true};
    if (!mtkplace::RegionsMap(*this, s, r, m_fs_table.get(), map, m_BadBlksInRegion[s].get(),
                              GoodBlockFrom, why, sizeof why)) {
      memset(map, 0xFF, (size_t)m_dev_blocks * 4);
      if (!SocketRefuse(s, why)) return 1;
    }
  }
  return 0;
}

// ---- FMD 5 ----

namespace {
const char kRegionRefused[] = "FS region header at block %u out of range";
constexpr u32 kRegionHeaderBytes = 48;
constexpr u32 kMaxRegions = 256;  // the records' region byte
constexpr u32 kMaxGroups = 8;
constexpr u32 kTableTail = 16;  // eight u16 per-group entries end each mapping table
}  // namespace

u32 MtkWctLayout::GetBlkDataInFile(u32 i) const { return ld_le32(m_code_table.get() + 4 * i); }

bool MtkWctLayout::ImageMainRead(u64 x, u8* dst, u32 len, const char* text) {
  const u32 main = m_mainarea_sz_bytes, spare = m_page_sz_bytes - m_mainarea_sz_bytes;
  while (len > 0) {
    const u32 chunk = (u32)(main - x % main) < len ? (u32)(main - x % main) : len;
    if (!ImageRead(x + (x / main) * spare, dst, chunk, text)) return false;
    x += chunk;
    dst += chunk;
    len -= chunk;
  }
  return true;
}

bool MtkWctLayout::ReadCodeTable() {
  u8 w[4];
  const u64 main_bytes = (u64)m_img_blocks * m_pages_per_blk * m_mainarea_sz_bytes;
  const u64 m = m_MapTableOffset;
  if (m + 4 > main_bytes) {
    Raise(553, __LINE__, m_v.file, "Parameter out of range: Map Table Offset");
    return false;
  }
  if (!ImageMainRead(m, w, 4, kMapTableReadFailed)) return false;
  if (m_dev_word_size == 2) SwapBuff(w, 4);
  const u64 len = ld_le32(w);
  if (m + 4 + 4 * len > main_bytes) {
    Raise(553, __LINE__, m_v.file, "Parameter out of range: Map Table Offset");
    return false;
  }
  m_code_table_len = (u32)len;
  if (!Feature1()) m_logical_blk_num = (u32)len;
  m_code_table.Free();
  const u32 bytes = 4 * (u32)(len > 0 ? len : 1);
  if (!m_code_table.Alloc(m_flashapi_p, bytes, kAllocFailed, __LINE__, m_v.file, 0xFF))
    return false;
  u8* t = m_code_table.get();
  if (len > 0 && !ImageMainRead(m + 4, t, 4 * (u32)len, kMapTableReadFailed)) return false;
  if (m_dev_word_size == 2) SwapBuff(t, 4 * (u32)len);
  for (u32 i = 0; i < len; ++i)
    if (GetBlkDataInFile(i) >= m_dev_blocks) {
      RaiseText(553, __LINE__, "Map table: block %u outside the device", GetBlkDataInFile(i));
      return false;
    }
  return true;
}

bool MtkWctLayout::MakeFSData() {
  // The FS partitions (F = 1) or the one area, as (first, blocks).
  u32 area_first[kPartitions], area_size[kPartitions], areas = 0;
  if (Feature1()) {
    for (u32 i = m_num_code_partitions; i < m_num_code_partitions + m_num_fs_partitions; ++i) {
      area_first[areas] = m_dwPartitionStartBlock[i];
      area_size[areas++] = m_dwPartitionSize[i];
    }
  } else {
    area_first[0] = m_FS_Start_L;
    area_size[0] = m_logical_blk_num;
    areas = 1;
  }
  const u64 image = (u64)m_img_blocks * m_pages_per_blk * m_page_sz_bytes;
  const u64 block_bytes = (u64)m_pages_per_blk * m_page_sz_bytes;
  // Pass 0 reads and checks the headers and counts; pass 1 keeps them and
  // reads the entry lists.
  for (int pass = 0; pass < 2; ++pass) {
    u32 count = 0, entry0 = 0;
    for (u32 a = 0; a < areas; ++a) {
      const u64 end = (u64)area_first[a] + area_size[a];
      u64 h = area_first[a];
      while (h < end) {
        u8 raw[kRegionHeaderBytes];
        if (!ImageRead(h * block_bytes, raw, sizeof raw, kMapTableReadFailed)) return false;
        if (m_dev_word_size == 2) SwapBuff(raw, sizeof raw);
        MtkFdm5Region g;
        g.first = (u32)h;
        g.head = ld_le32(raw);
        g.groups = ld_le32(raw + 4);
        g.entries = ld_le32(raw + 8);
        g.data = ld_le32(raw + 12);
        g.rvd_start = ld_le32(raw + 20);
        g.table_size = ld_le32(raw + 28);
        g.entry0 = entry0;
        g.first_part = a == 0;
        const u64 next = h + g.head + 1 + g.data;
        // Every entry names a block of the device: a list longer than the
        // device is no layout, and is refused before the lists are sized from it.
        const bool fits =
            g.groups >= 1 && g.groups <= kMaxGroups && g.data < g.entries &&
            g.rvd_start <= g.entries && g.entries <= m_dev_blocks && g.table_size % 2 == 0 &&
            g.table_size >= kTableTail + 2ull * g.data &&
            g.table_size <= (u64)m_pages_per_blk * m_mainarea_sz_bytes &&
            h * block_bytes + kRegionHeaderBytes + 4ull * g.entries <= image && next <= end &&
            next <= m_dev_blocks && count < kMaxRegions;
        if (!fits) {
          RaiseText(553, __LINE__, kRegionRefused, (u32)h);
          return false;
        }
        if (pass == 1) {
          u8* list = reinterpret_cast<u8*>(m_region_entries.get() + entry0);
          if (!ImageRead(h * block_bytes + kRegionHeaderBytes, list, 4 * g.entries,
                         kMapTableReadFailed))
            return false;
          if (m_dev_word_size == 2) SwapBuff(list, 4 * g.entries);
          for (u32 k = 0; k < g.entries; ++k) {
            const u32 e = ld_le32(list + 4 * k);
            m_region_entries[entry0 + k] = e;
            if ((e >> 8) >= m_dev_blocks || (k < g.data && (e & 0xFF) >= g.groups)) {
              RaiseText(553, __LINE__, kRegionRefused, (u32)h);
              return false;
            }
          }
          m_regions[count] = g;
          m_logical_remap_blk[count] = {g.first + g.head, g.table_size};
        }
        ++count;
        entry0 += g.entries;
        h = next;
      }
    }
    if (pass == 0) {
      m_region_num = (u16)count;
      FlashProgAPI* api = m_flashapi_p;
      m_regions.Free();
      m_region_entries.Free();
      m_logical_remap_blk.Free();
      const u32 c = count > 0 ? count : 1;
      if (!m_regions.Alloc(api, c, kAllocFailed, __LINE__, m_v.file, 0) ||
          !m_region_entries.Alloc(api, entry0 > 0 ? entry0 : 1, kAllocFailed, __LINE__,
                                  m_v.file, 0xFF) ||
          !m_logical_remap_blk.Alloc(api, c, kAllocFailed, __LINE__, m_v.file, 0xFF))
        return false;
    }
  }
  return true;
}

bool MtkWctLayout::Listed(u32 s, u32 b) const {
  for (u32 i = 0; i < m_num_listed[s]; ++i)
    if (m_bad_list_p[s][i].blk == b) return true;
  return false;
}

bool MtkWctLayout::TableCodeMap(u32 s, char* why, size_t why_len) {
  u32* map = m_dwBlockMap[s].get();
  u32* idx = m_dwRemapIdx[s].get();
  const u32 n = m_num_code_partitions, len = m_code_table_len;
  const u32 s0 = m_dwPartitionStartBlock[0];
  auto exhausted = [&] {
    TextAppend(why, why_len, "Code block table exhausted on DUT%d \n", (int)SocketNumChange(s + 1));
    return false;
  };
  const u32 last = map[s0 + m_dwPartitionSize[0] - 1];
  u64 t = 0;
  while (t < len && GetBlkDataInFile((u32)t) != last) ++t;
  if (t >= len) return exhausted();
  ++t;
  for (u32 p = 1; p < n; ++p) {
    const u32 prev = m_dwPartitionStartBlock[p - 1];
    if (p >= 2 && m_dwPartitionMaxblocks[p - 1] != 0) {
      if (idx[prev] == kUnmapped) return exhausted();
      t = (u64)idx[prev] + m_dwPartitionMaxblocks[p - 1];
    }
    if (n > 3 && m_dwPartitionStartBlock[3] == prev + m_dwPartitionSize[p - 1]) t += 5;
    for (u32 b = m_dwPartitionStartBlock[p]; b < m_dwPartitionStartBlock[p] + m_dwPartitionSize[p];
         ++b) {
      while (t < len && Listed(s, GetBlkDataInFile((u32)t))) ++t;
      if (t >= len) return exhausted();
      map[b] = GetBlkDataInFile((u32)t);
      idx[b] = (u32)t;
      ++t;
    }
    // Attribute 0x40: the first logical block on the second physical one,
    // the last on the first.
    const u32 start = m_dwPartitionStartBlock[p], size = m_dwPartitionSize[p];
    if (m_v.rotate && (m_dwPartitionAttribute[p] & kAttrRotate) && size >= 2) {
      std::rotate(map + start, map + start + 1, map + start + size);
      std::rotate(idx + start, idx + start + 1, idx + start + size);
    }
  }
  return true;
}

void MtkWctLayout::RecordClear(u32 s) {
  if (m_FsRemapRecords[s])
    memset(m_FsRemapRecords[s].get(), 0xFF,
           sizeof(MtkWctRemapRecord) * (m_blk_bad_max > 0 ? m_blk_bad_max : 1));
  m_num_records[s] = 0;
}

void MtkWctLayout::RecordsClear() {
  if (!Fmd5()) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) RecordClear(s);
}

bool MtkWctLayout::RegionsRemap(u32 s, char* why, size_t why_len) {
  u32* map = m_dwBlockMap[s].get();
  MtkWctRemapRecord* rec = m_FsRemapRecords[s].get();
  if (!m_v.records_per_device_set) RecordClear(s);
  const int dut = (int)SocketNumChange(s + 1);
  for (u32 r = 0; r < m_region_num; ++r) {
    const MtkFdm5Region& g = m_regions[r];
    const u32* e = m_region_entries.get() + g.entry0;
    u32 rvd[kMaxGroups];
    for (u32 k = 0; k < kMaxGroups; ++k) rvd[k] = g.rvd_start;
    for (u32 j = 0; j < g.data; ++j) {
      const u32 grp = e[j] & 0xFF;
      u32 b = e[j] >> 8;
      while (Listed(s, b)) {
        u32 k = rvd[grp];
        while (k < g.entries && (e[k] & 0xFF) != grp) ++k;
        if (k >= g.entries) {
          TextAppend(why, why_len, "No reserve block of group %u left in FS region %u on DUT%d \n",
                     (unsigned)grp, (unsigned)r, dut);
          return false;
        }
        b = e[k] >> 8;
        if (m_num_records[s] >= m_blk_bad_max) {
          TextAppend(why, why_len, "Too many FS replacements on DUT%d \n", dut);
          return false;
        }
        const u16 row = (u16)(k / g.groups);
        rec[m_num_records[s]++] = {(u8)r, (u16)j, (u8)grp, (u16)(row + 1), row};
        rvd[grp] = k + 1;
      }
      map[g.first + g.head + 1 + j] = b;
      if (j == 0 && g.first_part && m_FS_Start_P > b) {
        TextAppend(why, why_len, "FS Image start after %d, on DUT%d, currently %d \n",
                   (int)m_FS_Start_P, dut, (int)b);
        return false;
      }
    }
    // The mapping-table block: the highest good group-0 entry above the
    // group-0 reserve.
    s64 k = (s64)g.entries - 1;
    for (;;) {
      if ((s64)rvd[0] >= k) break;
      while (k > (s64)rvd[0] && Listed(s, e[k] >> 8)) --k;
      if (Listed(s, e[k] >> 8)) break;
      const u32 ent = e[k--];
      if ((ent & 0xFF) == 0) {
        map[g.first + g.head] = ent >> 8;
        k = -2;
        break;
      }
    }
    if (k != -2) {
      TextAppend(why, why_len,
                 "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", dut);
      return false;
    }
  }
  return true;
}

int MtkWctLayout::FMD5MapBlocks() {
  if (m_v.traces) dbgprintf("BBMgr_MTK_WCT: FMD5MapBlocks\n");
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] || !m_dwRemapIdx[s] || (m_failed & (1u << s)) || !Active(s)) continue;
    u32* map = m_dwBlockMap[s].get();
    const u32 s0 = m_dwPartitionStartBlock[0];
    for (u32 k = 0; k < m_dwPartitionSize[0]; ++k) {
      const u32 phys = GoodBlockFrom(*this, s, 0, k);
      if (phys < m_dev_blocks) map[s0 + k] = phys;
    }
    char why[112] = "";
    if (!TableCodeMap(s, why, sizeof why) || (m_bFSUsed && !RegionsRemap(s, why, sizeof why))) {
      memset(map, 0xFF, (size_t)m_dev_blocks * 4);
      memset(m_dwRemapIdx[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
      m_num_records[s] = 0;
      if (!SocketRefuse(s, why)) return 1;
    }
  }
  return 0;
}

// ---- translation and pages ----

void MtkWctLayout::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical >= m_dev_blocks) {
    Raise(40, __LINE__, m_v.file, nullptr);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32 entry = MapEntry(s, logical);
    if (entry == kUnmapped) {
      phys[s] = m_dev_blocks - 1;
      if (s == 0 && m_v.traces) dbgprintf("unused %d blk has called\n", (int)logical);
    } else {
      phys[s] = entry;
    }
  }
}

u32 MtkWctLayout::NumBlocksProgGet() {
  return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
}

void MtkWctLayout::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  // The base lets page m_pages_per_blk pass; this scheme does not.
  if (page >= m_pages_per_blk || blk >= NumBlocksProgGet()) {
    Raise(40, __LINE__, m_v.file, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  u32 which = 0;
  const PAGE_KIND_E kind = PageKind(blk, page, &which);
  if (kind == PAGE_IMAGE || data[0] == nullptr) return;
  const u32 q = m_page_sz_bytes;
  u8* const bufs[4] = {m_PageBuf[0].get(), m_PageBuf[1].get(), m_PageBuf[2].get(),
                       m_PageBuf[3].get()};
  const bool built = mtkpage::PerSocketPages(
      bufs, data[0], q, mode, DATA_MODE_PER_SOCKET, data, [&](u32 s, u8* buf) {
        // The pattern page is the one the map table carries, not the image's.
        if (kind == PAGE_PATTERN && m_pattern_data) memcpy(buf, m_pattern_data.get(), q);
        // A 16-bit device: fields and spare go into the exchanged buffer.
        if (m_dev_word_size == 2) SwapBuff(buf, q);
        switch (kind) {
          case PAGE_BOOT: BootPageBuild(s, buf); break;
          case PAGE_PATTERN: {
            const u32 v = (m_BadBlksInRegion[s] ? m_BadBlksInRegion[s][which] : 0) + 12;
            mtkpage::PatternValue(buf, v);
            SpareApply(buf, true, (int)v);
            break;
          }
          case PAGE_MAP_TABLE: MakeMappingTablePage(buf, (int)s, (int)page, (u8)which); break;
          case PAGE_LIST: MakeListPage(buf, (int)s); break;
          case PAGE_SPACE: MakeSpacePage(buf, (int)s); break;
          case PAGE_EX_HEADER: ExHeaderPageBuild(s, page, buf); break;
          case PAGE_FOTA_HEADER:
            memcpy(buf, mtkpage::kFotaHeader, sizeof mtkpage::kFotaHeader - 1);
            break;
          default: BlockMapPageBuild(s, which, page, buf); break;
        }
        if (m_dev_word_size == 2) SwapBuff(buf, q);
      });
  if (!built) Raise(40, __LINE__, m_v.file, nullptr);
}

// ---- generated pages ----

void MtkWctLayout::SetSpareAreaValues(const u8* data, u8* spare, bool special, int value) {
  mtkspare::FirstLayout(mtkspare::SpareGeometry{mtkspare::FORM_B, m_page_size, m_dev_word_size,
                                                m_spare_sz_bytes, Fmd5()},
                        data, spare, special, value);
}

void MtkWctLayout::SetSpareAreaValues_Ver2(const u8* data, u8* spare, bool special) {
  mtkspare::SecondLayout(mtkspare::SpareGeometry{mtkspare::FORM_B, m_page_size, m_dev_word_size,
                                                 m_spare_sz_bytes, Fmd5()},
                         data, spare, special);
}

void MtkWctLayout::GetECCVal(const u8* data, u8* out) { ecc::MtkCode512(data, out); }
void MtkWctLayout::make_ecc_256_ECC2(u8* out, const u8* data) { ecc::MtkEcc2Code256(out, data); }
void MtkWctLayout::make_ecc_8_ECC2(u8* out, const u8* data) { ecc::MtkEcc2Code8(out, data); }

void MtkWctLayout::SpareApply(u8* page, bool special, int value) {
  if (m_ECCVersion == 2)
    SetSpareAreaValues_Ver2(page, page + m_mainarea_sz_bytes, special);
  else
    SetSpareAreaValues(page, page + m_mainarea_sz_bytes, special, value);
}

u32 MtkWctLayout::V(u32 s, u32 logical) const {
  if (!Fmd5()) return MapEntry(s, logical);
  return m_dwRemapIdx[s] && logical < m_dev_blocks ? m_dwRemapIdx[s][logical] : kUnmapped;
}

MtkWctLayout::PAGE_KIND_E MtkWctLayout::PageKind(u32 blk, u32 page, u32* which) const {
  const u32 f = Feature(), n = m_num_code_partitions;
  if (blk == m_dwPartitionStartBlock[0] && page == 0) return PAGE_BOOT;
  if (blk >= m_FS_Start_L) {
    if (!m_bFSUsed) return PAGE_IMAGE;
    if (f == 1 && Fmd5()) {
      for (u32 r = 0; r < m_region_num; ++r)
        if (m_logical_remap_blk[r].log_blk_num == blk) {
          *which = r;
          return (u64)page * m_mainarea_sz_bytes < m_logical_remap_blk[r].mapping_table_size
                     ? PAGE_MAP_TABLE
                     : PAGE_IMAGE;
        }
      return PAGE_IMAGE;
    }
    const u32 t = PatternFirst();
    if (f != 1 && !Fmd5() && page == 0 && blk >= t && blk - t < m_region_num) {
      *which = blk - t;
      return PAGE_PATTERN;
    }
    return PAGE_IMAGE;
  }
  u32 from = 2;
  if (f == 3) {
    if (n > 1 && blk == m_dwPartitionStartBlock[1] && page == m_pages_per_blk - 1) return PAGE_LIST;
  } else if (f == 2) {
    from = 3;
    if (blk == m_dwPartitionStartBlock[1] && page < 3)
      return page == 0 ? PAGE_FOTA_HEADER : page == 1 ? PAGE_SPACE : PAGE_LIST;
  } else {
    const u32 p = m_mainarea_sz_bytes, a = m_ex_addr / p;
    const u32 b = (m_ex_addr + kExHeaderBytes) / p;
    // In place: page a + 1 only when the ex-header runs into it.
    const bool spills = m_ex_addr % p + kExHeaderBytes > p;
    if ((blk == m_ex_header0 || blk == m_ex_header1) &&
        (page == a || (page == b && (spills || !m_v.ex_header_in_place))))
      return PAGE_EX_HEADER;
    if (blk == m_dwPartitionStartBlock[2] && page < 3)
      return page == 0 ? PAGE_FOTA_HEADER : page == 1 ? PAGE_SPACE : PAGE_LIST;
    from = 4;
  }
  const u32 e = m_mainarea_sz_bytes / 4;
  const u32 mapped = f == 1 && m_v.rotate ? 0x01 | kAttrRotate : 0x01;
  for (u32 i = from; i < n; ++i) {
    const u32 attr = m_dwPartitionAttribute[i];
    if (blk != m_dwPartitionStartBlock[i] || !(attr & mapped)) continue;
    const bool from_page1 = f == 1 && (attr & 0x20);
    if (from_page1 && page == 0) return PAGE_IMAGE;
    const u64 first = (u64)(from_page1 ? page - 1 : page) * e;
    if (first > m_dwPartitionSize[i]) return PAGE_IMAGE;
    *which = i;
    return PAGE_BLOCK_MAP;
  }
  return PAGE_IMAGE;
}

void MtkWctLayout::BootPageBuild(u32 s, u8* buf) {
  const u32 s0 = m_dwPartitionStartBlock[0];
  const u32 s1 = m_num_code_partitions > 1 ? m_dwPartitionStartBlock[1] : s0;
  u32 entries[mtkpage::kBootEntries];
  for (u32 j = 1; j <= mtkpage::kBootEntries; ++j)
    entries[j - 1] = s0 + j < s1 ? MapEntry(s, s0 + j) : 0;
  mtkpage::BootEntries(buf, entries);
  // The socket's patched ex-header: kept from the mapping, or read and
  // patched afresh.
  u8 fresh[kExHeaderBytes];
  const u8* h = m_v.ex_header_in_place ? nullptr : m_ExHeaderBuf[s].get();
  if (Feature1() && m_v.ex_header_in_place) {
    memset(fresh, 0xFF, sizeof fresh);
    if (GetExtBlkData(fresh)) {
      MakeExHeaderPage(fresh, (int)s);
      h = fresh;
    }
  }
  if (Feature1() && h != nullptr) {
    // Each record's word at 24 carries the fold of the socket's ex-header.
    u32 fold = 0;
    for (u32 w = 0; w < kExHeaderBytes / 4; ++w) fold ^= ld_le32(h + 4 * w);
    for (u32 g = 0; g < mtkpage::kBootRecords; ++g)
      st_le32(buf + 64 * g + 24, ld_le32(buf + 64 * g + 24) ^ fold);
  }
  SpareApply(buf, false, 0);
}

bool MtkWctLayout::UImageLast() const {
  const u32 n = m_num_code_partitions;
  return !m_v.b_image && n > 0 && (m_dwPartitionAttribute[n - 1] & kAttrUImage);
}

bool MtkWctLayout::BImageLast() const {
  const u32 n = m_num_code_partitions;
  return m_v.b_image && n > 0 && (m_dwPartitionAttribute[n - 1] & kAttrBImage);
}

u32 MtkWctLayout::FotaLimit() const {
  return Feature1() && BImageLast() ? m_num_code_partitions - 1 : m_num_code_partitions;
}

bool MtkWctLayout::UImageValid() const {
  return m_UImageIdx > 0 && (u32)m_UImageIdx < FotaLimit();
}

bool MtkWctLayout::GetExtBlkData(u8* out) {
  const u32 p = m_mainarea_sz_bytes, q = m_page_sz_bytes;
  const u64 block = (u64)m_ex_header0 * m_pages_per_blk * q;
  const u32 a = m_ex_addr / p, o = m_ex_addr % p;
  const u32 first = p - o < kExHeaderBytes ? p - o : kExHeaderBytes;
  if (!ImageRead(block + (u64)a * q + o, out, first, "Ex-header read failed.")) return false;
  if (first < kExHeaderBytes &&
      !ImageRead(block + (u64)(a + 1) * q, out + first, kExHeaderBytes - first,
                 "Ex-header read failed."))
    return false;
  if (m_dev_word_size == 2) SwapBuff(out, kExHeaderBytes);
  return true;
}

void MtkWctLayout::MakeExHeaderPage() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* h = m_ExHeaderBuf[s].get();
    if (h == nullptr || !GetExtBlkData(h)) return;
    MakeExHeaderPage(h, (int)s);
  }
}

void MtkWctLayout::MakeExHeaderPage(u8* header, int skt) {
  const u32 s = (u32)skt;
  const u32 lo = m_ex_header0 == 0 ? 0 : m_dwPartitionStartBlock[1];
  const u32 hi = m_dwPartitionStartBlock[1] + m_dwPartitionSize[1] - 1;
  for (u32 k = 0; k < 10; ++k)
    if (lo + k <= hi) st_le32(header + 32 + 4 * k, V(s, lo + k));
  st_le32(header + 72, V(s, hi));
}

void MtkWctLayout::ExHeaderPageBuild(u32 s, u32 page, u8* buf) {
  const u32 p = m_mainarea_sz_bytes, a = m_ex_addr / p, o = m_ex_addr % p;
  const u32 first = p - o < kExHeaderBytes ? p - o : kExHeaderBytes;
  u8* const work = m_ExHeaderBuf[0].get();
  if (m_v.ex_header_in_place && work != nullptr) {
    // The block's own bytes, patched where they stand: the head of the
    // ex-header on page a, its tail on page a + 1, each through the work
    // buffer at its place in the ex-header.
    const bool head = page == a;
    u8* at = head ? buf + o : buf;
    const u32 off = head ? 0 : first, len = head ? first : kExHeaderBytes - first;
    memcpy(work + off, at, len);
    MakeExHeaderPage(work, (int)s);
    memcpy(at, work + off, len);
    SpareApply(buf, false, 0);
    return;
  }
  const u8* h = m_ExHeaderBuf[s].get();
  if (h != nullptr) {
    if (page == a)
      memcpy(buf + o, h, first);
    else
      memcpy(buf, h + first, kExHeaderBytes - first);
  }
  SpareApply(buf, false, 0);
}

void MtkWctLayout::MakeSpacePage(u8* page, int skt) {
  const u32 s = (u32)skt, n = m_num_code_partitions, f = Feature();
  const bool u = UImageLast(), uv = UImageValid();
  mtkpage::SpaceEntries sp;
  // F = 2: indices 2..15; F = 1: 3..16, a last U-Image (first variant), a
  // final B-Image and the U-Image before it (B-Image variant) only in the
  // slot.
  const u32 from = f == 1 ? 3 : 2;
  const u32 listed = f == 1 && u ? n - 1 : FotaLimit();
  sp.count = f == 1 ? listed - 3 - (uv ? 1 : 0) : n - 2;
  for (u32 k = 0; k < mtkpage::kSpaceEntries; ++k) {
    const u32 i = from + k;
    if (i >= listed || i >= kPartitions || (uv && i == (u32)m_UImageIdx)) continue;
    const u32 start = m_dwPartitionStartBlock[i], last = start + m_dwPartitionSize[i] - 1;
    sp.entry[k][0] = V(s, start);
    sp.entry[k][1] = V(s, last);
    sp.entry[k][2] = m_dwPartitionMaxblocks[i] != 0 ? V(s, start) + m_dwPartitionMaxblocks[i] - 1
                                                    : V(s, last);
  }
  auto slot = [&](u8* at, u32 i) {
    const u32 start = m_dwPartitionStartBlock[i];
    st_le32(at, V(s, start));
    st_le32(at + 4, V(s, start + m_dwPartitionSize[i] - 1));
  };
  if (u) slot(sp.slot, n - 1);
  if (uv) slot(sp.slot, (u32)m_UImageIdx);
  if (BImageLast()) slot(sp.slot + 8, n - 1);
  mtkpage::SpacePage(page, sp);
  SpareApply(page, false, 0);
}

void MtkWctLayout::BlockMapPageBuild(u32 s, u32 part, u32 page, u8* buf) {
  const u32 e = m_mainarea_sz_bytes / 4;
  const bool from_page1 = Feature1() && (m_dwPartitionAttribute[part] & 0x20);
  const u32 start = m_dwPartitionStartBlock[part];
  mtkpage::BlockMapPage(buf, e, (from_page1 ? page - 1 : page) * e, m_dwPartitionSize[part],
                        [&](u32 k) { return V(s, start + 1 + k); });
  SpareApply(buf, false, 0);
}

void MtkWctLayout::MakeListPage(u8* page, int skt) {
  // F = 3: indices 1..10, count n - 1; F = 2 and 1: 2..11, count n - 2
  // (F = 1: a last U-Image not counted, and the first value 0).
  // A final B-Image is not listed, and the U-Image before it keeps the
  // image's group.
  const u32 s = (u32)skt, n = m_num_code_partitions, f = Feature();
  const u32 first = f == 3 ? 1 : 2;
  const u32 listed = f == 1 && UImageLast() ? n - 1 : FotaLimit();
  const bool uv = UImageValid();
  mtkpage::ListGroups l;
  for (u32 e = 1; e <= mtkpage::kListGroups; ++e) {
    const u32 i = first + e - 1;
    if (i >= kPartitions) continue;
    if (uv && i == (u32)m_UImageIdx) {
      l.keep[e - 1] = true;
      continue;
    }
    const u32 attr = m_dwPartitionAttribute[i];
    const bool valued = i < listed;
    l.value[e - 1] = valued && !(f == 1 && e == 1) ? V(s, m_dwPartitionStartBlock[i]) : 0;
    l.copy_first[e - 1] = valued && (attr & 0x08);
    l.mark[e - 1] = (attr & 0x01)   ? mtkpage::MARK_ENFB
                    : (attr & 0x02) ? mtkpage::MARK_RESB
                                    : mtkpage::MARK_KEEP;
  }
  l.count = f == 3 ? n - 1 : listed - 2 - (uv ? 1 : 0);
  mtkpage::ListPage(page, l);
  SpareApply(page, false, 0);
}

void MtkWctLayout::MakeMappingTablePage(u8* page, int skt, int pg, u8 region) {
  const u32 s = (u32)skt;
  const u64 p = m_mainarea_sz_bytes, lo = (u64)pg * p, hi = lo + p;
  const u32 size = m_logical_remap_blk[region].mapping_table_size;
  const MtkWctRemapRecord* rec = m_FsRemapRecords[s].get();
  // Each record byte goes to the page that holds its table byte.
  auto put16 = [&](u64 t, u16 v) {
    for (u32 b = 0; b < 2; ++b)
      if (t + b >= lo && t + b < hi) page[t + b - lo] = (u8)(v >> (8 * b));
  };
  for (u32 k = 0; rec != nullptr && k < m_num_records[s]; ++k) {
    if (rec[k].region != region) continue;
    put16(2ull * rec[k].data_index, rec[k].row);
    put16((u64)size - 16 + 2ull * rec[k].group, rec[k].next_row);
  }
  SpareApply(page, true, 0);
}

void MtkWctLayout::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  if (LeftOut(blk)) {
    // Out of the job: nothing of this block is on the devices.
    u8* p = WindowPage(blk, page, impi, m_v.file);
    if (p != nullptr) memset(p, 0xFF, m_page_sz_bytes);
    dst = nullptr;
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}
