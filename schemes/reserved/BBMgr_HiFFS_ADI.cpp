#include "schemes/reserved/BBMgr_HiFFS_ADI.h"

#include <cstring>

#include "bbm/SchemeSupport.h"
#include "ecc/bits.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/reserved/HiffsMapSector.h"

using reserved::HiffsMapSector;

namespace {
const char* const kFile = reserved::kAdiHiffsFile;

// Module-heap buffer of count elements, kept when already there, filled
// with 0xFF bytes.
template <class T>
void Prepare(T*& p, u32 count) {
  if (p == nullptr) p = new T[count];
  std::memset(p, 0xFF, count * sizeof(T));
}
}  // namespace

BBMgr_ADI_HiFFS::BBMgr_ADI_HiFFS(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                 u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                 FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                 u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                 u32 dev_avail_size, u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_ADI_HiFFS::ctor\n");
}

BadBlockMgr* BBMgr_ADI_HiFFS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_ADI_HiFFS>(p);
}

BBMgr_ADI_HiFFS::~BBMgr_ADI_HiFFS() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_MapTable_p[s];
    delete[] m_MapPage_p[s];
    delete[] m_BootMap_p[s];
    delete[] m_MapPhyBlk_p[s];
  }
  delete[] m_FFPage_p;
  dbgprintf("BBMgr_ADI_HiFFS: dtor\n");
}

void BBMgr_ADI_HiFFS::Initialize() {
  dbgprintf("BBMgr_ADI_HiFFS::Initialize\n");
  BadBlockMgr::Initialize();
  u32 version = 0, boot = 0;
  SFValueGetPrivate("HiFFS Version", &version, __LINE__, kFile);
  SFValueGetPrivate("BootCode SizeBlock", &boot, __LINE__, kFile);
  // Block 7 has no boot map entry: boot code stays in blocks 0..6.
  bbm::SettingRangeCheck(m_flashapi_p, "BootCode SizeBlock", boot, 0, 7, __LINE__, kFile);
  const u32 maps = version == 0 ? 2 : version;
  // The map and replacement areas and the boot area must fit the device.
  if ((u64)m_blk_bad_max + maps + m_BootAreaBlks > m_dev_blocks) {
    Raise(553, __LINE__, kFile, "Parameter out of range: HiFFS Version");
    return;
  }
  MAP_TABLE_NUM_BLOCKS = maps;
  m_BootCodeBlks = boot;
  m_BootAreaBlks = 8;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_num_listed[s] = 0;

  m_PageBufBytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
  m_MapEntries = m_blk_bad_max + maps;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // The tables are rebuilt at each scan; their size may change.
    delete[] m_MapTable_p[s];
    m_MapTable_p[s] = nullptr;
    delete[] m_MapPhyBlk_p[s];
    m_MapPhyBlk_p[s] = nullptr;
    Prepare(m_MapTable_p[s], m_MapEntries);
    Prepare(m_BootMap_p[s], m_BootAreaBlks);
    Prepare(m_MapPage_p[s], m_PageBufBytes);
    Prepare(m_MapPhyBlk_p[s], maps);
  }
  Prepare(m_FFPage_p, m_PageBufBytes);

  m_ReservedAreaBlks = m_blk_bad_max + maps;
  m_MapAreaStartBlk = m_dev_blocks - m_ReservedAreaBlks;
  if (m_img_blocks > m_dev_blocks) {
    Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    return;
  }
  // Copy 0 of the map lies below the image's end: the image must hold the
  // boot area and every copy.
  if (m_img_blocks < m_ReservedAreaBlks + m_BootAreaBlks) {
    Raise(553, __LINE__, kFile, "Image blks too few for boot area and map blocks");
    return;
  }
  m_MapLogStartBlk = m_img_blocks - m_ReservedAreaBlks;

  for (u32 b = m_BootCodeBlks; b < m_BootAreaBlks; ++b)
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, b, false);
  m_flashapi_p->BlockFlagsApply();
  // The program map numbers the map blocks as the image does; the erase map
  // takes the physical map area.
  for (u32 k = 0; k < maps; ++k) {
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogStartBlk + k, true);
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_ERASE, m_MapAreaStartBlk + k, true);
    dbgprintf("%d block of Map Blocks sets enabled for program\n", (int)(m_MapLogStartBlk + k));
  }
  m_flashapi_p->BlockFlagsApply();
}

