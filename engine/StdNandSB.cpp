// Super-Boost streaming: on a Super-Boost FPGA with the host paging the image
// in mode 4, the host's mass-storage unit loads the image in 512-byte units
// into the FPGA's page ring, and the sequencer programs or compares each page
// straight out of the ring.
//
// The stream carries the window's blocks in order, one block after the
// other. Every block of the window takes its bytes from the ring in turn:
// a block that is programmed or compared uses them, a block the host does
// not select, the rest of a block a failure cut short, and the blocks past
// the walk (the tail, on a new window) are drained page by page into an
// engine scratch page, so that each block always meets its own data.
//
// Counters (byte positions in the ring's address space): fill is how far the
// unit has been told to load, required how far the data must be loaded for
// the page about to be used, ring the ring address of the next page. At a
// block boundary required equals ring (relative to the same start).
//
// Results: 0, 1 stopped by the host during the walk, and the pass's fail
// code (6 program, 11 verify) otherwise; a stop before the walk is a failure
// of the pass.
#include <cstring>
#include <exception>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

// The source name errors carry.
static const char kFile[] = "StdNandSB";

namespace {

const u32 kUnit = 512;        // bytes of one mass-storage load unit
const u32 kHalfBytes = 0x2000;  // bytes one prime of the host loads (one ring half)
const u8 kProbeFill = 0xDE;   // the probe window's contents
const u32 kProbeEdge = 8;     // bytes at either end the scheme must overwrite

const char kAssertLoad[] = "assert failed: nNumPages_MS > 0";
const char kAssertLoadTail[] = "assert failed: nNumPages_MS>0";
const char kAssertLevel[] = "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS";

bool AllOf(const u8* p, u32 n, u8 v) {
  for (u32 i = 0; i < n; ++i)
    if (p[i] != v) return false;
  return true;
}

}  // namespace

bool StdNand::StreamsWindow(const ImagePageInfo& impi) {
  if (impi.paging_mode != 4) return false;
  const bool std_mode =
      (m_DevParms_p->mode_flags & MODEF_FORCE_STD) || !m_nand_api_p->SpeedUpInstalled();
  if (!std_mode && IsSupported(AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST, nullptr)) return true;
  // In mode 4 the image comes only through the stream: the window's bytes
  // are not the image, and a processor or sequencer walk would write them.
  dbgprintf("StdNand: image paged in mode 4 while Super-Boost is off\n");
  Raise(553, __LINE__, kFile, "Image paged in mode 4 while Super-Boost is off\n");
  return false;
}

bool StdNand::SB_Seek(u64 pos, int& fill, int& required, int&, u32& ring_addr) {
  NANDHardwareAPI& api = *m_nand_api_p;
  api.SD_MassStorageWaitDone();
  u64 state = 0, position = 0, extra = 0;
  m_FlashProgAPI_p->MassStorageOp(1, &state, &position, &extra);
  if (state != 1) Raise(552, __LINE__, kFile, nullptr);
  if (position != pos) {
    dbgprintf("StdNand::PV_SB: runnning Seek\n");
    state = 1;
    position = pos;
    extra = 0;
    if (m_FlashProgAPI_p->MassStorageOp(3, &state, &position, &extra) == 0)
      Raise(689, __LINE__, kFile, nullptr);
  }
  // The host's prime filled one ring half; the sequencer starts at its
  // beginning and the unit loads on after its end.
  fill = (int)kHalfBytes;
  required = 0;
  ring_addr = 0;
  if (api.SB_MassStorageGetCurrentBRAMBuffer() == 1) {
    fill += (int)kHalfBytes;
    required += (int)kHalfBytes;
    ring_addr += kHalfBytes;
  }
  api.SD_MassStorageWaitDone();
  api.SB_MassStorageSetAddrWrapMode(1);
  api.SB_MassStorageSetBRAMAddr((u32)fill);
  return true;
}

