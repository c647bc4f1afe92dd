// BBMgr_MixedStyleMPF: settings and their checks, the four placements, the
// block-0 swap of program walks, the table pages and their read-back.
//
//   P1 {0, 19, 18} style 1, P4 {40, 63, 2} style 2, socket list {5, 63}:
//   logical   0..4   5..17   18, 19   40..61   62   63
//   physical  0..4   6..18   (out)    (out)    61   62
#include "schemes/partition/BBMgr_MixedStyleMPF.h"

#include <cstdio>
#include <cstring>

#include "ecc/rs.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"

namespace {

const char* const kFile = kMixedStyleMPFFile;
const size_t kLogBufSize = 100;  // the event-line buffer
const u32 kNone = 0xFFFFFFFFu;
const char kMallocFailed[] = "Malloc is not successful.";
const char kStyleLegend[] =
    "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
    "supportted!\n";
// Unit bytes of the table page.
const u32 kSignatureAt = 514;
const u32 kParityAt = 518;
const u32 kParityBytes = 10;

// "QMP Partition <n> <field>" into *value; false, value untouched, when absent.
bool PartitionSetting(FlashProgAPI* api, u32 n, const char* field, u32* value) {
  char name[48];
  std::snprintf(name, sizeof name, "QMP Partition %u %s", (unsigned)n, field);
  return api->SpecialFeatureGet(name, value);
}

bool IsBbmap(u32 style) {
  return style == BBMgr_MixedStyleMPF::STYLE_BBMAP_SKIP ||
         style == BBMgr_MixedStyleMPF::STYLE_BBMAP_NONE;
}
bool InPlace(u32 style) {
  return style == BBMgr_MixedStyleMPF::STYLE_NONE || style == BBMgr_MixedStyleMPF::STYLE_BBMAP_NONE;
}

}  // namespace

BadBlockMgr* BBMgr_MixedStyleMPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MixedStyleMPF>(p);
}

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                         u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                         FlashProgAPI* flashapi_p, u8 dev_width,
                                         u32 die_avail_start, u32 die_data_start,
                                         u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                         u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset),
      m_dwDataFileStart(),
      m_dwPartitionStart(),
      m_dwPartitionEnd(),
      m_dwPartitionLength(),
      m_dwPartitionStyle(),
      m_dwPartitionMaxBB(),
      m_dwTablePageRead{-1, -1, -1, -1},
      m_rs_generator(),
      m_field(10) {
  // g(x) = (x + a)(x + a^2) ... (x + a^8), g[k] the coefficient of x^k.
  m_rs_generator[0] = 1;
  for (u32 i = 1; i <= 2 * m_rs_t; ++i) {
    const u32 root = (u32)m_field.AlphaFromIndex((int)i);
    for (u32 k = i; k > 0; --k)
      m_rs_generator[k] = m_rs_generator[k - 1] ^ (u32)m_field.Multiply(m_rs_generator[k], root);
    m_rs_generator[0] = (u32)m_field.Multiply(m_rs_generator[0], root);
  }
  dbgprintf("BBMgr_MixedStyleMPF: construct\n");
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
  dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
  m_pPageBuf.Free();
  m_BadBlockInfo_p.Free();
  m_pSwapBuf.Free();
}

bool BBMgr_MixedStyleMPF::IsPartitionUsed(u32 i) const {
  return i < kPartitions && m_dwPartitionStart[i] != kNone && m_dwPartitionLength[i] != 0 &&
         m_dwPartitionLength[i] != kNone;
}

u32 BBMgr_MixedStyleMPF::FindPartition(u32 l) const {
  for (u32 i = 0; i < kPartitions; ++i) {
    if (!IsPartitionUsed(i) || l < m_dwPartitionStart[i] || l > m_dwPartitionEnd[i]) continue;
    if (m_dwPartitionStyle[i] == STYLE_BBMAP_SKIP) {
      if ((s64)l > (s64)m_dwPartitionEnd[i] - (s64)m_dwPartitionLength[i]) return i;
    } else if (l >= m_dwDataFileStart[i] &&
               (u64)l < (u64)m_dwDataFileStart[i] + m_dwPartitionLength[i]) {
      return i;
    }
  }
  return kNoPartition;
}

u32 BBMgr_MixedStyleMPF::FirstBbmapPartition() const {
  for (u32 i = 0; i < kPartitions; ++i)
    if (IsPartitionUsed(i) && IsBbmap(m_dwPartitionStyle[i])) return i;
  return kNoPartition;
}

