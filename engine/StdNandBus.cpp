// StdNand building blocks below the operations: block and page addressing
// of all sockets at once, the logical-to-physical translation with dies,
// the choice of a die and of the sockets that take part, resets, busy waits
// with their failure reports, and the programming of one page on one socket.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/cpu.h"

namespace stdnand {

void CmdCycle(NANDHardwareAPI& api, u8 cmd) {
  api.SetCLE(true);
  *api.m_GangData_p = cmd;
  api.SetCLE(false);
}

void AddrCycle(NANDHardwareAPI& api, u8 a) {
  api.SetALE(true);
  *api.m_GangData_p = a;
  api.SetALE(false);
}

void ReadIdCommand(NANDHardwareAPI& api, bool reissue) {
  for (int i = reissue ? 2 : 1; i > 0; --i) {
    CmdCycle(api, 0x90);
    AddrCycle(api, 0x00);
  }
}

u32 ColumnCycles(u32 style) { return style > 7 ? 0 : style < 2 ? 1 : 2; }

u32 RowCycles(u32 style) {
  switch (style) {
    case 0:
    case 2:
    case 4:
      return 2;
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
      return 3;
    default:
      return 0;
  }
}

void AddrCyclesPerSocket(NANDHardwareAPI& api, u32 style, bool skt_regs, u32 col,
                         const u32 rows[4], bool row_only) {
  const u32 ncol = row_only ? 0 : ColumnCycles(style);
  const u32 nrow = RowCycles(style);
  for (u32 c = 0; c < ncol + nrow; ++c) {
    u16 a[4];
    for (int d = 0; d < 4; ++d) {
      const u32 v = c < ncol ? col >> (8 * c) : rows[d] >> (8 * (c - ncol));
      a[d] = (u16)(v & 0xFF);
    }
    if (!skt_regs) {
      api.AddrWriteSet(a);
      continue;
    }
    // Nothing else may touch the address registers between load and clear.
    const u32 irq = IrqSave();
    api.AddrWriteSet(a);
    IrqRestore(irq);
  }
}

void SpinDelay(u32 n) {
  for (volatile u32 i = 0; i < n; i = i + 1) {
  }
}

bool SectorSpan(const DEVSECTORS* sects, u32 count, const DEVSECTORGROUPS* groups, u32 sector,
                u64& start, u64& bytes) {
  if (sects) {
    if (sector >= count || sects[sector].end < sects[sector].start) return false;
    start = sects[sector].start;
    bytes = (u64)sects[sector].end - sects[sector].start + 1;
    return true;
  }
  for (u32 k = sector; groups && groups->sector_size && groups->num_sectors; ++groups) {
    if (k < groups->num_sectors) {
      start = groups->group_start + (u64)k * groups->sector_size;
      bytes = groups->sector_size;
      return true;
    }
    k -= groups->num_sectors;
  }
  return false;
}

u16 PollStatus(NANDHardwareAPI& api, u32 polls, bool reissue) {
  u16 flags = 0;
  for (u32 n = 0; n < polls; ++n) {
    flags = *api.m_GangData_p;
    if (flags == 0) return 0;
    if (reissue) CmdCycle(api, 0x70);
    SpinDelay(10);
  }
  return flags;
}

void AppendSocketList(char* buf, u32 buf_len, u32 mask) {
  for (int n = 3; n >= 0; --n) {
    if (!(mask & (1u << n))) continue;
    const size_t used = strlen(buf);
    if (used + 1 >= buf_len) return;
    snprintf(buf + used, buf_len - used, "%d, ", 4 - n);
  }
}

}  // namespace stdnand

using stdnand::CmdCycle;
using stdnand::SpinDelay;
using stdnand::PollStatus;

namespace {
// Iterations of the short delays after a command and between status polls.
const u32 kShortSpin = 10;
}  // namespace

u32 StdNand::DeviceAddrCompute(u32 blk, u32 page) {
  return blk << 12 | page;
}

