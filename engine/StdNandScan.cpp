// StdNand factory bad-block scan.
//
// At every power-up (and again at power-down) the engine reads the mark of
// every block on every socket at once and records one byte per physical
// block, bit n set when the block is bad on socket n. The compare runs on
// the FPGA's gang compare logic: the expected word goes into the compare
// value register, a don't-care mask into the compare mask register (a set
// bit excludes that data bit), and one read of the gang data port clocks a
// word out of every enabled device and returns the mask of sockets whose
// word differed.
//
// Three styles: the engine's own mark compare (the default, and the
// fallback), a scheme-driven page check and a scheme-driven on-flash table.
// Before each block the per-block safety ID check makes sure the devices
// still answer, so that a dead socket is not taken for one full of bad
// blocks.
#include <cstdio>
#include <cstring>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/cpu.h"
#include "platform/endian.h"
#include "platform/rtos.h"

static const char kFile[] = "StdNandScan";

using stdnand::CmdCycle;
using stdnand::HostBuf;
using stdnand::SpinDelay;

namespace {

// Entries of the engine's own default table.
const u32 kDefaultTableEntries = 33;

// Iterations of the delay before the scan's first reset, and after a read.
const u32 kScanStartSpin = 2000;
const u32 kReadSpin = 5;

// The compare mask of a table code: 1, 2 whole word; 3, 4 low byte; 5, 6 high byte.
u16 CodeMask(u16 code) { return code <= 2 ? 0x0000 : code <= 4 ? 0xFF00 : 0x00FF; }
bool CodeIsCompare(u16 code) { return code >= BBMARK_CODE_WORD_AND && code <= BBMARK_CODE_HIGH_OR; }

// The mark pages, worked out once: the device does not change while the
// module is loaded.
int s_NumMarkPages = -1;  // -1: not yet worked out; 0: none of the four bits
int s_MarkPages[4];

// OPTION_FLAG_BYTE_ORDER as the last scan found it (byte-mark position on a
// 16-bit bus).
bool s_bByteOrder = false;

void WorkOutMarkPages(u32 mode_flags, u32 pages_per_blk) {
  if (s_NumMarkPages >= 0) return;
  s_NumMarkPages = 0;
  const u32 bits[4] = {MODEF_BBPAGE_FIRST, MODEF_BBPAGE_SECOND, MODEF_BBPAGE_LAST2,
                       MODEF_BBPAGE_LAST};
  const int pages[4] = {0, 1, (int)pages_per_blk - 2, (int)pages_per_blk - 1};
  for (int i = 0; i < 4; ++i)
    if (mode_flags & bits[i]) s_MarkPages[s_NumMarkPages++] = pages[i];
}

}  // namespace

int StdNand::GetBBMarkPages(int /*blk*/) {
  WorkOutMarkPages(m_DevParms_p->mode_flags, m_PagesPerBlk);
  return s_NumMarkPages ? s_NumMarkPages : 2;
}

int StdNand::GetRealBBMarkPage(int /*blk*/, int idx) {
  WorkOutMarkPages(m_DevParms_p->mode_flags, m_PagesPerBlk);
  if (!s_NumMarkPages) return idx;
  if (idx >= 0 && idx < s_NumMarkPages) return s_MarkPages[idx];
  dbgprintf("GetRealBBMarkPage non right condition met!\n");
  return idx;
}

bool StdNand::IsBlockBad(u32 socket, u32 blk) {
  if (blk >= m_DevBlocks) {
    Raise(32, __LINE__, kFile,
                            "assert failed: nBlockNum<m_DevBlocks");
    return false;
  }
  return socket < 8 && ((m_PrimaryBadBlockInfo_p[blk] >> socket) & 1) != 0;
}

void StdNand::AddNewBadBlocksToTable(u8* info) {
  const u16 active = ActiveDUTMaskGet();
  for (int n = 0; n < 4; ++n) {
    if (!(active & (1u << n)) || !m_MarkBadLists[n]) continue;
    for (int b = 0; b < m_MarkBadCounts[n]; ++b) {
      const u32 blk = m_MarkBadLists[n][b];
      if (blk >= m_DevBlocks) {
        dbgprintf("AddNewBadBlocksToTable(): block %u on DUT%d is outside the device, skipped\n",
                  (unsigned)blk, n + 1);
        continue;
      }
      info[blk] |= (u8)(1u << n);
    }
  }
}