bool BBMgr_MixedStyleMPF::Listed(u32 s, u32 b) const {
  for (u32 i = 0; i < m_num_listed[s]; ++i)
    if (m_bad_list_p[s][i].blk == b) return true;
  return false;
}

void BBMgr_MixedStyleMPF::ReadPartitions(bool no_padding[kPartitions]) {
  FlashProgAPI* api = m_flashapi_p;
  for (u32 i = 0; i < kPartitions; ++i) {
    const u32 n = i + 1;
    m_dwPartitionStart[i] = kNone;
    m_dwPartitionEnd[i] = kNone;
    m_dwPartitionLength[i] = 0;
    PartitionSetting(api, n, "Start", &m_dwPartitionStart[i]);
    PartitionSetting(api, n, "End", &m_dwPartitionEnd[i]);
    PartitionSetting(api, n, "Length", &m_dwPartitionLength[i]);
    u32 style = kNone, max_bb = kNone, attribute = 0;
    PartitionSetting(api, n, "Style", &style);
    PartitionSetting(api, n, "maxBB", &max_bb);
    const bool has_attribute = PartitionSetting(api, n, "Attribute", &attribute);
    no_padding[i] = false;
    if (style == kNone) {
      if (has_attribute && (attribute & 0xFF) != 0xFF) {
        style = attribute & 0x7F;
        no_padding[i] = (attribute & 0x80) != 0;
      } else {
        style = STYLE_SKIP;
      }
    }
    // kNone here: the style's default, set once the entry is checked.
    if (max_bb == kNone && has_attribute && (attribute >> 16) != 0xFFFF) max_bb = attribute >> 16;
    m_dwPartitionStyle[i] = style;
    m_dwPartitionMaxBB[i] = max_bb;
    m_dwDataFileStart[i] = m_dwPartitionStart[i];
  }
  // A NO PADDING partition's image holds only its Length blocks: the data of
  // every partition above it move down by the blocks it leaves unfilled.
  for (u32 j = 0; j < kPartitions; ++j) {
    if (!IsPartitionUsed(j) || !no_padding[j]) continue;
    const u32 unfilled = m_dwPartitionEnd[j] - m_dwPartitionStart[j] - m_dwPartitionLength[j] + 1;
    for (u32 k = 0; k < kPartitions; ++k)
      if (IsPartitionUsed(k) && m_dwPartitionStart[k] > m_dwPartitionStart[j])
        m_dwDataFileStart[k] -= unfilled;
  }
}

void BBMgr_MixedStyleMPF::CheckPartition(u32 i, bool no_padding) {
  const u32 start = m_dwPartitionStart[i], end = m_dwPartitionEnd[i];
  const u32 length = m_dwPartitionLength[i], style = m_dwPartitionStyle[i];
  const char* refusal = nullptr;
  if (end >= m_dev_blocks)
    refusal = "Partition End Address exceeds device size.";
  else if (start > end)
    refusal = "Partition Start address exceeds end address.";
  else if (length > end - start + 1)
    refusal = "Partition length exceeds partition size.";
  for (u32 k = 0; refusal == nullptr && k < i; ++k)
    if (IsPartitionUsed(k) && m_dwPartitionStart[k] <= end && start <= m_dwPartitionEnd[k])
      refusal = "Partition overlap.";
  char text[kLogBufSize] = "";
  if (refusal == nullptr && m_dwDataFileStart[i] < start) {
    TextAppend(text, sizeof text,
               "NO PADDING layout not supported: QMP Partition %u data start below its Start",
               (unsigned)(i + 1));
    refusal = text;
  }
  if (refusal != nullptr) {
    Raise(553, __LINE__, kFile, refusal);
    return;
  }
  // The spare blocks of a skipping partition bound its limit: more bad
  // blocks would push its data out of the partition.
  const u32 spares = end - start - length + 1;
  u32& max_bb = m_dwPartitionMaxBB[i];
  if (max_bb == kNone) {
    if (style == STYLE_NONE)
      max_bb = end - start;
    else if (style == STYLE_BBMAP_NONE)
      max_bb = end == start ? 0 : end - start - 1;
    else
      max_bb = spares;
  }
  if ((style == STYLE_SKIP || style == STYLE_BBMAP_SKIP) && max_bb > spares) max_bb = spares;

  TextAppend(text, sizeof text, "Partition#%u: ", (unsigned)i);
  TextAppend(text, sizeof text,
             "start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%u) ", (unsigned)start,
             (unsigned)end, (unsigned)length, (unsigned)m_dwDataFileStart[i]);
  if (no_padding) TextAppend(text, sizeof text, "NO PADDING ");
  TextAppend(text, sizeof text, "style = 0x%X, maxBB = #%u [IN BLOCK]\n", (unsigned)style,
             (unsigned)max_bb);
  LogPost(text);
}

