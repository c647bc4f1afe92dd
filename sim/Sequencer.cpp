/*
 * Models the hardware sequencer that programs NAND pages and compares them with buffered data on
 * up to four DUTs at once. A write to the control register is checked and starts an operation,
 * which then advances through bus callbacks: Complete runs the step for the current phase, and
 * WaitReady schedules the next. Program goes from TRANSFER to WAIT and, if verify is configured,
 * VERIFY_WAIT; compare ends after WAIT. Results build up in m_fail, m_compq, the bit error
 * register and the records, and are cleared by the next start or by reset.
 */
#include "sim/Sequencer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/endian.h"

#include "sim/Checker.h"
#include "sim/Clock.h"

namespace sim {

namespace {

std::string Hex(u32 v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

u32 Bits(u32 v) {
  u32 n = 0;
  // v & (v - 1) clears the lowest set bit, so the loop runs once per set bit: 0xB takes three
  // rounds.
  for (; v; v &= v - 1) ++n;
  return n;
}

}  // namespace

Sequencer::Sequencer(Bus& bus, Fpga& fpga, Board& board, std::array<Socket, 4>& sockets, const FpgaConfig& f,
                     const AdapterConfig& a)
    : m_bus(bus), m_fpga(fpga), m_board(board), m_sockets(sockets), m_cfg(f), m_adapter(a) {}

// Withdraws any pending step so the bus does not call back into a destroyed object.
Sequencer::~Sequencer() { m_bus.Unschedule(this); }

void Sequencer::Violation(const char* kind, const std::string& text) const {
  checker::Record("sequencer", kind, text);
}

// --- registers --------------------------------------------------------------------

u32 Sequencer::Read(u32 offset) {
  if (offset == kCompQ) {
    u32 v = m_compq;
    // Reading clears the compare result, so a second read returns 0 until another compare reports.
    m_compq = 0;
    return v;
  }
  // Fail bits start at bit 4, so a failure of DUT index 1 reads as 0x20.
  return m_latched | (Busy() ? kBusy : 0) | (u32)m_fail << 4;
}

void Sequencer::Write(u32 offset, u32 v) {
  if (offset == kCompQ) {
    Violation("read-only", "write of " + Hex(v) + " to SM_COMP_Q_REG");
    return;
  }
  // Only these two bits are kept as levels, and they are replaced before the checks below, so even
  // a refused start changes them. The start bits act once and do not read back from here.
  m_latched = v & (kReset | kDataInput);
  if (v & kReset) {
    Abort();
    return;
  }
  u32 op = v & (kProgram | kCompare | kCompareAlt);
  if (!op) return;
  if (Busy()) {
    Violation("start while busy", "SM_CTRL " + Hex(v) + " ignored");
    return;
  }
  if ((op & kProgram) && (op & (kCompare | kCompareAlt))) {
    Violation("program and compare together", "SM_CTRL " + Hex(v) + " ignored");
    return;
  }
  // If both compare bits are set, kCompare wins.
  Start(op & kProgram ? kProgram : op & kCompare ? kCompare : kCompareAlt);
}

void Sequencer::Abort() {
  // The pending step goes first; otherwise it would still fire after the reset. This is also how
  // an operation left in HUNG gets back to IDLE.
  m_bus.Unschedule(this);
  m_phase = Phase::IDLE;
  m_fail = 0;
  m_compq = 0;
  m_fpga.SetStored(kBitErrors, 0);
  std::fill(m_fpga.Records().begin(), m_fpga.Records().end(), 0);
}

// --- start --------------------------------------------------------------------------

// The second-buffer offset the driver puts in the start register for this
// kind and width (Super-Boost kinds report revision 0 to it).
u32 Sequencer::DriverOffset() const {
  bool old = m_fpga.Kind() == FpgaKind::SUPER_BOOST || m_cfg.revision < 4;
  // Counted in transfer words: 0x800 16-bit words and 0x1000 bytes are the same position, byte
  // 0x1000, where PickSource places the second buffer of window 1.
  if (old) return m_width16 ? 0x800 : 0x1000;
  return m_width16 ? 0x1000 : 0x4000;
}

// Routing bits the sequencer needs for the adapter's ALE and CLE lines.
u32 Sequencer::RouteBits() {
  if (m_adapter.ce_switch) return 0;
  u32 bits = 0;
  switch (m_adapter.ale_line) {
    case 18: break;
    case 28: bits |= 0x2000000; break;
    case 30: bits |= 0x20000000; break;
    default: Violation("ALE line not routable", "A" + std::to_string(m_adapter.ale_line));
  }
  switch (m_adapter.cle_line) {
    case 17: break;
    case 29: bits |= 0xC000000; break;
    default: Violation("CLE line not routable", "A" + std::to_string(m_adapter.cle_line));
  }
  return bits;
}

// Records violations but does not refuse the start; the operation goes on with the registers as
// they are. The ring source has no second-buffer offset, so that check is left out for it.
void Sequencer::CheckStart(bool ring) {
  u32 start = m_fpga.Stored(kStart);
  if (!ring) {
    u32 field = (start >> 16) & ~(kSecond >> 16);
    u32 want = m_set2 ? DriverOffset() : 0;
    if (field != want)
      Violation("offset field", "start register " + Hex(start) + ", expected offset " + Hex(want));
  }
  if (m_fpga.Stored(kMask1) == 0) Violation("switch mask", "start with switch mask 1 at 0");
  u32 lines = m_fpga.AleMask() | m_fpga.CleMask();
  if ((m_fpga.Stored(kMask2) & lines) != lines)
    Violation("switch mask", "switch mask 2 " + Hex(m_fpga.Stored(kMask2)) + " lacks ALE/CLE " + Hex(lines));
  u32 route = RouteBits();
  if ((m_fpga.Stored(kRoute) & route) != route)
    Violation("routing", "strobe routing " + Hex(m_fpga.Stored(kRoute)) + " lacks " + Hex(route));
}

Sequencer::Source Sequencer::PickSource(bool second, bool ring) const {
  // The offset register counts transfer words, so it is scaled to bytes here; Source bases are
  // byte positions.
  u32 sb_off = m_fpga.Stored(kSbOffset) * BytesPerWord();
  Source s;
  if (ring) {
    s.mem = &m_fpga.Ring();
    s.base = sb_off % Fpga::kSbBytes;
    s.ring = true;
  } else if (m_fpga.Kind() == FpgaKind::SUPER_BOOST) {
    // 0xF117 revision 0 runs the driver without the offset register.
    bool no_offset = m_cfg.version == 0xF117 && m_cfg.revision == 0;
    s.mem = &m_fpga.CpuBram();
    s.base = no_offset ? (second ? 0x1000 : 0) : sb_off;
  } else if (second && m_cfg.revision >= 4) {
    s.mem = &m_fpga.Window3();
  } else {
    s.mem = &m_fpga.Window1();
    s.base = second ? 0x1000 : 0;
  }
  return s;
}

void Sequencer::Start(u32 op) {
  if (m_latched & kReset) return;  // held in reset: starts are ignored
  m_compq = 0;
  m_fail = 0;
  m_fpga.SetStored(kBitErrors, 0);
  std::fill(m_fpga.Records().begin(), m_fpga.Records().end(), 0);

  // Configuration, length and address set choice are latched here, so later register writes do not
  // change a running operation. The address cycles are read in Transfer and the source data when
  // it is needed, so those buffers must hold still until then.
  m_config = m_fpga.Stored(kConfig);
  u32 start = m_fpga.Stored(kStart);
  m_length = start & 0xFFFF;
  m_set2 = (start & kSecond) != 0;
  u32 code = (m_config >> 8) & 7;
  if (code != 3 && code != 4) Violation("width code", "SM_CONFIG " + Hex(m_config));
  // Code 4 selects 16-bit words; code 3, and after a recorded violation any other code, runs as
  // 8-bit.
  m_width16 = code == 4;
  bool ring = m_fpga.Kind() == FpgaKind::SUPER_BOOST && !(m_latched & kDataInput);
  CheckStart(ring);

  m_duts = 0;
  u8 enabled = m_board.DutMask();
  for (int d = 0; d < 4; ++d) {
    // A DUT that is disabled, empty, unreachable or not selected is left out without a violation.
    // One of the wrong width is recorded but still takes part.
    if (!(enabled & (1u << d)) || !m_sockets[d].device || !m_fpga.Reachable(d)) continue;
    NandDevice& dev = *m_sockets[d].device;
    if (!dev.Selected()) continue;
    if ((dev.Geometry().bus_width == 16) != m_width16)
      Violation("width code", "SM_CONFIG " + Hex(m_config) + " on the " + std::to_string(dev.Geometry().bus_width) +
                                  "-bit device of DUT " + std::to_string(d + 1));
    m_duts |= (u8)(1u << d);
  }

  m_src = PickSource(m_set2, ring);
  // 0x840 16-bit words from base 0x1000 need 0x2080 bytes of memory. An overrun is recorded and
  // LoadSource pads it with 0xFF; the ring is exempt because it wraps.
  if (!ring && m_src.base + m_length * BytesPerWord() > m_src.mem->size() * 4)
    Violation("transfer beyond the buffer", std::to_string(m_length) + " words from byte " + std::to_string(m_src.base));
  m_op = op;
  m_verify = 0;
  // Nothing is scheduled, so the operation makes no progress and stays in HUNG.
  if (m_hang) {
    m_phase = Phase::HUNG;
    return;
  }
  m_phase = Phase::TRANSFER;
  m_bus.Schedule(this, Clock::Now() + m_timing.t_seq);
}

// --- the steps of an operation ------------------------------------------------------------

// The operation's source bytes (0xFF past the end of the memory, the ring
// address taken modulo its size), moved in whole 32-bit words where they lie
// in one stretch of the memory.
void Sequencer::LoadSource() {
  const u32 bytes = m_length * BytesPerWord();
  // The page buffer only grows, so bytes past the current length may be left from an earlier
  // operation.
  if (m_page.size() < bytes) m_page.resize(bytes);
  const std::vector<u32>& mem = *m_src.mem;
  const u32 size = (u32)mem.size() * 4;
  const u32 wrap = m_src.ring ? Fpga::kSbBytes : ~0u;
  u8* out = m_page.data();
  u32 i = m_src.ring ? m_src.base % Fpga::kSbBytes : m_src.base;
  for (u32 j = 0; j < bytes;) {
    if (i >= wrap) i = 0;
    if (i >= size) {
      out[j++] = 0xFF;
      ++i;
      continue;
    }
    // Single bytes lead up to a word boundary, whole words follow, then the rest. Nine bytes from
    // byte 6 are copied as 2, 4 and 3. Byte 0 of a word is its top byte, hence the shift and the
    // big-endian store.
    u32 stretch = std::min(bytes - j, std::min(size, wrap) - i);
    for (; stretch && (i & 3); --stretch, ++i) out[j++] = (u8)(mem[i >> 2] >> (24 - 8 * (i & 3)));
    for (; stretch >= 4; stretch -= 4, i += 4, j += 4) st_be32(out + j, mem[i >> 2]);
    for (; stretch; --stretch, ++i) out[j++] = (u8)(mem[i >> 2] >> (24 - 8 * (i & 3)));
  }
}

void Sequencer::SendAddress(int d, u8 first_cmd) {
  m_fpga.CycleDut(d, CycleKind::CMD, first_cmd, (u16)m_op);
  // The cycle count is capped at the five entries of m_addr. Each entry packs one byte per DUT:
  // from 0x44332211, DUT index 2 gets 0x33.
  u32 n = std::min<u32>(m_config & 7, 5);
  for (u32 c = 0; c < n; ++c) m_fpga.CycleDut(d, CycleKind::ADDR, (u16)((m_addr[c] >> (8 * d)) & 0xFF), (u16)m_op);
}

bool Sequencer::ReadyNow(int d) const { return Clock::Now() >= m_sockets[d].device->ReadyAt(); }

void Sequencer::WaitReady() {
  // The phase decides which DUTs are waited for, so callers set m_phase first.
  u8 set = m_phase == Phase::VERIFY_WAIT ? m_verify : m_duts;
  m_deadline = Clock::Now() + m_timing.ready_budget;
  u64 due = Clock::Now();
  for (int d = 0; d < 4; ++d)
    if (set & (1u << d)) due = std::max(due, std::min(m_sockets[d].device->ReadyAt(), m_deadline));
  m_bus.Schedule(this, due);
}

void Sequencer::Transfer() {
  const std::vector<u32>& sets = m_fpga.Window2();
  // The second address set starts at word 8 of window 2.
  for (u32 c = 0; c < 5; ++c) m_addr[c] = sets[(m_set2 ? 8 : 0) + c];
  u16 seq = (u16)m_op;
  if (m_op == kProgram) LoadSource();
  for (int d = 0; d < 4; ++d) {
    if (!(m_duts & (1u << d))) continue;
    NandDevice& dev = *m_sockets[d].device;
    if (!m_fpga.Reachable(d) || !dev.Selected()) {  // lost since the start: never ready
      m_duts &= (u8) ~(1u << d);
      m_fail |= (u8)(1u << d);
      if (m_op != kProgram) m_compq |= 0x10u << d;
      continue;
    }
    if (m_op == kProgram) {
      // The NAND page program sequence: 0x80, address, data, then 0x10 to start programming. A
      // compare issues a page read instead, 0x00 and address, with the 0x30 confirm if the
      // configuration asks for it.
      SendAddress(d, 0x80);
      m_fpga.DataInDut(d, m_page.data(), m_length, BytesPerWord(), seq);
      m_fpga.CycleDut(d, CycleKind::CMD, 0x10, seq);
    } else {
      SendAddress(d, 0x00);
      if (m_config & 0x10) m_fpga.CycleDut(d, CycleKind::CMD, 0x30, seq);
    }
  }
  m_phase = Phase::WAIT;
  WaitReady();
}

void Sequencer::ProgramStatus() {
  for (int d = 0; d < 4; ++d) {
    if (!(m_duts & (1u << d))) continue;
    // Still busy at the deadline: the DUT fails without its status being read, and gets no verify.
    if (!ReadyNow(d)) {
      m_fail |= (u8)(1u << d);
      continue;
    }
    m_fpga.CycleDut(d, CycleKind::CMD, 0x70, (u16)m_op);
    // Bit 0 of the NAND status byte means the program failed. Only DUTs that passed go on to the
    // verify, and only if bit 5 of the configuration is set.
    if (m_fpga.StrobeDut(d, (u16)m_op) & 0x01)
      m_fail |= (u8)(1u << d);
    else if (m_config & 0x20)
      m_verify |= (u8)(1u << d);
  }
  if (!m_verify) {
    Finish();
    return;
  }
  for (int d = 0; d < 4; ++d) {
    if (!(m_verify & (1u << d))) continue;
    SendAddress(d, 0x00);
    if (m_config & 0x10) m_fpga.CycleDut(d, CycleKind::CMD, 0x30, (u16)m_op);
  }
  m_phase = Phase::VERIFY_WAIT;
  WaitReady();
}

// Reads the page on every DUT of the step and compares it word by word with
// the source. A compare reports through SM_COMP_Q_REG, the count register and
// the records; an interleaved verify only fails the DUT in SM_CTRL.
void Sequencer::CompareData(bool interleaved) {
  u8 readers = 0;
  for (int d = 0; d < 4; ++d) {
    if (!((interleaved ? m_verify : m_duts) & (1u << d))) continue;
    if (ReadyNow(d)) {
      readers |= (u8)(1u << d);
      continue;
    }
    m_fail |= (u8)(1u << d);
    if (!interleaved) m_compq |= 0x10u << d;
  }
  u32 mask = m_fpga.Stored(kMask1) & (m_width16 ? 0xFFFFu : 0xFFu);
  // A compare also leaves out the bits of the FPGA's compare mask; the verify after a program
  // checks them.
  if (!interleaved) mask &= ~(u32)m_fpga.CompareMask();
  std::vector<u32>& records = m_fpga.Records();
  u32 nrec = 0, counts[4] = {};
  u8 differ = 0;
  u16 seq = (u16)m_op;
  LoadSource();
  // With every reader on the fast path the pages come out as spans, DUT by
  // DUT, and only a page that differs from the source is walked word by
  // word; else strobe by strobe, in the order of the bus.
  const u32 bpw = BytesPerWord();
  bool runs = m_length > 0;
  for (int d = 0; d < 4; ++d)
    if ((readers & (1u << d)) &&
        (m_fpga.StrobeRoom(d) < m_length || m_sockets[d].device->Geometry().BytesPerWord() != bpw))
      runs = false;
  const u8* got[4] = {};
  u8 walk = readers;
  if (runs) {
    walk = 0;
    for (int d = 0; d < 4; ++d)
      if (readers & (1u << d)) {
        got[d] = m_fpga.StrobeSpan(d, m_length);
        // This test ignores the mask, so a page differing only in masked bits is still walked, and
        // the walk then finds no difference.
        if (std::memcmp(got[d], m_page.data(), m_length * bpw) != 0) walk |= (u8)(1u << d);
      }
  }
  for (u32 k = 0; k < m_length && walk; ++k) {
    u32 expected = hw::RunElement(m_page.data(), k, bpw), rec = 0;
    for (int d = 0; d < 4; ++d) {
      if (!(walk & (1u << d))) continue;
      u32 word = runs ? hw::RunElement(got[d], k, bpw) : m_fpga.StrobeDut(d, seq);
      u32 diff = (word ^ expected) & mask;
      if (!diff) continue;
      u32 n = Bits(diff);
      counts[d] += n;
      differ |= (u8)(1u << d);
      rec |= std::min<u32>(n, 15) << (4 * d);
    }
    // A record holds the word index above one 4-bit count per DUT: at word 5, 3 bits on DUT index
    // 0 and 16 on index 2 give 0x50F03, the 16 being capped at 15. Once the records are full,
    // later words still add to the counts.
    if (rec && !interleaved && nrec < Fpga::kRecordWords && !records.empty()) records[nrec++] = k << 16 | rec;
  }
  if (interleaved) {
    m_fail |= differ;
    return;
  }
  // Mismatches use the low four bits of the result, while DUTs that were lost or not ready use the
  // four above them.
  m_compq |= differ;
  bool wide = m_fpga.HasRecordBuffer();
  u32 field = wide ? 8 : 4, top = wide ? 255 : 15, reg = 0;
  // Counts are capped so they cannot spill into the next DUT's field: 300 and 2 give 0x2FF with
  // 8-bit fields and 0x2F with 4-bit ones.
  for (int d = 0; d < 4; ++d) reg |= std::min(counts[d], top) << (field * d);
  m_fpga.SetStored(kBitErrors, reg);
}

// Leaves the results in place for the host to read.
void Sequencer::Finish() { m_phase = Phase::IDLE; }

void Sequencer::Complete(u64) {
  switch (m_phase) {
    case Phase::TRANSFER:
      Transfer();
      return;
    case Phase::WAIT:
      if (m_op == kProgram) {
        ProgramStatus();
        return;
      }
      CompareData(false);
      Finish();
      return;
    case Phase::VERIFY_WAIT:
      CompareData(true);
      Finish();
      return;
    default:
      return;
  }
}

}  // namespace sim
