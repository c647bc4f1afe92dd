// NANDHardwareAPI: set-up, pins, bus cycles, processor compare, bit-error
// statistics and FPGA self-tests.
#include "hw/NANDAPI.h"
#include "hw/NANDAPI_Regs.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "frame/LM_Phapi.h"
#include "platform/endian.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

// FPGA register offsets from the FPGA base.
const u32 kFpgaBaseMask = 0xFFFF0000;
const u32 kSM_CTRL = 0x80;
const u32 kSM_CONFIG = 0x84;
const u32 kSM_START_ADDR = 0x88;
const u32 kSM_COMP_Q = 0x8C;
// First of three consecutive mask registers; Initialize steps by 4 to reach 0x90, 0x94 and 0x98.
const u32 kSM_SWITCH_MASK1 = 0x90;
const u32 kSM_STROBE_ROUTE = 0xA0;
const u32 kSM_BITERR = 0xA4;
const u32 kSM_EXTPIN = 0xA8;
const u32 kSM_BUSYWAIT = 0xAC;
const u32 kSB_OFFSET = 0xB0;
const u32 kSB_BRAM_ADDR = 0x250;
const u32 kBRAM1 = 0x10000;
const u32 kBRAM2 = 0x12000;
const u32 kBRAM3 = 0x14000;
const u32 kErrBitBuf = 0x16000;
const u32 kSB_BRAM1 = 0x18000;
// Lies inside the first Super-Boost window: 0x1A400 - 0x18000 = 0x2400 bytes, so this window
// starts at word 2304 of the 4608.
const u32 kSB_BRAM3 = 0x1A400;

// Mass-storage unit and the processor's free-running 16-bit timer.
const hw::BusAddr kMassStorageCtrl = 0xFA800218;
const hw::BusAddr kMassStorageLength1 = 0xFA800228;
const hw::BusAddr kMassStorageLength2 = 0xFA800240;
const hw::BusAddr kCpuTimer = 0xFA20099C;

// Control-register bit that, with the oscillator register's, drives the data
// pins on CE-switch adapters.
const u32 kDataPinDrive = 0x40;

