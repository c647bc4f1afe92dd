#include "schemes/reserved/BBMgr_Mixed_MM2012.h"

#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/reserved/MonahansTable.h"

using reserved::MonahansTable;
using reserved::mm2012::Partition;
using reserved::mm2012::RawRecord;

namespace {

const char* const kFile = reserved::kMixedMm2012File;
const char* const kNoMemory = "No Enough memory allocated";
const char* const kLargeOnly = "Only Large page devices supportted by this BBM now";
const char* const kStartOver = "Partition start block over the device size\n";
const char* const kRawOver = "Partition RAW start block over the device size\n";
const char* const kRscOver = "Partition RSC start block over the device size\n";
const char* const kRawFull = "Too many bad blocks in RAW Persitence Partition\n";
const u32 kNone = 0xFFFFFFFFu;
const u32 kRscWindow = 25;
const u32 kDspWindow = 80;

// Kinds by the attribute's top byte: the descriptor table, the first top
// byte of the kind, and how many instances the kind may hold.
struct KindRange {
  u32 first, last, limit;
};
const KindRange kKinds[BBMgr_Mixed_MM2012::KIND_COUNT] = {
    {0x20, 0x2F, 3}, {0x40, 0x6F, 48}, {0x70, 0x9F, 48}, {0xA0, 0xAF, 2}, {0xB0, 0xBF, 2}};
const u32 kRawKind = 0x30;

// The kind of a top byte, or -1.
int KindOf(u32 top) {
  for (int k = 0; k < BBMgr_Mixed_MM2012::KIND_COUNT; ++k)
    if (top >= kKinds[k].first && top <= kKinds[k].last) return k;
  return -1;
}

u32 CeilDiv(u64 a, u64 b) { return (u32)((a + b - 1) / b); }

}  // namespace

// ---------------------------------------------------------------- the pages

namespace reserved {
namespace mm2012 {

bool HeaderWords(u32* w, u32 version, u32 start_boot_addr, const Partition& copy) {
  if (version > 2) return false;
  // Words 8, 9 and 14..19 by version; the rest are the same for all three.
  static const u32 kByVersion[3][8] = {
      {0x0104886C, 0x700, 0x1F20011F, 0x02F25F13, 0xC621, 0x759, 0x10912A0A, 0x90005},
      {0x0104886C, 0x700, 0x1F300016, 0x03F27F13, 0x1C621, 0x7DF, 0x10912A0A, 0x90005},
      {0x01080840, 0x200, 0x1F200119, 0x02F24F22, 0xC621, 0x759, 0x0A492189, 0x70004}};
  const u32* v = kByVersion[version];
  std::memset(w, 0, kHeaderBytes);
  const u32 head[20] = {0xA1ACED00, start_boot_addr, copy.pages, copy.start_blk, 1,
                        0x40900000, 0x12345678, 0xA1ACEDEF, v[0], v[1],
                        0x00800000, 0x80, 0x12923252, 0xA0006, v[2],
                        v[3], v[4], v[5], v[6], v[7]};
  std::memcpy(w, head, sizeof head);
  return true;
}

void HeaderPage(u8* page, u32 page_bytes, const u32* words) {
  std::memset(page, 0xFF, page_bytes);
  for (u32 i = 0; i < kHeaderWords; ++i) st_le32(page + 4 * i, words[i]);
}

void InfoPage(u8* page, u32 page_bytes, const RawRecord& raw, const u32* rsc, u32 rsc_count,
              const u32* dsp, u32 dsp_count) {
  std::memset(page, 0xFF, page_bytes);
  const u32 raw_words[4] = {raw.start, raw.end, raw.dsp_end, raw.last_blk};
  for (u32 i = 0; i < 4; ++i) st_le32(page + 400 + 4 * i, raw_words[i]);
  for (u32 j = 0; j < rsc_count; ++j)
    for (u32 i = 0; i < kRscRecordWords; ++i)
      st_le32(page + 420 + 32 * j + 4 * i, rsc[kRscRecordWords * j + i]);
  if (rsc_count > 0) st_le32(page + 416, rsc_count);
  for (u32 k = 0; k < dsp_count; ++k) {
    const u32* r = dsp + kDspRecordWords * k;
    for (u32 i = 0; i < 4; ++i) st_le32(page + 200 * k + 4 * i, r[i]);
    for (u32 i = 0; i < 6; ++i) st_le32(page + 200 * k + 100 + 4 * i, r[4 + i]);
    static const u8 kMarker[4] = {0x34, 0x12, 0x55, 0xAA};
    std::memcpy(page + 2044, kMarker, 4);
  }
}

}  // namespace mm2012
}  // namespace reserved