u16 StdNand::SpecialBBmarkCompare(u16* table) {
  const vu16_p gang = m_nand_api_p->m_GangData_p;
  const u16 saved_mask = *m_CompMaskReg_p;

  bool special = false;
  u32 flag_type = 0;
  if (m_ProgAPI_p->SpecialFeatureGet("Bad Block Flag Type", &flag_type) && flag_type) {
    u32 flag = 0;
    if (!m_ProgAPI_p->SpecialFeatureGet("Special BB flag", &flag)) {
      Raise(552, __LINE__, kFile, "Cannot find Special BB mark");
      return 0;
    }
    *m_CompValueReg_p = (u16)(flag & 0xFFFF);
    special = true;
  }
  // Sockets the host reports active (special flag mode only).
  u16 host_active = 0;
  if (special)
    for (int n = 0; n < 4; ++n)
      if (m_ProgAPI_p->SocketStateGet((u16)(4 - n)) == SOCKET_STATE_ACTIVE)
        host_active |= (u16)(1u << n);

  // Each code reads one spare word: never more codes than the spare holds,
  // and never past the end of the engine's own table.
  u32 limit = m_SpareWords;
  if (table == default_BBmark_16bitsmallpage && limit > kDefaultTableEntries)
    limit = kDefaultTableEntries;

  // One compare: the sockets that carry a mark (in special flag mode, the
  // sockets whose word equals the flag).
  auto compare = [&](u16 code) -> u16 {
    *m_CompMaskReg_p = CodeMask(code);
    const u16 m = *gang;
    return special ? (u16)(~m & 0x0F) : m;
  };

  u16 result = 0;
  u32 i = 0;
  while (i < limit && table[i] == BBMARK_CODE_SKIP) {
    (void)(u16)*gang;
    ++i;
  }
  if (i < limit && CodeIsCompare(table[i])) {
    const u16 first = table[i++];
    result = compare(first);
    if (!((first & 1) && result == 0)) {
      for (; i < limit; ++i) {
        const u16 code = table[i];
        if (code == BBMARK_CODE_SKIP) {
          (void)(u16)*gang;
          continue;
        }
        if (!CodeIsCompare(code)) break;  // BBMARK_CODE_END or no code at all
        const u16 m = compare(code);
        result = (code & 1) ? (u16)(result & m) : (u16)(result | m);
        if (special) result &= host_active;
        if ((code & 1) && result == 0) break;
      }
    }
  }

  *m_CompMaskReg_p = saved_mask;
  *m_CompValueReg_p = 0xFFFF;
  return result;
}

// The per-block safety ID check of the scan. False when the host answered
// that no socket is left.
bool StdNand::BBScanIdCheck(u32 blk) {
  NANDHardwareAPI& api = *m_nand_api_p;
  const DEVPARMS& parms = *m_DevParms_p;
  stdnand::ReadIdCommand(api, (parms.mode_flags & MODEF_STATUS_REISSUE) != 0);
  *m_CompValueReg_p = parms.manuf_id;
  *m_CompMaskReg_p = m_DefBBMarkCompMask;
  u16 expected = parms.manuf_id;
  u16 m = *api.m_GangData_p;
  if (!m) {
    expected = parms.device_id;
    *m_CompValueReg_p = expected;
    m = *api.m_GangData_p;
  }
  if (!m) return true;
  char line[160];
  snprintf(line, sizeof line, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
           (int)blk);
  stdnand::AppendSocketList(line, sizeof line, m);
  m_ProgAPI_p->EventLogPost(line);
  return MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, expected) != 0;
}

// Sets up the read of a whole page from column 0 (scheme styles). False,
// with a trace line, when an address set-up or the busy wait failed.
bool StdNand::BBScanReadPage(u32 blk, u32 dieblocks[4], u32 page) {
  NANDHardwareAPI& api = *m_nand_api_p;
  if (!(m_DevParms_p->bus_flags & (BUSF_LARGE_PAGE | BUSF_LARGE_PAGE_X))) {
    if (BlkAddSet(READ_MAIN_ARRAY, true, blk, dieblocks, page, m_read_timeout, false)) {
      dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n");
      return false;
    }
    return true;
  }
  if (BlkAddSet(READ_MAIN_ARRAY, false, blk, dieblocks, page, m_read_timeout, false)) {
    dbgprintf("BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n");
    return false;
  }
  CmdCycle(api, 0x30);
  if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, DeviceAddrCompute(blk, page), true)) {
    dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
    return false;
  }
  CmdCycle(api, 0x00);
  SpinDelay(kReadSpin);
  return true;
}