// Upper bound on the records GetBitErrStatus reads, whatever the error register claims.
const u32 kMaxErrRecords = 255;
// 2048 words are 0x2000 bytes, exactly the distance from window 1 at 0x10000 to window 2 at
// 0x12000.
const u32 kBRAMWords = 2048;    // windows 1 and 3
const u32 kBRAM2Words = 16;     // window 2 as the copy test uses it
const u32 kSBBRAMWords = 4608;  // Super-Boost CPU BRAM
const u32 kCopyPatternWords = 8;
const u32 kCopyPattern[kCopyPatternWords] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                             0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// Register test patterns; they keep moving from one run to the next.
u16 s_RegTestPattern[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                            0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

vu16_p Res16(FlashProgAPI* api, HW_RES_E r) { return hw::At<u16>(api->HwResourceGet(r)); }
vu32_p Res32(FlashProgAPI* api, HW_RES_E r) { return hw::At<u32>(api->HwResourceGet(r)); }
// Relies on the enumerators of one resource group being consecutive, as with the four socket
// address registers.
HW_RES_E ResPlus(HW_RES_E first, int n) { return static_cast<HW_RES_E>(first + n); }

// Each round clears the lowest set bit, so the loop runs once per set bit: 0x0B becomes 0x0A,
// 0x08, then 0, giving 3.
unsigned BitCount(u32 v) {
  unsigned n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

bool Aligned4(const u8* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

// Clamps before the value is narrowed to 8 bits; a plain cast would turn 300 into 44.
u32 SaturateCount(u32 n) { return n > 255 ? 255 : n; }

}  // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  void* mem = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
  if (!mem) return nullptr;
  return new (mem) NANDHardwareAPI();
}

// The object was built with placement new, so the destructor is called by hand. The pool releases
// its most recent allocation without looking at the pointer, so this object must be the last one
// taken from it.
void NANDHardwareAPI::DeleteObj() {
  this->~NANDHardwareAPI();
  LM_Phapi::AlignedBufFree(this);
}

// The null host pointer marks an object that was never initialised; RestoreHWDefaults tests it and
// then leaves the hardware alone.
NANDHardwareAPI::NANDHardwareAPI()
    : m_DataSwitchMask(0),
      m_StrobePinMask(0),
      m_StdPinMask(0),
      m_ALEMask(0),
      m_CLEMask(0),
      m_SBBuf2Offset(0),
      m_SMBuf2Offset(0),
      m_flashapi_p(nullptr),
      m_Pins(),
      m_FPGAVersion(12),
      m_FPGARevision(0),
      m_SBRevision(0),
      m_DataWidth(8),
      m_bCeSwitch(false),
      m_bSpeedUpInstalled(false),
      m_ErrBitsPerSector(0),
      m_ErrBitSectorStruct(0) {}

// Restoring the defaults can raise host errors. They are caught and logged here because an
// exception leaving a destructor ends the program.
NANDHardwareAPI::~NANDHardwareAPI() {
  try {
    RestoreHWDefaults();
  } catch (HostError& e) {
    dbgprintf("NANDHardwareAPI: error %u while restoring hardware defaults: %s\n", (unsigned)e.code,
              e.has_text ? e.text.c_str() : "");
  }
}

// Uses the host given to Initialize, and falls back to the global services object while there is
// none.
void NANDHardwareAPI::ExceptionThrow(unsigned code, unsigned short line, const char* file,
                                     const char* text) {
  if (m_flashapi_p)
    m_flashapi_p->ErrorRaise(code, line, file, text);
  else
    theLM_Phapi.ExceptionThrow(code, line, file, text);
}

// ---------------------------------------------------------------------------
// Set-up

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool ce_switch) {
  m_bCeSwitch = ce_switch;
  m_flashapi_p = api;
  // Leaves before any register handle is set; with m_flashapi_p null the destructor touches no
  // hardware either.
  if (!api) return 1;

  m_SingleSktData_p = api->SingleSocketBaseGet();
  m_GangData_p = api->GangSocketBaseGet();
  m_CompValueReg_p = api->CompareValueRegGet();
  const hw::BusAddr ctrl = api->HwResourceGet(HW_RES_FPGA_CTRL);
  m_CtrlReg_p = hw::At<u32>(ctrl);
  for (int d = 0; d < 4; ++d) m_SktAddrReg_p[d] = Res16(api, ResPlus(HW_RES_SKT_ADDR_1, d));
  for (int d = 0; d < 4; ++d) m_DUTDataReg_p[d] = Res16(api, ResPlus(HW_RES_DUT_DATA_1, d));
  m_AddrSelReg_p = Res16(api, HW_RES_ADDR_SELECT);
  m_NandModeReg_p = Res16(api, HW_RES_NAND_MODE);
  m_OscFreqReg_p = Res32(api, HW_RES_OSC_FREQ);
  m_OscReg_p = Res32(api, HW_RES_OSC);
  m_AuxReg_p = Res16(api, HW_RES_AUX);
  m_ProgCtrlReg_p = Res16(api, HW_RES_PROG_CTRL);
  m_FPGAVerReg_p = Res32(api, HW_RES_FPGA_VERSION);

  // The sequencer registers and memory windows are found from the control register's address with
  // its low 16 bits cleared; 0x3400001C would give 0x34000000.
  const hw::BusAddr base = ctrl & kFpgaBaseMask;
  m_SM_CTRL_REG = hw::At<u32>(base + kSM_CTRL);
  m_SM_CONFIG_REG = hw::At<u32>(base + kSM_CONFIG);
  m_SM_START_ADDR_REG = hw::At<u32>(base + kSM_START_ADDR);
  m_SM_COMP_Q_REG = hw::At<u32>(base + kSM_COMP_Q);
  for (u32 k = 0; k < 3; ++k) m_SM_SWITCH_MASK_REG[k] = hw::At<u32>(base + kSM_SWITCH_MASK1 + 4 * k);
  m_SM_STROBE_ROUTE_REG = hw::At<u32>(base + kSM_STROBE_ROUTE);
  m_SM_BITERR_REG = hw::At<u32>(base + kSM_BITERR);
  m_SM_EXTPIN_REG = hw::At<u32>(base + kSM_EXTPIN);
  m_SM_BUSYWAIT_REG = hw::At<u32>(base + kSM_BUSYWAIT);
  m_SB_OFFSET_REG = hw::At<u32>(base + kSB_OFFSET);
  m_SB_BRAM_ADDR_REG = hw::At<u32>(base + kSB_BRAM_ADDR);
  m_FPGA_BRAM_p = hw::At<u32>(base + kBRAM1);
  m_FPGA_BRAM2_p = hw::At<u32>(base + kBRAM2);
  m_FPGA_BRAM3_p = hw::At<u32>(base + kBRAM3);
  // Stays null unless ClassifyFPGA finds version 0xF116 or 0xF117. A null handle is how the other
  // methods see that per-sector bit-error records are unsupported.
  m_ErrBitBuf_p = vu32_p();

  m_MS_CTRL_REG = hw::At<u32>(kMassStorageCtrl);
  m_MS_REG_224 = hw::At<u32>(0xFA800224);
  m_MS_LENGTH1_REG = hw::At<u32>(kMassStorageLength1);
  m_MS_REG_230 = hw::At<u32>(0xFA800230);
  m_MS_REG_234 = hw::At<u32>(0xFA800234);
  m_MS_REG_23C = hw::At<u32>(0xFA80023C);
  m_MS_LENGTH2_REG = hw::At<u32>(kMassStorageLength2);
  m_MS_REG_248 = hw::At<u32>(0xFA800248);
  m_MS_REG_24C = hw::At<u32>(0xFA80024C);

  // The low half holds the version and the top byte the revision: 0x0300F110 reads as version
  // 0xF110, revision 3.
  const u32 ver = *m_FPGAVerReg_p;
  m_FPGAVersion = (u16)ver;
  m_FPGARevision = (u8)(ver >> 24);
  m_SBRevision = 0;
  m_bSpeedUpInstalled = false;
  char line[128];
  std::snprintf(line, sizeof line, "FPGA version (0x%X; revision %d)\n", (unsigned)m_FPGAVersion,
                (int)m_FPGARevision);
  dbgprintf("%s", line);
  Post2EvtLog(line);

  // Must follow the handle set-up above, because it replaces windows 1 and 3 on Super-Boost FPGAs,
  // and must precede the self-test, which depends on the flag and revisions it sets.
  ClassifyFPGA(base);
  if (m_FPGAVersion < 8) return 1;  // only reached when the host's ErrorRaise returns

  // Registration comes first because -1 asks for the wait states that were found when the services
  // object was initialised.
  if (!LM_Phapi::m_initialized) theLM_Phapi.LMRegisterAPI(api);
  theLM_Phapi.SetFPGAAccessWS(-1);

  if (m_bSpeedUpInstalled) FPGARegisterTest();

  ReadErrBitSettings();
  return 0;
}