void BBMgr_MixedStyleMPF::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* api = m_flashapi_p;
  m_dwBBMapBlock = -1;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_pPageBuf[s]) m_pPageBuf[s].Alloc(api, m_page_sz_bytes, kMallocFailed, __LINE__, kFile);
  if (!m_pSwapBuf) m_pSwapBuf.Alloc(api, m_page_sz_bytes, kMallocFailed, __LINE__, kFile);

  bool no_padding[kPartitions];
  ReadPartitions(no_padding);
  for (u32 i = 0; i < kPartitions; ++i)
    if (IsPartitionUsed(i)) CheckPartition(i, no_padding[i]);
  LogPost(kStyleLegend);

  const u32 blocks = NumBlocksProgGet();
  for (u32 l = 0; l < blocks; ++l) {
    const u32 p = FindPartition(l);
    if (p == kNoPartition) {
      api->BlockFlagSet(BLOCK_MAP_PROGRAM, l, false);
    } else if (IsBbmap(m_dwPartitionStyle[p])) {
      api->BlockFlagSet(BLOCK_MAP_PROGRAM, l, true);
      m_dwBBMapBlock = (s32)l;
      dbgprintf("Found BBMAP block, setting program flag for block #%d\n", (int)l);
    }
  }
  api->BlockFlagsApply();
  // Block 0 outside every partition has no walk position to trade: each
  // block then goes at its own.
  if (FindPartition(0) == kNoPartition) m_dwBBMapBlock = -1;

  if (!m_BadBlockInfo_p && m_BadBlockInfo_p.Take(api, m_dev_blocks, 0) == nullptr) {
    Raise(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
    return;
  }

  m_bbmarkmask = 0xFF00;
  m_bbmarklocation = (m_page_sz_bytes / kUnitBytes) * kUnitBytes - 15;
  if (m_dev_width == 16)
    LogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
            "remapping function under 16bit mode.\n");

  const u32 per_page = m_mainarea_sz_bytes * 4;  // blocks one table page covers
  m_BBTablepagesPerBlock = per_page == 0 ? 0 : (m_dev_blocks + per_page - 1) / per_page;
  const u32 first = FirstBbmapPartition();
  m_BBTablepages = first == kNoPartition ? 0 : m_BBTablepagesPerBlock * m_dwPartitionLength[first];
  dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", (int)m_BBTablepagesPerBlock,
            (int)m_BBTablepages);
  char text[kLogBufSize] = "";
  TextAppend(text, sizeof text, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
             (int)((m_bbmarklocation - m_mainarea_sz_words) / m_dev_word_size),
             (unsigned)m_bbmarkmask);
  LogPost(text);
}