bool BBMgr_ADI_HiFFS::Listed(u32 s, u32 blk) const {
  for (u32 i = 0; i < m_num_listed[s]; ++i)
    if (m_bad_list_p[s][i].blk == blk) return true;
  return false;
}

void BBMgr_ADI_HiFFS::BlockNumTranslate(u32 logical, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (logical < m_BootAreaBlks && m_BootMap_p[s] != nullptr) {
      phys[s] = m_BootMap_p[s][logical];
    } else if (logical >= m_MapLogStartBlk && logical - m_MapLogStartBlk < MAP_TABLE_NUM_BLOCKS &&
               m_MapPhyBlk_p[s] != nullptr) {
      phys[s] = m_MapPhyBlk_p[s][logical - m_MapLogStartBlk];
      dbgprintf("map blk = %d, translated_block_nums = %d\n", (int)logical, (int)phys[s]);
    } else {
      phys[s] = logical;
      for (u32 i = 0; i < m_num_listed[s]; ++i) {
        if (m_bad_list_p[s][i].blk != logical) continue;
        phys[s] = m_bad_list_p[s][i].aux;
        dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", (int)s, (int)logical,
                  (int)phys[s]);
        break;
      }
    }
  }
}

u32 BBMgr_ADI_HiFFS::NumBlocksProgGet() { return m_MapLogStartBlk + MAP_TABLE_NUM_BLOCKS; }

u32 BBMgr_ADI_HiFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BBMgr_ADI_HiFFS::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  if (!m_prog_spare && blk < m_MapLogStartBlk) return m_page_size;
  return m_page_size + m_spare_sz_words;
}

void BBMgr_ADI_HiFFS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                  ImagePageInfo& impi) {
  if (blk < m_MapLogStartBlk) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  const u32 bmp_copy = blk - m_MapLogStartBlk;
  if (bmp_copy >= MAP_TABLE_NUM_BLOCKS || m_FFPage_p == nullptr) {
    Raise(32, __LINE__, kFile,
          "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    return;
  }
  const u32 per_copy = (m_MapEntries + HiffsMapSector::kSlots - 1) / HiffsMapSector::kSlots;
  if ((u64)page * HiffsMapSector::kSlots >= m_MapEntries) {
    mode = DATA_MODE_SAME_FOR_ALL;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_FFPage_p;
    return;
  }
  const u32 sequence = page + bmp_copy * per_copy;
  dbgprintf("map blk = %d, dwSequence = %d\n", (int)blk, (int)sequence);
  mode = DATA_MODE_PER_SOCKET;
  const bool swap =
      m_dev_word_size == 2 && m_flashapi_p->OptionFlagGet(OPTION_FLAG_BYTE_ORDER) == 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* buf = m_MapPage_p[s];
    std::memset(buf, 0xFF, m_PageBufBytes);
    u32 slots[HiffsMapSector::kSlots];
    for (u32 j = 0; j < HiffsMapSector::kSlots; ++j) {
      const u32 idx = page * HiffsMapSector::kSlots + j;
      slots[j] = idx < m_MapEntries ? m_MapTable_p[s][idx] : (u32)HiffsMapSector::kNoBlock;
    }
    HiffsMapSector::Build(buf, sequence, page, slots);
    SetSpareAreaValues(buf, buf + m_page_size * m_dev_word_size);
    if (swap) SwapEndianBuff(buf, m_PageBufBytes, 2);
    data[s] = buf;
  }
}

