// The controller board around the FPGA: the MPC8xx memory controller's chip
// selects (BR0..7, OR0..7), its free-running 16-bit timer, and the programmer's
// socket, control and scope-pin registers.
#pragma once
#include <vector>

#include "sim/AddressMap.h"
#include "sim/Bus.h"

namespace sim {

class Trace;

struct BoardConfig {
  int type = 1;              // 1: FPGA on CS3, 2: FPGA on CS0, 0: no FPGA chip select
  int wait_states = 3;       // bits 7..4 of the FPGA's option register
  bool or_patch_bit = false; // type 1: OR3 also has 0x8000 set
};

class Board : public RegisterHandler {
 public:
  static constexpr u32 kImmr = 0xFA200000u;
  static constexpr u32 kTimer = 0xFA20099Cu;
  static constexpr u32 kSocket = addr::kSocketReg;
  static constexpr u32 kControl = addr::kProgCtrlReg;
  static constexpr u32 kScope = addr::kScopePinReg;

  // Socket register fields.
  static constexpr u16 kDutMask = 0xF000;
  static constexpr u16 kByteSwap = 0x0800;
  static constexpr u16 kReadIndex = 0x0300;
  static constexpr u16 kSingleSocket = 0x0200;  // in the control register

  Board(Bus& bus, const BoardConfig& c, Trace* trace);

  u32 Br(int i) const { return m_br[i]; }
  u32 Or(int i) const { return m_or[i]; }
  struct McWrite {
    u64 tick;
    int reg;       // 0..7 BR, 8..15 OR
    u32 value;
  };
  const std::vector<McWrite>& McHistory() const { return m_history; }

  u16 SocketReg() const { return m_socket; }
  void SetSocketReg(u16 v) { m_socket = v; }
  u8 DutMask() const { return (u8)(m_socket >> 12); }   // bit d = DUT d+1
  bool ByteSwap() const { return (m_socket & kByteSwap) != 0; }
  int ReadIndex() const { return (m_socket >> 8) & 3; }
  u16 Control() const { return m_control; }
  void SetControl(u16 v) { m_control = v; }
  u16 Scope() const { return m_scope; }

  u32 RegRead(u32 id) override;
  void RegWrite(u32 id, u32 value) override;

 private:
  enum : u32 { BR0 = 0, OR0 = 8, TIMER = 16, SOCKET, CONTROL, SCOPE };
  u32 m_br[8] = {}, m_or[8] = {};
  std::vector<McWrite> m_history;
  u16 m_socket = 0, m_control = 0, m_scope = 0;
  Trace* m_trace;
};

}  // namespace sim