// The flag is cleared before the error is raised, since the raise may not return. The destructor
// then treats the FPGA as not accelerated and skips the sequencer registers.
void NANDHardwareAPI::ObsoleteRevision(u8 revision) {
  char text[64];
  std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", (unsigned)revision);
  dbgprintf("%s\n", text);
  m_bSpeedUpInstalled = false;
  NAND_ERROR(32, text);
}

// Sorts by version number: below 8 is an error, 8 to 0xFFF is standard, and a few values from
// 0xF019 up are special builds. Only the accelerated and Super-Boost versions set
// m_bSpeedUpInstalled, which opens the sequencer paths.
void NANDHardwareAPI::ClassifyFPGA(hw::BusAddr base) {
  char line[128];
  const u16 v = m_FPGAVersion;
  if (v < 8) {
    std::snprintf(line, sizeof line,
                  "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                  (unsigned)v);
    Post2EvtLog(line);
    NAND_ERROR(553, "wrong FPGA version");
  } else if (v <= 0xFFF) {
    std::snprintf(line, sizeof line, "Using standard FPGA (0x%X)\n", (unsigned)v);
    Post2EvtLog(line);
  } else if (v == 0xF019) {
    std::snprintf(line, sizeof line, "Using Nandx16 TSOP FPGA (0x%X)\n", (unsigned)v);
    Post2EvtLog(line);
  } else if (v == 0xF110 || v == 0xF111 || v == 0xF116) {
    std::snprintf(line, sizeof line, "Using Nand accelerated FPGA (0x%X; revision %d)\n", (unsigned)v,
                  (int)m_FPGARevision);
    Post2EvtLog(line);
    m_bSpeedUpInstalled = true;
    if (v == 0xF116)
      m_ErrBitBuf_p = hw::At<u32>(base + kErrBitBuf);
    else if (m_FPGARevision < 3)
      ObsoleteRevision(m_FPGARevision);
  } else if (v == 0xF112 || v == 0xF117) {
    // The revision byte belongs to the Super-Boost part here. Zeroing m_FPGARevision keeps the
    // self-tests' "revision 4 or higher" check from adding a separate window 3, while a non-zero
    // m_SBRevision selects the larger window 1.
    m_SBRevision = m_FPGARevision;
    m_FPGARevision = 0;
    std::snprintf(line, sizeof line, "Using Nand-SB FPGA (0x%X; revision %d)\n", (unsigned)v,
                  (int)m_SBRevision);
    Post2EvtLog(line);
    m_bSpeedUpInstalled = true;
    if (v == 0xF117)
      m_ErrBitBuf_p = hw::At<u32>(base + kErrBitBuf);
    else if (m_SBRevision < 2)
      ObsoleteRevision(m_SBRevision);
    // Window 2 keeps its usual place; only these two move.
    m_FPGA_BRAM_p = hw::At<u32>(base + kSB_BRAM1);
    m_FPGA_BRAM3_p = hw::At<u32>(base + kSB_BRAM3);
  }
  // Any other version from 0x1000 up is a standard FPGA that posts no line.
}

void NANDHardwareAPI::ReadErrBitSettings() {
  // Preset to 0 so that a host that stores nothing leaves the feature off.
  u32 value = 0;
  m_flashapi_p->SpecialFeatureGet("Error bits allowed per sector", &value);
  m_ErrBitsPerSector = (u8)SaturateCount(value);
  // A limit needs the record buffer. The setting goes back to 0 before the raise, so checking is
  // off whether or not the raise returns.
  if (m_ErrBitsPerSector != 0 && !m_ErrBitBuf_p) {
    m_ErrBitsPerSector = 0;
    NAND_ERROR(553,
               "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
  }
  if (m_ErrBitsPerSector)
    dbgprintf("ErrBitsAllowedPerSector = #%d \n", (int)m_ErrBitsPerSector);
  else
    dbgprintf("Error Bits Checking for Sector Disabled\n");

  value = 0;
  m_flashapi_p->SpecialFeatureGet("sector structure for error bits", &value);
  m_ErrBitSectorStruct = (u8)SaturateCount(value);
  // The layout matters only while checking is on. Values other than 1 are handled by
  // GetBitErrStatus like 0, as continuous 528-byte sectors.
  if (m_ErrBitsPerSector) {
    if (m_ErrBitSectorStruct == 0)
      dbgprintf("Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n");
    else if (m_ErrBitSectorStruct == 1)
      dbgprintf("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n");
  }
}

// dut counts from 0 here, unlike the 1..4 numbering of the read-DUT calls. Out of range raises
// error 32, and the null handle is returned only if the raise returns.
vu16_p NANDHardwareAPI::GetSktAddrReg(int dut) {
  if (dut < 0 || dut > 3) {
    NAND_ERROR(32, "assert failed: dut>=0 && dut<4");
    return vu16_p();
  }
  return m_SktAddrReg_p[dut];
}

// ---------------------------------------------------------------------------
// Pins

u32 NANDHardwareAPI::GetAdxRegValue(PIN_NAME_E pin) {
  if (pin >= PIN_A0 && pin <= PIN_A31) return 1u << (pin - PIN_A0);
  return 0;
}

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                               PIN_NAME_E cle) {
  m_Pins[0] = ce;
  m_Pins[1] = we;
  m_Pins[2] = oe;
  m_Pins[3] = ale;
  m_Pins[4] = cle;
  // The standard path builds both masks with OR, so they start from zero and a second call leaves
  // no bits from earlier pins.
  m_StrobePinMask = 0;
  m_StdPinMask = 0;
  *m_SM_STROBE_ROUTE_REG = 0;
  m_flashapi_p->ControlPinsDeclare(16, we, oe, ale, cle);

  if (m_bCeSwitch) {
    theLM_Phapi.SetNandLegacyMode(true);
    *m_OscReg_p = (*m_OscReg_p | 0x3F) & ~0xC0u;
    *m_AuxReg_p &= (u16)~0x3;
    // Bits 4 and 5 match the pins A4 for CLE and A5 for ALE that the check below demands.
    m_CLEMask = 0x10;
    m_ALEMask = 0x20;
    *m_NandModeReg_p |= 0x100;
    m_StrobePinMask = 0xF0;
    m_StdPinMask = 0;
    // The CE-switch adapter has fixed strobe lines: CLE, ALE, WE and OE on A4 to A7, the four bits
    // of mask 0xF0. Other assignments raise error 32 and end the set-up before the latch lines are
    // lowered.
    if (we != PIN_A6 || oe != PIN_A7 || ale != PIN_A5 || cle != PIN_A4) {
      NAND_ERROR(32, nullptr);
      return;
    }
  } else {
    // The error has already been raised on false; no pin is configured then.
    if (!InitPinsStandard(we, oe, ale, cle)) return;
    // Puts the bus in its idle state: the latch enables are active high and start low, while CE,
    // WE and OE are active low and start high.
    m_flashapi_p->PinConfigure(ale, 1, PIN_LOW);
    m_flashapi_p->PinConfigure(cle, 1, PIN_LOW);
    m_flashapi_p->PinConfigure(ce, 1, PIN_HIGH);
    m_flashapi_p->PinConfigure(we, 4, PIN_HIGH);
    m_flashapi_p->PinConfigure(oe, 4, PIN_HIGH);
  }
  *m_CtrlReg_p &= ~(m_CLEMask | m_ALEMask);
}

// The strobe set-up of adapters without CE switch. An unsupported pin raises
// error 33 and leaves the rest of the set-up undone (false).
bool NANDHardwareAPI::InitPinsStandard(PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  // Dedicated strobe pins only mark a bit in m_StdPinMask, 0x1 for OE and 0x2 for WE. Strobes on
  // an address line need routing and are noted in m_StrobePinMask at the line's own bit, 27 for
  // OE.
  if (oe == PIN_OE_ALT || oe == PIN_OE) {
    m_StdPinMask |= 0x1;
  } else if (oe == PIN_A27) {
    // OE routing field: bits 27..16 of the frequency register become 0x800.
    *m_OscFreqReg_p = (*m_OscFreqReg_p & 0xF000FFFFu) | (0x800u << 16);
    m_StrobePinMask |= 0x8000000;
    *m_SM_STROBE_ROUTE_REG |= 0x400000;
  } else {
    NAND_ERROR(33, "unsupported setting for OE pin");
    return false;
  }

  // WE must be routed after OE. The OE step clears bits 27..16, which include WE's bit 24, whereas
  // the WE step clears only 25..16 and leaves OE's bit 27. With both routed, bits 27..16 read
  // 0x900.
  if (we == PIN_WE_ALT || we == PIN_WE) {
    m_StdPinMask |= 0x2;
  } else if (we == PIN_A26) {
    // WE routing field: bits 25..16 of the frequency register become 0x100.
    *m_OscFreqReg_p = (*m_OscFreqReg_p & 0xFC00FFFFu) | (0x100u << 16);
    m_StrobePinMask |= 0x4000000;
  } else {
    NAND_ERROR(33, "unsupported setting for WE pin");
    return false;
  }

  // Without the sequencer the processor toggles the latch lines itself, so any address pin from A0
  // to A31 will do and no routing is written.
  if (!m_bSpeedUpInstalled) {
    m_ALEMask = GetAdxRegValue(ale);
    if (!m_ALEMask) {
      NAND_ERROR(33, "unsupported setting for ALE pin");
      return false;
    }
    m_CLEMask = GetAdxRegValue(cle);
    if (!m_CLEMask) {
      NAND_ERROR(33, "unsupported setting for CLE pin");
      return false;
    }
    return true;
  }

  // The sequencer drives ALE and CLE only on the lines it can route.
  if (ale == PIN_A18) {
    m_ALEMask = 0x40000;
  } else if (ale == PIN_A28) {
    m_ALEMask = 0x10000000;
    *m_SM_STROBE_ROUTE_REG |= 0x2000000;
  } else if (ale == PIN_A30) {
    m_ALEMask = 0x40000000;
    *m_SM_STROBE_ROUTE_REG |= 0x20000000;
  } else {
    NAND_ERROR(33, "unsupported setting for ALE pin");
    return false;
  }
  // Latch lines count as strobes only on this sequencer path; the branch for standard FPGAs
  // returns before it.
  m_StrobePinMask |= m_ALEMask;

  if (cle == PIN_A17) {
    m_CLEMask = 0x20000;
  } else if (cle == PIN_A29) {
    m_CLEMask = 0x20000000;
    *m_SM_STROBE_ROUTE_REG |= 0xC000000;
  } else {
    NAND_ERROR(33, "unsupported setting for CLE pin");
    return false;
  }
  m_StrobePinMask |= m_CLEMask;
  return true;
}

// On CE-switch adapters the chip enables are bits 3..0 of the control register. Low selects just
// the active DUTs, so mask 0x3 clears bits 0 and 1, while high deselects all four. Other pins go
// to the host.
void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  if (m_bCeSwitch && pin == PIN_CE) {
    if (level == PIN_LOW)
      *m_CtrlReg_p &= ~(u32)(theLM_Phapi.ActiveDUTMaskGet() & 0xF);
    else if (level == PIN_HIGH)
      *m_CtrlReg_p |= 0xF;
    else
      NAND_ERROR(553, nullptr);
    return;
  }
  m_flashapi_p->HostPinSet(pin, level, 0, 0);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 dut_mask) {
  if (!IsDUTSpecificCESupported()) {
    NAND_ERROR(32, "assert failed: IsDUTSpecificCESupported()==true");
    return;
  }
  // Each pin owns four bits of the register, one per DUT: PIN_EXT3 with dut_mask 0x5 addresses 0x5
  // << 8 = 0x500. Bits of other pins keep their state.
  unsigned nibble;
  switch (pin) {
    case PIN_EXT1: nibble = 0; break;
    case PIN_EXT2: nibble = 1; break;
    case PIN_EXT3: nibble = 2; break;
    case PIN_EXT4: nibble = 3; break;
    case PIN_CE:
    case PIN_CE_ALT: nibble = 4; break;
    case PIN_26: nibble = 5; break;
    default:
      NAND_ERROR(39, nullptr);
      return;
  }
  // Only the four DUT bits belong to the pin's nibble.
  const u32 bits = (u32)(dut_mask & 0xF) << (4 * nibble);
  if (level == PIN_LOW)
    *m_SM_EXTPIN_REG &= ~bits;
  else if (level == PIN_HIGH)
    *m_SM_EXTPIN_REG |= bits;
  else
    NAND_ERROR(39, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
  if (!IsDUTSpecificCESupported()) {
    NAND_ERROR(32, "assert failed: IsDUTSpecificCESupported()==true");
    return;
  }
  // Disabling clears just the enable bit 0x4000; the levels in the extra-pin register stay as they
  // are.
  if (!on) {
    *m_ProgCtrlReg_p &= (u16)~0x4000;
    return;
  }
  // Each control bit selects the extra-pin nibble the adapter drives.
  static const struct {
    u16 ctrl_bit;
    u32 nibble;
  } kNibbles[] = {{0x4, 0xF0000}, {0x8, 0xF},      {0x10, 0xF0},
                  {0x20, 0xF00},  {0x40, 0xF000},  {0x8000, 0xF00000}};
  // Selected nibbles are set high and the others low before the enable bit is written, so the pins
  // have defined levels when it takes effect. Control bits 0x4 and 0x8 together give 0xF000F.
  const u16 ctrl = *m_ProgCtrlReg_p;
  u32 pins = 0;
  for (const auto& n : kNibbles)
    if (ctrl & n.ctrl_bit) pins |= n.nibble;
  *m_SM_EXTPIN_REG = pins;
  *m_ProgCtrlReg_p |= 0x4000;
}

// Does nothing without a CE switch. Both drive bits must be set before the port access; without
// drive, the port is read only for the bus cycle and the value is dropped.
void NANDHardwareAPI::SetDataPins(u16 value, bool drive) {
  if (!m_bCeSwitch) return;
  *m_CtrlReg_p |= kDataPinDrive;
  *m_OscReg_p |= kDataPinDrive;
  if (drive)
    *m_GangData_p = value;
  else
    (void)(u16)*m_GangData_p;
  *m_OscReg_p &= ~kDataPinDrive;
}

// The masks of SetCLE and SetALE come from InitPins, so it must run first; until then they are 0
// and these calls change no bit.
void NANDHardwareAPI::SetCLE(bool on) {
  if (on)
    *m_CtrlReg_p |= m_CLEMask;
  else
    *m_CtrlReg_p &= ~m_CLEMask;
}

void NANDHardwareAPI::SetALE(bool on) {
  if (on)
    *m_CtrlReg_p |= m_ALEMask;
  else
    *m_CtrlReg_p &= ~m_ALEMask;
}

// ---------------------------------------------------------------------------
// Bus cycles

void NANDHardwareAPI::AddrWriteSet(const u16 addr[4]) {
  // Gives each DUT its own address value in a single cycle: the values are loaded per socket, all
  // address-select bits are set, and one gang write under ALE latches them.
  for (int d = 0; d < 4; ++d) *m_SktAddrReg_p[d] = addr[d];
  // Kept so the caller's selection can be put back once the cycle is over.
  const u16 sel = *m_AddrSelReg_p;
  *m_AddrSelReg_p = 0xFFFF;
  SetALE(true);
  *m_GangData_p = 0;
  SetALE(false);
  *m_AddrSelReg_p = sel;
  for (int d = 0; d < 4; ++d) *m_SktAddrReg_p[d] = 0;
}

// One gang-port access per element, carried as one run of the bus.
void NANDHardwareAPI::DataWriteBuff8(const u8* buf, u32 count) { hw::WriteRun(m_GangData_p, buf, count, 1); }

void NANDHardwareAPI::DataWriteBuff16(const u8* buf, u32 count) { hw::WriteRun(m_GangData_p, buf, count, 2); }

// ---------------------------------------------------------------------------
// Processor-driven compare

// Per element: the compare value written, then the gang port read.
u16 NANDHardwareAPI::DataCompareBuff8(const u8* buf, u32 count) {
  return hw::CompareRun(m_CompValueReg_p, m_GangData_p, buf, count, 1);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u8* buf, u32 count) {
  return hw::CompareRun(m_CompValueReg_p, m_GangData_p, buf, count, 2);
}

u8 NANDHardwareAPI::DataCompareBuff8(const u8* buf, u32 count, int allowed, u32 out[4]) {
  return CompareTolerant<8>(buf, count, allowed, out);
}

u8 NANDHardwareAPI::DataCompareBuff16(const u8* buf, u32 count, int allowed, u32 out[4]) {
  return CompareTolerant<16>(buf, count, allowed, out);
}

// Bit-error tolerant compare over count elements of Bits bits. A DUT's data
// register is read only while the DUT differs and is not yet over allowed.
// The stored count saturates at 255: the engine judges a socket by out >> 24,
// and a wrapped count could fall back below the allowance.
template <int Bits>
u8 NANDHardwareAPI::CompareTolerant(const u8* buf, u32 count, int allowed, u32 out[4]) {
  // Local copies of the handles serve the lambda, which runs once for each element.
  const vu16_p cv = m_CompValueReg_p;
  const vu16_p gang = m_GangData_p;
  const u32 mask = Bits == 8 ? 0xFF : 0xFFFF;
  u32 errs[4] = {0, 0, 0, 0};
  u8 over = 0;
  auto one = [&](u32 i, u16 expected) {
    *cv = expected;
    // The port read has to follow the compare-value write, since its low four bits then tell which
    // DUTs differ. DUTs already over the allowance are masked out and cost no further reads.
    const u16 differ = (u16)(*gang & 0xF & ~over);
    if (!differ) return;
    for (int d = 0; d < 4; ++d) {
      if (!(differ & (1u << d))) continue;
      const u16 got = *m_DUTDataReg_p[d];
      errs[d] += BitCount((u32)(expected ^ got) & mask);
      // Exactly allowed wrong bits still pass. With allowed 1, expected 0xF0 and 0xF3 read at
      // element 5, two bits differ and out becomes 0x02000005: count on top, element index in the
      // low 24 bits. The signed comparison keeps a negative allowance from turning into a huge
      // limit.
      if ((long)errs[d] > (long)allowed) {
        over |= (u8)(1u << d);
        if (out) out[d] = i | SaturateCount(errs[d]) << 24;
      }
    }
  };
  // Loads four bytes at once when alignment and count permit. The big-endian load puts the lowest
  // address on top, so bytes 11 22 33 44 are compared in that order, just as in the loop below.
  if (Bits == 8 && Aligned4(buf) && (count & 3) == 0) {
    for (u32 i = 0; i < count; i += 4) {
      const u32 w = ld_be32(buf + i);
      one(i, (u16)(w >> 24));
      one(i + 1, (u16)((w >> 16) & 0xFF));
      one(i + 2, (u16)((w >> 8) & 0xFF));
      one(i + 3, (u16)(w & 0xFF));
    }
  } else {
    for (u32 i = 0; i < count; ++i)
      one(i, Bits == 8 ? (u16)buf[i] : ld_be16(buf + 2 * i));
  }
  // Bit d is set when DUT d+1 exceeded the allowance. Entries of out for the other DUTs are left
  // unwritten, so callers must go by this mask.
  return over;
}

// ---------------------------------------------------------------------------
// Bit-error statistics

u32 NANDHardwareAPI::GetBitErrStatus(u8 counts[][4], u16 main_bytes) {
  // The register carries one error count per byte, DUT 1 in the lowest. Its raw value is returned
  // on every path, including the early exits that leave counts untouched.
  const u32 reg = *m_SM_BITERR_REG;
  if (!m_ErrBitBuf_p || reg == 0 || m_ErrBitsPerSector == 0 || !counts) return reg;

  const u16 active = (u16)(theLM_Phapi.ActiveDUTMaskGet() & 0xF);
  // Sums the active DUTs only: 0x00000201 with mask 0x3 gives 1 + 2 = 3. This sum tells the record
  // loop when it has seen all the errors.
  u32 sum = 0;
  for (int d = 0; d < 4; ++d)
    if (active & (1u << d)) sum += (reg >> (8 * d)) & 0xFF;
  if (sum == 0) return reg;
  dbgprintf("dwErrBRegValue = 0x%X\n", (unsigned)reg);

  const u32 bytes_per_word = m_DataWidth == 16 ? 2 : 1;
  // A main area of 2048 bytes has 4 sectors, so counts needs at least 4 rows.
  const u32 sectors = main_bytes / 512u;
  u32 total = 0;
  // Stops once the records account for every bit in the sum, or at the record limit if they never
  // do.
  for (u32 r = 0; r < kMaxErrRecords && total < sum; ++r) {
    const u32 rec = m_ErrBitBuf_p[r];
    dbgprintf("ErrBRecord = 0x%X\n", (unsigned)rec);
    // The upper half of a record is a position in bus words, doubled on 16-bit devices to get
    // bytes; the lower half holds one 4-bit count per DUT.
    const u32 offset = (rec >> 16) * bytes_per_word;
    u32 sector;
    // Byte offset 2070 in a page with 2048 main bytes shows the difference: layout 1 takes it as
    // spare byte 22 and yields 22 / 16 = sector 1, the continuous layout yields 2070 / 528 =
    // sector 3.
    if (m_ErrBitSectorStruct == 1)
      sector = offset < main_bytes ? offset / 512u : (offset - main_bytes) / 16u;
    else
      sector = offset / 528u;
    // Guards the index into counts. A record outside the page still adds to total below, otherwise
    // the loop would run on past the last real record.
    const bool in_page = sector < sectors;
    if (!in_page)
      dbgprintf("GetBitErrStatus: record 0x%X lies outside the page's %u sectors, skipped\n",
                (unsigned)rec, (unsigned)sectors);
    for (int d = 0; d < 4; ++d) {
      const u32 n = (rec >> (4 * d)) & 0xF;
      if (!(active & (1u << d)) || n == 0) continue;
      total += n;
      // Adds to what the caller left in counts, so the array must be cleared beforehand unless
      // totals over several pages are wanted.
      if (in_page) counts[sector][d] = (u8)SaturateCount(counts[sector][d] + n);
    }
  }
  return reg;
}

// ---------------------------------------------------------------------------
// Self-tests

void NANDHardwareAPI::FPGARegisterTest() {
  dbgprintf("FPGARegisterTest\n");
  // Compare value, socket address 1-4, address select, auxiliary register.
  const vu16_p regs[7] = {m_CompValueReg_p, m_SktAddrReg_p[0], m_SktAddrReg_p[1], m_SktAddrReg_p[2],
                          m_SktAddrReg_p[3], m_AddrSelReg_p,   m_AuxReg_p};
  u16 saved[7];
  // The test overwrites live registers, so their contents are saved and written back before any
  // error is raised, as the raise may not return.
  for (int k = 0; k < 7; ++k) saved[k] = *regs[k];

  int code = 0;
  for (int pass = 0; pass < 1000; ++pass) {
    // All seven registers are written before the first is read back. Their patterns always differ,
    // so two registers that share storage show up as a mismatch. The highest index is 3 + 6 = 9,
    // inside the 11 patterns.
    for (int k = 0; k < 4; ++k) {
      for (int r = 0; r < 7; ++r) *regs[r] = s_RegTestPattern[k + r];
      for (int r = 0; r < 7; ++r) {
        const u16 mask = r == 6 ? 0x00FF : 0xFFFF;  // the auxiliary register holds 8 bits
        // The code names the register, 1 for the compare value up to 7 for the auxiliary register.
        // Testing goes on after a mismatch, so the last one found is reported.
        if ((u16)(*regs[r] ^ s_RegTestPattern[k + r]) & mask) code = r + 1;
      }
    }
    // Every pattern advances by one per pass and wraps at 16 bits. Equal steps keep them distinct
    // from one another.
    for (u16& p : s_RegTestPattern) ++p;
  }

  for (int k = 0; k < 7; ++k) *regs[k] = saved[k];
  if (code) {
    char text[64];
    std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d", code);
    NAND_ERROR(32, text);
    return;
  }
  // The memory windows are tested only after the registers have passed.
  FPGATest_BRAM();
}

// Write and read-back passes: word j of a window gets j * pass.
// Returns false at the first mismatch, with its code.
bool NANDHardwareAPI::BRAMWritePasses(u32& code) {
  const bool sb = m_SBRevision != 0;
  // Window 3 is tested separately from revision 4 on, and never on Super-Boost parts, whose window
  // 1 test already covers its range.
  const bool win3 = !sb && m_FPGARevision >= 4;
  const vu32_p w1 = m_FPGA_BRAM_p;
  const vu32_p w3 = m_FPGA_BRAM3_p;
  const u32 words1 = sb ? kSBBRAMWords : kBRAMWords;
  // Window 3 uses the multiplier i + 1, so it differs from window 1 in the same pass: word 1 holds
  // 0 in one and 1 in the other on the first pass. Both are written before either is read, which
  // exposes overlapping windows.
  for (u32 i = 0; i < 1000; ++i) {
    for (u32 j = 0; j < words1; ++j) w1[j] = j * i;
    if (win3)
      for (u32 j = 0; j < kBRAMWords; ++j) w3[j] = j * (i + 1);
    for (u32 j = 0; j < words1; ++j)
      if (w1[j] != j * i) {
        code = sb ? 2 : 1;
        return false;
      }
    if (win3)
      for (u32 j = 0; j < kBRAMWords; ++j)
        if (w3[j] != j * (i + 1)) {
          code = 2;
          return false;
        }
  }
  return true;
}

// Copy passes: the buffer's words go to the windows and are compared, then
// the buffer moves on by a pseudo-random number.
void NANDHardwareAPI::BRAMCopyPasses(u8* buf, u32 words, u32& code) {
  const bool sb = m_SBRevision != 0;
  const bool win3 = !sb && m_FPGARevision >= 4;
  // first is the starting word in the buffer, count the window's size, and code what is reported
  // if it fails.
  struct Window {
    vu32_p ram;
    u32 first, count, code;
  };
  Window windows[3];
  int n = 0;
  if (sb) {
    windows[n++] = {m_FPGA_BRAM_p, 0, kSBBRAMWords, 3};
  } else {
    windows[n++] = {m_FPGA_BRAM_p, 0, kBRAMWords, 50};
    windows[n++] = {m_FPGA_BRAM2_p, 0, kBRAM2Words, 51};
    // Takes the second half of the buffer, words 2048 to 4095, while window 2 shares its 16 words
    // with the start of window 1.
    if (win3) windows[n++] = {m_FPGA_BRAM3_p, kBRAMWords, kBRAMWords, 52};
  }
  for (u32 r = 0; r < 100 && code == 0; ++r) {
    for (int w = 0; w < n; ++w)
      for (u32 j = 0; j < windows[w].count; ++j)
        windows[w].ram[j] = ld_be32(buf + 4 * (windows[w].first + j));
    // The break leaves only the word loop; the non-zero code then ends both this loop and the
    // outer one, so the first failing window is the one reported.
    for (int w = 0; w < n && code == 0; ++w)
      for (u32 j = 0; j < windows[w].count; ++j)
        if (windows[w].ram[j] != ld_be32(buf + 4 * (windows[w].first + j))) {
          code = windows[w].code;
          break;
        }
    // One step is added to every word, with 32-bit wrap, so each round tests new values while the
    // words keep their differences.
    const u32 step = (u32)std::rand();
    for (u32 j = 0; j < words; ++j) st_be32(buf + 4 * j, ld_be32(buf + 4 * j) + step);
  }
}

void NANDHardwareAPI::FPGATest_BRAM() {
  dbgprintf("FPGATest_BRAM\n");
  const bool sb = m_SBRevision != 0;
  const bool win3 = !sb && m_FPGARevision >= 4;
  // The Super-Boost copy pass moves 4608 words, so its buffer holds as many.
  const u32 words = sb ? kSBBRAMWords : 2 * kBRAMWords;
  // Takes 4608 * 4 = 18432 bytes for Super-Boost and 4096 * 4 = 16384 otherwise. The write passes
  // need no buffer and run even if none is obtained.
  u8* buf = static_cast<u8*>(m_flashapi_p->MemAlloc(words * 4));
  if (buf)
    for (u32 j = 0; j < words; ++j) st_be32(buf + 4 * j, kCopyPattern[j % kCopyPatternWords]);

  u32 code = 0;
  if (BRAMWritePasses(code)) {
    if (buf)
      BRAMCopyPasses(buf, words, code);
    else
      dbgprintf("FPGATest_BRAM: no buffer, copy passes skipped\n");
  }

  const u32 words1 = sb ? kSBBRAMWords : kBRAMWords;
  // The windows are zeroed and the buffer is released whether or not the test passed, and ahead of
  // the error, because nothing after a raise is sure to run.
  for (u32 j = 0; j < words1; ++j) m_FPGA_BRAM_p[j] = 0;
  if (!sb)
    for (u32 j = 0; j < kBRAM2Words; ++j) m_FPGA_BRAM2_p[j] = 0;
  if (win3)
    for (u32 j = 0; j < kBRAMWords; ++j) m_FPGA_BRAM3_p[j] = 0;
  if (buf) m_flashapi_p->MemFree(buf);

  if (code) {
    char text[64];
    std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %u", (unsigned)code);
    NAND_ERROR(32, text);
  }
}

// ---------------------------------------------------------------------------
// Hardware defaults, sequencer reset and switch masks

void NANDHardwareAPI::RestoreHWDefaults() {
  // An object that was never initialised changed nothing and has no handles.
  if (!m_flashapi_p) return;
  // Undoes the settings InitPins makes for CE-switch adapters; on the other adapters these bits
  // are simply cleared again.
  theLM_Phapi.SetNandLegacyMode(false);
  theLM_Phapi.SetFPGAAccessWS(-1);
  m_flashapi_p->PinModeSet(0);
  if (m_NandModeReg_p) *m_NandModeReg_p &= (u16)~0x100;
  // The switch masks come first because resetting them also writes the control register, while
  // SM_Clear has to finish with that register at zero and check it.
  if (m_bSpeedUpInstalled && m_SM_CTRL_REG) {
    SM_ResetSwitchMask();
    SM_Clear();
  }
}

void NANDHardwareAPI::SM_Clear() {
  *m_SM_CTRL_REG |= SM_CTRL_RESET;
  // Hold the reset for one count of the processor's free-running timer. The
  // bound only keeps a dead timer from hanging the programmer.
  const vu16_p timer = hw::At<u16>(kCpuTimer);
  const u16 t0 = *timer;
  // Leaves as soon as the timer value changes, or after 65536 reads.
  for (u32 n = 0; n < 0x10000 && *timer == t0; ++n) {
  }
  *m_SM_CTRL_REG = 0;
  *m_SM_START_ADDR_REG = 0;

  // Read once so that both tests judge the same value. The checks run from busy to the leftover
  // results and only the first that fails is raised; the busy bit would also satisfy the second
  // test, hence the order.
  const u32 ctrl = *m_SM_CTRL_REG;
  if (ctrl & SM_CTRL_BUSY)
    NAND_ERROR(32, "Clear: SM busy fail");
  else if (ctrl != 0)
    NAND_ERROR(32, "Clear: SM reset failed");
  else if (*m_SM_COMP_Q_REG != 0)
    NAND_ERROR(32, "Clear: Compare result reset failed");
  else if (*m_SM_BITERR_REG != 0)
    NAND_ERROR(32, "Clear: BitError result reset failed");
}

// Besides the masks, returns the data input and the BRAM multiplexer to their 0 settings, so no
// routing from an earlier sequence remains.
void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (const vu32_p& r : m_SM_SWITCH_MASK_REG) *r = 0;
  SB_DataInputSel(0);
  SB_SetBRAM_Mux(0);
}

// Changes one control bit and keeps the rest; a value other than 0 or 1 raises error 32 with the
// register untouched.
void NANDHardwareAPI::SB_DataInputSel(int s) {
  if (s == 0)
    *m_SM_CTRL_REG &= ~SM_CTRL_DATA_INPUT;
  else if (s == 1)
    *m_SM_CTRL_REG |= SM_CTRL_DATA_INPUT;
  else
    NAND_ERROR(32, "assert failed: false");
}

// The selection sits in bits 31..30, and the other bits are preserved: 2 sets bit 31, 0 clears
// both. An unsupported value is written as 0 before the error is raised.
void NANDHardwareAPI::SB_SetBRAM_Mux(int m) {
  u32 v = *m_MS_CTRL_REG & 0x3FFFFFFFu;
  if (m == 2) v |= 0x80000000u;
  *m_MS_CTRL_REG = v;
  if (m != 0 && m != 2) NAND_ERROR(32, "assert failed: false");
}
