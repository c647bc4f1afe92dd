// NANDHardwareAPI: the Super-Boost streaming operations. The mass-storage
// unit loads the image in 512-byte units into the page ring; the sequencer
// programs or compares pages straight out of that ring.
//
// Mass-storage control register (0xFA800218):
//   0x400 busy   0x800 / 0x1000 / 0x2000 error flags
//   0x4000 buffer select on load; read: the half being filled
//   0x20000 load   0x800000 address wrap mode   bits 29..24 pages - 1
//   bits 31..30 BRAM multiplexer
#include <cstdio>

#include "hw/NANDAPI.h"
#include "hw/NANDAPI_Regs.h"
#include "platform/endian.h"

namespace {
const u32 MS_BUSY = 0x400;
const u32 MS_ERR_FLAGS[3] = {0x800, 0x1000, 0x2000};
const u32 MS_BUF_SELECT = 0x4000;
const u32 MS_LOAD = 0x20000;
const u32 MS_WRAP = 0x800000;
const u32 MS_PAGES_SHIFT = 24;
const u32 MS_PAGES_MASK = 0x3Fu << MS_PAGES_SHIFT;

const hw::BusAddr kSBPageRam = 0xFA824000;
const u32 kSetAddrBusyChecks = 10;
const u32 kSetAddrReadBacks = 10000;
const u32 kWaitDonePolls = 750000;

}  // namespace

void NANDHardwareAPI::SB_StartOp(AlgorithmTypes::DEV_OP_E op, u32 count, u32 bram_addr,
                                 bool compare_mode, bool set_length, bool second) {
  if (*m_SM_CTRL_REG & SM_CTRL_BUSY) NAND_ERROR(32, "SB_StartOp: SM is busy!");
  const bool wide = m_DataWidth == 16;
  if (set_length) {
    const u32 bytes = wide ? count * 2 : count;
    *m_MS_LENGTH1_REG = bytes;
    *m_MS_LENGTH2_REG = bytes;
  }
  *m_SM_START_ADDR_REG = (count & 0xFFFF) + (second ? SM_START_SECOND : 0);
  u32 offset = bram_addr % SB_PAGE_RAM_SIZE;
  *m_SB_OFFSET_REG = wide ? offset / 2 : offset;
  switch (op) {
    case AlgorithmTypes::PROGRAM:
      *m_SM_CTRL_REG |= SM_CTRL_PROGRAM;
      break;
    case AlgorithmTypes::VERIFY:
    case AlgorithmTypes::BLANK_CHECK:
      *m_SM_CTRL_REG |= compare_mode ? SM_CTRL_COMPARE : SM_CTRL_COMPARE_ALT;
      break;
    default:
      break;
  }
}

void NANDHardwareAPI::SB_CopyBRAMBuffer(u8* dst, u32 bytes, u32 bram_addr, bool set_length) {
  if (bytes % 4 != 0) NAND_ERROR(32, "assert failed: (nBytes%4)==0");
  if (bram_addr % 4 != 0) NAND_ERROR(32, "assert failed: (byte_addr%4)==0");
  if (set_length) {
    *m_MS_LENGTH1_REG = bytes;
    *m_MS_LENGTH2_REG = bytes;
  }
  const vu32_p ring = hw::At<u32>(kSBPageRam);
  for (u32 i = 0; i < bytes / 4; ++i) {
    u32 a = (bram_addr + 4 * i) % SB_PAGE_RAM_SIZE;
    st_be32(dst + 4 * i, ring[a / 4]);
  }
}

void NANDHardwareAPI::SB_MassStorageSetBRAMAddr(u32 addr) {
  char text[32];
  if (*m_MS_CTRL_REG & MS_BUSY) NAND_ERROR(553, "SM_BUSY\n");
  const u32 value = addr * 2;
  *m_SB_BRAM_ADDR_REG = value;
  for (u32 i = 0; i < kSetAddrBusyChecks; ++i) {
    if (*m_MS_CTRL_REG & MS_BUSY) {
      std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", (int)i);
      NAND_ERROR(553, text);
    }
  }
  for (u32 i = 0; i < kSetAddrReadBacks; ++i) {
    if ((*m_SB_BRAM_ADDR_REG & ~7u) != value) {
      std::snprintf(text, sizeof text, "i=%03d\n", (int)i);
      NAND_ERROR(553, text);
    }
  }
}

void NANDHardwareAPI::SB_MassStorageSetAddrWrapMode(int on) {
  u32 v = *m_MS_CTRL_REG;
  *m_MS_CTRL_REG = on ? (v | MS_WRAP) : (v & ~MS_WRAP);
}

int NANDHardwareAPI::SB_MassStorageGetCurrentBRAMBuffer() {
  return (*m_MS_CTRL_REG & MS_BUF_SELECT) ? 1 : 0;
}

void NANDHardwareAPI::SB_Reset() {
  SB_MassStorageSetAddrWrapMode(0);
  SM_ResetSwitchMask();
  SD_MassStorageSetNumPages(16);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool second) {
  u32 v = *m_MS_CTRL_REG;
  v = second ? (v | MS_BUF_SELECT) : (v & ~MS_BUF_SELECT);
  *m_MS_CTRL_REG = v;
  *m_MS_CTRL_REG = v | MS_LOAD;
}

// The pages field is 6 bits wide: a count outside 1..64 would load another
// amount and feed wrong data into the devices, so it is refused.
void NANDHardwareAPI::MassStoragePagesCheck(int pages) {
  if (pages < 1 || pages > 64) NAND_ERROR(32, "assert failed: (pages>=1)&&(pages<=64)");
}

void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
  MassStoragePagesCheck(pages);
  u32 v = *m_MS_CTRL_REG;
  if (v & MS_BUSY) NAND_ERROR(553, nullptr);
  v = (v & ~MS_PAGES_MASK) | ((u32)(pages - 1) << MS_PAGES_SHIFT);
  *m_MS_CTRL_REG = v | MS_LOAD;
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) {
  MassStoragePagesCheck(pages);
  u32 v = *m_MS_CTRL_REG;
  *m_MS_CTRL_REG = (v & ~MS_PAGES_MASK) | ((u32)(pages - 1) << MS_PAGES_SHIFT);
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
  u32 v = 0;
  u32 i = 0;
  for (; i < kWaitDonePolls; ++i) {
    v = *m_MS_CTRL_REG;
    if (!(v & MS_BUSY)) break;
  }
  if (i == kWaitDonePolls) NAND_ERROR(553, nullptr);
  for (u32 flag : MS_ERR_FLAGS)
    if (v & flag) NAND_ERROR(553, nullptr);
}