u32 BBMgr_MixedStyleMPF::NumBlocksProgGet() {
  return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

bool BBMgr_MixedStyleMPF::Swapping() {
  if (m_dwBBMapBlock == -1) return false;
  const HostOpRecord* op = m_flashapi_p->CurrentOpGet();
  return op != nullptr && (op->op == AlgorithmTypes::PROGRAM || op->op == 10);
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(u32 logical, u32 phys[4]) {
  u32 l = logical;
  if (Swapping()) {
    if (l == 0)
      l = (u32)m_dwBBMapBlock;
    else if (l == (u32)m_dwBBMapBlock)
      l = 0;
  }
  const u32 p = FindPartition(l);
  if (p == kNoPartition) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  const u32 x = l - m_dwDataFileStart[p] + m_dwPartitionStart[p];
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = x;
  switch (m_dwPartitionStyle[p]) {
    case STYLE_NONE:
    case STYLE_BBMAP_NONE:
      return;
    case STYLE_SKIP:
      BlockNumTranslate_Skip(x, phys, m_dwPartitionStart[p]);
      return;
    case STYLE_BBMAP_SKIP:
      Skip_Rev(x, phys, m_dwPartitionEnd[p]);
      return;
    default:
      Raise(40, __LINE__, kFile, nullptr);
      return;
  }
}

void BBMgr_MixedStyleMPF::Skip_Rev(u32 logical, u32 phys[4], u32 end) {
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Signed 64 bits: a walk below block 0 shows as negative.
    s64 x = logical, hi = end;
    for (;;) {
      u32 c = 0;
      for (u32 i = 0; i < m_num_listed[s]; ++i) {
        const s64 b = m_bad_list_p[s][i].blk;
        if (b >= x && b <= hi) ++c;
      }
      if (c == 0) break;
      hi = x - 1;
      x -= c;
    }
    if ((x < 0 || x >= (s64)m_dev_blocks) && (active & (1u << s))) {
      Raise(40, __LINE__, kFile, nullptr);
      return;
    }
    phys[s] = (u32)x;
  }
}

void BBMgr_MixedStyleMPF::UnitParity(const u8* data, u8* out) {
  // The 512 data bytes are the symbols of x^519 down to x^8; the register
  // leaves p0..p7, the remainder by g(x).
  ecc::RsRegister<ecc::Rbalge14Rs> reg(ecc::kRbalge14Rs);
  for (u32 i = 0; i < 512; ++i) reg.Symbol(data[i]);
  std::memset(out, 0, kParityBytes);
  for (u32 k = 0; k < 8 * kParityBytes; ++k)
    if ((reg.R((int)(k / 10)) >> (k % 10)) & 1u) out[k / 8] |= (u8)(1u << (k % 8));
}

void BBMgr_MixedStyleMPF::TablePageBuild(u32 s, u32 phys, u32 p, u8* page) {
  const u32 units = m_page_sz_bytes / kUnitBytes;
  if (units == 0) return;
  if (m_dev_width == 16) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
  std::memcpy(page + kSignatureAt,
              phys == m_dev_blocks - 1 ? Bbt0Table::kMainSignature : Bbt0Table::kMirrorSignature,
              Bbt0Table::kSignatureBytes);
  for (u32 u = 0; u < units; ++u) {
    u8* unit = page + kUnitBytes * u;
    std::memset(unit, 0xFF, 512);
    if (u == 1) unit[512] = 0x01;
    const u64 base = (u64)p * m_mainarea_sz_bytes * 4 + (u64)kUnitBlocks * u;
    if (base <= m_dev_blocks)
      for (u32 i = 0; i < m_num_listed[s]; ++i) {
        const u32 b = m_bad_list_p[s][i].blk;
        if (b >= base && b < base + kUnitBlocks) Bbt0Table::MarkBad(unit, 512, (u32)(b - base));
      }
    UnitParity(unit, unit + kParityAt);
  }
  if (m_dev_width == 16) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
}

void BBMgr_MixedStyleMPF::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                      ImagePageInfo& impi) {
  u32 l = blk;
  if (Swapping() && (l == 0 || l == (u32)m_dwBBMapBlock)) {
    // The partner's page is not in this block's window: copied from the image.
    const u32 other = l == 0 ? (u32)m_dwBBMapBlock : 0;
    const u64 offset = ((u64)other * m_pages_per_blk + page) * m_page_sz_bytes;
    u8* buf = m_pSwapBuf.get();
    if (buf == nullptr || offset > 0xFFFFFFFFu ||
        m_flashapi_p->ImageBufGet((u32)offset, &buf, m_page_sz_bytes) != m_page_sz_bytes) {
      Raise(553, __LINE__, kFile, "ImageBufGet failed");
      return;
    }
    mode = DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = buf;
    l = other;
  } else {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  }
  const u32 p = FindPartition(l);
  if (p == kNoPartition) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  const u32 phys = l - m_dwDataFileStart[p] + m_dwPartitionStart[p];
  const u32 style = m_dwPartitionStyle[p];
  if (InPlace(style))
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (Listed(s, phys)) {
        mode = DATA_MODE_PER_SOCKET;
        data[s] = nullptr;
      }
  if (!IsBbmap(style) || (u64)page * m_mainarea_sz_bytes * 4 > m_dev_blocks) return;
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (data[s] == nullptr) continue;
    u8* own = m_pPageBuf[s].get();
    std::memcpy(own, data[s], m_page_sz_bytes);
    TablePageBuild(s, phys, page, own);
    data[s] = own;
  }
}

void BBMgr_MixedStyleMPF::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}

int BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
  const int result = BadBlocksCheck(true);
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32 count[kPartitions] = {};
    for (u32 k = 0; k < m_num_listed[s]; ++k) {
      const u32 b = m_bad_list_p[s][k].blk;
      for (u32 i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && m_dwPartitionStart[i] <= b && b <= m_dwPartitionEnd[i]) {
          ++count[i];
          break;
        }
    }
    for (u32 i = 0; i < kPartitions; ++i) {
      if (!IsPartitionUsed(i) || count[i] <= m_dwPartitionMaxBB[i]) continue;
      char text[kLogBufSize] = "";
      TextAppend(text, sizeof text,
                 "There are too many bad blocks(%u) in partition#%u on DUT%u, only #%u BB "
                 "allowed\n",
                 (unsigned)count[i], (unsigned)i, (unsigned)s, (unsigned)m_dwPartitionMaxBB[i]);
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::BB_DETECT, (u8)(1u << s), 0, 1) == 0) return 1;
    }
  }
  return result;
}

bool BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() {
  if (m_blank_check < 0) {
    m_blank_check = 0;
    for (u32 i = 0; i < kPartitions; ++i)
      if (IsPartitionUsed(i) && InPlace(m_dwPartitionStyle[i])) m_blank_check = 1;
  }
  return m_blank_check == 1;
}

int BBMgr_MixedStyleMPF::BB_QueryStyle() {
  return FirstBbmapPartition() == kNoPartition ? 0 : 2;  // BBMARK_DEFAULT, BBMARK_TABLE
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
  for (s32& r : m_dwTablePageRead) r = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p.get(), 0, m_dev_blocks);
  return 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int idx, int& blk, int& page) {
  const u32 p = FirstBbmapPartition();
  if (idx < 0 || (u32)idx >= m_BBTablepages || p == kNoPartition || m_BBTablepagesPerBlock == 0)
    return 0;
  const u32 j = (u32)idx / m_BBTablepagesPerBlock;
  page = (int)((u32)idx % m_BBTablepagesPerBlock);
  if (m_dwPartitionStyle[p] == STYLE_BBMAP_NONE)
    blk = (int)(m_dwPartitionStart[p] + j);
  else
    blk = (int)(m_dwPartitionEnd[p] - m_dwPartitionLength[p] + 1 + j);
  dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", blk, page);
  return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int idx, u16** data) {
  if (idx < 0 || (u32)idx >= m_BBTablepages || m_BBTablepagesPerBlock == 0) return 0;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  const u32 q = (u32)idx % m_BBTablepagesPerBlock;
  const u64 first = (u64)q * m_mainarea_sz_bytes * 4;
  // Units that cover device blocks, and no more than the page holds.
  u32 units = 0;
  while (units < m_page_sz_bytes / kUnitBytes && first + (u64)kUnitBlocks * units <= m_dev_blocks)
    ++units;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || data == nullptr || data[s] == nullptr || !m_pPageBuf[s] ||
        !m_BadBlockInfo_p || units == 0)
      continue;
    u8* page = m_pPageBuf[s].get();
    std::memset(page, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(page, reinterpret_cast<u8*>(data[s]), 0, (u8)m_dev_width);
    if (m_dev_width == 16) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    bool whole = true;
    for (u32 u = 0; u < units && whole; ++u) {
      const u8* unit = page + kUnitBytes * u;
      if (u == 0 &&
          std::memcmp(unit + kSignatureAt, Bbt0Table::kMainSignature, Bbt0Table::kSignatureBytes) !=
              0 &&
          std::memcmp(unit + kSignatureAt, Bbt0Table::kMirrorSignature,
                      Bbt0Table::kSignatureBytes) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        whole = false;
        break;
      }
      u8 parity[kParityBytes];
      UnitParity(unit, parity);
      if (std::memcmp(parity, unit + kParityAt, kParityBytes) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
        whole = false;
      }
    }
    if (!whole) continue;
    // Only a page whose every unit checks is taken.
    u8* info = m_BadBlockInfo_p.get();
    for (u32 u = 0; u < units; ++u) {
      const u32 base = (u32)(first + (u64)kUnitBlocks * u);
      Bbt0Table::Decode(page + kUnitBytes * u, 512, 512, m_dev_blocks - base,
                        Bbt0Table::PlainPosition, [&](u32 r) { info[base + r] |= (u8)(1u << s); });
    }
    if (m_dwTablePageRead[s] < (s32)q) m_dwTablePageRead[s] = (s32)q;
  }
  return 1;
}

int BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || !m_BadBlockInfo_p) return 0;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_dwTablePageRead[s] < (s32)m_BBTablepagesPerBlock - 1) return 0;
  std::memcpy(info, m_BadBlockInfo_p.get(), m_dev_blocks);
  return 1;
}