int BBMgr_ADI_HiFFS::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  const u32 spare_blocks = m_BootAreaBlks - m_BootCodeBlks;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32 count = 0;
    for (u32 i = 0; i < m_num_listed[s]; ++i) {
      const u32 b = m_bad_list_p[s][i].blk;
      if (b >= 1 && b <= 7) ++count;
    }
    if (count <= spare_blocks) continue;
    char line[128] = "";
    TextAppend(line, sizeof line,
               "There are too many bad blocks in boot partition on the device need:%d blocks "
               "of padding on DUT%d \n",
               (int)spare_blocks, (int)SocketNumChange(s + 1));
    LogPost(line);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
  }
  if (result != 0) return result;
  BootLoaderBlockMapGenerate();
  return BMPBufferGenerate();
}

void BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate() {
  dbgprintf("BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate()\n");
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_BootMap_p[s];
    if (map == nullptr) continue;
    std::memset(map, 0xFF, m_BootAreaBlks * sizeof(u32));
    // Entry i: the i-th good block counted from block 0.
    u32 p = 0;
    for (u32 i = 0; i + 1 < m_BootAreaBlks; ++i, ++p) {
      while (p < m_dev_blocks && Listed(s, p)) ++p;
      map[i] = p;
    }
  }
}

int BBMgr_ADI_HiFFS::BMPBufferGenerate() {
  dbgprintf("BBMgr_ADI_HiFFS::BMPBufferGenerate()\n");
  const u32 top_start = m_dev_blocks - m_blk_bad_max;  // first replacement block
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* table = m_MapTable_p[s];
    u32* maps = m_MapPhyBlk_p[s];
    if (table == nullptr || maps == nullptr) continue;
    for (u32 k = 0; k < m_MapEntries; ++k) table[k] = HiffsMapSector::kFree;
    auto slot = [&](u32 blk, u32 value) {
      if (blk >= m_MapAreaStartBlk && blk - m_MapAreaStartBlk < m_MapEntries)
        table[blk - m_MapAreaStartBlk] = value;
    };
    // Map block k: the k-th good block at or above the map area's start.
    u32 c = m_MapAreaStartBlk;
    for (u32 k = 0; k < MAP_TABLE_NUM_BLOCKS; ++k) {
      while (c < m_dev_blocks && Listed(s, c)) slot(c++, HiffsMapSector::kBad);
      maps[k] = c;
      slot(c++, HiffsMapSector::kMapBlock);
    }
    const u32 last_map = maps[MAP_TABLE_NUM_BLOCKS - 1];
    // Bad user and map-area blocks, ascending, take the good blocks counted
    // down from the device's last; the walk never hands out a map block.
    BB_LIST_ENTRY* list = m_bad_list_p[s];
    const u32 listed = m_num_listed[s];
    u32 boot = 0, skipped = 0;
    bool exhausted = false;
    for (u32 l = 0; l < listed && list[l].blk <= top_start; ++l) {
      const u32 b = list[l].blk;
      if (b < m_BootAreaBlks) {
        ++boot;
        continue;
      }
      if (exhausted) {
        list[l].aux = b;
        continue;
      }
      u32 h = m_dev_blocks - 1 - (l - boot) - skipped;
      for (u32 j = listed; j-- > 0;) {
        if (list[j].blk != h) continue;
        slot(h, HiffsMapSector::kBad);
        ++skipped;
        --h;
      }
      if (h <= last_map) {
        exhausted = true;
        list[l].aux = b;
        continue;
      }
      list[l].aux = h;
      if (b < top_start) slot(h, b);
    }
  }
  return 0;
}

void BBMgr_ADI_HiFFS::SetSpareAreaValues(u8* data, u8* spare) {
  std::memset(spare, 0xFF, 16);
  MakeECC(data, spare + 8);
  u8 check[3];
  ECC_SpareGen(spare + 2, check);
  spare[11] = check[0];
  spare[12] = check[1];
  spare[14] = check[2];
}

void BBMgr_ADI_HiFFS::MakeECC(const u8* data, u8* out) {
  ecc::AdiCode512(data, out, m_dev_word_size);
}

void BBMgr_ADI_HiFFS::ECC_SpareGen(const u8* spare, u8* out) { ecc::HiffsSpareCode(spare, out); }

void BBMgr_ADI_HiFFS::SwapEndianBuff(u8* buf, u32 bytes, u32 type) {
  ecc::SwapEndianBuff(buf, bytes, type);
}
