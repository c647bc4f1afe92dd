// What the simulated host's calls with hardware effects act on. The host
// records every such call and then, when hardware is attached, forwards it
// here; sim::Programmer implements this for the simulated board.
//
// Sockets: bit d of a mask is internal socket d (DUT d+1, socket register bit
// 12 + d); host socket k (1..4) is internal socket 4 - k.
#pragma once
#include "platform/types.h"

namespace sim {

class StreamUnit;

class HostHardware {
 public:
  virtual ~HostHardware() {}

  // A supply series was applied: the three levels (host units, 0 = off) that
  // are now latched. Pending levels of calls without apply are not passed.
  virtual void SuppliesApply(u16 a, u16 b, u16 c) = 0;
  // Pins and levels are passed as the module gave them (PIN_NAME_E codes and
  // PIN_LEVEL_E levels), unchecked.
  virtual void HostPinSet(u32 pin, u32 level, u32 arg3, u32 arg4) = 0;
  virtual void PinConfigure(u32 pin, u32 mode, u32 idle_level) = 0;
  virtual void ControlPinsDeclare(u32 count, u32 we, u32 oe, u32 ale, u32 cle) = 0;
  virtual void PinModeSet(u32 mode) = 0;
  // 2: single-socket read mode on; 1: off (the host also switches it off at
  // the end of every operation that left it on).
  virtual void ReadModeSet(int mode) = 0;
  virtual void DeviceIoEnable(bool on) = 0;
  virtual void BadBlockMemOp(bool on) = 0;
  // The set of ACTIVE sockets, given at attach time and on every change.
  virtual void SocketStatesChanged(u8 active_mask) = 0;
  // The mass-storage streaming unit the host's stream feeds; null when the
  // FPGA has none.
  virtual StreamUnit* Stream() { return nullptr; }
};

}  // namespace sim
