// BBMgr_MTK_WCT_V310: settings, detection, per-socket placement and the
// pages in the controller's sector layout.
#include "schemes/mediatek/BBMgr_MTK_WCT_V310.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "ecc/bch.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kMtkWctV310File;
const char kAllocFailed[] = "Allocation of V310 buffers Failed.";
const char kRmarkSetting[] = "MTK: Rmark pattern";
const char kRmarkBiSetting[] = "MTK: Rmark pattern BI";
const char kRemarkPattern[] = "REMARKED BLOCK";
const char kWidth[] = "Unsupported data width";
}  // namespace

BadBlockMgr* BBMgr_MTK_WCT_V310::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MTK_WCT_V310>(p);
}

BBMgr_MTK_WCT_V310::BBMgr_MTK_WCT_V310(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                       u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                       FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                       u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                       u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                     flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                     die_data_end, dev_avail_size, bbmark_offset),
      m_im(*this, kFile) {}

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310() {
  if (m_RmarkPattern != nullptr) m_flashapi_p->MemFree(m_RmarkPattern);
  m_RmarkPattern = nullptr;
}

u32 BBMgr_MTK_WCT_V310::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// ---- Initialize ----

void BBMgr_MTK_WCT_V310::Initialize() {
  BBMgr_Qualcomm::Initialize();
  // Fewer spare bytes per 512 main bytes than a unit carries would give
  // fewer units than sectors: sector data would be lost.
  if (m_mainarea_sz_bytes == 0 || m_mainarea_sz_bytes % kUnitMain != 0 ||
      (u64)m_spare_sz_bytes * kUnitMain < (u64)kUnitSpare * m_mainarea_sz_bytes) {
    Raise(552, __LINE__, kFile, "V310 sector layout needs 16 spare bytes per 512 main bytes");
    return;
  }
  FlashProgAPI* api = m_flashapi_p;
  for (bbm::HostArray<u8>& c : m_BiCheck) {
    c.Free();
    if (!c.Alloc(api, m_dev_blocks, kAllocFailed, __LINE__, kFile, 0)) return;
  }
  DisableBlocks(0, NumBlocksProgGet());
  m_im.Read(NumBlocksProgGet());
  m_im.JobSelect();
  ReadSettings();

  const u32 regions = m_im.Regions() == 0 ? 1 : m_im.Regions();
  const u32 codes = m_im.CodeImages() == 0 ? 1 : m_im.CodeImages();
  m_dwBlockMap.Free();
  m_BlkIdx.Free();
  m_BlkTaken.Free();
  m_PageBuf.Free();
  m_WorkPage.Free();
  m_RegionRec.Free();
  m_CodeRec.Free();
  m_FsTableBytes.Free();
  m_dwBlockMap.Alloc(api, m_dev_blocks, kAllocFailed, __LINE__, kFile, 0xFF);
  m_BlkIdx.Alloc(api, m_dev_blocks, kAllocFailed, __LINE__, kFile, 0xFF);
  m_BlkTaken.Alloc(api, m_dev_blocks, kAllocFailed, __LINE__, kFile, 0);
  m_PageBuf.Alloc(api, m_page_sz_bytes, kAllocFailed, __LINE__, kFile, 0xFF);
  m_RegionRec.Alloc(api, regions, kAllocFailed, __LINE__, kFile, 0);
  m_CodeRec.Alloc(api, codes, kAllocFailed, __LINE__, kFile, 0);
  m_FsTableBytes.Alloc(api, m_dev_blocks, kAllocFailed, __LINE__, kFile, 0);
  m_WorkPage.Alloc(api, m_page_sz_bytes, kAllocFailed, __LINE__, kFile, 0xFF);
}

