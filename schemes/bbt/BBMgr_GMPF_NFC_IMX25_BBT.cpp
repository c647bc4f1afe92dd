#include "schemes/bbt/BBMgr_GMPF_NFC_IMX25_BBT.h"

#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "schemes/bbt/GmpfPartitionRules.h"
#include "schemes/bbt/NfcInterleavedPage.h"

namespace {

const GmpfBbtMember kMember = {kGmpfNfcImx25File, "", GmpfBbtMember::PAGE_LINE_NEVER, false, nullptr};

// The bitmap passes over the first unit's spare only: bytes from 1024 on
// would run into unit 1's spare, so 4096 blocks at most.
const GmpfPageGeometry kGeometry = {NfcInterleavedPage::kMainBytes, NfcInterleavedPage::kSpareBytes,
                                    4096, "i.MX25 BB-table needs 2048+64 byte pages and at most 4096 blocks"};

const char* const kMallocFailed = "Malloc is not successful.";
const u32 kCodeAt = NfcInterleavedPage::kCodedBytes;  // 519, spare byte 7 of a unit
const u32 kCodeBytes = 9;
const u32 kTableBlocks = 4;
// Unit 1 holds bitmap bytes from 512 on: blocks from 2048 on.
const u32 kUnit1Blocks = 4 * NfcInterleavedPage::kUnitData;

}  // namespace

BadBlockMgr* BBMgr_GMPF_NFC_IMX25_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GMPF_NFC_IMX25_BBT>(p);
}

const GmpfBbtMember& BBMgr_GMPF_NFC_IMX25_BBT::Member() const { return kMember; }

bool BBMgr_GMPF_NFC_IMX25_BBT::TableGeometry(GmpfPageGeometry& g) const {
  g = kGeometry;
  return true;
}

void BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(u8* buf, u8* out, int offset) {
  ecc::ImxNfcRsCode(buf + offset, out);
  dbgprintf("ECC : ");
  for (u32 k = 0; k < kCodeBytes; ++k) dbgprintf("%2X ", out[k]);
  dbgprintf("\n");
}

qmp::QmpPartitionTable BBMgr_GMPF_NFC_IMX25_BBT::Partitions() {
  return qmp::QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                                m_dwPartitionSize, kGmpfNfcImx25File);
}

// ---- Initialize ----

void BBMgr_GMPF_NFC_IMX25_BBT::Initialize() {
  BadBlockMgr::Initialize();
  // Tables are always built: the mark table and the page geometry are
  // checked before anything else is set up.
  if (!m_pSpecialBBMark && !MarkTableBuild()) return;
  if (m_mainarea_sz_bytes != kGeometry.main_bytes || m_spare_sz_bytes != kGeometry.spare_bytes ||
      m_dev_blocks > kGeometry.max_blocks) {
    Raise(552, __LINE__, kGmpfNfcImx25File, kGeometry.refusal);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_pTableBuf[s] &&
        !m_pTableBuf[s].Alloc(m_flashapi_p, m_page_sz_bytes, kMallocFailed, __LINE__, kGmpfNfcImx25File, 0xFF))
      return;
  if (!m_pTableBBInfo &&
      !m_pTableBBInfo.Alloc(m_flashapi_p, m_dev_blocks, kMallocFailed, __LINE__, kGmpfNfcImx25File, 0))
    return;

  qmp::SettingNamesFill(m_SettingNames, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF, m_pszLengthSF);
  if (!Partitions().Read(m_pszStartSF, m_pszEndSF, m_pszLengthSF, kPartitions, EntryCheck)) return;
  max_partitions = 0;
  for (u32 i = 0; i < kPartitions; ++i)
    if (IsPartitionUsed(i)) max_partitions = (s32)i + 1;
  if (!TablePartitionCheck()) return;
  JobMapSet();
  Partitions().MapsAlloc(m_dwBlockMap);
}

bool BBMgr_GMPF_NFC_IMX25_BBT::EntryCheck(const qmp::QmpPartitionTable& t, u32 i) {
  if (t.End(i) == qmp::kUnused) return true;
  const char* text = nullptr;
  if (t.End(i) < t.Start(i))
    text = "Partition Start address exceeds end address.";
  else if (t.Size(i) < t.Length(i))
    text = "Partition length exceeds part size.";
  else if (i > 0 && t.Start(i) <= t.End(i - 1))
    text = "Partition overlap.";
  if (text == nullptr) return true;
  t.Raise553(text);
  return false;
}

