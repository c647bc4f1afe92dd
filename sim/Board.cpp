/*
 * Sets up the chip-select registers for the configured board type, maps them and four more
 * registers on the bus, and then serves the bus's reads and writes of them. The constructor hands
 * the bus a pointer to this object as handler, so the board must live as long as the bus may call
 * it. Ids run BR, OR, then the single registers, and both accessors decode by comparing against
 * those bounds in that order.
 */
#include "sim/Board.h"

#include "sim/Clock.h"
#include "sim/Trace.h"

namespace sim {

Board::Board(Bus& bus, const BoardConfig& c, Trace* trace) : m_trace(trace) {
  // The default of 3 wait states gives 0xFFC00030.
  u32 fpga_or = 0xFFC00000u | (u32)c.wait_states << 4;
  switch (c.type) {
    case 1:
      m_br[0] = 0xFE000001u;
      m_br[3] = 0xFA400001u;
      m_or[3] = fpga_or | (c.or_patch_bit ? 0x8000u : 0u);
      break;
    case 2:
      m_br[0] = 0xFA400001u;
      m_or[0] = fpga_or;
      m_br[3] = 0xFB000001u;
      break;
    default:
      m_br[0] = 0xFE000001u;
      m_br[3] = 0xFB000001u;
      break;
  }
  for (u32 i = 0; i < 8; ++i) {
    bus.MapRegister(kImmr + 0x100 + 8 * i, 32, this, BR0 + i, "BR" + std::to_string(i));
    bus.MapRegister(kImmr + 0x104 + 8 * i, 32, this, OR0 + i, "OR" + std::to_string(i));
  }
  bus.MapRegister(kTimer, 16, this, TIMER, "timer");
  bus.MapRegister(kSocket, 16, this, SOCKET, "socket register");
  bus.MapRegister(kControl, 16, this, CONTROL, "programmer control");
  bus.MapRegister(kScope, 16, this, SCOPE, "scope pin");
}

u32 Board::RegRead(u32 id) {
  if (id < OR0) return m_br[id];
  if (id < TIMER) return m_or[id - OR0];
  switch (id) {
    // The timer steps once per 4 ticks, so it wraps to 0 after 262144 ticks.
    case TIMER: return (u32)((Clock::Now() / 4) & 0xFFFF);
    case SOCKET: return m_socket;
    case CONTROL: return m_control;
    default: return m_scope;
  }
}

void Board::RegWrite(u32 id, u32 v) {
  if (id < TIMER) {
    (id < OR0 ? m_br[id] : m_or[id - OR0]) = v;
    m_history.push_back(McWrite{Clock::Now(), (int)id, v});
    return;
  }
  switch (id) {
    case TIMER: break;  // the counter runs on its own
    case SOCKET: m_socket = (u16)v; break;
    case CONTROL: m_control = (u16)v; break;
    default:
      // The XOR passes only a change of bit 0x80 to the trace, so m_scope must keep its old value
      // until after this test.
      if (((m_scope ^ v) & 0x80) && m_trace && m_trace->On())
        m_trace->Scope((v & 0x80) != 0);
      m_scope = (u16)v;
      break;
  }
}

}  // namespace sim