void BBMgr_MTK_WCT_V310::ReadSettings() {
  FlashProgAPI* api = m_flashapi_p;
  if (m_RmarkPattern != nullptr) api->MemFree(m_RmarkPattern);
  m_RmarkPattern = nullptr;
  const char* text = nullptr;
  if (api->SpecialFeatureTextGet(kRmarkSetting, &text) && text != nullptr) {
    // The value follows the text at byte 512: a longer text would overwrite it.
    if (strnlen(text, kRmarkMax + 1) > kRmarkMax) {
      api->MemFree(const_cast<char*>(text));
      Raise(553, __LINE__, kFile, "Parameter out of range: MTK: Rmark pattern");
      return;
    }
    m_RmarkPattern = const_cast<char*>(text);
    dbgprintf("MTK: Rmark pattern: %s\n", m_RmarkPattern);
  } else {
    m_RmarkPattern = static_cast<char*>(api->MemAlloc(sizeof kRemarkPattern));
    if (m_RmarkPattern == nullptr) {
      Raise(553, __LINE__, kFile, kAllocFailed);
      return;
    }
    std::memcpy(m_RmarkPattern, kRemarkPattern, sizeof kRemarkPattern);
  }
  u32 bi = 0;
  if (api->SpecialFeatureGet(kRmarkBiSetting, &bi)) {
    m_GoodBi[1] = (u16)bi;
    dbgprintf("MTK: Rmark pattern BI: 0x%X\n", (unsigned)m_GoodBi[1]);
  }
}

// ---- detection ----

int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int idx, int /*blk*/, int& page, u16* values, u16* masks) {
  page = idx / 2;
  const u16 v = m_GoodBi[idx % 2];
  if (m_dev_word_size == 1) {
    values[kBiOffset] = (u16)(v & 0xFF);
    values[kBiOffset + 1] = (u16)(v >> 8);
    masks[kBiOffset] = masks[kBiOffset + 1] = 0xFF00;
  } else if (m_dev_word_size == 2) {
    values[kBiOffset / 2] = v;
    masks[kBiOffset / 2] = 0;
  } else {
    Raise(553, __LINE__, kFile, kWidth);
  }
  return 0;
}

int BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int idx, int blk, u16* status) {
  if (blk < 0 || (u32)blk >= m_dev_blocks || !m_BiCheck[0]) {
    Raise(553, __LINE__, kFile, "Parament Error");
    return 0;
  }
  int result;
  if (m_dev_word_size == 1) {
    result = status[kBiOffset] & status[kBiOffset + 1];
  } else if (m_dev_word_size == 2) {
    result = status[kBiOffset / 2];
  } else {
    Raise(553, __LINE__, kFile, kWidth);
    return 0;
  }
  m_BiCheck[idx % 2][blk] = (u8)result;
  return result;
}

int BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || !m_BiCheck[0]) return 0;
  FlashProgAPI* api = m_flashapi_p;
  u8 active = 0, fresh = 0, programmed = 0, neither = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u8 bit = (u8)(1u << s);
    if (api->SocketStateGet((u16)(4 - s)) != SOCKET_STATE_ACTIVE) {
      dbgprintf("Socket %d is not active !\n", (int)(4 - s));
      continue;
    }
    active |= bit;
    bool ended = false;
    for (u32 b = m_dev_blocks; b-- > 0 && !ended;) {
      if (!(m_BiCheck[0][b] & bit)) {
        fresh |= bit;
        ended = true;
      } else if (!(m_BiCheck[1][b] & bit)) {
        m_BiCheck[0][b] &= (u8)~bit;  // the re-mark block counts good
        programmed |= bit;
        ended = true;
      }
    }
    if (!ended) {
      neither |= bit;
      char text[100] = "";
      TextAppend(
          text, sizeof text,
          "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
          (int)(4 - s));
      LogPost(text);
    }
  }
  if (fresh != 0 && programmed != 0) {
    char text[64] = "";
    TextAppend(text, sizeof text, "BYTE %d will to disable re-program ones\n", (int)programmed);
    LogPost(text);
    if (api->SocketsFail(AlgorithmTypes::PROGRAM, programmed, 0, 1) == 0) dbgprintf("Exception\n ");
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (neither & (1u << s))
      dbgprintf("we are exception here,Exception of disable re-program socket %d\n", (int)(4 - s));
  if (active == 0 || programmed != active) return 0;
  std::memcpy(info, m_BiCheck[0].get(), m_dev_blocks);
  return 1;
}

// ---- placement ----

