// BBMgr_Skip_BBT: the program map, the per-socket maps and the table pages.
//
// Socket with bad blocks {2, 5} (L = 2), n = 1004, E = 1024:
//   map     logical 0 1 2 3 4 5 6 ...  1001   1002 1003
//           phys    0 1 3 4 6 7 8 ...  1003   1004 1005
//   page 0  00 00  00 01  00 03  00 04  00 06 ... 03 EB, then 0xFF from
//           entry position 1002 (byte 2004) to the end of the spare area
//   pages 1 and up: all 0xFF
#include "schemes/skip/BBMgr_Skip_BBT.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kSkipBbtFile;
const char* const kEndBlockSetting = "Special partition end block";
const char* const kAllocFailed = "Allocation of Skip BBT buffers Failed.";
// Room past the page in each page buffer.
const u32 kPageBufExtra = 100;

}  // namespace

BadBlockMgr* BBMgr_Skip_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_BBT>(p);
}

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() {
  m_map_p.Free();
  m_page_buf_p.Free();
  dbgprintf("BBMgr_Skip: dtor\n");
}

u32 BBMgr_Skip_BBT::EntriesOnDevice() const {
  // Unsigned, a maximum at or above the device would wrap to a huge table.
  return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
}

void BBMgr_Skip_BBT::Initialize() {
  BadBlockMgr::Initialize();
  m_num_entries = EntriesOnDevice();

  u32 value = 0;
  if (m_flashapi_p->SpecialFeatureGet(kEndBlockSetting, &value))
    m_end_block = (u16)value;
  else
    m_end_block = (u16)m_dev_blocks;

  // From the end block to the device end out (nothing when the end block
  // lies at or past the device end), then the table block in.
  if (m_end_block < m_dev_blocks)
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_end_block, m_dev_blocks - m_end_block, false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, 1, true);
  m_flashapi_p->BlockFlagsApply();

  const u32 map_entries = m_num_entries + 1;
  const u32 buf_bytes = m_pagebuf_sz_bytes + kPageBufExtra;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_map_p[s]) {
      m_map_p[s].Alloc(m_flashapi_p, map_entries, kAllocFailed, __LINE__, kFile, 0xFF);
      if (!m_map_p[s]) return;
    } else {
      std::memset(m_map_p[s].get(), 0xFF, (size_t)map_entries * sizeof(u16));
    }
    if (!m_page_buf_p[s]) {
      m_page_buf_p[s].Alloc(m_flashapi_p, buf_bytes, kAllocFailed, __LINE__, kFile, 0xFF);
      if (!m_page_buf_p[s]) return;
    } else {
      std::memset(m_page_buf_p[s].get(), 0xFF, buf_bytes);
    }
  }
}

u32 BBMgr_Skip_BBT::NumBlocksProgGet() {
  const u32 n = EntriesOnDevice();
  return m_img_blocks < n ? m_img_blocks : n;
}

u32 BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk != 0) {
    mode = DATA_MODE_SAME_FOR_ALL;
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf_p[s]) {
      // Not initialised: no socket gets a page rather than the image's.
      data[s] = nullptr;
      continue;
    }
    TablePageBuild(s, page);
    data[s] = m_page_buf_p[s].get();
  }
}

void BBMgr_Skip_BBT::TablePageBuild(u32 s, u32 page) {
  u8* buf = m_page_buf_p[s].get();
  std::memset(buf, 0xFF, m_pagebuf_sz_bytes);
  const u16* map = m_map_p[s].get();
  const u32 per_page = m_mainarea_sz_bytes / 2;
  if (map == nullptr || per_page == 0) return;
  // The table holds entries 0 .. n - L - 1.
  const u32 listed = m_num_listed[s];
  const u32 count = listed < m_num_entries ? m_num_entries - listed : 0;
  const u64 first = (u64)page * per_page;
  if (first >= count) return;
  u64 end = first + per_page;
  if (end > count) end = count;
  u8* p = buf;
  for (u64 i = first; i < end; ++i, p += 2) st_be16(p, map[i]);
}

int BBMgr_Skip_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  for (u32 i = 0; i < m_num_entries; ++i) {
    u32 phys[4] = {0, 0, 0, 0};
    BBMgr_Skip::BlockNumTranslate(i, phys);
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (m_map_p[s]) m_map_p[s][i] = (u16)phys[s];
  }
  return result;
}
