/*
 * Appends time-stamped records to three lists that share one cap; past it a record is only counted
 * as dropped. The recorders do not test On() themselves, so a caller that skips the test also
 * records into a stopped trace.
 */
#include "sim/Trace.h"

#include "sim/Clock.h"

namespace sim {

// Keeps earlier records; call Clear first for an empty trace.
void Trace::Start(const TraceFilter& f) {
  m_filter = f;
  m_on = true;
}

// Leaves the filter and the on/off state alone.
void Trace::Clear() {
  m_cycles.clear();
  m_regs.clear();
  m_scope.clear();
  m_dropped = 0;
}

void Trace::Cycle(u8 dut, CycleKind kind, u16 value, bool masked, u16 seq) {
  if (!m_filter.cycles || !(m_filter.duts & (1u << dut))) return;
  if (m_cycles.size() >= m_filter.cap) {
    ++m_dropped;
    return;
  }
  m_cycles.push_back(NandCycle{Clock::Now(), dut, kind, value, masked, seq});
}

void Trace::Register(u32 addr, u8 width, bool write, u32 value) {
  if (!m_filter.registers || addr < m_filter.reg_lo || addr > m_filter.reg_hi) return;
  if (m_regs.size() >= m_filter.cap) {
    ++m_dropped;
    return;
  }
  m_regs.push_back(RegAccess{Clock::Now(), addr, width, write, value});
}

void Trace::Scope(bool high) {
  if (m_scope.size() >= m_filter.cap) {
    ++m_dropped;
    return;
  }
  m_scope.push_back(ScopeEdge{Clock::Now(), high});
}

std::vector<NandCycle> Trace::CyclesOf(u8 dut) const {
  std::vector<NandCycle> out;
  for (const NandCycle& c : m_cycles)
    if (c.dut == dut) out.push_back(c);
  return out;
}

}  // namespace sim