void BBMgr_MTK_WCT_V310::ClearSocket(u32 s) {
  if (!m_dwBlockMap[s]) return;
  std::memset(m_dwBlockMap[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
  std::memset(m_BlkIdx[s].get(), 0xFF, (size_t)m_dev_blocks * 4);
  std::memset(m_PageBuf[s].get(), 0xFF, m_page_sz_bytes);
  std::memset(m_BlkTaken[s].get(), 0, m_dev_blocks);
  std::memset(m_FsTableBytes[s].get(), 0, (size_t)m_dev_blocks * 4);
}

void BBMgr_MTK_WCT_V310::NewDevicesNotify() {
  BBMgr_Qualcomm::NewDevicesNotify();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) ClearSocket(s);
}

int BBMgr_MTK_WCT_V310::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  if (!m_dwBlockMap[0]) return 1;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    ClearSocket(s);
    for (u32 i = 0; i < m_num_listed[s]; ++i)
      if (m_bad_list_p[s][i].blk < m_dev_blocks) m_BlkTaken[s][m_bad_list_p[s][i].blk] = 1;
    if (MakeLastGoodBlockTable(s) && MakeBootRemapTable(s) && MakeCodeRemapTable(s) &&
        MakeFSRemapTable(s))
      continue;
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return 1;
  }
  return 0;
}

bool BBMgr_MTK_WCT_V310::NotEnough(u32 s) {
  char text[48] = "";
  TextAppend(text, sizeof text, "Not enough blocks on SKT %d \n", (int)SocketNumChange(s + 1));
  LogPost(text);
  return false;
}

bool BBMgr_MTK_WCT_V310::BadBlockOverNum(u32 s, const MtkImFile::Entry& e) {
  if (e.reserve == 0) return true;
  u32 taken = 0;
  for (u64 b = e.first; b < (u64)e.first + e.count && b < m_dev_blocks; ++b)
    taken += m_BlkTaken[s][b];
  return taken > e.reserve ? NotEnough(s) : true;
}

bool BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable(u32 s) {
  for (u32 b = m_dev_blocks; b-- > 0;)
    if (!m_BlkTaken[s][b]) {
      m_dwBlockMap[s][0] = b;
      m_BlkTaken[s][b] = 1;
      return true;
    }
  return false;
}

bool BBMgr_MTK_WCT_V310::NextGoodEntry(u32 s, u64& c, u32& phys) {
  const u32 n = m_im.CtrlCount();
  while (c < n && m_BlkTaken[s][m_im.PhyBlkIdx((u32)c)]) ++c;
  if (c >= n) return NotEnough(s);
  phys = m_im.PhyBlkIdx((u32)c);
  return true;
}

bool BBMgr_MTK_WCT_V310::MakeBootRemapTable(u32 s) {
  const u32 P = m_pages_per_blk, n = m_im.CtrlCount();
  u8* taken = m_BlkTaken[s].get();
  u32* map = m_dwBlockMap[s].get();
  u32* idx = m_BlkIdx[s].get();
  u64 c = 0;
  for (u32 r = 0; r < m_im.Regions(); ++r) {
    const MtkImFile::Entry& reg = m_im.Region(r);
    if (!BadBlockOverNum(s, reg)) return false;
    for (u32 k = 0; k < reg.count; ++k) {
      const u32 l = reg.first + k;
      if (r == 0) {
        while (c < m_dev_blocks && taken[c]) ++c;
        if (c >= m_dev_blocks) return NotEnough(s);
        map[l] = (u32)c;
      } else if (!NextGoodEntry(s, c, map[l])) {
        return false;
      }
      idx[l] = (u32)c;
      ++c;
    }
    if (r == 0 && reg.count > 0) {
      const u32 last = map[reg.first + reg.count - 1];
      for (u32 i = 0; i < n; ++i)
        if (m_im.PhyBlkIdx(i) == last) {
          c = i + 1;
          break;
        }
    }
    PageRec& rec = m_RegionRec[s][r];
    rec.first = (r == 0 ? reg.first : (reg.count > 0 ? idx[reg.first] : (u32)c)) * P;
    rec.used = (u32)(c * P) - 1;
    rec.end = reg.reserve != 0 ? rec.first + reg.reserve * P : (u32)(c * P);
    // A span too small for the region's blocks would hand the next region
    // the same entries.
    if (reg.reserve != 0 && reg.count > 0 && rec.used >= rec.end) return NotEnough(s);
    c = rec.end / P;
  }
  // With one region, region 1 starts where region 0 ends.
  const u32 regions = m_im.Regions();
  m_BootArea[s][0] = regions == 0   ? 0
                     : regions == 1 ? m_RegionRec[s][0].end
                                    : m_RegionRec[s][1].first;
  m_BootArea[s][1] = regions == 0 ? 0 : m_RegionRec[s][regions - 1].end;
  return true;
}