int StdNand::BlkAddSet(u8 cmd, bool wait_repeat, u32 blk,
                       u32 dieblocks[4], u32 page, u32 timeout,
                       bool row_only) {
  NANDHardwareAPI& api = *m_nand_api_p;
  const DEVPARMS& parms = *m_DevParms_p;
  const u32 ref = DeviceAddrCompute(blk, page);

  if (BusyWait((int)timeout, AlgorithmTypes::READ, ref, true)) return 1;
  if ((m_bResetBeforeProg && cmd == 0x80) ||
      (m_bResetBeforeRead && (cmd == 0x00 || cmd == 0x30))) {
    api.PinSet(m_pinCE, PIN_HIGH);
    api.PinSet(m_pinCE, PIN_LOW);
    CmdCycle(api, 0xFF);
    if (BusyWait((int)m_reset_timeout, AlgorithmTypes::READ, 0, true)) return 1;
  }

  if (m_AleStyle <= 7) {
    u32 rows[4];
    for (int n = 0; n < 4; ++n) rows[n] = (u32)(dieblocks[n] * m_PagesPerBlk + page);
    CmdCycle(api, cmd);
    if (parms.bus_flags & BUSF_CE_TOGGLE_CMD) {
      api.PinSet(m_pinCE, PIN_HIGH);
      api.PinSet(m_pinCE, PIN_LOW);
    }
    stdnand::AddrCyclesPerSocket(api, m_AleStyle, (parms.bus_flags & BUSF_SKT_ADDR_REGS) != 0, 0,
                                 rows, row_only);
  }

  if (wait_repeat) {
    // A read command re-entered after the status reads of the wait.
    if (BusyWait((int)timeout, AlgorithmTypes::READ, ref, true)) return 1;
    CmdCycle(api, cmd);
  }
  return 0;
}

int StdNand::BlkAddSet(u8 cmd, bool wait_repeat, u32 blk, u32 page,
                       u32 timeout, bool row_only) {
  u32 phys[4] = {blk, blk, blk, blk};
  u32 dieblocks[4];
  BlockNumTranslate(blk, phys, dieblocks, nullptr);
  return BlkAddSet(cmd, wait_repeat, blk, dieblocks, page, timeout, row_only);
}

int StdNand::BlockNumTranslate(u32 logical, u32 phys[4],
                               u32 dieblocks[4], u32 dies[4]) {
  const bool in_range = phys && (logical < m_bb_mgr_p->NumBlocksProgGet() ||
                                 logical < m_bb_mgr_p->NumBlocksReadGet());
  u32 blocks[4];
  for (int n = 0; n < 4; ++n) {
    blocks[n] = phys && !in_range ? phys[n] : logical;
    dieblocks[n] = blocks[n];
    if (dies) dies[n] = 0;
  }
  if (in_range) {
    u32 p[4] = {(u32)logical, (u32)logical, (u32)logical, (u32)logical};
    m_bb_mgr_p->BlockNumTranslate((u32)logical, p);
    for (int n = 0; n < 4; ++n) phys[n] = blocks[n] = p[n];
  }

  const u32 ndies = m_DieInfo_p ? NumDies() : 0;
  const bool subtract = (m_DevParms_p->mode_flags & SUBTRACT_STARTBLK) != 0;
  for (int n = 0; n < 4; ++n) {
    // A block on no die keeps the die block set above.
    for (u32 d = 0; d < ndies; ++d) {
      const NandDieInfo& die = m_DieInfo_p[d];
      if (blocks[n] < die.first_blk || blocks[n] > die.last_blk) continue;
      if (dies) dies[n] = d;
      dieblocks[n] = subtract ? blocks[n] - die.first_blk : blocks[n];
      break;
    }
  }
  return 1;
}