bool BBMgr_GMPF_NFC_IMX25_BBT::TablePartitionCheck() {
  const char* text = nullptr;
  if (max_partitions == 0) {
    text = "No used partition: QMP Partition 1 Start is -1.";
  } else {
    const u32 tp = (u32)max_partitions - 1;
    if (m_dwPartitionEnd[tp] != m_dev_blocks - 1 || m_dwPartitionSize[tp] < kTableBlocks ||
        m_dwPartitionStart[tp] > m_dwPartitionEnd[tp])
      text = "BB-table partition must end at the device's last block and hold at least four blocks.";
  }
  if (text == nullptr) return true;
  Partitions().Raise553(text);
  return false;
}

void BBMgr_GMPF_NFC_IMX25_BBT::JobMapSet() {
  const int tp = max_partitions - 1;
  gmpf::PartitionRules(Partitions(), m_dwBadBlocksInPartition, m_dwBlockMap, max_partitions, m_szLogBuf)
      .JobMapSelect(tp);
  // The table partition: its four top blocks, whatever its Length.
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dwPartitionEnd[tp] - (kTableBlocks - 1), kTableBlocks, true);
  m_flashapi_p->BlockFlagsApply();
}

bool BBMgr_GMPF_NFC_IMX25_BBT::MarkTableBuild() {
  u32 def = 0;
  if (m_dev_word_size == 1 && m_page_size == 512) def = 5;
  u32 offset = def;
  if (!m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &offset)) offset = def;
  const u32 last = kMarkCodes - 1;
  if (m_dev_width != 8 && m_dev_width != 16) {
    Raise(553, __LINE__, kGmpfNfcImx25File, "device data width specified niether 16 nor 8!?");
    return false;
  }
  const bool wide = m_dev_width == 16;
  const u32 at = wide ? offset / 2 : offset;
  if (at >= last) {
    Raise(553, __LINE__, kGmpfNfcImx25File, "Invalid setting for \"Bad Block Marker Offset\"");
    return false;
  }
  u16* codes = m_pSpecialBBMark.Alloc(m_flashapi_p, kMarkCodes, kMallocFailed, __LINE__, kGmpfNfcImx25File);
  if (codes == nullptr) return false;
  for (u32 k = 0; k < kMarkCodes; ++k) codes[k] = BBMARK_CODE_SKIP;
  codes[last] = BBMARK_CODE_END;
  const u16 code = wide ? BBMARK_CODE_WORD_AND : BBMARK_CODE_LOW_AND;
  codes[def] = code;
  codes[at] = code;
  return true;
}

// ---- maps ----

bool BBMgr_GMPF_NFC_IMX25_BBT::MapBlocks() {
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!SocketMap(s)) left = false;
  return left;
}

bool BBMgr_GMPF_NFC_IMX25_BBT::SocketMap(u32 s) {
  u32* map = m_dwBlockMap[s].get();
  if (map == nullptr || max_partitions <= 0) return true;
  for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
  const qmp::QmpPartitionTable t = Partitions();
  const u32 tp = (u32)max_partitions - 1;
  bool left = true;
  for (u32 p = 0; p <= tp; ++p) {
    m_dwBadBlocksInPartition[s][p] = 0;
    if (!t.Used(p)) continue;
    const u32 count = t.BadCount(s, p);
    m_dwBadBlocksInPartition[s][p] = count;
    if (!t.EnoughCheck(s, p, count, "Not enough blocks in part %d on DUT%d \n")) left = false;
    if (p != tp) t.Walk(s, p, map);
  }
  if (!TableBlocksMap(s, tp)) left = false;
  return left;
}

bool BBMgr_GMPF_NFC_IMX25_BBT::TableBlocksMap(u32 s, u32 tp) {
  u32* map = m_dwBlockMap[s].get();
  const u32 start = m_dwPartitionStart[tp];
  const BB_LIST_ENTRY* list = m_bad_list_p[s];
  const u32 listed = list != nullptr ? m_num_listed[s] : 0;
  auto bad = [&](u32 b) {
    for (u32 k = 0; k < listed; ++k)
      if (list[k].blk == b) return true;
    return false;
  };
  u32 l = m_dev_blocks - 1, c = m_dev_blocks - 1;
  u32 mapped = 0;
  bool failed = false;
  while (mapped < kTableBlocks && l >= start) {
    while (c >= start && c != 0xFFFFFFFFu && bad(c)) --c;
    // A table block may not land below the partition, on the data of the
    // one below it.
    if (c < start || c == 0xFFFFFFFFu) break;
    map[l] = c;
    if (l != c) dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", (int)(4 - s), (int)l, (int)c);
    ++mapped;
    if (l - c > kTableBlocks && !failed) {
      failed = true;
      if (!TableFail(s, tp)) return false;
    }
    if (l == 0) break;
    --l;
    --c;
  }
  if (mapped < kTableBlocks && !failed) return TableFail(s, tp);
  return true;
}

