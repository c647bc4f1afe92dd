/*
 * Models the streaming unit's registers and its delayed loads into the page ring. A control write
 * or a host prime goes through StartLoad, which only arms a bus event; when it fires, CopyUnits
 * moves the bytes and advances the write and source pointers together. SequencerAccess follows the
 * sequencer's registers from the side and marks the ring range an operation reads, so that
 * CopyUnits can report a load over it. Misuse is recorded in the checker and never thrown.
 */
#include "sim/StreamUnit.h"

#include <algorithm>
#include <cstdio>

#include "platform/endian.h"
#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Sequencer.h"

namespace sim {

namespace {

std::string Hex(u64 v) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%llX", (unsigned long long)v);
  return b;
}

// The ring range [a, a + n) as at most two linear pieces.
struct Piece {
  u32 lo, hi;  // [lo, hi)
};
// Expects a below ring. With a ring of 0x4800 bytes, a = 0x4600 and n = 0x400 give [0x4600,
// 0x4800) and [0, 0x200); a range as long as the ring or longer becomes the whole ring.
int Pieces(u32 a, u32 n, u32 ring, Piece out[2]) {
  if (n >= ring) {
    out[0] = {0, ring};
    return 1;
  }
  if (a + n <= ring) {
    out[0] = {a, a + n};
    return 1;
  }
  out[0] = {a, ring};
  out[1] = {0, a + n - ring};
  return 2;
}

bool RingOverlap(u32 a, u32 an, u32 b, u32 bn, u32 ring) {
  Piece pa[2], pb[2];
  int na = Pieces(a, an, ring, pa), nb = Pieces(b, bn, ring, pb);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (pa[i].lo < pb[j].hi && pb[j].lo < pa[i].hi) return true;
  return false;
}

// Stores n bytes at ring byte a (the ring holds its bytes big-endian in
// words: byte 0 is the top byte of word 0); [a, a + n) lies inside the ring.
void PutBytes(std::vector<u32>& ring, u32 a, const u8* p, u32 n) {
  auto put = [&](u32 at, u8 b) {
    const u32 shift = 24 - 8 * (at % 4);
    u32& w = ring[at / 4];
    w = (w & ~(0xFFu << shift)) | (u32)b << shift;
  };
  const u32 end = a + n;
  // Single bytes up to a word boundary, then whole words, then the tail; only the two ends need
  // the read-modify-write of put.
  for (; a < end && a % 4; ++a) put(a, *p++);
  u32* w = ring.data() + a / 4;
  for (; a + 4 <= end; a += 4, p += 4) *w++ = ld_be32(p);
  for (; a < end; ++a) put(a, *p++);
}

}  // namespace

StreamUnit::StreamUnit(Bus& bus, Fpga& fpga)
    : m_bus(bus), m_fpga(fpga), m_prov(kRingBytes / kUnit, kNoSource) {}

StreamUnit::~StreamUnit() { m_bus.Unschedule(this); }

void StreamUnit::Violation(const char* kind, const std::string& text) const {
  checker::Record("stream", kind, text);
}

bool StreamUnit::Busy() const { return m_loading || m_stuck_busy || m_addr_busy; }

u64 StreamUnit::ProvenanceAt(u32 a) const {
  a %= kRingBytes;
  u64 base = m_prov[a / kUnit];
  // The marker is tested before the offset is added, since ~0 plus an offset would wrap round to a
  // small, plausible image offset.
  return base == kNoSource ? kNoSource : base + a % kUnit;
}

u32 StreamUnit::Read(u32 offset) {
  switch (offset) {
    case kCtrl:
      return (m_ctrl & (kPagesMask | kWrap | kMuxMask)) | (Busy() ? kBusy : 0) | m_err | (m_half ? kHalf : 0);
    case kBramAddr:
      return m_addr_reg ^ m_addr_xor;
    default:
      return m_fpga.Stored(offset);
  }
}

void StreamUnit::Write(u32 offset, u32 v) {
  switch (offset) {
    case kCtrl:
      m_ctrl = v & (kPagesMask | kWrap | kMuxMask);
      m_load_half = v & kHalf;
      // The page field holds the count less one: 0x0F000000 loads 16 units, which is 0x2000 bytes
      // or one ring half.
      if (v & kLoad) StartLoad(((v & kPagesMask) >> 24) + 1);
      return;
    case kBramAddr:
      m_addr_reg = v;
      m_wp = (v / 2) % kRingBytes;
      if (m_busy_on_addr) m_addr_busy = true;
      return;
    default:
      m_length_writes.push_back(LengthWrite{Clock::Now(), offset, v});
      m_fpga.SetStored(offset, v);
      return;
  }
}

void StreamUnit::Prime(u64 pos, int half) {
  // A prime replaces a load still in flight. Without this StartLoad would find the unit busy,
  // record a violation and drop the prime's own load.
  if (m_loading) {
    m_bus.Unschedule(this);
    m_loading = false;
  }
  ++m_counters.primes;
  m_src = pos;
  m_half = half ? 1 : 0;
  m_wp = (u32)m_half * kHalfBytes;
  m_err = 0;
  StartLoad(kHalfBytes / kUnit);
}

