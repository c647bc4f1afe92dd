// GmpfBbtFramework: settings and job map, the per-socket maps with the main
// table block moved to the highest good block, the listing, the table pages
// and the table read-back.
//
// Example, 64 blocks, partitions {0, 29, 27}, {30, 59, 28}, {60, 63, 2},
// tables on, a socket with bad blocks 1 and 63:
//
//   program map   0..26, 30..57, 62, 63
//   map           0 -> 0, 1 -> 2, 2 -> 3, ... (skip) ; 30.. in place
//                 63 -> 62 (main table, "Mapped socket: ...")
//                 62 -> 62 (mirror): left out on this socket, since the
//                 main table took its block over
#include "schemes/bbt/GmpfBbtFramework.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ecc/bits.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kMallocFailed = "Malloc is not successful.";
const char* const kBbtEnabledSetting = "BBT Enabled";
const char* const kDebugSetting = "Debug Messages in Eventlog";

// The bitmap bytes the readers decode start at page byte 0; the marker they
// require sits at page byte 512 (first 512 + 16 unit's spare).
const u32 kReadMarkerAt = 512;

}  // namespace

GmpfBbtFramework::~GmpfBbtFramework() {
  m_dwBlockMap.Free();
  m_pTableBuf.Free();
  m_pSpecialBBMark.Free();
  m_pTableBBInfo.Free();
}

void GmpfBbtFramework::Post(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  Rules().PostV(fmt, ap);
  va_end(ap);
}

qmp::QmpPartitionTable GmpfBbtFramework::Table() {
  return qmp::QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                                m_dwPartitionSize, Member().file);
}

gmpf::PartitionRules GmpfBbtFramework::Rules() {
  return gmpf::PartitionRules(Table(), m_dwBadBlocksInPartition, m_dwBlockMap, max_partitions,
                              m_szLogBuf);
}

// ---- Initialize ----

void GmpfBbtFramework::Initialize() {
  const char* file = Member().file;
  if (!SettingsRead()) return;
  // The mark settings are checked before anything is set up; the table is
  // built from them once, by the first Initialize.
  MarkSettings marks;
  if (!m_pSpecialBBMark && !MarkSettingsRead(marks)) return;
  Post(Member().banner, __DATE__, __TIME__, (int)LeadSetting(), (int)alg_debug);
  GmpfPageGeometry geo = {};
  if (m_dwBBTEnabled == 0 && TableGeometry(geo) &&
      (m_mainarea_sz_bytes != geo.main_bytes || m_spare_sz_bytes != geo.spare_bytes ||
       m_dev_blocks > geo.max_blocks)) {
    Raise(552, __LINE__, file, geo.refusal);
    return;
  }

  BadBlockMgr::Initialize();

  // A member that looks for no table pages needs no page buffers and no
  // table info.
  const bool tables = BB_TableGetNumPages() != 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM && tables; ++s)
    if (!m_pTableBuf[s] &&
        !m_pTableBuf[s].Alloc(m_flashapi_p, m_page_sz_bytes, kMallocFailed, __LINE__, file, 0xFF))
      return;
  if (tables && !m_pTableBBInfo &&
      !m_pTableBBInfo.Alloc(m_flashapi_p, m_dev_blocks, kMallocFailed, __LINE__, file, 0))
    return;

  qmp::SettingNamesFill(m_SettingNames, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF,
                        m_pszLengthSF);
  if (!PartitionsRead()) return;
  JobMapSet();
  Table().MapsAlloc(m_dwBlockMap);
  if (!m_pSpecialBBMark) MarkTableBuild(marks);
}

bool GmpfBbtFramework::LeadSettingRead() {
  u32 v = 0;
  if (!m_flashapi_p->SpecialFeatureGet(kBbtEnabledSetting, &v)) v = 0;
  if (v > 1) {
    Raise(553, __LINE__, Member().file, "Invalid setting for \"BBT Enabled\"");
    return false;
  }
  m_dwBBTEnabled = v;
  return true;
}

bool GmpfBbtFramework::SettingsRead() {
  if (!LeadSettingRead()) return false;
  alg_debug = 1;
  m_flashapi_p->SpecialFeatureGet(kDebugSetting, &alg_debug);
  if (Member().debug_floor_1 && alg_debug == 0) alg_debug = 1;
  return true;
}

