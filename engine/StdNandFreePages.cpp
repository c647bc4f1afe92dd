// Free-page skipping: a page whose image data is all 0xFF needs no program,
// since an erased page already reads so. "Skip Free Pages" leaves out every
// such page, "Skip Last Free Space" only the trailing run of them in a block.
//
// A block is analysed afresh each time it is about to be programmed, from
// the data the scheme gives for the current window, so a page is skipped
// only when its data in the current image is all 0xFF.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "platform/rtos.h"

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

// ---- Pre-programmed blocks ----
// Blocks the scheme names are written and verified before the first main
// walk after power-up, in standard mode whatever the FPGA, and taken out of
// the host's program map until the next power-up.

namespace {
const char kFreePagesFile[] = "StdNandFreePages";
}

int StdNand::PreProgVeriBlocks() {
  if (!m_bb_mgr_p) return 0;
  const u32 n = m_bb_mgr_p->GetNumBlocksPreProg();
  if (n == 0) return 0;
  dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  SwitchToDie(0, nullptr);

  const u32 blockBytes = m_PageBytes * m_PagesPerBlk;
  const char* size_text = m_FlashProgAPI_p->SystemStringGet(SYSTEM_STRING_IMAGE_SIZE);
  const u64 imageSize = size_text ? strtoull(size_text, nullptr, 10) : 0;

  // Given back on every way out, a raised error included.
  stdnand::HostBuf hold(m_FlashProgAPI_p, blockBytes);
  u8* buf = hold.bytes();
  if (!buf) {
    Raise(553, __LINE__, kFreePagesFile, "No Enough Memory!");
    return 6;
  }
  ImagePageInfo win{};
  win.beg_data_p = buf;
  win.end_data_p = buf + blockBytes - 1;  // inclusive end
  win.num_sectors = 1;
  win.beg_offset64 = ~(u64)0;

  int result = 0;
  for (u32 i = 0; i < m_bb_mgr_p->GetNumBlocksPreProg() && result == 0; ++i) {
    u32 phys[4] = {};
    const u32 block = m_bb_mgr_p->GetPreProgBlock(i, phys);
    char line[96];
    snprintf(line, sizeof line, "PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", (int)block,
             (unsigned)imageSize);
    m_FlashProgAPI_p->EventLogPost(line);

    u64 start = 0, size = 0;
    const bool in_layout = stdnand::SectorSpan(m_DevSectors_p, m_DevParms_p->num_sectors,
                                               nullptr, block, start, size);
    if (!in_layout || start + size > imageSize) {
      // Beyond the image (or outside the layout): erased data, map untouched.
      memset(buf, 0xFF, blockBytes);
    } else {
      // An entry an earlier, unfinished pass took out of the map is still
      // to be written: the main walk passes it over.
      const bool taken = m_PreProgFlags_p && m_PreProgFlags_p[i];
      if (!taken &&
          !m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(block + m_HostBlkOffset)))
        continue;
      u64 off = start;
      if (m_DataWidth % 8 != 0)
        dbgprintf(
            "STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
      u8* dst = buf;
      if (off > 0xFFFFFFFFu ||
          m_FlashProgAPI_p->ImageBufGet((u32)off, &dst, blockBytes) < blockBytes) {
        Raise(552, __LINE__, kFreePagesFile, "ImageBufGet Failed");
        return 6;
      }
      m_FlashProgAPI_p->BlockFlagSet(BLOCK_MAP_PROGRAM, (u32)(block + m_HostBlkOffset), false);
      if (m_PreProgFlags_p) m_PreProgFlags_p[i] = 1;
    }
    if (m_FlashProgAPI_p->SystemEventCheck()) {
      result = 1;
      break;
    }
    win.first_sector = block;
    win.beg_offset_lo = block * blockBytes;
    u32 dieblocks[4] = {}, dies[4] = {};
    BlockNumTranslate(0xFFFFFFFFu, phys, dieblocks, dies);
    SetChipECC(m_bb_mgr_p->QueryExpOnChipECCState((int)block));
    for (u32 d = 0; d < NumDies() && result == 0; ++d) {
      if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
      if (ProgramBlock_Std(win, block, dieblocks) != 0)
        result = 6;
      else if (VerifyBlock_Std(win, block, dieblocks) != 0)
        result = 11;
    }
  }
  if (result != 0) return result;
  result = ProgStatusCheck();
  if (result != 0) return result;
  SwitchToDie(0, nullptr);
  if (ResetDevice() != 0) return 6;
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
  return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore() {
  if (!m_bb_mgr_p || !m_PreProgFlags_p) return;
  for (u32 i = 0; i < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
    u32 phys[4] = {};
    const u32 block = m_bb_mgr_p->GetPreProgBlock(i, phys);
    if (block < m_ImgBlocks && m_PreProgFlags_p[i]) {
      m_FlashProgAPI_p->BlockFlagSet(BLOCK_MAP_PROGRAM, (u32)(block + m_HostBlkOffset), true);
      m_PreProgFlags_p[i] = 0;
    }
  }
}