bool BBMgr_MTK_WCT_V310::MakeCodeRemapTable(u32 s) {
  if (m_im.CodeImages() == 0) return true;
  const u32 P = m_pages_per_blk, n = m_im.CtrlCount();
  const MtkImFile::Entry& boot = m_im.Image(0);
  if (boot.reserve == 0 || boot.count == 0) {
    Raise(553, __LINE__, kFile, "Invalid mImage[0] blocks");
    return false;
  }
  u8* taken = m_BlkTaken[s].get();
  u32* map = m_dwBlockMap[s].get();
  u32* idx = m_BlkIdx[s].get();
  u64 c = m_BootArea[s][1] / P;
  m_CodeArea[s][0] = (u32)c - 1;
  m_CodeArea[s][1] = (u32)c;
  m_CodeArea[s][2] = (u32)c + boot.reserve - 1;
  for (u32 i = 0; i < m_im.CodeImages(); ++i) {
    const MtkImFile::Entry& img = m_im.Image(i);
    if (!BadBlockOverNum(s, img)) return false;
    PageRec& rec = m_CodeRec[s][i];
    rec.first = i == 0 ? (u32)c * P : m_CodeRec[s][i - 1].end + 1;
    u64 spare = c + 2ull * m_im.NormalCbrBlocks();  // image 0's replacements
    for (u32 k = 0; k < img.count; ++k) {
      const u32 l = img.first + k;
      if (i == 0) {
        if (c >= n) return NotEnough(s);
        u32 phys = m_im.PhyBlkIdx((u32)c);
        if (taken[phys]) {
          if (!NextGoodEntry(s, spare, phys)) return false;
          ++spare;
        }
        map[l] = phys;
      } else if (!NextGoodEntry(s, c, map[l])) {
        return false;
      }
      idx[l] = (u32)c;
      ++c;
      if ((img.flags & MtkImFile::FLAG_FIRST_LAST) && k > 0) {
        std::swap(map[l], map[img.first]);
        std::swap(idx[l], idx[img.first]);
      }
    }
    if (i == 0) c = spare;
    rec.used = (u32)(c * P) - 1;
    rec.end = img.reserve != 0 ? rec.first + img.reserve * P - 1 : rec.used;
    // A span too small for the image's blocks would hand the next image the
    // same entries.
    if (img.reserve != 0 && img.count > 0 && rec.used > rec.end) return NotEnough(s);
    c = ((u64)rec.end + 1) / P;
  }
  return true;
}