// ---------------------------------------------------------------- Initialize

BadBlockMgr* BBMgr_Mixed_MM2012::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Mixed_MM2012>(p);
}

BBMgr_Mixed_MM2012::~BBMgr_Mixed_MM2012() = default;

void BBMgr_Mixed_MM2012::Initialize() {
  BadBlockMgr::Initialize();
  m_header_words = reserved::mm2012::kHeaderWords;
  m_rscWindowBlocks = kRscWindow;
  m_dspWindowBlocks = kDspWindow;
  for (u32& c : m_count) c = 0;
  if (!ReadAttributes() || !CheckLayout() || !Allocate(false) || !ReadPartitions()) return;
  // The information page's marker at 2044 needs a 2048-byte main area.
  if (m_mainarea_sz_bytes < reserved::mm2012::kInfoPageMinMain) {
    Raise(553, __LINE__, kFile, kLargeOnly);
    return;
  }
  if (!MonahansTable::CountRead(*this, MonahansTable::kMonCount, m_reserved_blocks, kFile))
    return;
  m_boot_header_version = 0;
  m_start_boot_addr = 0;
  m_flashapi_p->SpecialFeatureGet("bootHeaderVersion", &m_boot_header_version);
  m_flashapi_p->SpecialFeatureGet("StartBootAddr", &m_start_boot_addr);
  for (u32 k = 0; k < m_count[KIND_DSP]; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "ARMDSP Checksum %d ", (int)k);
    SFValueGetPrivate(name, &m_dsp_checksum_p[k], __LINE__, kFile);
  }
  MonahansTable::Deselect(*this, m_reserved_blocks);
  Allocate(true);
}

bool BBMgr_Mixed_MM2012::ReadAttributes() {
  if (!m_attr_p) m_attr_p.reset(new u32[kPartitions]());
  bool ended = false;
  for (u32 n = 0; n < kPartitions; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "MM2012 Partition %d Attribute", (int)(n + 1));
    SFValueGetPrivate(name, &m_attr_p[n], __LINE__, kFile);
    // Partitions after the first terminator are not read, so not counted.
    if (m_attr_p[n] == kNone) ended = true;
    const int kind = KindOf(m_attr_p[n] >> 24);
    if (!ended && kind >= 0) ++m_count[kind];
  }
  return true;
}

bool BBMgr_Mixed_MM2012::CheckLayout() {
  // The descriptor tables are sized by the counts and indexed by instance:
  // every instance must lie below its kind's count (and its limit) and come
  // once, and a companion needs its partition.
  u8 seen[0x100] = {};
  for (u32 n = 0; n < kPartitions && m_attr_p[n] != kNone; ++n) {
    const u32 top = m_attr_p[n] >> 24;
    const int kind = KindOf(top);
    if (kind < 0 && top != kRawKind) continue;
    bool bad = seen[top]++ != 0;
    if (kind >= 0) {
      const u32 i = top - kKinds[kind].first;
      bad = bad || i >= m_count[kind] || i >= kKinds[kind].limit;
      if (kind == KIND_RSC_COMP) bad = bad || i >= m_count[KIND_RSC];
      if (kind == KIND_DSP_COMP) bad = bad || i >= m_count[KIND_DSP];
    }
    if (bad) {
      RaiseNumbered(__LINE__, "Parameter out of range: MM2012 Partition %u Attribute", n + 1);
      return false;
    }
  }
  // Required: the three copies, the RAW partition, RSC 0 and ARM DSP 0, and
  // a companion for every RSC partition and ARM DSP instance.
  for (u32 top = 0x20; top <= 0xBF; ++top) {
    bool required = (top >= 0x20 && top <= 0x22) || top == kRawKind || top == 0x40 ||
                    top == 0xA0;
    if (top >= 0x70 && top <= 0x9F) required = top - 0x70 < m_count[KIND_RSC];
    if (top >= 0xB0 && top <= 0xBF) required = top - 0xB0 < m_count[KIND_DSP];
    if (required && !seen[top]) {
      RaiseNumbered(__LINE__, "Missing parameter: MM2012 partition of kind 0x%02X", top);
      return false;
    }
  }
  return true;
}

