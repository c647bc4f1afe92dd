#include "schemes/bbt/BBMgr_NFC_GMPF_LinBBT.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ecc/rs.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"

namespace {

const char* const kFile = kNfcGmpfLinBbtFile;
const char* const kNoMemory = "No Enough memory allocated\n";

}  // namespace

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                                             u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                             u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                                             u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p,
                     dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end, dev_avail_size,
                     bbmark_offset) {
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    return;
  }
  m_pSpecialBBMark.reset(new (std::nothrow) u16[kMarkCodes]());
  if (!m_pSpecialBBMark) {
    Raise(553, __LINE__, kFile, kNoMemory);
    return;
  }
  u16* codes = m_pSpecialBBMark.get();
  if (m_dev_word_size == 1) {
    codes[0] = codes[53] = BBMARK_CODE_LOW_AND;
    codes[54] = BBMARK_CODE_END;
  } else {
    codes[0] = codes[5] = BBMARK_CODE_WORD_AND;
    codes[6] = BBMARK_CODE_END;
  }
}

BadBlockMgr* BBMgr_NFC_GMPF_LinBBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_NFC_GMPF_LinBBT>(p);
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() {
  dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
  m_dwBlockMap.Free();
  m_pBbtPage.Free();
  m_pRsSymbols.Free();
}

qmp::QmpPartitionTable BBMgr_NFC_GMPF_LinBBT::Table() {
  return qmp::QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                                m_dwPartitionSize, kFile);
}

// ---- Initialize ----

bool BBMgr_NFC_GMPF_LinBBT::EntryCheck(const qmp::QmpPartitionTable& t, u32 i) {
  if (!t.Used(i)) return true;
  const u32 dev = t.Scheme().m_dev_blocks;
  const u32 start = t.Start(i), len = t.Length(i);
  const char* text = nullptr;
  if ((s32)start < 0 || start > dev)
    text = "Partition Start Address is invalid value.";
  else if ((s32)(start + len) < 0 || start + len > dev)
    text = "Partition Length is invalid value.";
  else if (t.End(i) < start)
    text = "Partition Start address exceeds end address.";
  else if (len > t.Size(i))
    text = "Partition length exceeds partition size.";
  if (text == nullptr) {
    // The previous used entry must end below this Start.
    for (u32 k = i; k-- > 0;) {
      if (!t.Used(k)) continue;
      if (start <= t.End(k)) text = "Partition overlap.";
      break;
    }
  }
  if (text == nullptr) return true;
  t.Raise553(text);
  return false;
}

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
  BadBlockMgr::Initialize();
  qmp::SettingNamesFill(m_SettingNames, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF, m_pszLengthSF);
  qmp::QmpPartitionTable t = Table();
  if (!t.Read(m_pszStartSF, m_pszEndSF, m_pszLengthSF, kPartitions, EntryCheck)) return;
  m_dwBbtStartBlock = m_dev_blocks;
  for (u32 i = 0; i < kPartitions; ++i)
    if (t.Used(i)) m_dwBbtStartBlock = m_dwPartitionStart[i];
  if (m_dwBbtStartBlock == m_dwPartitionStart[0]) m_dwBbtStartBlock = m_dev_blocks;
  if (m_dwBbtStartBlock < m_dev_blocks && (m_page_sz_bytes < kTableBytes || m_dev_blocks > kTableBlocks)) {
    Raise(552, __LINE__, kFile, "LinBBT table page needs 528 page bytes and at most 2048 blocks");
    return;
  }

  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, m_dev_blocks, false);
  for (u32 i = 0; i < kPartitions; ++i)
    if (t.Used(i)) bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dwPartitionStart[i], m_dwPartitionLength[i], true);
  m_flashapi_p->BlockFlagsApply();

  const u32 symbols = m_page_sz_words / 4 * m_dev_word_size;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] && !m_dwBlockMap[s].Alloc(m_flashapi_p, m_dev_blocks, kNoMemory, __LINE__, kFile, 0xFF))
      return;
    if (!m_pBbtPage[s] && !m_pBbtPage[s].Alloc(m_flashapi_p, m_page_sz_bytes, kNoMemory, __LINE__, kFile, 0xFF))
      return;
    if (!m_pRsSymbols[s] && !m_pRsSymbols[s].Alloc(m_flashapi_p, symbols, kNoMemory, __LINE__, kFile, 0))
      return;
  }
}

// ---- the table pages and maps ----

void BBMgr_NFC_GMPF_LinBBT::TablePageBuild(u32 s) {
  u8* page = m_pBbtPage[s].get();
  std::memset(page, 0xFF, m_page_sz_bytes);
  static const u8 kSig8[5] = {0x42, 0x62, 0x74, 0x30, 0x01};
  static const u8 kSig16[6] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01};
  if (m_dev_word_size == 1)
    std::memcpy(page + 512, kSig8, sizeof kSig8);
  else
    std::memcpy(page + 512, kSig16, sizeof kSig16);
  Bbt0Table::MarkList(page, 512, m_bad_list_p[s], m_num_listed[s]);
  std::memset(m_pRsSymbols[s].get(), 0, m_page_sz_words / 4 * m_dev_word_size * 4);
  ::calc_ecc(page, page + 512);
  dbgprintf("\n ECC for Socket# %d: ", (int)(4 - s));
  for (u32 k = 519; k < kTableBytes; ++k) dbgprintf("%02X ", page[k]);
}

bool BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
  dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
  qmp::QmpPartitionTable t = Table();
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_dwBlockMap[s] && !t.MapSocket(s, m_dwBlockMap[s].get(), m_dwBadBlocksInPartition[s], qmp::kNotEnoughDut))
      left = false;
  return left;
}

int BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
  dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
  // The base check fails a socket with too many bad blocks and cuts its
  // list to the maximum; the socket is noted first so that it keeps no
  // table page and its line shows the full count.
  u32 listed[MAX_SOCKET_NUM];
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    listed[s] = m_num_listed[s];
    m_bNoTable[s] = listed[s] > m_blk_bad_max;
  }
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bNoTable[s]) continue;
    char line[100];
    snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", (int)listed[s],
             (int)SocketNumChange(s + 1), (int)m_blk_bad_max);
    LogPost(line);
  }
  if (checked != 0) return 1;
  dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_bNoTable[s] && m_dwBbtStartBlock < m_dev_blocks && m_pBbtPage[s] && m_pRsSymbols[s]) TablePageBuild(s);
  dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
  return MapBlocks() ? 0 : 1;
}

// ---- translation and page data ----

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 logical, u32 phys[4]) { BlockNumTranslate(logical, phys, 0); }

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  if (logical >= m_dev_blocks) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32 to = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : logical;
    // An unmapped block (outside every partition) is answered as such: the
    // engine then reads it at its own number.
    if (to != qmp::kUnmapped && to >= m_dev_blocks) {
      Raise(40, __LINE__, kFile, nullptr);
      return;
    }
    phys[s] = to;
  }
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk < m_dwBbtStartBlock || page != 0) return;
  dbgprintf("\n Location of BBT is Block# %d; page %d\n", (int)blk, (int)page);
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_bNoTable[s] ? nullptr : m_pBbtPage[s].get();
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}