bool BBMgr_MTK_WCT_V310::MakeFSRemapTable(u32 s) {
  const u32 main = m_mainarea_sz_bytes, page = m_page_sz_bytes, P = m_pages_per_blk;
  const u32 block_main = P * main;
  u8* taken = m_BlkTaken[s].get();
  u32* map = m_dwBlockMap[s].get();
  for (u32 d = 0; d < m_im.Disks(); ++d) {
    const MtkImFile::Disk& disk = m_im.DiskAt(d);
    const u32 h1 = disk.h[1], h2 = disk.h[2], h3 = disk.h[3], h5 = disk.h[5], h7 = disk.h[7];
    // Each disk from its own first block.
    const u32 e = disk.first + disk.h[0];
    const u32 T = m_im.TableBlocks(disk);
    u8* table = m_im.TableBuffer(s, d);
    const u32 pages = (h7 + main - 1) / main;
    GetImageData((u64)e * P * page, table, pages * page, false, false, false);
    u32 cursor[kMaxGroups];
    for (u32& g : cursor) g = h5;
    bool replaced = false;
    for (u32 k = 0; k < h3; ++k) {
      const u32 u = m_im.DiskEntry(d, k);
      if (!taken[u >> 8]) {
        map[e + T + k] = u >> 8;
        continue;
      }
      const u32 g = u & 0xFF;
      u32& cur = cursor[g];
      while (cur < h2 &&
             !((m_im.DiskEntry(d, cur) & 0xFF) == g && !taken[m_im.DiskEntry(d, cur) >> 8]))
        ++cur;
      if (cur >= h2) return NotEnough(s);
      map[e + T + k] = m_im.DiskEntry(d, cur) >> 8;
      const u32 at[2] = {2 * k, h7 - 16 + 2 * g};
      const u16 v[2] = {(u16)(cur / h1), (u16)(cur / h1 + 1)};
      for (int j = 0; j < 2; ++j) Put16(table + at[j] / main * page + at[j] % main, v[j]);
      ++cur;
      replaced = true;
    }
    if (replaced)
      for (u32 t = 0; t < T; ++t)
        m_FsTableBytes[s][e + t] =
            h7 - t * block_main < block_main ? h7 - t * block_main : block_main;
    int64_t j = h2;
    for (u32 t = 0; t < T; ++t) {
      do {
        --j;
      } while (j >= (int64_t)cursor[0] &&
               ((m_im.DiskEntry(d, (u32)j) & 0xFF) != 0 || taken[m_im.DiskEntry(d, (u32)j) >> 8]));
      if (j < (int64_t)cursor[0]) return NotEnough(s);
      map[e + t] = m_im.DiskEntry(d, (u32)j) >> 8;
    }
  }
  return true;
}

void BBMgr_MTK_WCT_V310::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = MapEntry(s, logical);
    if (phys[s] == kUnmapped) {
      phys[s] = m_dev_blocks - 1;
      dbgprintf("unused %d blk has called\n", (int)logical);
    }
  }
}

// ---- pages ----

void BBMgr_MTK_WCT_V310::Put32(u8* p, u32 v) const {
  if (m_dev_word_size == 2)
    st_be32(p, SwapWordEndian(v));
  else
    st_le32(p, v);
}

u32 BBMgr_MTK_WCT_V310::Get32(const u8* p) const {
  return m_dev_word_size == 2 ? SwapWordEndian(ld_be32(p)) : ld_le32(p);
}

void BBMgr_MTK_WCT_V310::Put16(u8* p, u16 v) const {
  if (m_dev_word_size == 1)
    st_le16(p, v);
  else if (m_dev_word_size == 2)
    st_be16(p, v);
  else
    m_flashapi_p->ErrorRaise(553, __LINE__, kFile, "Unsupported data width.\n");
}

void BBMgr_MTK_WCT_V310::ConvertFormat(u8* dst, const u8* src) const {
  const u32 units = m_page_sz_bytes / kUnitBytes;
  for (u32 k = 0; k < units; ++k) {
    std::memcpy(dst + kUnitBytes * k, src + kUnitMain * k, kUnitMain);
    std::memcpy(dst + kUnitBytes * k + kUnitMain, src + m_mainarea_sz_bytes + kUnitSpare * k,
                kUnitSpare);
  }
  // A larger spare keeps its bytes past the last unit where they are.
  std::memcpy(dst + kUnitBytes * units, src + kUnitBytes * units,
              m_page_sz_bytes - kUnitBytes * units);
}

void BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(u8* unit) { ecc::MtkV310UnitCode(unit, kUnitBytes); }

void BBMgr_MTK_WCT_V310::BCHECC_Init(int t, int data_bytes, int spare_bytes,
                                     int covered_spare_bytes) {
  m_bch_t = t;
  m_bch_data = data_bytes;
  m_bch_spare = spare_bytes;
  m_bch_covered = covered_spare_bytes;
}

bool BBMgr_MTK_WCT_V310::BCHECC_Encode(char* bits) {
  return ecc::MtkBchEncodeBits(bits, 4224, m_bch_t, m_bch_data, m_bch_spare, m_bch_covered);
}