// The scheme's on-flash table: the scheme names the pages, the engine reads
// each whole page of every socket into one buffer per socket and hands them
// over.
void StdNand::BBScanTableStyle() {
  const u32 bytes = m_PageWords * 2;  // one u16 per bus word
  HostBuf b0(m_ProgAPI_p, bytes), b1(m_ProgAPI_p, bytes), b2(m_ProgAPI_p, bytes),
      b3(m_ProgAPI_p, bytes);
  if (!b0.get() || !b1.get() || !b2.get() || !b3.get()) {
    Raise(553, __LINE__, kFile, "No enough memory allocated\n");
    return;
  }
  u16* bufs[4] = {static_cast<u16*>(b0.get()), static_cast<u16*>(b1.get()),
                  static_cast<u16*>(b2.get()), static_cast<u16*>(b3.get())};

  const vu16_p gang = m_nand_api_p->m_GangData_p;
  const u32 limit = (u32)m_PagesPerBlk * m_DevBlocks;
  for (u32 idx = 0; idx < limit && (long)idx < (long)m_bb_mgr_p->BB_TableGetNumPages();
       ++idx) {
    int blk = 0, page = 0;
    m_bb_mgr_p->BB_TableQueryPage((int)idx, blk, page);
    if (blk < 0 || (u32)blk >= m_DevBlocks || page < 0 || (u32)page >= m_PagesPerBlk) {
      dbgprintf("BBMARK_TABLE: scheme page %d is blk %d, page %d, outside the device\n", (int)idx,
                blk, page);
      return;
    }
    u32 dieblocks[4], dies[4];
    BlockNumTranslate((u32)blk, nullptr, dieblocks, dies);
    SwitchToDie(dies[0], nullptr);
    if (!m_bSafetyIdCheckOff && !BBScanIdCheck((u32)blk)) return;
    SwitchToDie(dies[0], nullptr);
    if (!BBScanReadPage((u32)blk, dieblocks, (u32)page)) return;
    for (u32 k = 0; k < m_PageWords; ++k) {
      (void)(u16)*gang;
      for (int n = 0; n < 4; ++n) bufs[n][k] = *m_DataRegs[n];
    }
    if (!m_bb_mgr_p->BB_TableAnalyzeResult((int)idx, bufs)) return;
  }
}

// The scheme's page check: the scheme names pages and expected words with
// masks; the engine compares every word on the gang logic and hands the
// per-word mismatch masks over.
void StdNand::BBScanPageCheckStyle() {
  const u32 bytes = m_PageWords * 2;
  HostBuf data(m_ProgAPI_p, bytes);
  if (!data.get())
    Raise(553, __LINE__, kFile, "NO enough memory for pcompdata\n");
  HostBuf masks(m_ProgAPI_p, bytes);
  if (!masks.get())
    Raise(553, __LINE__, kFile, "NO enough memory for pcompmask\n");
  HostBuf results(m_ProgAPI_p, bytes);
  if (!results.get())
    Raise(553, __LINE__, kFile, "NO enough memory for pcompresult\n");
  if (!data.get() || !masks.get() || !results.get()) return;
  u16* cdata = static_cast<u16*>(data.get());
  u16* cmask = static_cast<u16*>(masks.get());
  u16* cres = static_cast<u16*>(results.get());

  NANDHardwareAPI& api = *m_nand_api_p;
  const DEVPARMS& parms = *m_DevParms_p;
  const u32 ndies = NumDies();
  int seen = 0;
  for (u32 die = 0; die < ndies; ++die) {
    SwitchToDie(die, nullptr);
    for (u32 blk = m_DieInfo_p[die].first_blk; blk <= m_DieInfo_p[die].last_blk; ++blk) {
      if ((parms.mode_flags & MODEF_STATUS_REISSUE) && seen) {
        seen = 0;
      } else if (!m_bSafetyIdCheckOff) {
        if (parms.bus_flags & BUSF_CE_TOGGLE_BBSCAN) {
          api.PinSet(m_pinCE, PIN_HIGH);
          api.PinSet(m_pinCE, PIN_LOW);
        }
        if (!BBScanIdCheck(blk)) return;
      }
      u32 dieblocks[4];
      BlockNumTranslate(blk, nullptr, dieblocks, nullptr);
      for (int j = 0; (u32)j < m_PagesPerBlk && j < m_bb_mgr_p->BB_MarkGetNumPages((int)blk);
           ++j) {
        int page = 0;
        m_bb_mgr_p->BB_MarkQueryPage(j, (int)blk, page, cdata, cmask);
        if (page < 0 || (u32)page >= m_PagesPerBlk) {
          dbgprintf("BBMARK_PAGECHECK: scheme check %d of blk %d is page %d, outside the block\n",
                    j, (int)blk, page);
          break;
        }
        if (!BBScanReadPage(blk, dieblocks, (u32)page)) break;
        for (u32 k = 0; k < m_PageWords; ++k) {
          *m_CompMaskReg_p = cmask[k];
          *m_CompValueReg_p = cdata[k];
          cres[k] = *api.m_GangData_p;
        }
        const int r = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, (int)blk, cres);
        if (r & 0xFF) ++seen;
        if ((r >> 8) & ActiveDUTMaskGet()) return;
      }
    }
  }
}