void StreamUnit::StartLoad(u32 units) {
  // Counted before the busy test, so refused loads are included.
  ++m_counters.loads;
  if (Busy()) {
    Violation("load while busy", "load of " + std::to_string(units) + " units while the unit is busy");
    return;
  }
  m_loading = true;
  m_pending_units = units;
  m_busy_until = Clock::Now() + m_timing.t_load;
  m_bus.Schedule(this, m_busy_until);
}

void StreamUnit::Complete(u64) {
  if (!m_loading) return;
  // The copy uses the pointers and the wrap mode as they are now, not as they were at the start of
  // the load.
  CopyUnits(m_pending_units);
  m_loading = false;
}

void StreamUnit::CopyUnits(u32 units) {
  u32 bytes = units * kUnit;
  const bool wrap = (m_ctrl & kWrap) != 0;
  if (!wrap && m_wp + bytes > kRingBytes) {
    Violation("load beyond the ring", std::to_string(units) + " units at ring byte " + Hex(m_wp) +
                                          " cross the end without wrap mode");
    bytes = kRingBytes - m_wp;
  }
  // Recorded only; the copy still goes ahead and overwrites the bytes.
  if (m_in_use && RingOverlap(m_wp, bytes, m_use_addr, m_use_bytes, kRingBytes))
    Violation("load over ring data in use", "load of ring bytes " + Hex(m_wp) + "+" + Hex(bytes) +
                                                " over the sequencer's " + Hex(m_use_addr) + "+" + Hex(m_use_bytes));
  if (m_scratch.size() < bytes) m_scratch.resize(bytes);
  if (m_source)
    m_source(m_src, m_scratch.data(), bytes);
  else
    std::fill_n(m_scratch.begin(), bytes, (u8)0xFF);

  // Linear pieces up to the ring's end, in load order: a load longer than
  // the ring leaves the ring holding its last bytes.
  std::vector<u32>& ring = m_fpga.Ring();
  for (u32 done = 0; done < bytes;) {
    const u32 a = (m_wp + done) % kRingBytes;
    const u32 n = std::min(bytes - done, kRingBytes - a);
    PutBytes(ring, a, m_scratch.data() + done, n);
    done += n;
  }
  // Each unit the load touched remembers the image offset of its first byte
  // (the unit the load starts inside counts back from the write pointer).
  m_prov[m_wp / kUnit] = m_src - m_wp % kUnit;
  for (u32 i = (kUnit - m_wp % kUnit) % kUnit; i < bytes; i += kUnit)
    m_prov[(m_wp + i) % kRingBytes / kUnit] = m_src + i;

  if (m_wp + bytes >= kRingBytes) ++m_counters.wraps;
  m_wp = (m_wp + bytes) % kRingBytes;
  m_src += bytes;
  m_counters.units_loaded += bytes / kUnit;
}

void StreamUnit::SequencerAccess(u32 offset, u32 value, bool write) {
  if (offset == Sequencer::kCompQ && !write) {
    m_in_use = false;  // the result is collected
    return;
  }
  if (offset != Sequencer::kCtrl || !write) return;
  if (value & Sequencer::kReset) {
    m_in_use = false;
    return;
  }
  const u32 ops = Sequencer::kProgram | Sequencer::kCompare | Sequencer::kCompareAlt;
  Sequencer* seq = m_fpga.GetSequencer();
  // Data input set means the page does not come from the ring. The sequencer has already handled
  // this write, so if it is not busy it did not take the start and there is nothing to record.
  if (!(value & ops) || (value & Sequencer::kDataInput) || !seq || !seq->Busy()) return;

  const u32 config = m_fpga.Stored(Sequencer::kConfig);
  const u32 bpw = ((config >> 8) & 7) == 4 ? 2 : 1;
  const u32 start = m_fpga.Stored(Sequencer::kStart);
  RingOp r{};
  r.tick = Clock::Now();
  r.op = value & Sequencer::kProgram ? Sequencer::kProgram
                                     : (value & Sequencer::kCompare ? Sequencer::kCompare : Sequencer::kCompareAlt);
  r.ring_addr = m_fpga.Stored(Sequencer::kSbOffset) * bpw % kRingBytes;
  r.bytes = (start & 0xFFFF) * bpw;
  const std::vector<u32>& sets = m_fpga.Window2();
  const u32 set = (start & Sequencer::kSecond) ? 8 : 0;
  const u32 n = std::min<u32>(config & 7, 5), col = (config & 0x10) ? 2 : 1;
  // Each address word carries one byte per DUT, DUT d in byte d. Row cycles follow the col column
  // cycles, lowest byte first: with n = 5 and col = 2, bytes 0x40, 0x01, 0x00 make row 0x140.
  for (int d = 0; d < 4; ++d)
    for (u32 c = col; c < n; ++c) r.rows[d] |= ((sets[set + c] >> (8 * d)) & 0xFF) << (8 * (c - col));
  r.image_offset = ProvenanceAt(r.ring_addr);
  m_ring_ops.push_back(r);
  m_in_use = true;
  m_use_addr = r.ring_addr;
  m_use_bytes = r.bytes;
}

}  // namespace sim
