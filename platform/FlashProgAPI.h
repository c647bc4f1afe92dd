// The host programmer firmware's programming interface, as the module sees it.
// The host hands one object over in the start-up handshake; the module calls
// only its virtual operations, synchronously. ProgAPI is the base the host
// hands over and FlashProgAPI the flash view of the same object.
#pragma once
#include <string>

#include "frame/AlgorithmTypes.h"
#include "frame/DevRecords.h"
#include "platform/hwreg.h"
#include "platform/types.h"

// The host's per-block job maps.
enum BLOCK_MAP_E {
  BLOCK_MAP_ERASE = 0,    // blocks the erase loops visit
  BLOCK_MAP_PROGRAM = 1   // blocks the program, verify and blank-check loops visit
};

enum SOCKET_STATE_E {
  SOCKET_STATE_ACTIVE = 1,
  SOCKET_STATE_DISABLED = 4
};

enum OPTION_FLAG_E {
  OPTION_FLAG_BYTE_ORDER = 8
};

enum SYSTEM_STRING_E {
  SYSTEM_STRING_IMAGE_SIZE = 18,  // the image size in bytes, decimal text
  SYSTEM_STRING_RESERVED_19 = 19  // asked for at initialisation; not used
};

// Hardware resources the host hands out by number (HwResourceGet).
enum HW_RES_E {
  HW_RES_SKT_ADDR_1 = 0,      // 16-bit socket address registers 1-4
  HW_RES_SKT_ADDR_2 = 1,
  HW_RES_SKT_ADDR_3 = 2,
  HW_RES_SKT_ADDR_4 = 3,
  HW_RES_FPGA_CTRL = 4,       // 32-bit FPGA control register (address lines)
  HW_RES_PROG_CTRL = 5,       // 16-bit programmer control register
  HW_RES_SOCKET_REG = 6,      // 16-bit socket register
  HW_RES_ADDR_SELECT = 7,     // 16-bit address select register
  HW_RES_OSC = 8,             // 32-bit oscillator register
  HW_RES_AUX = 9,             // 16-bit auxiliary register
  HW_RES_UNUSED_10 = 10,
  HW_RES_UNUSED_11 = 11,
  HW_RES_FPGA_VERSION = 12,   // 32-bit FPGA version register
  HW_RES_DUT_DATA_1 = 13,     // 16-bit DUT data registers 1-4
  HW_RES_DUT_DATA_2 = 14,
  HW_RES_DUT_DATA_3 = 15,
  HW_RES_DUT_DATA_4 = 16,
  HW_RES_UNUSED_17 = 17,
  HW_RES_UNUSED_18 = 18,
  HW_RES_UNUSED_19 = 19,
  HW_RES_UNUSED_20 = 20,
  HW_RES_OSC_FREQ = 21,       // 32-bit oscillator frequency register
  HW_RES_UNUSED_22 = 22,
  HW_RES_UNUSED_23 = 23,
  HW_RES_UNUSED_24 = 24,
  HW_RES_UNUSED_25 = 25,
  HW_RES_NAND_MODE = 26       // 16-bit NAND mode register
};

// The host's record of the running operation (CurrentOpGet).
struct HostOpRecord {
  u32 op;  // AlgorithmTypes::DEV_OP_E
};

// What ErrorRaise throws. Not derived from std::exception on purpose, so that
// no generic handler swallows it; code that must survive a raised error
// catches it by name.
struct HostError {
  u32 code;
  u16 line;
  std::string file, text;
  bool has_text;
};

class ProgAPI {
 public:
  virtual ~ProgAPI() {}

  // Supply levels in host units, 0 = off; apply is 1 on the last call of a
  // series, which makes the pending levels take effect.
  virtual void SupplyASet(u16 level, bool apply) = 0;
  virtual void SupplyBSet(u16 level, bool apply) = 0;
  virtual void SupplyCSet(u16 level, bool apply) = 0;
  // Drives a pin; the module passes 0, 0 for the last two.
  virtual void HostPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u32 arg3, u32 arg4) = 0;
  // Nonzero: the user asked to stop.
  virtual int SystemEventCheck() = 0;
  virtual void PinConfigure(PIN_NAME_E pin, u32 mode, PIN_LEVEL_E idle) = 0;
  virtual void DelayA(u32 count) = 0;
  virtual void DelayB(u32 count) = 0;
  virtual u32 ParamAGet() = 0;
  virtual vu16_p GangSocketBaseGet() = 0;
  virtual vu16_p SingleSocketBaseGet() = 0;
  virtual vu16_p CompareValueRegGet() = 0;
  virtual vu16_p CompareMaskRegGet() = 0;
  virtual const char* SystemStringGet(SYSTEM_STRING_E id) = 0;
  // Nonzero = the job option is set.
  virtual int OptionFlagGet(OPTION_FLAG_E option) = 0;
  virtual void ControlPinsDeclare(u32 count, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                                  PIN_NAME_E cle) = 0;
  // Marks the sockets of the mask failed (bit s = socket s); returns the
  // number of sockets left in the job, 0 = none.
  virtual int SocketsFail(AlgorithmTypes::DEV_OP_E op, u8 mask, u32 address, u16 value) = 0;
  virtual bool BlockFlagGet(BLOCK_MAP_E map, u32 block) = 0;
  virtual void BlockFlagSet(BLOCK_MAP_E map, u32 block, bool selected) = 0;
  virtual void PinModeSet(u32 mode) = 0;
  // Host memory, not cleared; null on failure.
  virtual void* MemAlloc(u32 bytes) = 0;
  virtual void MemFree(void* p) = 0;
  // True and *value set when the setting exists; false leaves *value as it was.
  virtual bool SpecialFeatureGet(const char* name, u32* value) = 0;
  // True and *text set when the text setting exists; the text is host memory
  // that the caller may give back with MemFree.
  virtual bool SpecialFeatureTextGet(const char* name, const char** text) = 0;
  // Appends one line to the job's event log.
  virtual void EventLogPost(const char* line) = 0;
  virtual bool PinAvailable(PIN_NAME_E pin) = 0;
  // Raises the job's error and ends the operation: the host throws HostError.
  // Callers keep a fallback for a host that returns.
  virtual void ErrorRaise(u32 code, u16 line, const char* file, const char* text) = 0;
  // Socket 1..4.
  virtual void SocketStateSet(SOCKET_STATE_E state, u8 socket) = 0;
  virtual const HostOpRecord* CurrentOpGet() = 0;
  // Socket 1..4; 1 = active, anything else inactive.
  virtual int SocketStateGet(u16 socket) = 0;
  // *out = the host's scratch buffer; returns its size in bytes.
  virtual u32 WorkSpaceGet(u8** out) = 0;
  // Copies len image bytes from offset off to *dst; returns the bytes copied
  // (fewer than asked = failure).
  virtual u32 ImageBufGet(u32 off, u8** dst, u32 len) = 0;
  virtual void ReadModeSet(int mode) = 0;
  // The bus address of a resource; the caller makes a handle of its width.
  virtual hw::BusAddr HwResourceGet(HW_RES_E res) = 0;
  virtual void BadBlockMemOp(bool on) = 0;
  virtual void DeviceIoEnable(bool on) = 0;
  // Commits the preceding BlockFlagSet calls.
  virtual void BlockFlagsApply() = 0;
  // 1 = program job.
  virtual int JobTypeGet() = 0;
  // Mass-storage streaming control; 0 = failure.
  virtual int MassStorageOp(int op, u64* state, u64* position, u64* extra) = 0;
};

class FlashProgAPI : public ProgAPI {};