// The engine's own mark scan of every block. 0 done, 1 a busy time-out met
// (the scan went on), -1 the scan must end at once (the caller closes it
// when asked).
int StdNand::BBScanDefault(u8* info, bool& close) {
  NANDHardwareAPI& api = *m_nand_api_p;
  const DEVPARMS& parms = *m_DevParms_p;
  const vu16_p gang = api.m_GangData_p;
  const bool large = (parms.bus_flags & (BUSF_LARGE_PAGE | BUSF_LARGE_PAGE_X)) != 0;
  const bool skt_regs = (parms.bus_flags & BUSF_SKT_ADDR_REGS) != 0;
  const bool zero_bad = (parms.mode_flags & MODEF_BBMARK_ZERO_BAD) != 0;
  const bool byte_marks16 = m_DataWidth == 16 && m_bUse8BitBadBlockMarking;

  // The zero fill of initial bad blocks takes one page of zeros for the scan.
  HostBuf zeros(m_ProgAPI_p, m_bFill00InitialBB ? m_PageBytes : 0);
  if (m_bFill00InitialBB) {
    if (!zeros.get()) {
      Raise(553, __LINE__, kFile,
                              "No enough memory for Fill00 buffer");
      close = true;
      return -1;
    }
    memset(zeros.get(), 0x00, m_PageBytes);
  }

  int result = 0;
  int seen = 0;
  api.PinSet(m_pinCE, PIN_LOW);
  const u32 ndies = NumDies();
  for (u32 die = 0; die < ndies; ++die) {
    SwitchToDie(die, nullptr);
    for (u32 blk = m_DieInfo_p[die].first_blk; blk <= m_DieInfo_p[die].last_blk; ++blk) {
      if ((parms.mode_flags & MODEF_STATUS_REISSUE) && seen) {
        seen = 0;
      } else if (!m_bSafetyIdCheckOff && !BBScanIdCheck(blk)) {
        close = true;
        return -1;
      }

      u8 bad = 0;
      u32 dieblocks[4];
      BlockNumTranslate(blk, nullptr, dieblocks, nullptr);
      const int npages = GetBBMarkPages((int)blk);
      for (int j = 0; j < npages; ++j) {
        const u32 page = (u32)GetRealBBMarkPage((int)blk, j);
        u32 col = m_bb_mgr_p->HasSpecialBBmark() ? 0 : m_BadBlkmarkOffset;
        if (large) col += m_MainAreaWords;  // the spare follows the main area
        u32 rows[4];
        for (int n = 0; n < 4; ++n) rows[n] = (u32)(dieblocks[n] * m_PagesPerBlk + page);

        if (parms.reset_flags & RSTF_BEFORE_BBREAD) {
          api.PinSet(m_pinCE, PIN_HIGH);
          api.PinSet(m_pinCE, PIN_LOW);
          CmdCycle(api, 0xFF);
          if (BusyWait((int)m_reset_timeout, AlgorithmTypes::READ, 0, true)) {
            close = false;
            return -1;
          }
        }
        CmdCycle(api, large ? 0x00 : 0x50);
        if (parms.bus_flags & BUSF_CE_TOGGLE_CMD) {
          api.PinSet(m_pinCE, PIN_HIGH);
          api.PinSet(m_pinCE, PIN_LOW);
        }
        stdnand::AddrCyclesPerSocket(api, m_AleStyle, skt_regs, col, rows, false);
        if (large) CmdCycle(api, 0x30);
        if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ,
                     DeviceAddrCompute(dieblocks[0], page) + col, true)) {
          result = 1;
          break;
        }
        SpinDelay(kReadSpin);
        // Data output again from the mark column, after the status reads.
        if (large) {
          CmdCycle(api, 0x00);
          if (parms.bus_flags & BUSF_LARGE_PAGE_X) CmdCycle(api, 0x30);
        } else {
          CmdCycle(api, 0x50);
        }

        const u16 saved_mask = *m_CompMaskReg_p;
        *m_CompMaskReg_p = byte_marks16 ? (s_bByteOrder ? 0xFF00 : 0x00FF) : m_BBMarkCompMask;
        *m_CompValueReg_p = zero_bad ? 0x0000 : 0xFFFF;
        u16 m;
        if (m_bb_mgr_p->HasSpecialBBmark())
          m = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
        else if (m_DataWidth == 16 && m_MainAreaWords < 1024)
          m = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
        else
          m = *gang;
        // With zero-bad marks a block is bad only where the mark equals 0x00.
        if (zero_bad) m = (u16)(ActiveDUTMaskGet() & ~m & 0x0F);
        bad |= (u8)m;
        *m_CompMaskReg_p = saved_mask;

        if (m) {
          ++seen;
          for (int n = 0; n < 4; ++n) {
            if (!(m & (1u << n))) continue;
            u16 word = *m_DataRegs[n];
            if (m_DataWidth == 8) word &= 0xFF;
            if (word)
              dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n",
                        (unsigned)word, (int)blk, (int)page, n + 1);
          }
        }
      }

      if (m_bFill00InitialBB && bad) {
        for (int n = 0; n < 4; ++n) {
          if (!(bad & (1u << n))) continue;
          for (int j = 0; j < npages; ++j)
            PageProgramDut(n, blk, dieblocks, (u32)GetRealBBMarkPage((int)blk, j),
                           zeros.bytes(), m_PageWords);
        }
      }
      info[blk] = bad;
    }
    SetDutsState(0xFF);
  }
  return result;
}

