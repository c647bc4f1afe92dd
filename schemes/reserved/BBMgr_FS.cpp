#include "schemes/reserved/BBMgr_FS.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = reserved::kFsFile;
const u32 kMapOffset = 8;  // the image's own bytes before the pairs
}  // namespace

BadBlockMgr* BBMgrFS::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrFS>(p); }

BBMgrFS::~BBMgrFS() {
  dbgprintf("BBMgrFS: dtor\n");
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_FSMap_p[s].Free();
    m_FSMapPage0_p[s].Free();
  }
}

void BBMgrFS::Initialize() {
  LogPost("No image page get.\n");
  m_usRBABlkAmount = m_blk_bad_max;
  BadBlockMgr::Initialize();
  m_FSPageBytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_FSMap_p[s] && m_FSMap_p[s].Alloc(m_flashapi_p, m_FSPageBytes,
                                            "Allocation of FS map Failed.", __LINE__, kFile) ==
                             nullptr)
      return;
    std::memset(m_FSMap_p[s].get(), 0xFF, m_FSPageBytes);
    if (!m_FSMapPage0_p[s] &&
        m_FSMapPage0_p[s].Alloc(m_flashapi_p, m_FSPageBytes, "Allocation of FS map page 0 Failed.",
                                __LINE__, kFile) == nullptr)
      return;
  }
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 1;
  for (u32& c : m_num_listed) c = 0;
  // In 64 bits: a maximum at or past the device size leaves no user area.
  const s64 rba_start = (s64)m_dev_blocks - (s64)m_blk_bad_max;
  m_usRBAStartNo = (u32)rba_start;
  char line[96];
  std::snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", (int)m_usRBAStartNo,
                (int)m_usRBABlkAmount);
  LogPost(line);
  LogPost("m_usUBAStartNo=0");
  if (m_img_blocks > m_dev_blocks) {
    Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    return;
  }
  if (m_dev_blocks == 0) {
    Raise(553, __LINE__, kFile, "UBA area exceeds device size.");
    return;
  }
  if (rba_start <= 0) {
    Raise(553, __LINE__, kFile, "UBA start block is in RBA area.");
    return;
  }
  // The map holds block numbers of 16 bits, one pair per listed block.
  if (m_dev_blocks > 0xFFFF) {
    Raise(552, __LINE__, kFile, "Devices of more than 65535 blocks are not supported by this BBM");
    return;
  }
  if (m_FSPageBytes < kMapOffset || m_blk_bad_max > (m_FSPageBytes - kMapOffset) / 4) {
    Raise(553, __LINE__, kFile, "Bad block maximum exceeds the FS map page");
    return;
  }
  const u64 bytes = (u64)m_FSPageBytes * (m_dev_blocks - m_blk_bad_max) * m_pages_per_blk;
  std::snprintf(line, sizeof line, "Max user data size = %llu bytes", (unsigned long long)bytes);
  LogPost(line);
  UserDataSizeCheck(bytes < 0xFFFFFFFFull ? (u32)bytes : 0xFFFFFFFFu);
}

void BBMgrFS::BlockNumTranslate(u32 blk, u32 phys[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = blk < m_usRBAStartNo ? blk : blk + m_usRBABlkAmount;
    const BB_LIST_ENTRY* list = m_bad_list_p[s];
    for (u32 i = 0; list != nullptr && i < m_num_listed[s]; ++i) {
      if (list[i].blk == blk) {
        phys[s] = list[i].aux;
        break;
      }
    }
    if (phys[s] >= m_dev_blocks) {
      m_flashapi_p->ErrorRaise(40, __LINE__, kFile, nullptr);
      return;
    }
  }
}

u32 BBMgrFS::NumBlocksProgGet() {
  const u32 room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrFS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                          ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk != 0 || page != 0) {
    mode = DATA_MODE_SAME_FOR_ALL;
    return;
  }
  const u8* image = data[0];
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* p = m_FSMapPage0_p[s].get();
    if (p == nullptr || !m_FSMap_p[s]) {
      data[s] = nullptr;
      continue;
    }
    if (image != nullptr)
      std::memcpy(p, image, m_FSPageBytes);
    else
      std::memset(p, 0xFF, m_FSPageBytes);
    std::memcpy(p + kMapOffset, m_FSMap_p[s].get() + kMapOffset, m_FSPageBytes - kMapOffset);
    data[s] = p;
  }
}

void BBMgrFS::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  BadBlockMgr::PageDataGetRead(blk, page, dst, impi);
}

int BBMgrFS::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  return BMPBufferGenerate();
}

int BBMgrFS::BMPBufferGenerate() {
  int result = 0;
  // High byte first only on a 16-bit device without the byte-order option.
  const bool high_first =
      m_dev_word_size == 2 && m_flashapi_p->OptionFlagGet(OPTION_FLAG_BYTE_ORDER) == 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    BB_LIST_ENTRY* list = m_bad_list_p[s];
    const u32 c = m_num_listed[s];
    for (u32 i = 0; i < c; ++i) {
      if (list[i].blk != 0) continue;
      char text[64];
      std::snprintf(text, sizeof text, "Block 0 for map table is bad on DUT%d.", (int)(s + 1));
      LogPost(text);
      if ((m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 0) & 0xFF) == 0)
        result = 1;
      break;
    }
    // Bad blocks in ascending order take the good RBA blocks from its start.
    u16 skip = 0;
    for (u32 k = 0; k < c; ++k) {
      for (u32 i = 0; i < c; ++i)
        if (m_usRBAStartNo + k + skip == list[i].blk) ++skip;
      list[k].aux = m_usRBAStartNo + k + skip;
    }
    u8* map = m_FSMap_p[s].get();
    if (map == nullptr) continue;
    std::memset(map + kMapOffset, 0xFF, m_FSPageBytes - kMapOffset);
    const u32 room = (m_FSPageBytes - kMapOffset) / 4;
    for (u32 k = 0; k < c && k < room; ++k) {
      u8* at = map + kMapOffset + 4 * k;
      const u16 v[2] = {(u16)list[k].blk, (u16)list[k].aux};
      for (u32 j = 0; j < 2; ++j) {
        at[2 * j] = (u8)(high_first ? v[j] >> 8 : v[j]);
        at[2 * j + 1] = (u8)(high_first ? v[j] : v[j] >> 8);
      }
    }
  }
  return result;
}
