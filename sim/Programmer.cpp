/*
 * Assembles the simulated programmer from its configuration and turns host calls into hardware
 * state. Supply and pin calls reach the devices in the sockets, address pins go to the FPGA
 * control register, and socket masks and read mode go to the board registers. The DUT mask is
 * shared by the last two, so read mode saves it on entry and puts it back on exit.
 */
#include "sim/Programmer.h"

#include <stdexcept>

#include "sim/Checker.h"

namespace sim {

namespace {
Programmer* s_current = nullptr;

std::string Num(u32 v) { return std::to_string(v); }
}  // namespace

Programmer::Programmer(const Config& c) : m_cfg(c) {
  m_cfg.Validate();
  // Throws before s_current is touched; the destructor does not run for a failed constructor, so
  // the existing programmer stays registered.
  if (s_current) throw std::logic_error("sim::Programmer: only one programmer at a time");
  for (int d = 0; d < 4; ++d) {
    const SocketConfig& s = m_cfg.sockets[d];
    // An absent socket keeps a null device, which the methods below test for.
    if (!s.present) continue;
    m_sockets[d].device = std::make_unique<NandDevice>(s.geometry, s.timing);
    for (const FactoryBadBlock& b : s.factory_bad) m_sockets[d].device->DeclareFactoryBad(b);
    for (const auto& f : s.faults) m_sockets[d].device->AddFault(f);
  }
  m_bus.SetTrace(&m_trace);
  m_board = std::make_unique<Board>(m_bus, m_cfg.board, &m_trace);
  m_fpga = std::make_unique<Fpga>(m_bus, *m_board, m_sockets, m_cfg.fpga, m_cfg.adapter, m_trace);
  m_bus.Install();
  s_current = this;
  m_host = std::make_unique<Host>(m_cfg.host);
  m_host->AttachHardware(this);
}

Programmer::~Programmer() {
  if (m_host) {
    // The job ends while the hardware is still attached; the host is then detached and destroyed
    // before the bus is uninstalled.
    m_host->EndJob();
    m_host->AttachHardware(nullptr);
    m_host.reset();
  }
  m_bus.Uninstall();
  s_current = nullptr;
}

// Powers the devices without a voltage check; the next SuppliesApply decides again from supply A.
void Programmer::PowerSockets() {
  for (Socket& s : m_sockets) {
    if (s.device) s.device->SetPower(true);
    s.io_enabled = true;
  }
}

// A device is powered while supply A (VCC) is latched inside its range.
void Programmer::SuppliesApply(u16 a, u16, u16) {
  for (int d = 0; d < 4; ++d) {
    NandDevice* dev = Device(d);
    if (!dev) continue;
    const NandGeometry& g = dev->Geometry();
    // Both limits count as inside. With 270..360, 330 powers the device, 500 is recorded and
    // leaves it off, and 0 is a plain switch-off with no record.
    bool in_range = a >= g.vcc_min && a <= g.vcc_max;
    if (a != 0 && !in_range)
      checker::Record("programmer", "VCC out of range",
                      "DUT " + Num(d + 1) + ": " + Num(a) + " outside " + Num(g.vcc_min) + ".." + Num(g.vcc_max));
    dev->SetPower(a != 0 && in_range);
  }
}

void Programmer::HostPinSet(u32 pin, u32 level, u32, u32) {
  if (level > 1) {
    checker::Record("programmer", "pin level", "pin " + Num(pin) + " level " + Num(level));
    return;
  }
  m_pins[pin] = level;
  bool high = level == 1;
  if (pin >= PIN_A0 && pin <= PIN_A31) {
    // Each address pin is one bit of the control register: PIN_A0 + 5 changes only 0x20 and keeps
    // the other lines.
    u32 bit = 1u << (pin - PIN_A0);
    u32 c = m_fpga->ControlReg();
    m_fpga->SetControlReg(high ? (c | bit) : (c & ~bit));
    return;
  }
  // WP and chip enables are common to all sockets, so a change reaches every device present.
  for (Socket& s : m_sockets) {
    if (!s.device) continue;
    if (pin == PIN_WP)
      s.device->SetWp(high);
    else
      s.device->SetCe(pin, high);  // PIN_CE, PIN_CE_ALT: the matching die; other pins reach no die
  }
}

void Programmer::SetDutMask(u8 mask) {
  Board& b = *m_board;
  // The mask sits in bits 12 to 15, so mask 5 becomes 0x5000; the other register bits are kept.
  b.SetSocketReg((u16)((b.SocketReg() & ~Board::kDutMask) | (mask & 0xF) << 12));
}

void Programmer::SocketStatesChanged(u8 active_mask) {
  m_active = active_mask & 0xF;
  // Writing the mask now would undo the single-DUT selection of read mode.
  if (m_read_mode_saved)
    m_saved_mask = m_active;  // applies when read mode ends
  else
    SetDutMask(m_active);
}

void Programmer::ReadModeSet(int mode) {
  Board& b = *m_board;
  if (mode == 2) {
    // A repeated mode 2 must not save again, since the register then holds the single-DUT mask and
    // the real one would be lost.
    if (!m_read_mode_saved) {
      m_saved_mask = b.DutMask();
      m_read_mode_saved = true;
    }
    // The configured DUT, else the lowest-numbered active one (none active: none enabled).
    int dut = m_cfg.adapter.read_dut;
    if (dut < 0)
      for (dut = 0; dut < 4 && !(m_saved_mask & (1u << dut)); ++dut) {
      }
    // With saved mask 0xC the search stops at DUT 2: enable 0x4000, read index 0x200. With no
    // active DUT it ends at 4, which enables none and uses index 0.
    u32 enable = dut < 4 ? 0x1000u << dut : 0;
    if (dut == 4) dut = 0;
    b.SetControl((u16)(b.Control() | Board::kSingleSocket));
    b.SetSocketReg((u16)((b.SocketReg() & ~(Board::kDutMask | Board::kReadIndex)) | enable | (u32)dut << 8));
    return;
  }
  if (mode == 1) {
    // Without a preceding mode 2 there is no saved mask to restore.
    if (!m_read_mode_saved) return;
    m_read_mode_saved = false;
    SetDutMask(m_saved_mask);
    b.SetControl((u16)(b.Control() & ~Board::kSingleSocket));
    return;
  }
  checker::Record("programmer", "read mode", "ReadModeSet(" + std::to_string(mode) + ")");
}

void Programmer::DeviceIoEnable(bool on) {
  for (Socket& s : m_sockets) s.io_enabled = on;
}

}  // namespace sim
