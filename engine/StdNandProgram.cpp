// Program: the host's paged program operation, its first-pass steps, the
// standard-mode (processor-driven) block walk with the pipelined status
// check, and the per-socket data phase.
//
// Pipelining: a page's status is read when the next page is about to be
// written, so the bus transfer of page p overlaps the device's programming of
// page p - 1. A failure is therefore reported at the address of the page that
// follows the failing one (at its own address with BUSF_STATUS_EACH_PAGE);
// the last page of a walk is checked by ProgStatusCheck and reported at 0.
#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/cpu.h"
#include "platform/endian.h"
#include "platform/rtos.h"

// ------------------------------------------------------------ the operation

int StdNand::Program(ImagePageInfo& impi) {
  SwitchToDie(0, nullptr);
  const bool stream = StreamsWindow(impi);  // before anything is written
  const bool first_pass = (m_FirstOpFlags & 1) != 0;
  if (first_pass && m_MarkBadResult == 0) WriteNewBadBlocks();

  if (ResetDevice()) return 6;
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);

  if (first_pass) {
    u32 fill = 0;
    if (!Setting("Fill bad block with zero", &fill)) fill = 0;
    if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
    if (fill == 1) FillBadBlock();
    u32 type = 0;
    if (Setting("Bad block handling type", &type) && type == 88) MarkBadBlock();
    // A failed pre-program pass leaves the first-pass flag set: the next
    // Program runs the first-pass steps again.
    const int r = PreProgVeriBlocks();
    if (r) return r;
  }

  int r;
  const bool std_mode =
      (m_DevParms_p->mode_flags & MODEF_FORCE_STD) || !m_nand_api_p->SpeedUpInstalled();
  if (std_mode)
    r = Program_Std(impi);
  else if (stream)
    r = PV_SB(impi, AlgorithmTypes::PROGRAM);
  else
    r = Program_SM(impi);

  if (r == 0 && m_OtpInfo_p) r = ProgramOTP(impi);
  if (r == 0 && ResetDevice()) r = 6;
  m_FirstOpFlags &= (u8)~1u;
  return r;
}

// ------------------------------------------------------ the standard walk

int StdNand::Program_Std(ImagePageInfo& impi) {
  const u32 first = impi.first_sector;
  dbgprintf("StdNand::Program() blk %d to %d (same as paging end block)\n", (int)first,
            (int)(first + impi.num_sectors - 1));
  // The window may reach past the scheme's range; the walk stops there.
  u64 end = (u64)first + impi.num_sectors;
  const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
  if (end > blocks) end = blocks;

  int result = 0;
  if (ResetDevice()) result = 6;
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
  m_bImageMarksChecked = false;

  const u32 dies = NumDies();
  for (u64 l = first; result == 0 && l < end; ++l) {
    const u32 blk = (u32)l;
    if (m_FlashProgAPI_p->SystemEventCheck()) {
      result = 1;  // the closing status check is skipped
      break;
    }
    if (!m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(blk + m_HostBlkOffset)))
      continue;
    u32 phys[4] = {0, 0, 0, 0}, dieblocks[4] = {0, 0, 0, 0}, die_of[4] = {0, 0, 0, 0};
    BlockNumTranslate(blk, phys, dieblocks, die_of);
    SetChipECC(QueryExpOnChipECCState((int)blk));
    for (u32 d = 0; d < dies && result == 0; ++d) {
      if (CheckDieExist(d, die_of) && SwitchToDie(d, die_of) &&
          ProgramBlock_Std(impi, blk, dieblocks) != 0)
        result = 6;
    }
  }

  if (result == 0) result = ProgStatusCheck();
  if (ResetDevice()) result = 6;
  if (result == 0) m_bImageMarksChecked = true;
  return result;
}

int StdNand::ProgramBlock_Std(ImagePageInfo& impi, u32 block, u32 dieblocks[4]) {
  CheckBlockFreePages(impi, block);
  const bool status_each_page = (m_DevParms_p->bus_flags & BUSF_STATUS_EACH_PAGE) != 0;
  const u32 polls = m_DevParms_p->prog_poll_cnt;

  for (u32 p = 0; p < m_PagesPerBlk; ++p) {
    if (SkipPageAsFree(block, p)) continue;
    const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(block, p, mode, data, impi);
    const u8 m = CheckDutlife(mode, data) & 0xF;
    if (m == 0) continue;  // no socket takes this page: no write, no status test

    CheckPageImageMarks(block, p, words, data, mode);

    // The status of the page before this one is read before the socket set
    // changes, so that every socket that programmed it is tested.
    int result = GetProgResult(block, dieblocks, p);
    if (result) return result;
    if (m != 0xF) SetDutsState(m);

    if (BlkAddSet(0x80, false, block, dieblocks, p, polls, false)) return 2;
    if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL)
      PageProgramGang(data[0], words);
    else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET)
      PageProgramSet(data, words);
    stdnand::CmdCycle(*m_nand_api_p, 0x10);
    stdnand::SpinDelay(10);

    if (status_each_page) {
      result = GetProgResult(block, dieblocks, p);
      if (result) return result;
    }
    if (m != 0xF) SetDutsState(0xFF);
  }
  return 0;
}

