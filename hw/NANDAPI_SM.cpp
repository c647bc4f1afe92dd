// NANDHardwareAPI: the FPGA sequencer of the accelerated and Super-Boost
// FPGAs. The processor fills a BRAM buffer and an address set, starts a page
// program or compare, and collects the result one page later while the
// sequencer drives the NAND cycles on every enabled socket at once.
#include <cstdio>

#include "hw/NANDAPI.h"
#include "hw/NANDAPI_Regs.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

// SM_CONFIG fields.
const u32 SM_CONFIG_TWO_BYTE_READ = 0x10;
const u32 SM_CONFIG_INTERLEAVED_VERIFY = 0x20;

const u32 kAddrSetWords = 5;
const u32 kAddrSet2Word = 8;  // address set 2 is 32 bytes into window 2

const u32 kProgPolls = 1000000;
const u32 kVerPolls = 100000;

// Bytes of the BRAM windows as the processor reaches them.
const u32 kBramBytes = 8192;
const u32 kSBBramBytes = 18432;
const u32 kSBBuf2Bytes = 0x2400;   // window 3 inside the Super-Boost CPU BRAM
const u32 kOldBuf2Bytes = 0x1000;  // buffer 2 inside window 1 before revision 4

}  // namespace

void NANDHardwareAPI::SM_InitNandParameters(NAND_API_PARMS* p) {
  m_DataSwitchMask = 0;
  u32 config = (p->NumAddrBytes & 7) | (p->TwoByteReadCmd ? SM_CONFIG_TWO_BYTE_READ : 0);
  m_DataWidth = (u8)p->DataWidth;
  if (p->DataWidth == 8) {
    m_DataSwitchMask = 0xFF;
    config |= 0x300;
    m_SMBuf2Offset = m_FPGARevision < 4 ? 0x1000 : 0x4000;
    m_SBBuf2Offset = 0x2400;
  } else if (p->DataWidth == 16) {
    m_DataSwitchMask = 0xFFFF;
    config |= 0x400;
    m_SMBuf2Offset = m_FPGARevision < 4 ? 0x800 : 0x1000;
    m_SBBuf2Offset = 0x1200;
  } else {
    NAND_ERROR(32, "unsupported data width");
    return;
  }
  config |= (p->WaitStates & 7) << 12;

  // The write to the first BRAM word between write and read-back drives the
  // bus with other data, so that a floating register does not read back.
  *m_SM_CONFIG_REG = config;
  m_FPGA_BRAM_p[0] = 0;
  const u32 config_back = *m_SM_CONFIG_REG;
  if (config_back != config) {
    NAND_ERROR(32, "SM_COUNT_REG verify fail");
    return;
  }
  const u32 length = p->PageSize & 0xFFFF;
  *m_SM_START_ADDR_REG = length;
  m_FPGA_BRAM_p[0] = 0;
  const u32 length_back = *m_SM_START_ADDR_REG;
  if (length_back != length) {
    NAND_ERROR(32, "m_SM_START_ADDR_REG verify fail");
    return;
  }
  dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
            (int)(length_back & 0xFFFF), (int)(config_back & 7), (int)((config_back >> 4) & 1),
            (int)((config_back >> 12) & 7));

  const bool busy_wait_reg = ((m_FPGAVersion == 0xF110 || m_FPGAVersion == 0xF111) && m_FPGARevision > 5) ||
                             m_FPGAVersion == 0xF116;
  if (busy_wait_reg) {
    const u32 clocks = p->uSdelayBusyPoll * 48;
    *m_SM_BUSYWAIT_REG = clocks;
    dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", (int)clocks);
  } else if (p->uSdelayBusyPoll) {
    dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
              (int)p->uSdelayBusyPoll);
  }
}