bool BBMgr_GMPF_NFC_IMX25_BBT::TableFail(u32 s, u32 tp) {
  const u32 count = m_dwBadBlocksInPartition[s][tp];
  Post("Too many bad (%d) blocks in part %d on DUT%d", (int)count, (int)tp, (int)SocketNumChange(s + 1));
  return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), count, 0x4444) != 0;
}

int BBMgr_GMPF_NFC_IMX25_BBT::BadBlocksReadNotify() {
  if (m_bNoSocketLeft) return 1;
  if (BadBlockMgr::BadBlocksReadNotify() != 0) return 1;
  return MapBlocks() ? 0 : 1;
}

// ---- table pages ----

void BBMgr_GMPF_NFC_IMX25_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                           ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  mode = DATA_MODE_SAME_FOR_ALL;
  if (blk < m_dev_blocks - 2) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pTableBuf[s]) std::memset(m_pTableBuf[s].get(), 0xFF, m_page_sz_bytes);
    data[s] = m_pTableBuf[s].get();
  }
  // The pages after the table page are programmed as FF.
  if (page != 0) return;
  dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", (int)blk, (int)page, (int)m_page_sz_bytes);
  mode = DATA_MODE_PER_SOCKET;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_pTableBuf[s]) TablePageBuild(s, blk);
  if (data[0] != nullptr)
    dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", (int)blk, (int)page, data[0][512], data[0][513]);
}

void BBMgr_GMPF_NFC_IMX25_BBT::TablePageBuild(u32 s, u32 blk) {
  u8* buf = m_pTableBuf[s].get();
  BBMgr_GMPF_NFC_IMX35_BBT::TableHeadWrite(buf, blk != m_dev_blocks - 1);
  // The codec must give the built-in code of the empty page; the built-in
  // bytes stay in place until the page is coded.
  u8 code[kCodeBytes];
  const int bad = BBMgr_GMPF_NFC_IMX35_BBT::CodecCheck(buf, code, ComputeNFC_ECC_IMX25);
  if (bad >= 0) {
    Post("BB-TABLE ECC Calculation Error! %X %X %X ", (unsigned)bad, buf[kCodeAt + bad], code[bad]);
    Raise(552, __LINE__, kGmpfNfcImx25File, "Bbt0 Signature has wrong ECC value.");
    return;
  }

  for (u32 k = 0; k < m_num_listed[s]; ++k) {
    const u32 b = m_bad_list_p[s][k].blk;
    const u8 now = Bbt0Table::MarkBad(buf, m_page_sz_bytes, b, Bbt0Table::FirstUnitPosition);
    dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", (unsigned)(4 - s),
              (unsigned)(m_dev_blocks - blk), (int)b, (unsigned)Bbt0Table::FirstUnitPosition(b >> 2),
              (unsigned)now, (unsigned)(b & 3));
  }
  if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
  ComputeNFC_ECC_IMX25(buf, buf + kCodeAt, 0);
  if (m_dev_blocks > kUnit1Blocks) {
    const u32 unit1 = NfcInterleavedPage::UnitAt(1);
    ComputeNFC_ECC_IMX25(buf, buf + unit1 + kCodeAt, (int)unit1);
  }
}

// ---- read-back ----

void BBMgr_GMPF_NFC_IMX25_BBT::TablePageTrace(u32 s, int idx) {
  const u8* page = m_pTableBuf[s].get();
  dbgprintf("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n", (int)s,
            (unsigned)(m_dev_blocks - kTablePages + (u32)idx), idx, (unsigned)m_page_size,
            (unsigned)theLM_Phapi.ActiveDUTMaskGet(), (unsigned)s, (unsigned)page[512], (unsigned)page[513]);
}

void BBMgr_GMPF_NFC_IMX25_BBT::TableFoundTrace(u32 s, int idx) {
  dbgprintf("BB-Signature found in device: %d  block: %d  index: %d\n", (int)(4 - s),
            (int)(m_dev_blocks - kTablePages + (u32)idx), idx);
}

void BBMgr_GMPF_NFC_IMX25_BBT::OwnBlockListed(u32 s, u32 b, int idx, u32 /*debug*/) {
  JobBlockSet(b, true);
  dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n", (int)(4 - s), (int)b,
            idx);
}