bool BBMgr_Mixed_MM2012::Allocate(bool maps) {
  FlashProgAPI* api = m_flashapi_p;
  auto one = [&](auto& a, u32 count, int fill) {
    return a || a.Alloc(api, count, kNoMemory, __LINE__, kFile, fill) != nullptr;
  };
  auto each = [&](auto& set, u32 count, int fill) {
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!one(set[s], count, fill)) return false;
    return true;
  };
  if (!maps) {
    // Tables sized by an earlier Initialize's counts are taken again.
    if (std::memcmp(m_sized_count, m_count, sizeof m_count) != 0) {
      for (auto& t : m_part_p) t.Free();
      m_dsp_checksum_p.Free();
      m_rsc_rec_p.Free();
      m_dsp_rec_p.Free();
      std::memcpy(m_sized_count, m_count, sizeof m_count);
    }
    // The counts are at least 1 once the layout has passed its checks.
    for (int k = 0; k < KIND_COUNT; ++k)
      if (!one(m_part_p[k], m_count[k], 0)) return false;
    return one(m_dsp_checksum_p, m_count[KIND_DSP], 0) &&
           each(m_rsc_rec_p, reserved::mm2012::kRscRecordWords * m_count[KIND_RSC], 0xFF) &&
           each(m_dsp_rec_p, reserved::mm2012::kDspRecordWords * m_count[KIND_DSP], 0xFF) &&
           each(m_info_page_p, m_page_sz_bytes, 0xFF);
  }
  if (!each(m_dwBlockMap, m_dev_blocks, -1)) return false;
  for (u32 i = 0; i < 3; ++i)
    if (!one(m_header_p[i], m_header_words, 0) || !one(m_boot_page_p[i], m_page_sz_bytes, 0xFF))
      return false;
  if (!each(m_raw_rec_p, 1, 0xFF)) return false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    for (u32 b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = b;
  return true;
}

bool BBMgr_Mixed_MM2012::ReadPartitions() {
  for (u32 n = 0; n < kPartitions && m_attr_p[n] != kNone; ++n) {
    const u32 attr = m_attr_p[n], top = attr >> 24;
    const int kind = KindOf(top);
    if (kind < 0 && top != kRawKind) continue;
    char name[64];
    auto read = [&](const char* what, u32* value) {
      std::snprintf(name, sizeof name, "MM2012 Partition %d %s", (int)(n + 1), what);
      SFValueGetPrivate(name, value, __LINE__, kFile);
    };
    u32 start = 0;
    read("StartBlk", &start);
    if (top == kRawKind) {
      // The whole window R .. R + 2 lies inside the device.
      if ((u64)start + 2 >= m_dev_blocks) {
        Raise(553, __LINE__, kFile, kRawOver);
        return false;
      }
      m_raw_start = start;
      continue;
    }
    Partition& p = m_part_p[kind][top - kKinds[kind].first];
    p.start_blk = start;
    read("StartPage", &p.start_page);
    read("SizeByte", &p.size_byte);
    p.pages = CeilDiv(p.size_byte, m_mainarea_sz_bytes);
    p.end_blk = (u32)((u64)start + CeilDiv(p.pages, m_pages_per_blk));
    p.attr_low = attr & 0xFFFFFF;
    if (kind == KIND_RSC_COMP) continue;
    // A start at the device end stays allowed (nothing of it is mapped); a
    // window that starts inside the device must end inside it.
    const u32 window = kind == KIND_RSC ? kRscWindow : kind == KIND_DSP ? kDspWindow : 1;
    const bool over = start > m_dev_blocks ||
                      (start < m_dev_blocks && (u64)start + window - 1 >= m_dev_blocks);
    if (over) {
      Raise(553, __LINE__, kFile, kind == KIND_RSC ? kRscOver : kStartOver);
      return false;
    }
  }
  return true;
}

void BBMgr_Mixed_MM2012::RaiseNumbered(u16 line, const char* format, u32 value) {
  char text[96] = "";
  std::snprintf(text, sizeof text, format, (unsigned)value);
  Raise(553, line, kFile, text);
}

// ---------------------------------------------------------------- the maps

u32 BBMgr_Mixed_MM2012::PhysOf(u32 s, u32 blk) const {
  return blk < m_dev_blocks ? m_dwBlockMap[s][blk] : blk;
}

bool BBMgr_Mixed_MM2012::SkipWindow(u32 s, u32 start, u32 blocks) {
  // Each block of the window goes to the skip translation from its start.
  const u16 check = (u16)(theLM_Phapi.ActiveDUTMaskGet() & (1u << s));
  for (u32 x = start; x < start + blocks; ++x) {
    // A walk that raised leaves this socket's entry unset.
    u32 phys[4] = {kNone, kNone, kNone, kNone};
    SkipWalk(x, phys, start, check, kFile);
    if (phys[s] == kNone) return false;
    m_dwBlockMap[s][x] = phys[s];
  }
  return true;
}

