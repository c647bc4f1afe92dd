// The simulated processor bus: the one hw::Bus every register handle of the
// module goes through.
//
// A sorted table of regions decodes each address. RAM regions (FPGA block RAM)
// are plain 32-bit words, read and written on an inline fast path. Register
// regions hand each register to its owner (board, FPGA) at the register's own
// width. Narrow accesses inside a 32-bit register or RAM word use big-endian
// lanes on every build: offset 0 is bits 31..24 (bytes) or 31..16 (halves).
//
// Every access is one tick of the virtual clock. After the tick, timed
// components whose due tick has come complete their work: the hook through
// which later FPGA units (sequencer, streaming) finish as time passes.
//
// Misuse is recorded in the checker under "bus": an unmapped address (reads
// all ones, writes dropped), address 0, a misaligned access, a wrong width on
// a 16-bit register or port, a write to CPU-read-only storage.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/hwreg.h"
#include "sim/Clock.h"
#include "sim/Trace.h"

namespace sim {



// Owner of a set of registers. The bus calls it at the register's native
// width with the id it was mapped under.
class RegisterHandler {
 public:
  virtual ~RegisterHandler() {}
  virtual u32 RegRead(u32 id) = 0;
  virtual void RegWrite(u32 id, u32 value) = 0;

  // Runs (hw::Bus::WriteRun16, CompareRun16) on a 16-bit register. The
  // handler carries up to count elements on its fast path, all as at the
  // current tick (the tick of the run's first access), and returns how many
  // it carried; 0 leaves the next element to the ordinary accesses. It may
  // take an element only when doing so records nothing, feeds no trace and
  // rests on no clock test that a later tick could turn.
  //   RegWriteRun:   writes of register id
  //   RegCompareRun: a write of value_id, then a read of port_id, each;
  //                  the reads are ORed into *flags
  virtual u32 RegWriteRun(u32 id, const u8* buf, u32 count, u32 elem_bytes) {
    (void)id, (void)buf, (void)count, (void)elem_bytes;
    return 0;
  }
  virtual u32 RegCompareRun(u32 value_id, u32 port_id, const u8* buf, u32 count, u32 elem_bytes, u16* flags) {
    (void)value_id, (void)port_id, (void)buf, (void)count, (void)elem_bytes, (void)flags;
    return 0;
  }
};

// A unit that finishes work as virtual time advances. It asks the bus to call
// Complete at or after a tick (Bus::Schedule); the bus does so right after the
// first access that reaches that tick.
class TimedComponent {
 public:
  virtual ~TimedComponent() {}
  virtual void Complete(u64 now) = 0;
};

class Bus : public hw::Bus {
 public:
  Bus();
  ~Bus() override;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Makes this the installed hw::Bus until Uninstall or destruction.
  void Install();
  void Uninstall();

  // Mapping. Regions must not overlap (std::logic_error otherwise).
  // RAM: 'words' stays owned by the caller; bytes is a multiple of 4.
  void MapRam(hw::BusAddr base, u32 bytes, u32* words, const std::string& name,
              bool cpu_read_only = false);
  // One register of 16 or 32 bits, inside a register block created on demand.
  void MapRegister(hw::BusAddr addr, int width, RegisterHandler* h, u32 id,
                   const std::string& name);
  // Addresses that exist but must not be touched: any access is a violation.
  void MapTrap(hw::BusAddr addr, u32 bytes, const std::string& name);
  bool IsMapped(hw::BusAddr a) const;

  // Test hooks on a register or RAM word (addressed by any byte in it).
  // Stuck bits: the bits in 'mask' read as the bits of 'value'. Forced read:
  // every read returns 'value'. Both act on processor reads only.
  void StuckBits(hw::BusAddr a, u32 mask, u32 value);
  void ForceRead(hw::BusAddr a, u32 value);
  void ClearHook(hw::BusAddr a);
  void ClearHooks();

  // Timed components.
  void Schedule(TimedComponent* c, u64 due);
  void Unschedule(TimedComponent* c);

  // Number of processor accesses so far (the clock also moves with delays).
  u64 Accesses() const { return m_accesses; }
  void SetTrace(Trace* t) { m_trace = t; }