bool StdNand::SwitchToDie(u32 die, u32 dies[4]) {
  if (NumDies() <= 1) return true;
  if (!m_DieInfo_p || die >= NumDies()) return false;
  m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
  u32 wanted = 0xFF;
  if (dies) {
    wanted = 0;
    for (int n = 0; n < 4; ++n)
      if (dies[n] == die) wanted |= 1u << n;
  }
  if (!SetDutsState(wanted)) return false;
  const NandDieInfo& d = m_DieInfo_p[die];
  m_pinCE = d.pin_ce;
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
  // The ID checks compare against the selected die.
  m_DevParms_p->device_id = (u16)(d.device_id & 0xFFFF);
  return true;
}

bool StdNand::SetDutsState(u32 mask) {
  if (m_DevParms_p->reset_flags & RSTF_DUTS_STATUS_FF) *m_nand_api_p->m_GangData_p = 0xFF;
  const u16 active = ActiveDUTMaskGet();
  int count = 0;
  for (int n = 0; n < 4; ++n)
    if (active & (1u << n)) ++count;

  for (int n = 0; n < 4; ++n) {
    const u32 bit = 1u << n;
    const u8 number = (u8)(4 - n);
    if (!(mask & bit) && (active & bit)) {
      m_ProgAPI_p->SocketStateSet(SOCKET_STATE_DISABLED, number);
      m_EngineOffSockets |= bit;
      --count;
      if (m_bCeSwitch) {
        // The per-socket enables follow the new set.
        m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
      }
    } else if ((mask & bit) && !(active & bit) && (m_EngineOffSockets & bit)) {
      m_ProgAPI_p->SocketStateSet(SOCKET_STATE_ACTIVE, number);
      m_EngineOffSockets &= ~bit;
      ++count;
      if (m_bCeSwitch) m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    }
  }
  return count > 0;
}

void StdNand::DisableAllDutsExcept(int socket, bool disabled[4]) {
  for (int n = 0; n < 4; ++n) {
    disabled[n] = false;
    if (n == socket) continue;
    const u8 number = (u8)(4 - n);
    if (m_ProgAPI_p->SocketStateGet(number) == SOCKET_STATE_ACTIVE) {
      m_ProgAPI_p->SocketStateSet(SOCKET_STATE_DISABLED, number);
      disabled[n] = true;
    }
  }
}

void StdNand::EnableDutsExcept(int socket, bool disabled[4]) {
  for (int n = 0; n < 4; ++n)
    if (n != socket && disabled[n]) m_ProgAPI_p->SocketStateSet(SOCKET_STATE_ACTIVE, (u8)(4 - n));
}

int StdNand::GetSocketEnumFromWord(u16 n) { return n <= 4 ? n : 0; }

u8 StdNand::ResetDevice() {
  const u32 ndies = NumDies();
  u8 r = 0;
  for (u32 die = 0; die < ndies && r == 0; ++die) {
    SwitchToDie(die, nullptr);
    r |= (u8)ResetDie();
  }
  SwitchToDie(0, nullptr);
  m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
  return r;
}

int StdNand::ResetDie() {
  NANDHardwareAPI& api = *m_nand_api_p;
  api.PinSet(m_pinCE, PIN_HIGH);
  api.PinSet(m_pinCE, PIN_LOW);
  CmdCycle(api, 0xFF);
  if (BusyWait((int)m_reset_timeout, AlgorithmTypes::READ, 0, true)) return 1;
  // Read mode at block 0, page 0.
  u32 zeros[4] = {0, 0, 0, 0};
  const int r = BlkAddSet(READ_MAIN_ARRAY, true, 0, zeros, 0, m_read_timeout, false) ? 1 : 0;
  api.PinSet(m_pinCE, PIN_HIGH);
  return r;
}