int StdNand::BadBlockMemUpdate(u8* info) {
  ProgAPI* host = m_ProgAPI_p;
  s_bByteOrder = host->OptionFlagGet(OPTION_FLAG_BYTE_ORDER) != 0;
  host->BadBlockMemOp(0);
  SpinDelay(kScanStartSpin);
  if (ResetDevice()) return 1;
  SetChipECC(0);
  m_bb_mgr_p->BB_InitialHandleBBMark();

  // Ends the scan: compare mask back to its default, the host told.
  auto finish = [&](int r) {
    *m_CompMaskReg_p = m_DefBBMarkCompMask;
    host->BadBlockMemOp(1);
    return r;
  };

  bool own_scan = true;
  if (m_BBDetection) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    if (m_BBMarkStyle == BBMARK_TABLE)
      BBScanTableStyle();
    else if (m_BBMarkStyle == BBMARK_PAGECHECK)
      BBScanPageCheckStyle();
    if (m_BBMarkStyle != BBMARK_DEFAULT) {
      if (!(ActiveDUTMaskGet() & 0x0F)) {
        dbgprintf("No active sockets left!\n");
        return finish(1);
      }
      if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
        dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
        own_scan = false;
      } else if (m_BBDetection >= 2) {
        host->EventLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
        if (ResetDevice()) return finish(1);
      } else {
        host->EventLogPost("BB mark style As error met\n");
        MisCompare(AlgorithmTypes::BB_DETECT, (u8)(ActiveDUTMaskGet() & 0x0F), 0, 0);
        return finish(1);
      }
    }
  }

  int result = 0;
  if (own_scan) {
    bool close = false;
    result = BBScanDefault(info, close);
    if (result < 0) return close ? finish(1) : 1;
  }
  if (ResetDevice()) result = 1;
  return finish(result);
}

