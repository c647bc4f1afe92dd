// Optional record of what crossed the simulated buses: NAND cycles as each
// socket saw them and register accesses as the processor made them. Off by
// default; a component asks On() (one branch) before it builds a record.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace sim {

enum class CycleKind : u8 { CMD, ADDR, DIN, DOUT };

struct NandCycle {
  u64 tick;
  u8 dut;          // 0..3
  CycleKind kind;
  u16 value;
  bool masked;     // issued with interrupts masked
  u16 seq = 0;     // 0: a processor cycle; else the sequencer start bit (0x100, 0x200, 0x400)
  bool operator==(const NandCycle& o) const {
    return dut == o.dut && kind == o.kind && value == o.value && masked == o.masked && seq == o.seq;
  }
};

struct RegAccess {
  u64 tick;
  u32 addr;
  u8 width;        // 8, 16 or 32
  bool write;
  u32 value;
};

struct ScopeEdge {
  u64 tick;
  bool high;
};

// What gets recorded while the trace is on.
struct TraceFilter {
  bool cycles = true;
  bool registers = false;
  u8 duts = 0xF;            // bit d = DUT d+1
  u32 reg_lo = 0, reg_hi = 0xFFFFFFFFu;  // register address range, inclusive
  size_t cap = 1u << 20;    // records kept per list; the rest only counted
};

class Trace {
 public:
  bool On() const { return m_on; }
  void Start(const TraceFilter& f = TraceFilter());
  void Stop() { m_on = false; }
  void Clear();

  void Cycle(u8 dut, CycleKind kind, u16 value, bool masked, u16 seq = 0);
  void Register(u32 addr, u8 width, bool write, u32 value);
  void Scope(bool high);

  const std::vector<NandCycle>& Cycles() const { return m_cycles; }
  const std::vector<RegAccess>& Registers() const { return m_regs; }
  const std::vector<ScopeEdge>& ScopeEdges() const { return m_scope; }
  // The cycles of one DUT, in order.
  std::vector<NandCycle> CyclesOf(u8 dut) const;
  size_t Dropped() const { return m_dropped; }

 private:
  bool m_on = false;
  TraceFilter m_filter;
  std::vector<NandCycle> m_cycles;
  std::vector<RegAccess> m_regs;
  std::vector<ScopeEdge> m_scope;
  size_t m_dropped = 0;
};

}  // namespace sim