  // hw::Bus
  u8 rd8(hw::BusAddr a) override;
  u16 rd16(hw::BusAddr a) override;
  u32 rd32(hw::BusAddr a) override;
  void wr8(hw::BusAddr a, u8 v) override;
  void wr16(hw::BusAddr a, u16 v) override;
  void wr32(hw::BusAddr a, u32 v) override;
  // Runs go to the register's handler in stretches that end before the next
  // timed component is due; each access still counts and ticks once.
  void WriteRun16(hw::BusAddr port, const u8* buf, u32 count, u32 elem_bytes) override;
  u16 CompareRun16(hw::BusAddr value_reg, hw::BusAddr port, const u8* buf, u32 count, u32 elem_bytes) override;
  // Into one RAM region, word stretches stored at once.
  void WriteWords32(hw::BusAddr a, const u8* src, u32 words) override;

 private:
  enum class Kind : u8 { RAM, REGS, TRAP };
  struct Slot {               // one per 16-bit half of a register block
    RegisterHandler* h = nullptr;
    u32 id = 0;
    u8 width = 0;             // 0 = hole
    u8 half = 0;              // 0 or 1 within a 32-bit register
  };
  struct Region {
    hw::BusAddr base, end;    // [base, end)
    Kind kind;
    bool read_only;
    u32 hooks;                // number of hooks inside
    u32* words;               // RAM
    std::vector<Slot> slots;  // REGS
    std::string name;
  };
  struct Hook {
    u32 mask = 0, value = 0;
    bool forced = false;
    u32 forced_value = 0;
    Region* region = nullptr;
  };
  Hook& HookAt(hw::BusAddr a);

  void Tick() {
    ++m_accesses;
    Clock::Advance(1);
    if (Clock::Now() >= m_next_due) RunTimed();
  }
  // n accesses that no timed component waits on.
  void Count(u64 n) {
    m_accesses += n;
    Clock::Advance(n);
  }
  // Accesses that may follow before the next one reaches a due component.
  u64 Room() const {
    u64 now = Clock::Now();
    return m_next_due > now + 1 ? m_next_due - now - 1 : 0;
  }
  const Slot* RunSlot(hw::BusAddr a, bool read);
  Region* Find(hw::BusAddr a) {
    Region* r = m_last;
    if (r && a >= r->base && a < r->end) return r;
    return FindSlow(a);
  }
  Region* FastRam(hw::BusAddr a, u32 align_mask) {
    Region* r = Find(a);
    return r && r->kind == Kind::RAM && !r->hooks && !(a & align_mask) && a ? r : nullptr;
  }
  // A register accessed whole at its own width (16 or 32 bits), no hooks to
  // apply, no trace to feed.
  const Slot* FastReg(hw::BusAddr a, u32 width, bool read) {
    Region* r = m_last;
    if (!r || r->kind != Kind::REGS || a < r->base || a >= r->end || (a & (width / 8 - 1)) ||
        (read && r->hooks) || (m_trace && m_trace->On()))
      return nullptr;
    const Slot& s = r->slots[(a - r->base) >> 1];
    return s.width == width && !s.half ? &s : nullptr;
  }
  Region* FindSlow(hw::BusAddr a);
  const Region* FindConst(hw::BusAddr a) const;
  Region& Insert(hw::BusAddr base, hw::BusAddr end, Kind kind, const std::string& name);
  void RunTimed();
  void Reschedule();

  u32 Read(hw::BusAddr a, int bytes);
  void Write(hw::BusAddr a, int bytes, u32 v);
  u32 ApplyHook(const Region& r, hw::BusAddr word, u32 v) const;
  void Violation(const char* kind, hw::BusAddr a, int bytes, const std::string& more = "");

  std::vector<std::unique_ptr<Region>> m_regions;  // sorted by base
  Region* m_last = nullptr;
  std::unordered_map<hw::BusAddr, Hook> m_hooks;   // by aligned word address
  struct Due {
    TimedComponent* c;
    u64 due;
  };
  std::vector<Due> m_timed;
  u64 m_next_due = ~0ull;
  u64 m_accesses = 0;
  Trace* m_trace = nullptr;
  bool m_installed = false;
};

}  // namespace sim