void BBMgr_MTK_WCT_V310::CodeUnits(u8* page) {
  for (u32 k = 0; k < m_page_sz_bytes / kUnitBytes; ++k) {
    u8* unit = page + kUnitBytes * k;
    if (m_dev_word_size == 2) SwapBuff(unit, kUnitBytes);
    make_ecc_512_4bit_v31(unit);
    if (m_dev_word_size == 2) SwapBuff(unit, kUnitBytes);
  }
}

void BBMgr_MTK_WCT_V310::BuildRemark(u8* dst, u32 page) const {
  std::memset(dst, 0xFF, m_page_sz_bytes);
  if (page != 0) return;
  const size_t n = strnlen(m_RmarkPattern, kRmarkMax);
  std::memcpy(dst, m_RmarkPattern, n);
  if (m_dev_word_size == 2) {
    for (size_t i = 0; i < n; i += 2) std::swap(dst[i], dst[i + 1]);
    st_be16(dst + kBiOffset, m_GoodBi[1]);
  } else {
    st_le16(dst + kBiOffset, m_GoodBi[1]);
  }
}

void BBMgr_MTK_WCT_V310::BuildBrlyt(u32 s) {
  u8* w = m_WorkPage.get();
  Put32(w + 12, m_BootArea[s][0]);
  Put32(w + 16, m_BootArea[s][1]);
  for (u32 r = 1; r < m_im.Regions(); ++r) {
    Put32(w + 20 * r + 8, m_RegionRec[s][r].first);
    Put32(w + 20 * r + 12, m_RegionRec[s][r].end);
  }
}

void BBMgr_MTK_WCT_V310::BuildCodeList(u32 s) {
  u8* w = m_WorkPage.get();
  for (u32 k = 0; k < 3; ++k) Put32(w + 20 + 4 * k, m_CodeArea[s][k]);
  u32 n = m_im.CodeImages();
  if (m_im.Image(n - 1).flags & MtkImFile::FLAG_B_IMAGE) --n;
  for (u32 i = 1; i < n; ++i) {
    if ((int)i == m_im.UImage()) continue;
    Put32(w + 16 * i + 36, m_CodeRec[s][i].first);
    Put32(w + 16 * i + 40, m_CodeRec[s][i].end);
  }
}

void BBMgr_MTK_WCT_V310::BuildSpace(u32 s) {
  u8* w = m_WorkPage.get();
  const u32 P = m_pages_per_blk, n = m_im.CodeImages();
  const u32 last = n - 1;
  const bool b_image = (m_im.Image(last).flags & MtkImFile::FLAG_B_IMAGE) != 0;
  for (u32 k = 1; k <= 20 && k < n; ++k) {
    if ((int)k == m_im.UImage() || (b_image && k == last)) continue;
    const PageRec& r = m_CodeRec[s][k];
    const u32 at = 4 * (k <= 10 ? 2 + 3 * (k - 1) : 6 + 3 * (k - 1));
    Put32(w + at, r.first / P);
    Put32(w + at + 4, r.used / P);
    Put32(w + at + 8, r.end / P);
  }
  const int u = m_im.UImage();
  Put32(w + 4 * 32, u >= 0 ? m_CodeRec[s][u].first / P : 0xFFFFFFFFu);
  Put32(w + 4 * 33, u >= 0 ? m_CodeRec[s][u].used / P : 0xFFFFFFFFu);
  Put32(w + 4 * 34, b_image ? m_CodeRec[s][last].first / P : 0xFFFFFFFFu);
  Put32(w + 4 * 35, b_image ? m_CodeRec[s][last].used / P : 0xFFFFFFFFu);
  u32 sum = 0;
  for (u32 k = 0; k < kSpaceWords - 1; ++k) sum += Get32(w + 4 * k);
  Put32(w + 4 * (kSpaceWords - 1), sum);
}

bool BBMgr_MTK_WCT_V310::BuildCodeMap(u32 s, u32 image, u32 page) {
  const MtkImFile::Entry& img = m_im.Image(image);
  if (img.flags & MtkImFile::FLAG_HEADER_PAGE) {
    if (page == 0) return false;  // the image's header page
    --page;
  }
  const u32 per_page = m_mainarea_sz_bytes / 4;
  const u64 from = (u64)page * per_page;
  if (from >= img.count) return false;
  u8* w = m_WorkPage.get();
  for (u32 e = 0; e < per_page && from + e < img.count; ++e)
    Put32(w + 4 * e, PlaceOf(s, (u32)((u64)img.first + 1 + from + e)));
  return true;
}

