// The simulated programmer, assembled from a Config: the processor bus
// (installed as the module's hw::Bus for the programmer's lifetime), the
// board, the FPGA, four sockets, the trace, and the simulated host, to which
// the programmer attaches itself as the hardware behind the host's calls.
// One per process at a time.
#pragma once
#include <array>
#include <map>
#include <memory>

#include "sim/Board.h"
#include "sim/Bus.h"
#include "sim/Config.h"
#include "sim/Fpga.h"
#include "sim/Host.h"
#include "sim/HostHardware.h"
#include "sim/Socket.h"
#include "sim/Trace.h"

namespace sim {

class Programmer : public HostHardware {
 public:
  explicit Programmer(const Config& c = Config::Default());
  ~Programmer() override;
  Programmer(const Programmer&) = delete;
  Programmer& operator=(const Programmer&) = delete;

  const Config& GetConfig() const { return m_cfg; }
  // The DUT the single-socket read mode selects from now on (-1: the lowest
  // active one), as the adapter's read_dut.
  void SetReadDut(int dut) { m_cfg.adapter.read_dut = dut; }
  Bus& GetBus() { return m_bus; }
  Board& GetBoard() { return *m_board; }
  Fpga& GetFpga() { return *m_fpga; }
  Trace& GetTrace() { return m_trace; }
  Host& GetHost() { return *m_host; }
  Socket& GetSocket(int dut) { return m_sockets[dut]; }
  // The device in socket dut (0..3), null when the socket is empty.
  NandDevice* Device(int dut) { return m_sockets[dut].device.get(); }

  // For tests that drive the ports directly: every device powered, I/O on.
  void PowerSockets();
  bool ReadModeOn() const { return m_read_mode_saved; }
  // Last level the host drove on a pin (-1: never driven).
  int PinLevel(u32 pin) const {
    auto it = m_pins.find(pin);
    return it == m_pins.end() ? -1 : (int)it->second;
  }

  // HostHardware
  void SuppliesApply(u16 a, u16 b, u16 c) override;
  void HostPinSet(u32 pin, u32 level, u32 arg3, u32 arg4) override;
  void PinConfigure(u32, u32, u32) override {}
  void ControlPinsDeclare(u32, u32, u32, u32, u32) override {}
  void PinModeSet(u32) override {}
  void ReadModeSet(int mode) override;
  void DeviceIoEnable(bool on) override;
  void BadBlockMemOp(bool) override {}
  void SocketStatesChanged(u8 active_mask) override;
  StreamUnit* Stream() override { return m_fpga->GetStream(); }

 private:
  void SetDutMask(u8 mask);

  Config m_cfg;
  Bus m_bus;
  Trace m_trace;
  std::array<Socket, 4> m_sockets;
  std::unique_ptr<Board> m_board;
  std::unique_ptr<Fpga> m_fpga;
  std::unique_ptr<Host> m_host;
  u8 m_active = 0;             // ACTIVE sockets as the host last said
  bool m_read_mode_saved = false;
  u8 m_saved_mask = 0;
  std::map<u32, u32> m_pins;
};

}  // namespace sim