void NANDHardwareAPI::SetFPGADefaults() {
  *m_SM_CONFIG_REG = 0;
  *m_SM_START_ADDR_REG = 0;
  for (const vu32_p& r : m_SM_SWITCH_MASK_REG) *r = 0;
  *m_SM_STROBE_ROUTE_REG = 0;
  SM_Clear();
  if (IsDUTSpecificCESupported()) ExtPinEnable(false);
  u32 any = *m_SM_CONFIG_REG | *m_SM_START_ADDR_REG | *m_SM_STROBE_ROUTE_REG;
  for (const vu32_p& r : m_SM_SWITCH_MASK_REG) any |= *r;
  if (any != 0) NAND_ERROR(32, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_SetNandAddr(const u32 addr[5], bool second) {
  const vu32_p set = m_FPGA_BRAM2_p + (second ? kAddrSet2Word : 0);
  for (u32 i = 0; i < kAddrSetWords; ++i) set[i] = addr[i];
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  if (on)
    *m_SM_CONFIG_REG |= SM_CONFIG_INTERLEAVED_VERIFY;
  else
    *m_SM_CONFIG_REG &= ~SM_CONFIG_INTERLEAVED_VERIFY;
}

void NANDHardwareAPI::SM_SetSwitchMask(int bram_mux, int data_input) {
  *m_SM_SWITCH_MASK_REG[0] = m_DataSwitchMask;
  *m_SM_SWITCH_MASK_REG[1] = m_StrobePinMask;
  *m_SM_SWITCH_MASK_REG[2] = m_StdPinMask;
  SB_DataInputSel(data_input);
  SB_SetBRAM_Mux(bram_mux);
}

// Buffer 1 is BRAM window 1; buffer 2 is window 3 from revision 4 or with a
// Super-Boost revision, else the upper part of window 1. The byte count is
// bounded by what the buffer can hold up to the end of its window, so that a
// page size from a device record never writes into the address sets or the
// registers beyond.
void NANDHardwareAPI::CopyData2BRAM(const u8* src, bool second, u32 bytes) {
  const bool sb = m_FPGAVersion == 0xF112 || m_FPGAVersion == 0xF117;
  const u32 window = sb ? kSBBramBytes : kBramBytes;
  vu32_p dst = m_FPGA_BRAM_p;
  u32 room = window;
  if (second && (m_FPGARevision >= 4 || m_SBRevision)) {
    dst = m_FPGA_BRAM3_p;
    room = sb ? window - kSBBuf2Bytes : window;
  } else if (second) {
    dst = m_FPGA_BRAM_p + kOldBuf2Bytes / 4;
    room = window - kOldBuf2Bytes;
  }
  if (bytes > room) {
    NAND_ERROR(32, "CopyData2BRAM: more bytes than the BRAM buffer holds");
    return;
  }
  const u32 whole = bytes / 4;
  hw::WriteWords(dst, src, whole);
  const u32 rest = bytes % 4;
  if (rest) {
    u8 last[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (u32 j = 0; j < rest; ++j) last[j] = src[4 * whole + j];
    dst[whole] = ld_be32(last);
  }
}

// Start register, Super-Boost offset register, then the start bit by a
// read-modify-write of SM_CTRL (the latched bits stay as they are).
void NANDHardwareAPI::SM_Start(u32 count, bool second, u32 op) {
  u32 start = count & 0xFFFF;
  if (second) start = (start + SM_START_SECOND) | m_SMBuf2Offset << 16;
  *m_SM_START_ADDR_REG = start;
  if (m_SBRevision) *m_SB_OFFSET_REG = second ? m_SBBuf2Offset : 0;
  *m_SM_CTRL_REG |= op;
}

void NANDHardwareAPI::SM_DataWriteBuff8(u32 count, bool second) { SM_Start(count, second, SM_CTRL_PROGRAM); }

int NANDHardwareAPI::SM_DataCompareBuff8(u32 count, bool second, bool compare_mode) {
  SM_Start(count, second, compare_mode ? SM_CTRL_COMPARE : SM_CTRL_COMPARE_ALT);
  return 0;
}

// The result of a poll that ran out, from the last SM_CTRL value read.
u8 NANDHardwareAPI::SM_TimeoutResult(const char* who, u32 ctrl) {
  if (ctrl & SM_CTRL_BUSY) {
    dbgprintf("%s: SM timeout\n", who);
    return 0xFF;
  }
  if (ctrl & SM_CTRL_DUT_TIMEOUT) {
    const u32 m = (ctrl & SM_CTRL_DUT_TIMEOUT) >> 4;
    dbgprintf("%s: DUT timeout, mask 0x%X\n", who, (unsigned)m);
    return (u8)(m | m << 4);
  }
  dbgprintf("%s: unexpected failure \n", who);
  return 0xFF;
}

u8 NANDHardwareAPI::SM_ProgData_GetResult() {
  u32 ctrl = 0;
  for (u32 i = 0; i < kProgPolls; ++i)
    if ((ctrl = *m_SM_CTRL_REG & 0xFF) == 0) return 0;
  const u8 result = SM_TimeoutResult("ProgData_GetResult", ctrl);
  *m_SM_CTRL_REG |= SM_CTRL_RESET;
  *m_SM_CTRL_REG &= ~SM_CTRL_RESET;
  return result;
}

u8 NANDHardwareAPI::SM_VerData_GetResult() {
  u32 ctrl = 0;
  for (u32 i = 0; i < kVerPolls; ++i)
    if ((ctrl = *m_SM_CTRL_REG & 0xFF) == 0) break;
  u32 result = 0;
  if (ctrl != 0) {
    // The compare result is read before the reset pulse clears it.
    result = SM_TimeoutResult("VerData_GetResult", ctrl);
    result |= *m_SM_COMP_Q_REG;
    *m_SM_CTRL_REG |= SM_CTRL_RESET;
    *m_SM_CTRL_REG &= ~SM_CTRL_RESET;
  }
  result |= *m_SM_COMP_Q_REG;
  if (result > 0xFF) {
    dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", (unsigned)result);
    NAND_ERROR(32, "VerData_GetResult: invalid SM_COMP_Q_REG");
  }
  return (u8)result;
}