void StdNand::CheckImageBadBlkmark(u32 words, u8** data,
                                   BadBlockMgr::DATA_MODE_E mode, u32 blk,
                                   u32 page, u16* table) {
  if (m_bImageMarksChecked || words <= m_MainAreaWords) return;
  const u32 bpw = m_DataWidth / 8;
  const u32 spare_bytes = (words - m_MainAreaWords) * bpw;
  const int nbufs = mode == BadBlockMgr::DATA_MODE_PER_SOCKET ? 4 : 1;
  const u32 table_limit =
      table == default_BBmark_16bitsmallpage ? kDefaultTableEntries : 0xFFFFFFFFu;

  for (int s = 0; s < nbufs; ++s) {
    const u8* spare = data[s];
    if (!spare) continue;
    spare += m_MainAreaWords * bpw;

    if (table) {
      // Walk the codes over the spare words; only words inside the data
      // handed over are examined.
      enum { UNDECIDED, ERASED, MARKED } state = UNDECIDED;
      bool after_or = false;
      bool ran_out = false;
      u32 i = 0;
      for (;; ++i) {
        if (i >= table_limit) break;
        const u16 code = table[i];
        if (code == BBMARK_CODE_END) break;
        const u32 off = (u32)i * bpw;
        if (off >= spare_bytes) {
          ran_out = true;
          break;
        }
        if (!CodeIsCompare(code)) {
          if (code != BBMARK_CODE_SKIP) break;
          continue;
        }
        const bool first_only = code >= BBMARK_CODE_HIGH_AND;
        const bool second_only = code == BBMARK_CODE_LOW_AND || code == BBMARK_CODE_LOW_OR;
        const u32 need = first_only ? off + 1 : off + 2;
        if (need > spare_bytes) {
          ran_out = true;
          break;
        }
        bool ones;
        if (first_only)
          ones = spare[off] == 0xFF;
        else if (second_only)
          ones = spare[off + 1] == 0xFF;
        else
          ones = ld_be16(spare + off) == 0xFFFF;
        after_or = (code & 1) == 0;
        if ((code & 1) && ones) {
          state = ERASED;
          break;
        }
        if (!(code & 1) && !ones) {
          state = MARKED;
          break;
        }
      }
      if (ran_out) continue;  // the mark lies beyond the data handed over
      if (state == UNDECIDED && after_or) state = ERASED;
      if (state == ERASED) continue;
      char text[160];
      if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET)
        snprintf(text, sizeof text,
                 "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                 (int)blk, (int)page, s, (int)i);
      else
        snprintf(text, sizeof text,
                 "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                 (int)blk, (int)page, (int)i);
      m_ProgAPI_p->EventLogPost(text);
      Raise(553, __LINE__, kFile, text);
      return;
    }

    bool good;
    u32 byte_pos = 0;
    if (m_DataWidth == 8 || m_bUse8BitBadBlockMarking) {
      byte_pos = m_DataWidth == 8 ? m_BadBlkmarkOffset
                                  : 2 * m_BadBlkmarkOffset + (s_bByteOrder ? 1 : 0);
      if (byte_pos >= spare_bytes) continue;
      good = spare[byte_pos] == 0xFF;
    } else {
      const u32 off = 2ul * m_BadBlkmarkOffset;
      if (off + 2 > spare_bytes) continue;
      good = (u16)(ld_be16(spare + off) | m_BBMarkCompMask) == 0xFFFF;
    }
    if (good) continue;
    EvtLog("Datafile has invalid bad block mark: blk=%d, page=%d\n",
                       (int)blk, (int)page);
    char text[160];
    snprintf(text, sizeof text,
             "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n",
             (int)m_DataWidth, (int)m_bUse8BitBadBlockMarking,
             m_DataWidth == 16 && m_bUse8BitBadBlockMarking ? (int)byte_pos : 0,
             (int)m_BadBlkmarkOffset);
    m_ProgAPI_p->EventLogPost(text);
    Raise(553, __LINE__, kFile, text);
    return;
  }
}

// Before a mark page of the block is written, looks for factory marks in the
// image data (once per job, when the setting asks for it), with the scheme's
// special mark table or the default one of 16-bit small-page devices.
void StdNand::CheckPageImageMarks(u32 block, u32 p, u32 words, u8** data,
                                  BadBlockMgr::DATA_MODE_E mode) {
  if (!m_bCheckImageBBMark || m_bImageMarksChecked) return;
  const int marks = GetBBMarkPages((int)block);
  for (int i = 0; i < marks; ++i) {
    if ((u32)GetRealBBMarkPage((int)block, i) != p) continue;
    u16* table = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark())
      table = m_bb_mgr_p->GetSpecialBBmark();
    else if (m_DataWidth == 16 && words < 1024)
      table = default_BBmark_16bitsmallpage;
    CheckImageBadBlkmark(words, data, mode, block, p, table);
    break;
  }
}
