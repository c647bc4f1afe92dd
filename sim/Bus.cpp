/*
 * Takes a processor access through a tick, then a fast path, then the checked Read or Write if the
 * fast path does not apply. The tick comes first, so a timed component that falls due completes
 * before the access touches storage or a handler. The fast paths judge nothing: a doubtful access
 * falls through to Read and Write, where violations are recorded. Lookups share m_last, the region
 * found last, which the register fast path relies on. The run methods do the same work in
 * stretches, advance the clock themselves, and return to single accesses when a component is about
 * to fall due.
 */
#include "sim/Bus.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/endian.h"
#include "sim/Checker.h"
#include "sim/Trace.h"

namespace sim {

namespace {

// Four bytes need their own case because shifting a 32-bit value by 32 is undefined.
u32 WidthMask(int bytes) { return bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1); }

// Big-endian lane of a 32-bit word: 'bytes' at byte offset 'off'.
u32 LaneGet(u32 word, u32 off, int bytes) { return (word >> (32 - 8 * (off + bytes))) & WidthMask(bytes); }

// Replaces one lane and keeps the rest: word 0x11223344, offset 1, one byte 0xAB gives shift 16
// and the result 0x11AB3344.
u32 LanePut(u32 word, u32 off, int bytes, u32 v) {
  u32 shift = 32 - 8 * (off + bytes);
  u32 m = WidthMask(bytes) << shift;
  return (word & ~m) | ((v << shift) & m);
}

std::string Hex(u32 v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

}  // namespace

Bus::Bus() {}

Bus::~Bus() { Uninstall(); }

void Bus::Install() {
  hw::BusInstall(this);
  m_installed = true;
}

// The flag keeps a second call, or the destruction of a bus that was never installed, from
// removing whatever bus is installed.
void Bus::Uninstall() {
  if (m_installed) hw::BusInstall(nullptr);
  m_installed = false;
}

// Ends are exclusive, so regions may touch. Inserting at the lower bound keeps the table sorted,
// which the binary search in FindSlow needs. Regions are held by pointer, so the Region addresses
// kept in hooks stay valid when the vector grows.
Bus::Region& Bus::Insert(hw::BusAddr base, hw::BusAddr end, Kind kind, const std::string& name) {
  for (const auto& r : m_regions)
    if (base < r->end && r->base < end)
      throw std::logic_error("sim::Bus: region " + name + " overlaps " + r->name);
  auto r = std::make_unique<Region>();
  r->base = base;
  r->end = end;
  r->kind = kind;
  r->read_only = false;
  r->hooks = 0;
  r->words = nullptr;
  r->name = name;
  auto it = std::lower_bound(m_regions.begin(), m_regions.end(), base,
                             [](const std::unique_ptr<Region>& x, hw::BusAddr b) { return x->base < b; });
  Region& ref = **m_regions.insert(it, std::move(r));
  m_last = nullptr;
  return ref;
}

void Bus::MapRam(hw::BusAddr base, u32 bytes, u32* words, const std::string& name, bool cpu_read_only) {
  if (bytes == 0 || bytes % 4 || base % 4) throw std::logic_error("sim::Bus: bad RAM region " + name);
  Region& r = Insert(base, base + bytes, Kind::RAM, name);
  r.words = words;
  r.read_only = cpu_read_only;
}

void Bus::MapTrap(hw::BusAddr addr, u32 bytes, const std::string& name) {
  Insert(addr, addr + bytes, Kind::TRAP, name);
}

// Registers live in blocks of 256 bytes, so that a block's slot table is a
// direct index and neighbouring registers share one region.
void Bus::MapRegister(hw::BusAddr addr, int width, RegisterHandler* h, u32 id, const std::string& name) {
  if ((width != 16 && width != 32) || addr % (width / 8))
    throw std::logic_error("sim::Bus: bad register " + name);
  hw::BusAddr block = addr & ~0xFFu;
  Region* r = nullptr;
  for (auto& x : m_regions)
    if (x->kind == Kind::REGS && x->base == block) r = x.get();
  if (!r) {
    r = &Insert(block, block + 0x100, Kind::REGS, "registers@" + Hex(block));
    r->slots.resize(0x80);
  }
  // Slots count 16-bit halves. A 32-bit register at 0xFA200118 lies in block 0xFA200100 and takes
  // slots 12 and 13, with half 0 and 1.
  u32 first = (addr - block) >> 1;
  for (u32 k = 0; k < (u32)width / 16; ++k) {
    Slot& s = r->slots[first + k];
    if (s.width) throw std::logic_error("sim::Bus: register " + name + " overlaps another");
    s.h = h;
    s.id = id;
    s.width = (u8)width;
    s.half = (u8)k;
  }
}

// The first region that starts above the address is found, so the one before it is the only
// candidate; the end test then rejects an address in a gap. A miss leaves m_last as it was.
Bus::Region* Bus::FindSlow(hw::BusAddr a) {
  auto it = std::upper_bound(m_regions.begin(), m_regions.end(), a,
                             [](hw::BusAddr b, const std::unique_ptr<Region>& x) { return b < x->base; });
  if (it == m_regions.begin()) return nullptr;
  Region* r = (it - 1)->get();
  if (a >= r->end) return nullptr;
  m_last = r;
  return r;
}

// Searches linearly and leaves m_last alone, which lets IsMapped be const.
const Bus::Region* Bus::FindConst(hw::BusAddr a) const {
  for (const auto& r : m_regions)
    if (a >= r->base && a < r->end) return r.get();
  return nullptr;
}

bool Bus::IsMapped(hw::BusAddr a) const {
  const Region* r = FindConst(a);
  if (!r) return false;
  if (r->kind == Kind::REGS) return r->slots[(a - r->base) >> 1].width != 0;
  return true;
}

// --- hooks -------------------------------------------------------------------

// A hook is keyed by the first address of its register or RAM word.
Bus::Hook& Bus::HookAt(hw::BusAddr a) {
  Region* r = FindSlow(a);
  if (!r || (r->kind == Kind::REGS && !r->slots[(a - r->base) >> 1].width))
    throw std::logic_error("sim::Bus: hook on unmapped address " + Hex(a));
  hw::BusAddr key = a & ~3u;
  // Stepping back by the half gives both halves of a 32-bit register one key: 0xFA20011A becomes
  // 0xFA200118. Read derives its key the same way, and the two must agree or the hook is never
  // found.
  if (r->kind == Kind::REGS) key = (a & ~1u) - 2u * r->slots[(a - r->base) >> 1].half;
  auto it = m_hooks.find(key);
  if (it == m_hooks.end()) {
    // Counted once per key, not per call. A count above zero turns off the fast read paths for the
    // whole region, which is what brings reads to ApplyHook.
    ++r->hooks;
    it = m_hooks.emplace(key, Hook()).first;
    it->second.region = r;
  }
  return it->second;
}

// A repeated call replaces the earlier mask and value. Trimming the value to the mask matters
// because ApplyHook ORs it in unmasked.
void Bus::StuckBits(hw::BusAddr a, u32 mask, u32 value) {
  Hook& h = HookAt(a);
  h.mask = mask;
  h.value = value & mask;
}

// While set, this wins over stuck bits on the same key; ClearHook removes both together.
void Bus::ForceRead(hw::BusAddr a, u32 value) {
  Hook& h = HookAt(a);
  h.forced = true;
  h.forced_value = value;
}

// Scans the hooks because the address may be any byte of the register or word, not just its key.
// An address without a hook changes nothing.
void Bus::ClearHook(hw::BusAddr a) {
  for (auto it = m_hooks.begin(); it != m_hooks.end(); ++it) {
    Region* r = it->second.region;
    u32 bytes = r->kind == Kind::REGS ? 2u * r->slots[(it->first - r->base) >> 1].width / 16 : 4u;
    if (a >= it->first && a < it->first + bytes) {
      --r->hooks;
      m_hooks.erase(it);
      return;
    }
  }
}

void Bus::ClearHooks() {
  m_hooks.clear();
  for (auto& r : m_regions) r->hooks = 0;
}

// The key must be the first address of the register or word. With mask 0x11 and value 0x01, a read
// of 0xF0 becomes 0xE1.
u32 Bus::ApplyHook(const Region& r, hw::BusAddr key, u32 v) const {
  if (!r.hooks) return v;
  auto it = m_hooks.find(key);
  if (it == m_hooks.end()) return v;
  if (it->second.forced) return it->second.forced_value;
  return (v & ~it->second.mask) | it->second.value;
}

// --- timed components ----------------------------------------------------------

void Bus::Schedule(TimedComponent* c, u64 due) {
  // A component has at most one entry, so scheduling it again moves its due tick instead of adding
  // a second call.
  for (Due& d : m_timed)
    if (d.c == c) {
      d.due = due;
      Reschedule();
      return;
    }
  m_timed.push_back(Due{c, due});
  Reschedule();
}

void Bus::Unschedule(TimedComponent* c) {
  m_timed.erase(std::remove_if(m_timed.begin(), m_timed.end(), [c](const Due& d) { return d.c == c; }),
                m_timed.end());
  Reschedule();
}

void Bus::Reschedule() {
  // The largest value means nothing is pending, so Tick's single comparison stays false.
  m_next_due = ~0ull;
  for (const Due& d : m_timed) m_next_due = std::min(m_next_due, d.due);
}

// Due entries leave the table before the first Complete runs, so a callback can change m_timed
// without upsetting this loop. Scheduling is therefore one-shot: a component that wants another
// call must ask again.
void Bus::RunTimed() {
  u64 now = Clock::Now();
  // A component may reschedule itself (or others) from Complete.
  std::vector<TimedComponent*> ready;
  for (auto it = m_timed.begin(); it != m_timed.end();) {
    if (it->due <= now) {
      ready.push_back(it->c);
      it = m_timed.erase(it);
    } else {
      ++it;
    }
  }
  Reschedule();
  for (TimedComponent* c : ready) c->Complete(now);
}

// --- accesses -----------------------------------------------------------------

void Bus::Violation(const char* kind, hw::BusAddr a, int bytes, const std::string& more) {
  checker::Record("bus", kind, Hex(a) + " width " + std::to_string(8 * bytes) + (more.empty() ? "" : " " + more));
}

u32 Bus::Read(hw::BusAddr a, int bytes) {
  if (a == 0) {
    Violation("null address", a, bytes, "read");
    return WidthMask(bytes);
  }
  Region* r = Find(a);
  if (!r) {
    Violation("unmapped", a, bytes, "read");
    return WidthMask(bytes);
  }
  // The width is a power of two, so this tests the low address bits: bit 0 for 2 bytes, bits 1..0
  // for 4, none for 1.
  if (a & (bytes - 1)) {
    Violation("misaligned", a, bytes, "read in " + r->name);
    return WidthMask(bytes);
  }
  switch (r->kind) {
    case Kind::RAM: {
      hw::BusAddr key = a & ~3u;
      // The hook acts on the full word before the lane is cut out, so masks and forced values are
      // in word positions even for a byte read.
      u32 w = ApplyHook(*r, key, r->words[(key - r->base) >> 2]);
      return LaneGet(w, a & 3, bytes);
    }
    case Kind::TRAP:
      Violation("reserved address", a, bytes, "read in " + r->name);
      return WidthMask(bytes);
    case Kind::REGS:
      break;
  }
  const Slot& s = r->slots[(a - r->base) >> 1];
  if (!s.width) {
    Violation("unmapped", a, bytes, "read");
    return WidthMask(bytes);
  }
  // The register's first address serves as hook key and as origin of the lane offset: a 16-bit
  // read at 0xFA20011A has reg 0xFA200118, offset 2, and returns bits 15..0.
  hw::BusAddr reg = (a & ~1u) - 2u * s.half;
  u32 v;
  if (s.width == 16) {
    if (bytes != 2) {
      Violation("wrong width", a, bytes, "read of a 16-bit register");
      return WidthMask(bytes);
    }
    v = ApplyHook(*r, reg, s.h->RegRead(s.id)) & 0xFFFF;
  } else {
    v = LaneGet(ApplyHook(*r, reg, s.h->RegRead(s.id)), a - reg, bytes);
  }
  // Hooks have been applied by now, so the trace shows the value the processor gets.
  if (m_trace && m_trace->On()) m_trace->Register(a, (u8)(8 * bytes), false, v);
  return v;
}

void Bus::Write(hw::BusAddr a, int bytes, u32 v) {
  if (a == 0) {
    Violation("null address", a, bytes, "write");
    return;
  }
  Region* r = Find(a);
  if (!r) {
    Violation("unmapped", a, bytes, "write " + Hex(v));
    return;
  }
  if (a & (bytes - 1)) {
    Violation("misaligned", a, bytes, "write in " + r->name);
    return;
  }
  switch (r->kind) {
    case Kind::RAM: {
      if (r->read_only) {
        Violation("read-only", a, bytes, "write to " + r->name);
        return;
      }
      u32& w = r->words[((a & ~3u) - r->base) >> 2];
      w = LanePut(w, a & 3, bytes, v);
      return;
    }
    case Kind::TRAP:
      Violation("reserved address", a, bytes, "write in " + r->name);
      return;
    case Kind::REGS:
      break;
  }
  const Slot& s = r->slots[(a - r->base) >> 1];
  if (!s.width) {
    Violation("unmapped", a, bytes, "write " + Hex(v));
    return;
  }
  // Traced before the handler runs, so the register write comes ahead of anything the handler
  // itself traces.
  if (m_trace && m_trace->On()) m_trace->Register(a, (u8)(8 * bytes), true, v);
  if (s.width == 16) {
    if (bytes != 2) {
      Violation("wrong width", a, bytes, "write of a 16-bit register");
      return;
    }
    s.h->RegWrite(s.id, v & 0xFFFF);
    return;
  }
  if (bytes == 4) {
    s.h->RegWrite(s.id, v);
    return;
  }
  hw::BusAddr reg = (a & ~1u) - 2u * s.half;
  // A narrow write to a 32-bit register becomes a read, a merge and a full write, so the handler
  // sees RegRead followed by RegWrite with the merged value. Hooks are left out, so stuck or
  // forced bits do not leak into the register.
  s.h->RegWrite(s.id, LanePut(s.h->RegRead(s.id), a - reg, bytes, v));
}

// The fast paths: RAM words (aligned, no hooks in the region) and registers
// accessed whole: the data ports, the control register.

u8 Bus::rd8(hw::BusAddr a) {
  Tick();
  if (Region* r = FastRam(a, 0)) return (u8)LaneGet(r->words[(a - r->base) >> 2], a & 3, 1);
  return (u8)Read(a, 1);
}

u16 Bus::rd16(hw::BusAddr a) {
  Tick();
  if (Region* r = FastRam(a, 1)) return (u16)LaneGet(r->words[(a - r->base) >> 2], a & 3, 2);
  // FastReg looks only at m_last, which the lookup inside FastRam has just brought up to date, so
  // it must come second.
  if (const Slot* s = FastReg(a, 16, true)) return (u16)s->h->RegRead(s->id);
  return (u16)Read(a, 2);
}

u32 Bus::rd32(hw::BusAddr a) {
  Tick();
  if (Region* r = FastRam(a, 3)) return r->words[(a - r->base) >> 2];
  if (const Slot* s = FastReg(a, 32, true)) return s->h->RegRead(s->id);
  return Read(a, 4);
}

void Bus::wr8(hw::BusAddr a, u8 v) {
  Tick();
  Region* r = FastRam(a, 0);
  // Read-only RAM goes on to Write, which records the violation and drops the value.
  if (r && !r->read_only) {
    u32& w = r->words[(a - r->base) >> 2];
    w = LanePut(w, a & 3, 1, v);
    return;
  }
  Write(a, 1, v);
}

void Bus::wr16(hw::BusAddr a, u16 v) {
  Tick();
  Region* r = FastRam(a, 1);
  if (r && !r->read_only) {
    u32& w = r->words[(a - r->base) >> 2];
    w = LanePut(w, a & 3, 2, v);
    return;
  }
  if (const Slot* s = FastReg(a, 16, false)) {
    s->h->RegWrite(s->id, v);
    return;
  }
  Write(a, 2, v);
}

void Bus::wr32(hw::BusAddr a, u32 v) {
  Tick();
  Region* r = FastRam(a, 3);
  if (r && !r->read_only) {
    r->words[(a - r->base) >> 2] = v;
    return;
  }
  if (const Slot* s = FastReg(a, 32, false)) {
    s->h->RegWrite(s->id, v);
    return;
  }
  Write(a, 4, v);
}

// --- runs -----------------------------------------------------------------------

// The slot of a 16-bit register that may take a run: an even address, no
// trace to feed and, for reads, no hooks to apply.
const Bus::Slot* Bus::RunSlot(hw::BusAddr a, bool read) {
  if (!a || (a & 1) || (m_trace && m_trace->On())) return nullptr;
  Region* r = Find(a);
  if (!r || r->kind != Kind::REGS || (read && r->hooks)) return nullptr;
  const Slot& s = r->slots[(a - r->base) >> 1];
  return s.width == 16 ? &s : nullptr;
}

void Bus::WriteRun16(hw::BusAddr port, const u8* buf, u32 count, u32 elem) {
  const Slot* s = RunSlot(port, false);
  for (u32 i = 0; i < count;) {
    // With the clock at 100 and a component due at 105, room is 4: those accesses end at tick 104,
    // and the fifth goes through wr16, whose tick runs the component.
    u64 room = s ? Room() : 0;
    if (room == 0) {
      wr16(port, hw::RunElement(buf, i, elem));
      ++i;
      continue;
    }
    // Counted before the call because the handler must see the tick of the run's first access; the
    // other k - 1 follow once k is known.
    Count(1);  // the first access of the stretch
    u32 k = s->h->RegWriteRun(s->id, buf + i * elem, (u32)std::min<u64>(count - i, room), elem);
    if (k == 0) {
      // The tick for this element is already counted, so it goes to Write directly; wr16 would
      // tick a second time.
      Write(port, 2, hw::RunElement(buf, i, elem));
      k = 1;
    } else {
      Count(k - 1);
    }
    i += k;
  }
}

u16 Bus::CompareRun16(hw::BusAddr value_reg, hw::BusAddr port, const u8* buf, u32 count, u32 elem) {
  const Slot* v = RunSlot(value_reg, false);
  const Slot* p = v ? RunSlot(port, true) : nullptr;
  // One handler call carries both ids, so the two registers must have the same owner; otherwise
  // the pairs go one access at a time.
  if (p && p->h != v->h) p = nullptr;
  u16 flags = 0;
  for (u32 i = 0; i < count;) {
    // A pair costs two accesses, so an odd room leaves one unused and a room of 1 falls back to
    // the single accesses.
    u64 pairs = p ? Room() / 2 : 0;
    if (pairs == 0) {
      wr16(value_reg, hw::RunElement(buf, i, elem));
      flags |= rd16(port);
      ++i;
      continue;
    }
    Count(1);  // the first write of the stretch
    u32 k = p->h->RegCompareRun(v->id, p->id, buf + i * elem, (u32)std::min<u64>(count - i, pairs), elem, &flags);
    if (k == 0) {
      Write(value_reg, 2, hw::RunElement(buf, i, elem));
      // The write's tick was counted above, but the read's was not, so the read goes through rd16,
      // which ticks.
      flags |= rd16(port);
      k = 1;
    } else {
      // Three pairs are six accesses, of which one is already counted, leaving five.
      Count(2 * (u64)k - 1);
    }
    i += k;
  }
  return flags;
}

void Bus::WriteWords32(hw::BusAddr a, const u8* src, u32 words) {
  Region* r = FastRam(a, 3);
  // The whole run must fit in the region, with the sum taken in 64 bits so it cannot wrap.
  // Otherwise wr32 takes the words singly, and each bad one gets its own violation.
  if (r && (r->read_only || (u64)a + 4ull * words > r->end)) r = nullptr;
  for (u32 i = 0; i < words;) {
    u64 room = r ? Room() : 0;
    if (room == 0) {
      wr32(a + 4 * i, ld_be32(src + 4 * i));
      ++i;
      continue;
    }
    u32 k = (u32)std::min<u64>(words - i, room);
    u32* w = r->words + ((a - r->base) >> 2) + i;
    // The source bytes are big-endian while the region holds plain 32-bit values, so a bulk memory
    // copy would be wrong on a little-endian host.
    for (u32 j = 0; j < k; ++j) w[j] = ld_be32(src + 4 * (i + j));
    Count(k);
    i += k;
  }
}

}  // namespace sim