bool GmpfBbtFramework::EntryLimitsCheck(const qmp::QmpPartitionTable& t, u32 i) {
  return gmpf::PartitionRules::EntryLimitsCheck(t, i);
}

bool GmpfBbtFramework::PartitionsRead() {
  if (!Rules().PartitionsRead(m_pszStartSF, m_pszEndSF, m_pszLengthSF)) return false;
  const int tp = TablePartition();
  if (tp >= 0 && (m_dwPartitionEnd[tp] != m_dev_blocks - 1 || m_dwPartitionLength[tp] == 0)) {
    Table().Raise553("BB-table partition must end at the device's last block and hold at least one block.");
    return false;
  }
  return true;
}

int GmpfBbtFramework::TablePartition() const {
  return m_dwBBTEnabled == 0 && max_partitions > 0 ? max_partitions - 1 : -1;
}

void GmpfBbtFramework::JobMapSet() {
  const int tp = TablePartition();
  Rules().JobMapSelect(tp);
  // The table partition's data are its top Length blocks, counted down from
  // its End (the device's last block).
  if (tp >= 0) {
    const u32 end = m_dwPartitionEnd[tp], len = m_dwPartitionLength[tp];
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, end - len + 1, len, true);
  }
  m_flashapi_p->BlockFlagsApply();
}

bool GmpfBbtFramework::MarkSettingsRead(MarkSettings& m) { return Rules().MarkSettingsRead(m); }

void GmpfBbtFramework::MarkTableBuild(const MarkSettings& m) {
  Rules().MarkTableBuild(m_pSpecialBBMark, m);
}

// ---- maps and the listing ----

bool GmpfBbtFramework::Listed(u32 s, u32 b) const {
  for (u32 k = 0; k < m_num_listed[s]; ++k)
    if (m_bad_list_p[s][k].blk == b) return true;
  return false;
}

bool GmpfBbtFramework::PartitionsMap(u32 s, int except) { return Rules().MapSocket(s, except); }

bool GmpfBbtFramework::SocketMap(u32 s) {
  const int tp = TablePartition();
  bool left = PartitionsMap(s, tp);
  // The table partition, the last used one, after the skip partitions.
  if (tp < 0 || !m_dwBlockMap[s]) return left;
  const u32 count = m_dwBadBlocksInPartition[s][tp];
  const u32 start = m_dwPartitionStart[tp], end = m_dwPartitionEnd[tp];
  if ((s32)end <= (s32)start) {
    Post("Too many bad (%d) blocks in partition %d on DUT%d", (int)count, tp,
         (int)SocketNumChange(s + 1));
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), count, 0x4444) == 0)
      left = false;
    return left;
  }
  // The highest good block of the partition; with none, the socket has
  // failed the count check and keeps the identity map.
  u32 c = end;
  while (c > start && Listed(s, c)) --c;
  if (Listed(s, c)) return left;
  m_dwBlockMap[s][m_dev_blocks - 1] = c;
  if (c != m_dev_blocks - 1)
    Post("Mapped socket: %d  BB/PP-table blocks to: %d ", (int)(4 - s), (int)c);
  return left;
}

bool GmpfBbtFramework::MapBlocks() {
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!SocketMap(s)) left = false;
  return left;
}

void GmpfBbtFramework::PrintPartitionTable(u32 s, u32 p) { Rules().PartitionLine(s, p); }

void GmpfBbtFramework::PrintMappedBlocks(u32 s) { Rules().MappedLines(s, MappedFormAlways()); }

bool GmpfBbtFramework::LeftOut(u32 s, u32 l) const {
  const int tp = TablePartition();
  if (tp < 0 || !m_dwBlockMap[s] || l >= m_dev_blocks - 1) return false;
  const u32 end = m_dwPartitionEnd[tp], len = m_dwPartitionLength[tp];
  if (l > end || l < end - len + 1) return false;
  return Listed(s, l) || m_dwBlockMap[s][m_dev_blocks - 1] == l;
}