bool BBMgr_Mixed_MM2012::BuildMap(u32 s, bool refused) {
  u32* map = m_dwBlockMap[s].get();
  const BB_LIST_ENTRY* list = m_bad_list_p[s];
  const u32 count = m_num_listed[s];
  for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
  m_startRaw[s] = m_raw_start;
  m_endRaw[s] = m_raw_start + 2;
  if (refused) return true;
  for (u32 i = 0; i < count; ++i)
    if (list[i].blk <= 3 && list[i].blk < m_dev_blocks) map[list[i].blk] = kNone;
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, 0, true);

  // The RAW window moves past every bad block it meets.
  u64 start = m_raw_start, end = (u64)m_raw_start + 2;
  for (u32 i = 0; i < count; ++i) {
    if (list[i].blk >= start && list[i].blk <= end) {
      start = (u64)list[i].blk + 1;
      end = (u64)list[i].blk + 3;
    }
  }
  // The first RSC start lies at or below the device end, so a window that
  // stops short of it stays inside the device and the map.
  const u32 rsc0 = m_part_p[KIND_RSC][0].start_blk;
  if (end >= rsc0) {
    dbgprintf("m_endRaw[socket]=%d,m_dwRSCStartBlk[0]=%d", (int)end, (int)rsc0);
    Raise(553, __LINE__, kFile, kRawFull);
    return false;
  }
  m_startRaw[s] = (u32)start;
  m_endRaw[s] = (u32)end;
  for (u32 i = 0; i < 3; ++i) map[m_raw_start + i] = (u32)start + i;
  // The logical RAW block is programmed, wherever its window now lies.
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_raw_start, true);

  for (u32 j = 0; j < m_count[KIND_RSC]; ++j) {
    const Partition& p = m_part_p[KIND_RSC][j];
    if (p.start_blk >= m_dev_blocks) {
      dbgprintf("Not Flash RSC data!!!!\n");
      continue;
    }
    if (!SkipWindow(s, p.start_blk, kRscWindow)) return false;
    const u64 limit = (u64)p.start_blk + kRscWindow;
    if (p.end_blk >= limit) {
      Raise(553, __LINE__, kFile, "Too many bad blocks in RSC Partition\n");
      return false;
    }
    if (map[p.end_blk] >= limit) {
      dbgprintf("m_dwRSCEndBlk[%d] = %d, m_dwBlockMap[socket] = %d\n", (int)j, (int)p.end_blk,
                (int)map[p.end_blk]);
      Raise(553, __LINE__, kFile, "Too many bad blocks in RSC Partition\n");
      return false;
    }
  }
  for (u32 k = 0; k < m_count[KIND_DSP]; ++k) {
    const Partition& p = m_part_p[KIND_DSP][k];
    if (p.start_blk >= m_dev_blocks) continue;
    if (!SkipWindow(s, p.start_blk, kDspWindow)) return false;
    const u32 end_blk = m_part_p[KIND_DSP_COMP][k].end_blk;
    const u64 limit = (u64)p.start_blk + kDspWindow;
    if (end_blk >= limit || map[end_blk] >= limit) {
      RaiseNumbered(__LINE__, "Too many bad blocks in ARM DSP instance %u Partition\n", k);
      return false;
    }
  }
  return true;
}

void BBMgr_Mixed_MM2012::BuildRecords(u32 s) {
  const u32 dsp_count = m_count[KIND_DSP], rsc_count = m_count[KIND_RSC];
  RawRecord& raw = m_raw_rec_p[s][0];
  raw.start = m_startRaw[s];
  raw.end = m_endRaw[s];
  raw.dsp_end = m_part_p[KIND_DSP][dsp_count - 1].start_blk + kDspWindow;
  raw.last_blk = m_dev_blocks - 1;
  for (u32 j = 0; j < rsc_count; ++j) {
    const Partition& p = m_part_p[KIND_RSC][j];
    const Partition& c = m_part_p[KIND_RSC_COMP][j];
    const u32 rec[reserved::mm2012::kRscRecordWords] = {
        p.attr_low, c.start_blk,   c.start_page, c.size_byte, PhysOf(s, p.start_blk),
        p.start_page, p.pages, p.size_byte};
    std::memcpy(&m_rsc_rec_p[s][reserved::mm2012::kRscRecordWords * j], rec, sizeof rec);
  }
  for (u32 k = 0; k < dsp_count; ++k) {
    const Partition& p = m_part_p[KIND_DSP][k];
    const Partition& c = m_part_p[KIND_DSP_COMP][k];
    const u32 rec[reserved::mm2012::kDspRecordWords] = {
        PhysOf(s, p.start_blk), p.pages, p.size_byte, m_dsp_checksum_p[k],
        PhysOf(s, c.start_blk), 0, c.pages, c.size_byte, 1, 1};
    std::memcpy(&m_dsp_rec_p[s][reserved::mm2012::kDspRecordWords * k], rec, sizeof rec);
  }
  reserved::mm2012::InfoPage(m_info_page_p[s].get(), m_page_sz_bytes, raw, m_rsc_rec_p[s].get(),
                             rsc_count, m_dsp_rec_p[s].get(), dsp_count);
}