bool StdNand::CreatePseudoImagePageInfo(ImagePageInfo& win, int block, int page) {
  u8* buf = (u8*)m_FlashProgAPI_p->MemAlloc(m_PageBytes);
  if (!buf) {
    Raise(32, __LINE__, kFile, "assert failed: impi.beg_data_p != NULL");
    return false;
  }
  memset(buf, kProbeFill, m_PageBytes);
  const u64 off = ((u64)(u32)block * m_PagesPerBlk + (u32)page) * m_PageBytes;
  dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, (unsigned)(u32)off);
  win = ImagePageInfo{};
  win.beg_data_p = buf;
  win.end_data_p = buf + m_PageBytes - 1;
  win.first_sector = (u32)block;
  win.beg_offset_lo = (u32)off;
  win.beg_offset_hi = (u32)(off >> 32);
  win.beg_offset64 = off;
  win.num_sectors = 1;
  win.paging_mode = 1;
  win.rsvd_14 = 0;
  win.rsvd_18 = 1;
  win.rsvd_24 = 1;
  win.rsvd_26 = 1;
  return true;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& win) {
  u8* buf = win.beg_data_p;
  if (!buf) return;
  const u32 edge = m_PageBytes < kProbeEdge ? m_PageBytes : kProbeEdge;
  const bool untouched =
      AllOf(buf, edge, kProbeFill) || AllOf(buf + m_PageBytes - edge, edge, kProbeFill);
  m_FlashProgAPI_p->MemFree(buf);
  win.beg_data_p = nullptr;
  win.end_data_p = nullptr;
  if (untouched) Raise(552, __LINE__, kFile, "SB not compatible with this BBM\n");
}