int GmpfBbtFramework::BadBlocksReadNotify() {
  if (m_bNoSocketLeft) return 1;
  if (BadBlockMgr::BadBlocksReadNotify() != 0) return 1;
  if (!MapBlocks()) return 1;
  Rules().Listing(MappedFormAlways());
  const int tp = TablePartition();
  if (tp < 0) return 0;
  const u32 end = m_dwPartitionEnd[tp], len = m_dwPartitionLength[tp];
  for (u32 s = MAX_SOCKET_NUM; s-- > 0;)
    for (u32 l = end - len + 1; l < m_dev_blocks - 1; ++l)
      if (LeftOut(s, l))
        Post("BB-table partition block %d left out on DUT%d", (int)l, (int)SocketNumChange(s + 1));
  return 0;
}

// ---- translation and page data ----

void GmpfBbtFramework::BlockNumTranslate(u32 logical, u32 phys[4]) {
  Rules().Translate(logical, phys);
}

u32 GmpfBbtFramework::NumBlocksProgGet() { return m_dev_blocks; }

u32 GmpfBbtFramework::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 GmpfBbtFramework::GetPreProgBlock(u32 /*idx*/, u32 phys[4]) {
  const u32 blk = m_dev_blocks - 1;
  BlockNumTranslate(blk, phys);
  Post("PreProgram (BB-table) Block # %d ", (int)blk);
  return blk;
}

void GmpfBbtFramework::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                   ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  bool left_out = false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!LeftOut(s, blk)) continue;
    data[s] = nullptr;
    left_out = true;
  }
  if (left_out) mode = DATA_MODE_PER_SOCKET;
  if (blk < m_dev_blocks - 2 || page != 0) return;

  const GmpfBbtMember::PAGE_LINE_E line = Member().page_line;
  if (line == GmpfBbtMember::PAGE_LINE_ALWAYS ||
      (line == GmpfBbtMember::PAGE_LINE_TABLES_ON && m_dwBBTEnabled == 0))
    Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", (int)blk, (int)page, (int)m_page_sz_bytes,
         (unsigned)m_dwBBTEnabled);
  if (m_dwBBTEnabled != 0) return;

  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_pTableBuf[s]) std::memset(m_pTableBuf[s].get(), 0xFF, m_page_sz_bytes);
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || data[s] == nullptr || !m_pTableBuf[s]) continue;
    TablePageBuild(s, blk);
    data[s] = m_pTableBuf[s].get();
  }
  if (alg_debug == 0) return;
  // Socket 0's bytes, or those of the first socket that has a page.
  const u8* shown = nullptr;
  for (u32 s = 0; s < MAX_SOCKET_NUM && shown == nullptr; ++s) shown = data[s];
  if (shown != nullptr)
    Post("Added BB-TABLE in image.bin %d %d %x %x", (int)blk, (int)page, shown[512], shown[513]);
}

void GmpfBbtFramework::TablePageBuild(u32 s, u32 blk) {
  if (Member().coded != nullptr) CodedPageBuild(s, blk, *Member().coded);
}

bool GmpfBbtFramework::TableGeometry(GmpfPageGeometry& g) const {
  const GmpfCodedPage* coded = Member().coded;
  if (coded == nullptr) return false;
  g = {coded->main_bytes, coded->spare_bytes, coded->max_blocks, coded->refusal};
  return true;
}

void GmpfBbtFramework::BitmapFill(u32 s, u32 blk, Bbt0Table::POSITION_RULE rule, u32 area_bytes) {
  u8* buf = m_pTableBuf[s].get();
  for (u32 k = 0; k < m_num_listed[s]; ++k) {
    const u32 b = m_bad_list_p[s][k].blk;
    const u8 now = Bbt0Table::MarkBad(buf, area_bytes, b, rule);
    if (alg_debug > 1)
      Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", (unsigned)(4 - s),
           (unsigned)(m_dev_blocks - blk), (int)b, (unsigned)rule(b >> 2), (unsigned)now,
           (unsigned)(b & 3));
  }
}

void GmpfBbtFramework::JobBlockSet(u32 blk, bool on) {
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_ERASE, blk, on);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, blk, on);
  m_flashapi_p->BlockFlagsApply();
}