int BBMgr_Mixed_MM2012::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base != 0) return base;
  if (!m_dwBlockMap[0] || !m_raw_rec_p[0]) {
    Raise(32, __LINE__, kFile, "not intialized");
    return 0;
  }
  int result = 0;
  u8 refused = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32 boot_bad = 0;
    for (u32 i = 0; i < m_num_listed[s]; ++i)
      if (m_bad_list_p[s][i].blk >= 1 && m_bad_list_p[s][i].blk <= 3) ++boot_bad;
    if (m_num_listed[s] > m_reserved_blocks) {
      result |= MonahansTable::RefuseTooMany(*this, s, m_reserved_blocks);
      refused |= (u8)(1u << s);
    } else if (boot_bad == 3) {
      result |= MonahansTable::Refuse(*this, s, "All three bootloader block are bad. Bad device \n");
      refused |= (u8)(1u << s);
    }
    std::memset(m_info_page_p[s].get(), 0xFF, m_page_sz_bytes);
  }
  if (result != 0) return result;

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!BuildMap(s, (refused >> s) & 1u)) return result;
  m_flashapi_p->BlockFlagsApply();

  for (u32 i = 0; i < 3; ++i) {
    if (!reserved::mm2012::HeaderWords(m_header_p[i].get(), m_boot_header_version,
                                       m_start_boot_addr, m_part_p[KIND_BOOT][i])) {
      Raise(553, __LINE__, kFile, "Not valid bootloader header version \n");
      return result;
    }
    reserved::mm2012::HeaderPage(m_boot_page_p[i].get(), m_page_sz_bytes, m_header_p[i].get());
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) BuildRecords(s);
  return result;
}

// ---------------------------------------------------------------- the engine's walks

void BBMgr_Mixed_MM2012::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] || logical >= m_dev_blocks) {
      Raise(40, __LINE__, kFile, nullptr);
      return;
    }
    phys[s] = m_dwBlockMap[s][logical];
  }
}

u32 BBMgr_Mixed_MM2012::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_Mixed_MM2012::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Mixed_MM2012::InWindow(u32 blk) const {
  const u64 b = blk;
  const u64 rsc = m_part_p[KIND_RSC][0].start_blk;
  if (b >= rsc && b <= rsc + kRscWindow) return true;
  for (u32 k = 0; k < m_count[KIND_DSP]; ++k) {
    const u64 c = m_part_p[KIND_DSP][k].start_blk;
    if (b >= c && b <= c + kDspWindow) return true;
  }
  return false;
}

void BBMgr_Mixed_MM2012::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (data[0] == nullptr) return;
  if (!m_dwBlockMap[0] || !m_info_page_p[0] || !m_boot_page_p[0]) {
    Raise(32, __LINE__, kFile, "not intialized");
    return;
  }
  u8* image = data[0];
  auto none = [&] {
    mode = DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  };
  auto info = [&] {
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_info_page_p[s].get();
  };
  if (blk == 0) {
    if (page == m_pages_per_blk - 1)
      info();
    else
      none();
  }
  if (blk >= 1 && blk <= 3) {
    // Page p >= 1 carries the image's page p - 1 of the block.
    u8* src = page == 0 ? m_boot_page_p[blk - 1].get() : WindowPage(blk, page - 1, impi, kFile);
    if (src == nullptr) return;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      data[s] = m_dwBlockMap[s][blk] == kNone ? nullptr : src;
  }
  if (blk == m_raw_start) {
    if (page == 0)
      info();
    else
      none();
  }
  if (InWindow(blk)) {
    mode = DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = image;
  }
}

void BBMgr_Mixed_MM2012::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}