int StdNand::BusyWait(int polls, AlgorithmTypes::DEV_OP_E op, u32 addr, bool report) {
  NANDHardwareAPI& api = *m_nand_api_p;
  // Only the ready bit is compared.
  *m_CompValueReg_p = m_ReadyBit;
  *m_CompMaskReg_p = (u16)~m_ReadyBit;
  CmdCycle(api, 0x70);
  if (polls <= 0) return 0;

  const u16 busy =
      PollStatus(api, (u32)polls, (m_DevParms_p->mode_flags & MODEF_STATUS_REISSUE) != 0);
  if (!busy) return 0;
  if (report && !MisCompare(op, (u8)busy, addr, 0)) return 1;
  return 0;
}

u8 StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, u8 mask, u32 addr,
                       u16 value) {
  // The sequencer's result bytes carry time-outs in bits 7..4 (bit 4 + n =
  // socket n): fold them onto the socket bits.
  const u8 sockets = (u8)((mask | mask >> 4) & 0x0F);
  u8 r = 0;
  if (sockets) {
    theLM_Phapi.SocketFailStatusSet(op, sockets, addr);
    r = (u8)(m_ProgAPI_p->SocketsFail(op, sockets, (u32)addr, value) & 0xFF);
  }
  // While the engine itself has sockets switched off, a failure never ends the job.
  return m_EngineOffSockets ? 1 : r;
}

int StdNand::PageProgramDut(int socket, u32 blk, u32 phys[4],
                            u32 page, u8* data, u32 words) {
  NANDHardwareAPI& api = *m_nand_api_p;
  const u32 polls = m_DevParms_p->prog_poll_cnt;
  bool disabled[4];
  api.PinSet(m_pinCE, PIN_HIGH);
  DisableAllDutsExcept(socket, disabled);
  api.PinSet(m_pinCE, PIN_HIGH);
  api.PinSet(m_pinCE, PIN_LOW);

  int r = 0;
  if (BlkAddSet(0x80, false, blk, phys, page, polls, false)) {
    r = 2;
  } else if (m_ProgAPI_p->SystemEventCheck()) {
    r = 1;
  } else {
    PageProgramGang(data, words);
    CmdCycle(api, 0x10);
    SpinDelay(kShortSpin);
    // The program status of this page is not checked.
    BusyWait((int)polls, AlgorithmTypes::PROGRAM, DeviceAddrCompute(blk, page), false);
  }

  EnableDutsExcept(socket, disabled);
  api.PinSet(m_pinCE, PIN_HIGH);
  api.PinSet(m_pinCE, PIN_LOW);
  return r;
}

void StdNand::PageProgramGang(u8* buf, u32 words) {
  NANDHardwareAPI& api = *m_nand_api_p;
  if (m_DataWidth != 8) {
    api.DataWriteBuff16(buf, (u32)words);
    return;
  }
  if (!(m_DevParms_p->bus_flags & BUSF_LARGE_PAGE_X)) {
    api.DataWriteBuff8(buf, (u32)words);
    return;
  }
  const u32 irq = IrqSave();
  api.DataWriteBuff8(buf, (u32)words);
  IrqRestore(irq);
}

namespace {
// The four per-socket data registers, fetched from the host on first use.
vu16_p s_DutValueRegs[4];
bool s_bDutValueRegsFetched = false;
}  // namespace

void StdNand::GetDutsValue(u16 values[4]) {
  if (!s_bDutValueRegsFetched) {
    for (int n = 0; n < 4; ++n)
      s_DutValueRegs[n] =
          hw::At<u16>(m_ProgAPI_p->HwResourceGet((HW_RES_E)(HW_RES_DUT_DATA_1 + n)));
    s_bDutValueRegsFetched = true;
  }
  for (int n = 0; n < 4; ++n) values[n] = *s_DutValueRegs[n];
}

void _FLUSH_CACHE(unsigned long addr, unsigned long len) {
  if (!len) return;
  const u32 upper = ReadPvr() >> 16;
  const unsigned long line = (upper == 0x50 || upper == 0x20) ? 16 : 32;
  const unsigned long end = addr + len;
  for (unsigned long a = addr & ~(line - 1); a < end; a += line)
    FlushDCache(reinterpret_cast<const void*>(a), (u32)line);
}