void GmpfBbtFramework::CodedPageBuild(u32 s, u32 blk, const GmpfCodedPage& l) {
  u8* buf = m_pTableBuf[s].get();
  const u32 bytes = m_page_sz_bytes;
  Bbt0Table::MarkerWrite(buf + l.marker_at, blk != m_dev_blocks - 1, l.marker_ff);
  BitmapFill(s, blk, Bbt0Table::PlainPosition, m_mainarea_sz_bytes);
  if (m_dev_word_size == 2) SwapEndianBuff(buf, bytes);
  for (u32 k = 0; k < bytes / 512; ++k) {
    u8* out = buf + l.code_at + 3 * k;
    l.code(buf, out, (int)(512 * k));
    if (alg_debug != 0)
      Post("ecc-tbl0Check %X %X %X %X   %X %X %X", buf[0], buf[1], buf[2], buf[3], out[0], out[1],
           out[2]);
  }
}

void GmpfBbtFramework::SwapEndianBuff(u8* buf, u32 n) { ecc::SwapEndianBuff(buf, n, 2); }

// ---- the table read-back ----

int GmpfBbtFramework::BB_InitialHandleBBMark() {
  m_iTablePageFound = -1;
  if (m_pTableBBInfo) std::memset(m_pTableBBInfo.get(), 0, m_dev_blocks);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) m_dwTableBlockFound[s] = 0;
  m_bNoSocketLeft = false;
  return 1;
}

int GmpfBbtFramework::BB_TableQueryPage(int idx, int& blk, int& page) {
  return gmpf::PartitionRules::TablePageQuery(m_dev_blocks, idx, blk, page);
}

void GmpfBbtFramework::Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width) {
  if (width == 0) width = m_dev_word_size * 8;
  if (n == 0) n = m_page_sz_words;
  if (!bbm::BusWordsToBytes(dst, reinterpret_cast<const u8*>(src), n, width))
    Raise(553, __LINE__, Member().file, "Flexmemcpy Error\n");
}

void GmpfBbtFramework::TableSearchTrace(int idx) {
  const char* who = ReadTracePrefix();
  if (who == nullptr || !((alg_debug != 0 && idx == 0) || (alg_debug > 2 && idx < 10))) return;
  Post("%s- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", who, idx,
       (unsigned)(m_dev_blocks - kTablePages + (u32)idx), (unsigned)m_page_size);
}

void GmpfBbtFramework::TablePageTrace(u32 s, int idx) {
  const char* who = ReadTracePrefix();
  if (who == nullptr || alg_debug <= 1) return;
  const u8* page = m_pTableBuf[s].get();
  Post("%s- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", who, (int)s,
       (unsigned)(m_dev_blocks - kTablePages + (u32)idx), idx, (unsigned)m_page_size,
       (unsigned)theLM_Phapi.ActiveDUTMaskGet(), (unsigned)s,
       (unsigned)(m_page_sz_bytes > 513 ? page[512] : 0), (unsigned)(m_page_sz_bytes > 513 ? page[513] : 0));
}

void GmpfBbtFramework::TableFoundTrace(u32 s, int idx) {
  if (ReadTracePrefix() == nullptr || alg_debug == 0) return;
  Post("BB-Signature found in device: %d  block: %d  index: %d", (int)(4 - s),
       (int)(m_dev_blocks - kTablePages + (u32)idx), idx);
}

int GmpfBbtFramework::TableAnalyze(int idx, u16** data, Bbt0Table::POSITION_RULE rule) {
  TableSearchTrace(idx);
  if (idx < 0 || idx >= kTablePages) return 0;
  const u32 own = m_dev_blocks - kTablePages + (u32)idx;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  gmpf::TableScan scan{m_pTableBuf, m_pTableBBInfo, m_dwTableBlockFound, m_iTablePageFound,
                       m_bNoSocketLeft};
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!scan.Usable(active, data, s)) continue;
    u8* page = m_pTableBuf[s].get();
    Flexmemcpy(page, data[s], 0, 0);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    TablePageTrace(s, idx);
    if (m_page_sz_bytes < kReadMarkerAt + 6 || !Bbt0Table::IsMainMarker(page + kReadMarkerAt))
      continue;
    TableFoundTrace(s, idx);
    scan.Take(s, own, idx, page, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_blocks, rule,
              [&](u32 b) { OwnBlockListed(s, b, idx, alg_debug); });
  }
  return 1;
}

int GmpfBbtFramework::BB_GetBadBlockInfo(u8* info) {
  return Rules().BadBlockInfoGet(
      {m_pTableBuf, m_pTableBBInfo, m_dwTableBlockFound, m_iTablePageFound, m_bNoSocketLeft}, info);
}