int StdNand::PV_SB(ImagePageInfo& impi, AlgorithmTypes::DEV_OP_E op) {
  NANDHardwareAPI& api = *m_nand_api_p;
  int fail;
  const char* name;
  switch (op) {
    case AlgorithmTypes::PROGRAM: fail = 6; name = "Program"; break;
    case AlgorithmTypes::VERIFY: fail = 11; name = "Verify "; break;
    case AlgorithmTypes::BLANK_CHECK: fail = 11; name = "Blank  "; break;
    default:
      Raise(32, __LINE__, kFile, nullptr);
      return 6;
  }
  const bool program = op == AlgorithmTypes::PROGRAM;

  const u32 first = impi.first_sector;
  const u64 window_end = (u64)first + impi.num_sectors;
  const HostOpRecord* cur = m_FlashProgAPI_p->CurrentOpGet();
  const u32 n = cur && cur->op == AlgorithmTypes::DEV_OP_13 ? m_bb_mgr_p->NumBlocksReadGet()
                                                            : m_bb_mgr_p->NumBlocksProgGet();
  const u64 end = window_end < n ? window_end : n;
  dbgprintf("StdNand::PV_SB runs blk %d to %d (paging end block is %d)\n", (int)first,
            (int)end - 1, (int)window_end - 1);

  // The scratch page every drained page passes into; the host's window is
  // never written.
  stdnand::HostBuf scratch(m_FlashProgAPI_p, m_PageBytes);
  if (!scratch.get()) {
    Raise(553, __LINE__, kFile, "No Enough Memory!");
    return fail;
  }

  u64 pos = impi.beg_offset64;
  if (pos == ~(u64)0) pos = (u64)impi.beg_offset_hi << 32 | impi.beg_offset_lo;
  const bool restart = pos != m_SBImagePos;
  int fill = 0, required = 0, spare = 0;
  u32 ring = 0;
  u64 units = 0;
  SB_Seek(pos, fill, required, spare, ring);

  // The loading rule: before a page is used the unit must have loaded it.
  auto load = [&](const char* assert_text) {
    if (fill >= required) return;
    const int pages = (required - fill + (int)kUnit - 1) / (int)kUnit;
    if (pages <= 0) Raise(32, __LINE__, kFile, assert_text);
    api.SD_MassStorageWaitDone();
    api.SD_MassStorageLoad(pages);
    fill += pages * (int)kUnit;
    units += (u64)pages;
  };
  auto next_page = [&](const char* assert_text) {
    required += (int)m_PageBytes;
    load(assert_text);
  };
  // Takes the page at the ring address out of the ring.
  auto drain_page = [&]() {
    api.SB_CopyBRAMBuffer(scratch.bytes(), m_PageBytes, ring, restart);
    ring = (ring + m_PageBytes) % NANDHardwareAPI::SB_PAGE_RAM_SIZE;
  };
  auto drain_block = [&](const char* assert_text) {
    for (u32 p = 0; p < m_PagesPerBlk; ++p) {
      next_page(assert_text);
      drain_page();
    }
  };
  // Only the distance between fill and required matters: at a block
  // boundary both start again from it. A block whose bytes are not a whole
  // number of load units (4096 + 224 byte pages, 4-page blocks) leaves the
  // start of the next block's first page loaded already; that carry stays
  // in the count, so that the next block loads only what it still lacks.
  auto block_end = [&]() {
    if (fill < required) Raise(32, __LINE__, kFile, kAssertLevel);
    fill -= required;
    required = 0;
  };

  int result = 0;
  if (ResetDevice() != 0) result = 6;
  api.PinSet(m_pinCE, PIN_LOW);
  if (result == 0 && m_FlashProgAPI_p->SystemEventCheck()) result = 6;
  if (first < end) dbgprintf("StdNand::%s_SB() blk %d to %d\n", name, (int)first, (int)end - 1);
  api.SM_Clear();

  // The sequencer start whose result is not collected yet.
  bool pending = false;
  u32 pend_blk = 0, pend_page = 0;
  // A walk left by a raised error (the scheme's page data, a host call) may
  // leave a started page on the sequencer. Wait for it and drop its result,
  // so that the next walk's stream loads never overwrite ring data the
  // sequencer still works from. No error leaves the unwinding.
  struct DropPendingOnUnwind {
    NANDHardwareAPI& api;
    const bool& pending;
    const int exceptions = std::uncaught_exceptions();
    ~DropPendingOnUnwind() {
      if (!pending || std::uncaught_exceptions() <= exceptions) return;
      try {
        (void)api.SM_VerData_GetResult();
      } catch (...) {
      }
    }
  } drop_pending{api, pending};
  // Collects it; nonzero flags are weighed (verify) and reported, and a
  // report that leaves no socket fails the pass.
  auto collect = [&](const char* trace) {
    pending = false;
    u16 flags = api.SM_VerData_GetResult();
    if (!flags || result != 0) return;
    if (!program) flags = ProcessVerifyBitFail(pend_blk, pend_page, flags, nullptr);
    if (!flags) return;
    dbgprintf(trace, (int)pend_blk, (int)pend_page);
    if (!MisCompare(op, (u8)flags, pend_blk << 12 | pend_page, 0)) result = fail;
  };

  const u32 dies = NumDies();
  u64 l = first;
  for (; l < end && result == 0; ++l) {
    const u32 blk = (u32)l;
    if (m_FlashProgAPI_p->SystemEventCheck()) {
      result = 1;
      break;
    }
    if (!m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(blk + m_HostBlkOffset))) {
      // The stream holds the block all the same.
      drain_block(kAssertLoad);
      block_end();
      continue;
    }

    u32 words = m_PageWords;
    if (!program) {
      m_ErrBitsPerPage = m_bb_mgr_p->ErrorBitsAllowedPerPage((int)blk);
      if (m_ErrBitsPerPageSetting < m_ErrBitsPerPage) m_ErrBitsPerPage = m_ErrBitsPerPageSetting;
      const u32 budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock((int)blk);
      for (int s = 0; s < 4; ++s) m_pdwErrorBitsAllowLeftInBlock[s] = budget;
      if (m_bb_mgr_p->QueryExpOnChipECCState((int)blk) != 0) words -= m_SpareWords;
    }

    u32 phys[4] = {blk, blk, blk, blk}, dieblocks[4] = {0, 0, 0, 0}, die_of[4] = {0, 0, 0, 0};
    BlockNumTranslate(blk, phys, dieblocks, die_of);
    m_ChipEccState = (u8)((m_bHardwareEcc ? 0xF : 0) | m_bb_mgr_p->QueryExpOnChipECCState((int)blk));

    for (u32 d = 0; d < dies && result == 0; ++d) {
      if (!CheckDieExist(d, die_of) || !SwitchToDie(d, die_of)) continue;
      (void)*api.m_GangData_p;
      api.SM_SetSwitchMask(2, 0);
      *m_CompMaskReg_p = m_DefBBMarkCompMask;
      bool second = false;
      next_page(kAssertLoad);

      u32 p = 0;
      for (; p < m_PagesPerBlk && result == 0; ++p) {
        if (m_bb_mgr_p->NumWordsProgPerPageGet(blk, p) != m_PageWords)
          Raise(553, __LINE__, kFile, "SB des not support  partial page yet\n");
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(blk, p, mode, data, impi);
        if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL) {
          // The data must be the image page itself: that is what the ring holds.
          const u64 at = ((u64)blk * m_PagesPerBlk + p) * m_PageBytes -
                         ((u64)impi.beg_offset_hi << 32 | impi.beg_offset_lo);
          if (data[0] != impi.beg_data_p + at) {
            dbgprintf("This special BBM might can't run with SB\n");
            Raise(553, __LINE__, kFile, "buf_p != data_pp[0]");
          }
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
          // The scheme's per-socket pages must not come from the window,
          // which holds no image in this paging mode.
          ImagePageInfo probe;
          CreatePseudoImagePageInfo(probe, (int)blk, (int)p);
          BadBlockMgr::DATA_MODE_E mode2 = mode;
          u8* data2[4] = {nullptr, nullptr, nullptr, nullptr};
          m_bb_mgr_p->PageDataGet(blk, p, mode2, data2, probe);
          DestroyPseudoImagePageInfo(probe);
        } else {
          Raise(553, __LINE__, kFile, nullptr);
        }

        u32 addr[5] = {0, 0, 0, 0, 0};
        GenerateDevAddr(dieblocks, p, addr);
        api.SM_SetNandAddr(addr, second);
        if (pending) collect("Prog/Verify fail @ blk %d, page %d\n");
        if (result != 0) break;  // nothing more is started; the page is drained below

        api.SD_MassStorageWaitDone();
        if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL) {
          api.SB_StartOp(op, words, ring, true, restart, second);
          pending = true;
          pend_blk = blk;
          pend_page = p;
        } else {
          // The processor does the page with the per-socket buffers; a
          // socket without a buffer sits it out.
          const u8 m = CheckDutlife(mode, data) & 0xF;
          if (m != 0) {
            if (m != 0xF) SetDutsState(m);
            api.SM_ResetSwitchMask();
            if (program) {
              if (ProgramPagePerSocket(blk, dieblocks, p, data, words,
                                       m_DevParms_p->prog_poll_cnt) != 0)
                result = fail;
            } else if (PageReadSetUp(blk, dieblocks, p, false)) {
              result = fail;
            } else if (PageVerifySet(blk, p, data, words) != 0) {
              result = fail;
            }
            api.SM_SetSwitchMask(2, 0);
            if (m != 0xF) SetDutsState(0xFF);
          }
        }
        if (p + 1 < m_PagesPerBlk) next_page(kAssertLoad);
        ring = (ring + m_PageBytes) % NANDHardwareAPI::SB_PAGE_RAM_SIZE;
        second = !second;
      }
      // The block's last start; collected even after a failure, so that the
      // sequencer is idle and its ring bytes free before anything goes on.
      if (pending) collect("Final Prog/Verify fail @ blk %d, page %d\n");
      // A block cut short: the rest of its pages still lie in the stream
      // (the first of them is loaded already).
      for (u32 left = p; left < m_PagesPerBlk; ++left) {
        if (left > p) next_page(kAssertLoad);
        drain_page();
      }
      block_end();
      api.SM_ResetSwitchMask();
    }
  }

  // The tail: on a new window the rest of it passes through the ring, so
  // that the host's stream stays in step with the window.
  if (restart && l < window_end) {
    dbgprintf("StdNand::%s_SB() blk %d to %d - Calc CRC\n", name, (int)l, (int)window_end - 1);
    for (; l < window_end; ++l) {
      drain_block(kAssertLoadTail);
      block_end();
    }
  }

  api.SD_MassStorageWaitDone();
  api.SB_MassStorageSetAddrWrapMode(0);
  api.SD_MassStorageSetNumPages(16);
  api.SM_ResetSwitchMask();
  m_SBImagePos = pos;
  if (units) {
    u64 state = 1, position = pos + kUnit * units, extra = 0;
    m_FlashProgAPI_p->MassStorageOp(2, &state, &position, &extra);
  }

  if (result == 0) result = ProgStatusCheck();
  if (ResetDevice() != 0) result = 6;
  return result;
}