int BBMgr_MTK_WCT_V310::TableDiskOf(u32 blk) const {
  for (u32 d = 0; d < m_im.Disks(); ++d) {
    const MtkImFile::Disk& k = m_im.DiskAt(d);
    const u64 from = (u64)k.first + k.h[0];
    if (blk >= from && blk < from + m_im.TableBlocks(k)) return (int)d;
  }
  return -1;
}

bool BBMgr_MTK_WCT_V310::BuildFsTable(u32 s, u32 blk, u32 page) {
  const u32 bytes = m_FsTableBytes[s][blk];
  if (bytes == 0 || page >= (bytes + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes) return false;
  const int d = TableDiskOf(blk);
  if (d < 0 || m_im.TableBuffer(s, (u32)d) == nullptr) {
    Raise(553, __LINE__, kFile, "Algo logic error!.\n");
    return false;
  }
  if (page == 0) {
    u32 image = 0;
    for (u32 f = m_im.CodeImages(); f < m_im.Images(); ++f)
      if (blk >= m_im.Image(f).first && blk - m_im.Image(f).first < m_im.Image(f).count)
        image = f - m_im.CodeImages();
    dbgprintf("PageDataGet disk %d region %d\n", d, (int)image);
  }
  const MtkImFile::Disk& k = m_im.DiskAt((u32)d);
  const u32 t = blk - (k.first + k.h[0]);
  std::memcpy(m_WorkPage.get(),
              m_im.TableBuffer(s, (u32)d) + ((u64)t * m_pages_per_blk + page) * m_page_sz_bytes,
              m_page_sz_bytes);
  return true;
}

bool BBMgr_MTK_WCT_V310::BuildPage(u32 s, u32 blk, u32 page, const u8* src) {
  std::memcpy(m_WorkPage.get(), src, m_page_sz_bytes);
  if (m_im.Regions() > 0 && m_im.Region(0).count > 0 && blk == m_im.Region(0).first && page == 1) {
    BuildBrlyt(s);
    return true;
  }
  if (m_im.CodeImages() > 0 && m_im.Image(0).count > 0 && blk == m_im.Image(0).first && page <= 3 &&
      page != 1) {
    if (page == 0)
      Put32(m_WorkPage.get() + 64, m_CodeArea[s][1]);
    else if (page == 2)
      BuildCodeList(s);
    else
      BuildSpace(s);
    return true;
  }
  for (u32 j = 1; j < m_im.CodeImages(); ++j) {
    const MtkImFile::Entry& img = m_im.Image(j);
    if (img.first == blk && img.count > 0 &&
        (img.flags & (MtkImFile::FLAG_MAP | MtkImFile::FLAG_FIRST_LAST)))
      return BuildCodeMap(s, j, page);
  }
  return BuildFsTable(s, blk, page);
}

void BBMgr_MTK_WCT_V310::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  BBMgr_Qualcomm::PageDataGet(blk, page, mode, data, impi);
  const u8* src = data[0];
  if (src == nullptr || !m_WorkPage) return;
  if (blk == 0) {  // the re-mark block: not converted, no code
    BuildRemark(m_WorkPage.get(), page);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_WorkPage.get();
    mode = DATA_MODE_SAME_FOR_ALL;
    return;
  }
  bool rebuilt[MAX_SOCKET_NUM] = {};
  bool any = false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!BuildPage(s, blk, page, src)) continue;
    ConvertFormat(m_PageBuf[s].get(), m_WorkPage.get());
    CodeUnits(m_PageBuf[s].get());
    rebuilt[s] = any = true;
  }
  if (!any) {
    ConvertFormat(m_PageBuf[0].get(), src);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_PageBuf[0].get();
    mode = DATA_MODE_SAME_FOR_ALL;
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!rebuilt[s]) ConvertFormat(m_PageBuf[s].get(), src);
    data[s] = m_PageBuf[s].get();
  }
  mode = DATA_MODE_PER_SOCKET;
}