// ----------------------------------------------------------- status checks

namespace {

// Up to polls gang reads of the status, each a per-socket mismatch mask
// against the loaded compare value; the last read (0 = every socket passed).

}  // namespace

int StdNand::GetProgResult(u32 block, u32[4], u32 page) {
  // Ready, bit 7 set and bit 0 (fail) clear; every other bit is left out.
  *m_CompValueReg_p = (u16)(m_ReadyBit | 0x80);
  *m_CompMaskReg_p = (u16)~(m_ReadyBit | 0x81);

  u32 flags = 0;
  const bool std_mode =
      (m_DevParms_p->mode_flags & MODEF_FORCE_STD) || !m_nand_api_p->SpeedUpInstalled();
  if (!std_mode) {
    flags = m_nand_api_p->SM_ProgData_GetResult();
  } else {
    stdnand::SpinDelay(m_uSdelayBusyPoll * 10);
    stdnand::CmdCycle(*m_nand_api_p, 0x70);
    flags = stdnand::PollStatus(*m_nand_api_p, m_DevParms_p->prog_poll_cnt,
                       (m_DevParms_p->mode_flags & MODEF_STATUS_REISSUE) != 0);
  }
  if (!flags) return 0;

  dbgprintf("Program fail, log_blk %d, page %d\n", (int)block, (int)page);
  const u16 expected = *m_CompValueReg_p;
  return MisCompare(AlgorithmTypes::PROGRAM, (u8)flags, block << 12 | page, expected) ? 0 : 6;
}

int StdNand::ProgStatusCheck() {
  stdnand::CmdCycle(*m_nand_api_p, 0x70);
  *m_CompValueReg_p = (u16)(m_ReadyBit | 0x80);
  *m_CompMaskReg_p = (u16)~(m_ReadyBit | 0x81);
  const u16 flags = stdnand::PollStatus(*m_nand_api_p, m_DevParms_p->prog_poll_cnt,
                               (m_DevParms_p->mode_flags & MODEF_STATUS_REISSUE) != 0);
  if (!flags) return 0;
  const u16 expected = *m_CompValueReg_p;
  return MisCompare(AlgorithmTypes::PROGRAM, (u8)flags, 0, expected) ? 0 : 6;
}

// --------------------------------------------------------- sockets and data

u8 StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, u8* const data[4]) {
  if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL) return data[0] ? 0xFF : 0;
  int absent = 0;
  for (int s = 0; s < 4; ++s)
    if (!data[s]) ++absent;
  if (absent == 4) return 0;
  if (absent == 0) return 0xFF;
  const u8 active = (u8)(theLM_Phapi.ActiveDUTMaskGet() & 0xF);
  u8 mask = active;
  for (int s = 0; s < 4; ++s)
    if (!data[s]) mask &= (u8)~(1u << s);
  return mask == active ? 0xFF : mask;
}

// One write strobe per bus word; each socket takes its own address
// register's value through the address select.
void StdNand::PageProgramSet(u8* bufs[4], u32 words) {
  vu16_p regs[4];
  for (int s = 0; s < 4; ++s) regs[s] = m_nand_api_p->GetSktAddrReg(s);
  const vu16_p sel = m_nand_api_p->GetAddrSelReg();
  const vu16_p gang = m_nand_api_p->m_GangData_p;
  const bool wide = m_DataWidth == 16;
  for (u32 i = 0; i < words; ++i) {
    const u32 irq = IrqSave();
    for (int s = 0; s < 4; ++s) {
      u16 v = 0;
      if (bufs[s]) v = wide ? ld_be16(bufs[s] + 2 * i) : bufs[s][i];
      *regs[s] = v;
    }
    const u16 saved = *sel;
    *sel = 0xFFFF;
    *gang = 0;
    *sel = saved;
    for (int s = 0; s < 4; ++s) *regs[s] = 0;
    IrqRestore(irq);
  }
}
