// BBMgr_MTK6516: settings, re-mark block translation and pages, the check
// after the scan.
//
// 64 blocks of 8 pages, at most 4 bad, an image of 60 blocks: logical 0..59
// skip-mapped, logical 60 on block 63; pages 0, 1, 4, 6 carry the mark text,
// 2, 3, 5 are FF, 7 the list. A socket with {5, 17}: 00 00 00 05 00 00 00 11.
#include "schemes/mediatek/BBMgr_MTK_Android_NAND_6516.h"

#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kMtk6516File;
const char* const kAllocFailed = "Allocation of BB list page Failed.";
const char* const kMarkPosName = "BB: mark position";
const u32 kMarkPosDefault = 0x0FFFFFFF;  // stands for position 24
const u32 kMarkPosOfDefault = 24;
}  // namespace

const char BBMgr_MTK6516::kMark[BBMgr_MTK6516::kMarkBytes] =
    "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MTK6516>(p);
}

BBMgr_MTK6516::BBMgr_MTK6516(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                             u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                             FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                             u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                             u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                 flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                 die_data_end, dev_avail_size, bbmark_offset) {}

BBMgr_MTK6516::~BBMgr_MTK6516() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) m_ListBuf[s] = nullptr;
  m_list_mem.Free();
  m_pages.Free();
  dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::Initialize() {
  dbgprintf("BBMgr_MTK6516::Initialize\n");
  BadBlockMgr::Initialize();

  u32 pos = 0;
  if (!m_flashapi_p->SpecialFeatureGet(kMarkPosName, &pos)) pos = 0;
  if (pos == kMarkPosDefault) pos = kMarkPosOfDefault;
  // The position indexes the page: its byte must lie inside it.
  if ((u64)m_mainarea_sz_bytes + 2ull * pos >= m_page_sz_bytes) {
    Raise(553, __LINE__, kFile, "Parameter out of range: BB: mark position");
    return;
  }
  m_BBMarkPos = pos;

  const u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  char text[64] = "";
  if (m_img_blocks < usable) {
    // A shorter image would put the re-mark block's pages past the image.
    TextAppend(text, sizeof text, "MTK6516 needs an image of at least %u blocks", usable);
    Raise(552, __LINE__, kFile, text);
    return;
  }
  if (NumBlocksProgGet() - 1 > 0xFFFFu) {
    Raise(552, __LINE__, kFile, "MTK6516 re-mark block number exceeds 16 bits");
    return;
  }
  if (4ull * m_blk_bad_max > m_page_sz_bytes) {
    Raise(552, __LINE__, kFile, "Bad block list does not fit one page");
    return;
  }

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_list_mem[s] &&
        m_list_mem[s].Alloc(m_flashapi_p, m_page_sz_bytes, kAllocFailed, __LINE__, kFile) ==
            nullptr)
      return;
    m_ListBuf[s] = m_list_mem[s].get();
  }
  if (!m_pages &&
      m_pages.Alloc(m_flashapi_p, 2 * m_page_sz_bytes, kAllocFailed, __LINE__, kFile) == nullptr)
    return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) std::memset(m_ListBuf[s], 0, m_page_sz_bytes);

  std::memset(MarkPage(), 0xFF, 2 * m_page_sz_bytes);
  std::memcpy(MarkPage(), kMark, kMarkBytes);
  MarkPage()[m_mainarea_sz_bytes + 2 * m_BBMarkPos] = 0x00;
  if (m_dev_word_size == 2) SwapBuff(MarkPage(), kSwapBytes);

  m_MarkBlock = (u16)(NumBlocksProgGet() - 1);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MarkBlock, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_MTK6516::BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
  if (logical == m_MarkBlock) {
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dev_blocks - 1;
    return;
  }
  SkipWalk(logical, phys, start, 0xF, kFile);
}

u32 BBMgr_MTK6516::NumBlocksProgGet() {
  const u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return (m_img_blocks < usable ? m_img_blocks : usable) + 1;
}

u32 BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK6516::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk != m_MarkBlock || !m_pages) return;
  const u32 last = m_pages_per_blk - 1;
  u8* same = nullptr;
  if (page == 0 || page == 1 || page + 4 == m_pages_per_blk || page + 2 == m_pages_per_blk) {
    same = MarkPage();
  } else if (page == last) {
    if (!m_bSetBBTable) return;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      ListPageBuild(s);
      data[s] = m_ListBuf[s];
    }
    mode = DATA_MODE_PER_SOCKET;
    return;
  } else {
    same = BlankPage();
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = same;
  mode = DATA_MODE_SAME_FOR_ALL;
}

void BBMgr_MTK6516::ListPageBuild(u32 s) {
  u8* buf = m_ListBuf[s];
  std::memset(buf, 0, m_page_sz_bytes);
  u32 n = m_num_listed[s];
  if (4ull * n > m_page_sz_bytes) n = m_page_sz_bytes / 4;
  // Insertion into ascending order, entries big-endian.
  for (u32 i = 0; i < n; ++i) {
    const u32 b = m_bad_list_p[s][i].blk;
    u32 at = i;
    while (at > 0 && ld_be32(buf + 4 * (at - 1)) > b) {
      st_be32(buf + 4 * at, ld_be32(buf + 4 * (at - 1)));
      --at;
    }
    st_be32(buf + 4 * at, b);
  }
}

int BBMgr_MTK6516::BadBlocksReadNotify() {
  m_bSetBBTable = false;
  int result = BadBlockMgr::BadBlocksReadNotify();

  // The last data block must stay below the re-mark block.
  if (m_MarkBlock > 0) {
    u32 phys[4] = {0, 0, 0, 0};
    SkipWalk(m_MarkBlock - 1u, phys, 0, 0, kFile);
    const u16 active = theLM_Phapi.ActiveDUTMaskGet();
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s)) || phys[s] < m_dev_blocks - 1) continue;
      char text[64] = "";
      TextAppend(text, sizeof text, "Re-mark block %u is needed for data on DUT%d \n",
                 m_dev_blocks - 1, (int)SocketNumChange(s + 1));
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
    }
  }

  // The answer is not used: the list page is written after every scan.
  u32 fill00 = 0;
  m_flashapi_p->SpecialFeatureGet("Fill00 to Initial BB", &fill00);
  dbgprintf("MARK = %s\n", kMark);
  m_bSetBBTable = true;
  dbgprintf("m_bSetBBTable = %d\n", (int)m_bSetBBTable);
  return result;
}

int BBMgr_MTK6516::NeedBBMStyleErase() { return 1; }

void BBMgr_MTK6516::SwapBuff(u8* buffer, u32 length) {
  for (u32 i = 0; i < length; i += 2) {
    const u8 t = buffer[i];
    buffer[i] = buffer[i + 1];
    buffer[i + 1] = t;
  }
}
