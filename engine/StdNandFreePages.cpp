// Free-page skipping: a page whose image data is all 0xFF needs no program,
// since an erased page already reads so. "Skip Free Pages" leaves out every
// such page, "Skip Last Free Space" only the trailing run of them in a block.
//
// A block is analysed afresh each time it is about to be programmed, from
// the data the scheme gives for the current window, so a page is skipped
// only when its data in the current image is all 0xFF.
#include <cstring>

#include "engine/StdNand.h"

namespace {
const u16 kNoFreeRun = 0xFFFF;
}

bool StdNand::CheckBlockFreePages(ImagePageInfo& impi, u32 block) {
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return true;
  // The tables cover the image blocks only; a block outside them (such as
  // a pre-program block past the image) is analysed not at all and so has
  // no page skipped.
  if (block >= m_ImgBlocks || !m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage || !m_bb_mgr_p)
    return true;

  const u32 first = block * m_PagesPerBlk;
  for (u32 p = 0; p < m_PagesPerBlk; ++p) {
    const u32 bit = first + p;
    m_pPageFreeStatus[bit / 8] &= (u8)~(1u << (bit % 8));
  }
  m_pBlockLastFreeSpaceBgnPage[block] = kNoFreeRun;

  for (u32 p = 0; p < m_PagesPerBlk; ++p) {
    const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[BadBlockMgr::MAX_SOCKET_NUM] = {};
    m_bb_mgr_p->PageDataGet(block, p, mode, data, impi);
    // Pages delivered one buffer per socket are never free.
    if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL && data[0] != nullptr)
      CheckPageFree(data[0], block, p, words);
  }

  if (m_bSkipLastFreeSpace) {
    for (u32 p = m_PagesPerBlk; p-- > 0;) {
      const u32 bit = first + p;
      if (!(m_pPageFreeStatus[bit / 8] & (1u << (bit % 8)))) break;
      m_pBlockLastFreeSpaceBgnPage[block] = (u16)p;
    }
  }
  return true;
}

bool StdNand::SkipPageAsFree(u32 block, u32 page) {
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return false;
  if (block >= m_ImgBlocks || page >= m_PagesPerBlk || !m_pPageFreeStatus ||
      !m_pBlockLastFreeSpaceBgnPage)
    return false;
  if (m_bSkipFreePages) {
    const u32 bit = block * m_PagesPerBlk + page;
    return (m_pPageFreeStatus[bit / 8] & (1u << (bit % 8))) != 0;
  }
  return page >= m_pBlockLastFreeSpaceBgnPage[block];
}

bool StdNand::CheckPageFree(u8* data, u32 block, u32 page, u32 words) {
  if (block >= m_ImgBlocks || page >= m_PagesPerBlk || !m_pPageFreeStatus) return true;
  // The full length: a page is free only when every byte it writes is 0xFF.
  const u64 n = (u64)words * (m_DataWidth / 8);
  for (u64 i = 0; i < n; ++i)
    if (data[i] != 0xFF) return true;
  const u32 bit = block * m_PagesPerBlk + page;
  m_pPageFreeStatus[bit / 8] |= (u8)(1u << (bit % 8));
  return true;
}
