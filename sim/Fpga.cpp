/*
 * Turns processor register accesses into cycles on up to four NAND sockets and computes the
 * mismatch flags of gang reads. The constructor fixes the ALE and CLE bits from the adapter, maps
 * registers and block RAM on the bus and attaches the units of the speed-up kinds. RegRead and
 * RegWrite then route an access to a data port, a plain register or the unit that claims the
 * offset, and the ports check the control lines before they drive or strobe a device. RegWriteRun
 * and RegCompareRun do the same work in blocks, and must leave the state that single accesses
 * would have left.
 */
#include "sim/Fpga.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "sim/Checker.h"
#include "sim/Cpu.h"
#include "sim/Sequencer.h"
#include "sim/StreamUnit.h"
#include "frame/DevRecords.h"

namespace sim {

namespace {
// Lies above the highest register offset, 0x250, so one comparison in RegRead and RegWrite
// separates the trapped addresses from real registers.
constexpr u32 kTrapId = 0x10000;  // ids of the unused resource addresses
// Reachable and LinesOk share this budget, so a long transfer to an unpowered device cannot flood
// the checker with one record per cycle.
constexpr u32 kFloodCap = 64;     // data-path violations recorded per FPGA

std::string Hex(u32 v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}
}  // namespace

// An unlisted version counts as STANDARD, which leaves it without a sequencer, a stream unit or
// block RAM windows.
FpgaKind Fpga::KindOf(u16 v) {
  switch (v) {
    case 0xF110:
    case 0xF111:
    case 0xF116:
      return FpgaKind::ACCELERATED;
    case 0xF112:
    case 0xF117:
      return FpgaKind::SUPER_BOOST;
    default:
      return FpgaKind::STANDARD;
  }
}

Fpga::Fpga(Bus& bus, Board& board, std::array<Socket, 4>& sockets, const FpgaConfig& f,
           const AdapterConfig& a, Trace& trace)
    : m_board(board),
      m_sockets(sockets),
      m_trace(trace),
      m_cfg(f),
      m_adapter(a),
      m_kind(KindOf(f.version)) {
  if (a.ce_switch) {
    m_cle = 0x10;
    m_ale = 0x20;
  } else {  // lines checked by Config::Validate
    m_ale = 1u << a.ale_line;
    m_cle = 1u << a.cle_line;
  }

  const u32 B = kBase;
  struct R {
    u32 off;
    int width;
    const char* name;
  };
  static const R regs[] = {
      {kControl, 32, "control"},          {kVersion, 32, "version"},
      {kOsc, 32, "oscillator"},           {kOscFreq, 32, "oscillator frequency"},
      {kSktAddr, 16, "socket address 1"}, {kSktAddr + 2, 16, "socket address 2"},
      {kSktAddr + 4, 16, "socket address 3"}, {kSktAddr + 6, 16, "socket address 4"},
      {kAddrSel, 16, "address select"},   {kAux, 16, "auxiliary"},
      {kNandMode, 16, "NAND mode"},       {kDutData, 16, "DUT data 1"},
      {kDutData + 2, 16, "DUT data 2"},   {kDutData + 4, 16, "DUT data 3"},
      {kDutData + 6, 16, "DUT data 4"},   {kGang, 16, "gang port"},
      {kSingle, 16, "single port"},       {kCmpValue, 16, "compare value"},
      {kCmpMask, 16, "compare mask"},
  };
  for (const R& r : regs) bus.MapRegister(B + r.off, r.width, this, r.off, r.name);
  for (u32 n = 0; n < addr::kNumResources; ++n)
    if (addr::IsUnusedResource(n))
      bus.MapRegister(addr::ResourceAddr(n), 32, this, kTrapId + n, "unused resource " + std::to_string(n));
  for (u32 o = kSeqFirst; o <= kSeqLast; o += 4) bus.MapRegister(B + o, 32, this, o, "sequencer " + Hex(o));
  for (u32 o = kMsFirst; o <= kMsLast; o += 4) bus.MapRegister(B + o, 32, this, o, "mass storage " + Hex(o));

  bool acc = m_kind == FpgaKind::ACCELERATED, sb = m_kind == FpgaKind::SUPER_BOOST;
  if (acc || sb) {
    // The bus receives a raw pointer to the vector's storage, so each window gets its full size
    // before it is mapped, and resizing one later could move that storage.
    m_win2.assign(kWin2Bytes / 4, 0);
    bus.MapRam(B + kWin2, kWin2Bytes, m_win2.data(), "BRAM window 2");
  }
  if (acc) {
    m_win1.assign(kWinBytes / 4, 0);
    m_win3.assign(kWinBytes / 4, 0);
    bus.MapRam(B + kWin1, kWinBytes, m_win1.data(), "BRAM window 1");
    bus.MapRam(B + kWin3, kWinBytes, m_win3.data(), "BRAM window 3");
  }
  if (sb) {
    m_cpubram.assign(kSbBytes / 4, 0);
    m_ring.assign(kSbBytes / 4, 0);
    bus.MapRam(B + kCpuBram, kSbBytes, m_cpubram.data(), "CPU BRAM");
    bus.MapRam(B + kRing, kSbBytes, m_ring.data(), "Super-Boost ring");
  }
  if (f.version == 0xF116 || f.version == 0xF117) {
    m_records.assign(kRecordWords, 0);
    bus.MapRam(B + kRecords, kRecordWords * 4, m_records.data(), "record buffer", true);
  }
  if (a.ce_switch) DriveCeSwitch();  // control bits 3..0 start at 0: every CE# low
  if (acc || sb) {
    m_sequencer = std::make_unique<Sequencer>(bus, *this, board, sockets, f, a);
    Attach(m_sequencer.get());
  }
  // The stream unit is attached after the sequencer. UnitFor returns the first unit that claims an
  // offset, so the sequencer wins if both claim one.
  if (sb) {
    m_stream = std::make_unique<StreamUnit>(bus, *this);
    Attach(m_stream.get());
  }
}

// Defined here because the header only forward-declares Sequencer and StreamUnit, and unique_ptr
// needs the complete types to delete them.
Fpga::~Fpga() = default;

void Fpga::Violation(const char* kind, const std::string& text) { checker::Record("fpga", kind, text); }

// The processor must leave the NAND bus alone while a unit drives it; a port
// access then moves nothing (a read gives 0).
bool Fpga::CheckNandFree(const char* what) {
  for (FpgaUnit* u : m_units)
    if (u->DrivesNand()) {
      Violation("NAND bus busy", std::string(what) + " while the sequencer is busy");
      return false;
    }
  return true;
}

FpgaUnit* Fpga::UnitFor(u32 offset) const {
  for (FpgaUnit* u : m_units)
    if (u->Claims(offset)) return u;
  return nullptr;
}

// Maps a byte offset to a word index: 0xA4 gives (0xA4 - 0x80) / 4 = 9, so the bit-error count
// lives in m_seq[9]. An offset outside both ranges is a programming error and throws.
u32 Fpga::Stored(u32 o) const {
  if (o >= kSeqFirst && o <= kSeqLast) return m_seq[(o - kSeqFirst) / 4];
  if (o >= kMsFirst && o <= kMsLast) return m_ms[(o - kMsFirst) / 4];
  throw std::out_of_range("Fpga::Stored: no storage at " + Hex(o));
}

void Fpga::SetStored(u32 o, u32 v) {
  if (o >= kSeqFirst && o <= kSeqLast)
    m_seq[(o - kSeqFirst) / 4] = v;
  else if (o >= kMsFirst && o <= kMsLast)
    m_ms[(o - kMsFirst) / 4] = v;
  else
    throw std::out_of_range("Fpga::SetStored: no storage at " + Hex(o));
}

void Fpga::LoadBitErrors(u32 count_reg, const std::vector<u32>& records) {
  if (records.size() > kRecordWords) throw std::invalid_argument("Fpga::LoadBitErrors: more than 255 records");
  if (!records.empty() && m_records.empty())
    throw std::logic_error("Fpga::LoadBitErrors: this FPGA has no record buffer");
  SetStored(kBitErrors, count_reg);
  // Clears the whole buffer first so that records of an earlier, longer load do not remain behind
  // the new ones. The vector keeps its size, and with it the address mapped on the bus.
  std::fill(m_records.begin(), m_records.end(), 0);
  std::copy(records.begin(), records.end(), m_records.begin());
}

void Fpga::SetControlReg(u32 v) {
  u32 old = m_ctrl;
  // Only a change of ALE or CLE concerns a unit on the NAND bus. The violation is recorded, but
  // the register still takes the new value.
  if ((old ^ v) & (m_ale | m_cle)) CheckNandFree("ALE or CLE change");
  m_ctrl = v;
  // The chip enables are driven again only when one of the bits 3..0 changed, for example not when
  // CLE alone toggles.
  if (m_adapter.ce_switch && ((old ^ v) & 0xF)) DriveCeSwitch();
}

void Fpga::DriveCeSwitch() {
  // The bit is the pin level, not a selection flag: control value 0xE drives DUT 1 low, which
  // selects it, and holds the other three high.
  for (int d = 0; d < 4; ++d)
    if (m_sockets[d].device) m_sockets[d].device->SetCe(PIN_CE, (m_ctrl >> d) & 1);
}

// --- registers -------------------------------------------------------------------

u32 Fpga::RegRead(u32 id) {
  if (id >= kTrapId) {
    Violation("unused resource", "read of resource " + std::to_string(id - kTrapId));
    return 0xFFFFFFFFu;
  }
  switch (id) {
    case kGang: return CheckNandFree("gang port read") ? GangRead() : 0;
    case kSingle: return CheckNandFree("single port read") ? SingleRead() : 0;
    case kControl: return m_ctrl;
    // Revision in the top byte, version in the low half: version 0x0009 with revision 2 reads
    // 0x02000009.
    case kVersion: return (u32)m_cfg.revision << 24 | m_cfg.version;
    case kOsc: return m_osc;
    case kOscFreq: return m_oscfreq;
    case kSktAddr: case kSktAddr + 2: case kSktAddr + 4: case kSktAddr + 6:
      return m_sktaddr[(id - kSktAddr) / 2];
    case kAddrSel: return m_addrsel;
    case kAux: return m_aux;
    case kNandMode: return m_nandmode;
    case kDutData: case kDutData + 2: case kDutData + 4: case kDutData + 6:
      return m_dutdata[(id - kDutData) / 2];
    case kCmpValue: return m_cmpval;
    case kCmpMask: return m_cmpmask;
    default: break;
  }
  // With a stream unit present, sequencer-block reads are also reported to it, along with the
  // value the processor receives. The value is therefore fetched first, from the claiming unit or
  // from storage.
  if (m_stream && id >= kSeqFirst && id <= kSeqLast) {  // the stream unit follows the sequencer
    FpgaUnit* u = UnitFor(id);
    u32 v = u ? u->Read(id) : Stored(id);
    m_stream->SequencerAccess(id, v, false);
    return v;
  }
  if (FpgaUnit* u = UnitFor(id)) return u->Read(id);
  return Stored(id);
}

void Fpga::RegWrite(u32 id, u32 v) {
  if (id >= kTrapId) {
    Violation("unused resource", "write of resource " + std::to_string(id - kTrapId));
    return;
  }
  switch (id) {
    case kGang: if (CheckNandFree("gang port write")) GangWrite((u16)v); return;
    case kSingle: if (CheckNandFree("single port write")) SingleWrite((u16)v); return;
    case kControl: SetControlReg(v); return;
    case kVersion: Violation("read-only", "write to the version register"); return;
    case kOsc: m_osc = v; return;
    case kOscFreq: m_oscfreq = v; return;
    case kSktAddr: case kSktAddr + 2: case kSktAddr + 4: case kSktAddr + 6:
      m_sktaddr[(id - kSktAddr) / 2] = (u16)v;
      return;
    case kAddrSel: m_addrsel = (u16)v; return;
    case kAux: m_aux = (u16)v; return;
    case kNandMode: m_nandmode = (u16)v; return;
    case kDutData: case kDutData + 2: case kDutData + 4: case kDutData + 6:
      Violation("read-only", "write to DUT data register " + std::to_string((id - kDutData) / 2 + 1));
      return;
    case kCmpValue: m_cmpval = (u16)v; return;
    case kCmpMask: m_cmpmask = (u16)v; return;
    default: break;
  }
  if (FpgaUnit* u = UnitFor(id)) {
    // The claiming unit takes the write before the stream unit is told of it, so the stream unit
    // sees the sequencer in its state after the write.
    u->Write(id, v);
    if (m_stream && id >= kSeqFirst && id <= kSeqLast) m_stream->SequencerAccess(id, v, true);
    return;
  }
  // Reached only when no unit claims the offset; otherwise the unit has already handled the write.
  if (id == kBitErrors) {
    Violation("read-only", "write to the bit-error count register");
    return;
  }
  SetStored(id, v);
}

// --- the data path ------------------------------------------------------------------

bool Fpga::Reachable(int d) {
  Socket& s = m_sockets[d];
  // An empty socket is no violation: the gang port may address sockets that hold no device.
  if (!s.device) return false;
  if (s.device->Powered() && s.io_enabled) return true;
  if (m_flooded < kFloodCap) {
    ++m_flooded;
    Violation(s.device->Powered() ? "I/O disabled" : "unpowered",
              "cycle to DUT " + std::to_string(d + 1) + " dropped");
  }
  return false;
}

void Fpga::CycleDut(int d, CycleKind kind, u16 value, u16 seq) {
  NandDevice& dev = *m_sockets[d].device;
  // An 8-bit device sees only the low byte, so a gang word of 0x1234 reaches it, and the trace, as
  // 0x34.
  if (dev.Geometry().bus_width == 8) value &= 0xFF;
  switch (kind) {
    case CycleKind::CMD: dev.Command((u8)value); break;
    case CycleKind::ADDR: dev.Address((u8)value); break;
    default: dev.DataIn(value); break;
  }
  // The interrupt-masked mark is set only for processor cycles (seq 0), since the mask depth says
  // nothing about cycles a unit drives.
  if (m_trace.On()) m_trace.Cycle((u8)d, kind, value, !seq && IrqDepth() > 0, seq);
}

u16 Fpga::StrobeDut(int d, u16 seq) {
  Socket& s = m_sockets[d];
  // The inline test spares the common case a call; Reachable then records why the strobe was
  // dropped. The result is 0xFFFF whatever the width, while a deselected device gives 0x00FF on 8
  // bits. Neither outcome strobes the device or adds a trace cycle.
  if (!(s.device && s.io_enabled && s.device->Powered()) && !Reachable(d)) return 0xFFFF;
  NandDevice& dev = *s.device;
  bool wide = dev.Geometry().bus_width == 16;
  if (!dev.Selected()) return wide ? 0xFFFF : 0x00FF;
  u16 w = dev.DataOut();
  if (!wide) w &= 0xFF;
  if (m_trace.On()) m_trace.Cycle((u8)d, CycleKind::DOUT, w, !seq && IrqDepth() > 0, seq);
  return w;
}

// Line checks shared by both ports; false when the access moves nothing.
bool Fpga::LinesOk(bool reading) {
  bool ale = (m_ctrl & m_ale) != 0, cle = (m_ctrl & m_cle) != 0;
  if (ale && cle) {
    Violation("ALE and CLE high", "port access dropped");
    return false;
  }
  // Unlike both lines high, a read with one line high is recorded but still goes ahead.
  if (reading && (ale || cle)) Violation("read with ALE or CLE high", "control " + Hex(m_ctrl));
  if (m_board.ByteSwap() && m_flooded < kFloodCap) {
    ++m_flooded;
    Violation("byte swap not modelled", "NAND cycle with the byte-swap bit set");
  }
  // With this bit set, port accesses move no data and record no violation here; a gang or single
  // read then returns 0.
  return (m_osc & 0x40) == 0;  // data-pin drive: data moves with no strobe
}

void Fpga::GangWrite(u16 v) {
  if (!LinesOk(false)) return;
  CycleKind kind = (m_ctrl & m_cle) ? CycleKind::CMD : (m_ctrl & m_ale) ? CycleKind::ADDR : CycleKind::DIN;
  u8 mask = m_board.DutMask();
  u16 sel = m_addrsel;
  for (int d = 0; d < 4; ++d) {
    if (!(mask & (1u << d))) continue;
    Socket& s = m_sockets[d];
    NandDevice* dev = s.device.get();
    if (!dev) continue;
    if (!(s.io_enabled && dev->Powered())) {
      Reachable(d);  // records the dropped cycle
      continue;
    }
    if (!dev->Selected()) continue;
    // Bits set in the address select come from the DUT's own socket address register, the rest
    // from the written word. With v 0x1234, select 0x00FF and register 0x5678, the DUT gets
    // 0x1278, which lets one gang write send different addresses.
    u16 w = (u16)((v & ~sel) | (m_sktaddr[d] & sel));
    // Shortcut for untraced data: it applies the same width mask as CycleDut but skips the
    // dispatch.
    if (kind == CycleKind::DIN && !m_trace.On()) {
      dev->DataIn(dev->Geometry().bus_width == 8 ? (u16)(w & 0xFF) : w);
      continue;
    }
    CycleDut(d, kind, w);
  }
}

u16 Fpga::GangRead() {
  if (!LinesOk(true)) return 0;
  u8 mask = m_board.DutMask();
  bool own = (m_nandmode & 0x8) != 0;
  bool traced = m_trace.On();
  u16 flags = 0;
  for (int d = 0; d < 4; ++d) {
    if (!(mask & (1u << d))) continue;
    Socket& s = m_sockets[d];
    NandDevice* dev = s.device.get();
    u16 w;
    if (dev && s.io_enabled && dev->Powered() && dev->Selected() && !traced) {
      w = dev->DataOut();
      if (dev->Geometry().bus_width == 8) w &= 0xFF;
    } else {
      w = StrobeDut(d);  // an empty socket's lines float high
    }
    // Latched for empty and unreachable sockets too, so the data register shows the floating word
    // instead of an old one.
    m_dutdata[d] = w;
    u16 ref = own ? m_sktaddr[d] : m_cmpval;
    // A set mask bit excludes that bit: 0x5A against 0x5B differs in bit 0, which raises the flag
    // with mask 0 but not with mask 0x01.
    if ((w ^ ref) & ~m_cmpmask) flags |= (u16)(1u << d);
  }
  return flags;
}

u16 Fpga::SingleRead() {
  // The board's read index picks the one socket, which must also be in the DUT mask. No comparison
  // is made, so the flags of a gang read have no counterpart here.
  int d = m_board.ReadIndex();
  if (!(m_board.DutMask() & (1u << d))) {
    Violation("single port", "read of DUT " + std::to_string(d + 1) + ", which is not enabled");
    return 0xFFFF;
  }
  if (!LinesOk(true)) return 0;
  u16 w = StrobeDut(d);
  m_dutdata[d] = w;
  return w;
}

void Fpga::SingleWrite(u16 v) {
  int d = m_board.ReadIndex();
  if (!(m_board.DutMask() & (1u << d))) {
    Violation("single port", "write to DUT " + std::to_string(d + 1) + ", which is not enabled");
    return;
  }
  // Reachable comes before the device is dereferenced because it also rejects an empty socket. The
  // address select is not applied on this port.
  if (!LinesOk(false) || !Reachable(d) || !m_sockets[d].device->Selected()) return;
  CycleKind kind = (m_ctrl & m_cle) ? CycleKind::CMD : (m_ctrl & m_ale) ? CycleKind::ADDR : CycleKind::DIN;
  CycleDut(d, kind, v);
}

// --- runs ---------------------------------------------------------------------------

// Data cycles that move on the fast path: no unit on the NAND bus, ALE and
// CLE low, no byte swap, the data-pin drive off and no trace to feed.
bool Fpga::QuietDataLines() const {
  // Must cover each condition under which a single access would do more than move data: trace,
  // record a violation or drop the cycle.
  if (m_trace.On() || (m_ctrl & (m_ale | m_cle)) || m_board.ByteSwap() || (m_osc & 0x40)) return false;
  for (const FpgaUnit* u : m_units)
    if (u->DrivesNand()) return false;
  return true;
}

namespace {

// Bus word i of a page-register span of bpw-byte words (high byte first).
u16 SpanWord(const u8* p, u32 i, u32 bpw) { return bpw == 1 ? p[i] : (u16)(p[2 * i] << 8 | p[2 * i + 1]); }

// Whether any of n words of a span differs, in the bits of keep, from its
// reference: ref when own, else the run's element.
bool SpanDiffers(const u8* words, u32 bpw, const u8* buf, u32 elem, u32 n, u16 keep, bool own, u16 ref) {
  if (!own && elem == bpw) {
    // For 8-bit words only the low byte of keep matters: a compare mask of 0xFF00 still allows
    // memcmp. This works because both buffers hold their words high byte first.
    const u16 all = bpw == 1 ? 0xFF : 0xFFFF;
    if ((keep & all) == all) return std::memcmp(words, buf, n * bpw) != 0;
  }
  for (u32 i = 0; i < n; ++i)
    if ((SpanWord(words, i, bpw) ^ (own ? ref : hw::RunElement(buf, i, elem))) & keep) return true;
  return false;
}

}  // namespace

// Gang writes in a run: every enabled, selected DUT takes the data cycles.
u32 Fpga::RegWriteRun(u32 id, const u8* buf, u32 count, u32 elem) {
  // A return of 0 means nothing moved and no state changed. A positive count may be smaller than
  // requested and covers the leading elements.
  if (id != kGang || !QuietDataLines()) return 0;
  u8 mask = m_board.DutMask();
  u32 n = count;
  int takers[4], nt = 0;
  for (int d = 0; d < 4; ++d) {
    NandDevice* dev = m_sockets[d].device.get();
    if (!(mask & (1u << d)) || !dev) continue;
    if (!(m_sockets[d].io_enabled && dev->Powered())) return 0;  // a dropped cycle to record
    if (!dev->Selected()) continue;
    // The device with the least room limits the run for all takers, so they advance together. This
    // is settled before any byte moves, because an early return must not leave some devices ahead.
    n = std::min(n, dev->DataInRoom());
    takers[nt++] = d;
  }
  if (n == 0) return 0;
  const u16 sel = m_addrsel;
  for (int t = 0; t < nt; ++t) {
    const int d = takers[t];
    NandDevice& dev = *m_sockets[d].device;
    const u32 bpw = dev.Geometry().BytesPerWord();
    u8* dst = dev.DataInSpan(n);
    // With no per-DUT bits to merge and equal widths, the run's bytes are already in device order.
    if (!sel && elem == bpw) {
      std::memcpy(dst, buf, n * bpw);
      continue;
    }
    for (u32 i = 0; i < n; ++i) {
      const u16 w = (u16)((hw::RunElement(buf, i, elem) & ~sel) | (m_sktaddr[d] & sel));
      if (bpw == 1) {
        dst[i] = (u8)w;
      } else {
        dst[2 * i] = (u8)(w >> 8);
        dst[2 * i + 1] = (u8)w;
      }
    }
  }
  return n;
}

// Compare-value writes and gang reads in pairs: each read strobes every
// enabled DUT and flags those that differ from the value just written.
u32 Fpga::RegCompareRun(u32 value_id, u32 port_id, const u8* buf, u32 count, u32 elem, u16* flags) {
  if (value_id != kCmpValue || port_id != kGang || !QuietDataLines()) return 0;
  u8 mask = m_board.DutMask();
  u32 n = count;
  for (int d = 0; d < 4; ++d) {
    NandDevice* dev = m_sockets[d].device.get();
    if (!(mask & (1u << d)) || !dev) continue;
    if (!(m_sockets[d].io_enabled && dev->Powered())) return 0;  // a dropped strobe to record
    // A deselected device outputs nothing and so does not limit the run; the second loop compares
    // its idle level instead.
    if (dev->Selected()) n = std::min(n, dev->DataOutRoom());
  }
  if (n == 0) return 0;
  const bool own = (m_nandmode & 0x8) != 0;
  const u16 keep = (u16)~m_cmpmask;
  for (int d = 0; d < 4; ++d) {
    if (!(mask & (1u << d))) continue;
    NandDevice* dev = m_sockets[d].device.get();
    u16 last;
    bool differs;
    if (dev && dev->Selected()) {
      const u32 bpw = dev->Geometry().BytesPerWord();
      const u8* words = dev->DataOutSpan(n);
      last = SpanWord(words, n - 1, bpw);
      differs = SpanDiffers(words, bpw, buf, elem, n, keep, own, m_sktaddr[d]);
    } else {
      // An empty socket's lines float high; a deselected device drives none.
      last = !dev || dev->Geometry().bus_width == 16 ? 0xFFFF : 0x00FF;
      differs = false;
      for (u32 i = 0; i < n && !differs; ++i)
        differs = ((last ^ (own ? m_sktaddr[d] : hw::RunElement(buf, i, elem))) & keep) != 0;
    }
    // Flags are merged into the caller's value, not assigned, so mismatches from earlier runs
    // survive and the caller has to start from a cleared value.
    if (differs) *flags |= (u16)(1u << d);
    m_dutdata[d] = last;
  }
  // Leaves the compare register as the last of the n single writes would have, just as m_dutdata
  // holds the last word strobed.
  m_cmpval = hw::RunElement(buf, n - 1, elem);
  return n;
}

void Fpga::DataInDut(int d, const u8* words, u32 n, u32 word_bytes, u16 seq) {
  NandDevice& dev = *m_sockets[d].device;
  u32 k = 0;
  // The block copy needs equal widths and no trace, and stops at the device's remaining room.
  // Whatever is left goes through CycleDut, which lets the device handle cycles beyond its room
  // itself.
  if (!m_trace.On() && word_bytes == dev.Geometry().BytesPerWord()) {
    k = std::min(n, dev.DataInRoom());
    if (k) std::memcpy(dev.DataInSpan(k), words, k * word_bytes);
  }
  for (; k < n; ++k) CycleDut(d, CycleKind::DIN, hw::RunElement(words, k, word_bytes), seq);
}

u32 Fpga::StrobeRoom(int d) const {
  const Socket& s = m_sockets[d];
  if (m_trace.On() || !s.device || !s.io_enabled || !s.device->Powered() || !s.device->Selected()) return 0;
  return s.device->DataOutRoom();
}

}  // namespace sim
