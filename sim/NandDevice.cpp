/*
 * Models a NAND chip at the level of bus cycles: command, address and data cycles drive a small
 * state machine per die, and confirmed operations act on the page stores. SetCe picks the die, and
 * Target gives it to each cycle handler. Command opens a set-up, AddressDone turns the collected
 * cycles into a row and column, and LoadPage, ProgramConfirm or EraseConfirm does the work and
 * lets StartBusy set when the die is ready again. Injected faults are consulted along the way.
 * Misuse of the protocol is recorded through Violation and mostly ignored rather than thrown,
 * whereas the inspection calls at the end bypass the protocol.
 */
#include "sim/NandDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "sim/Checker.h"
#include "sim/Clock.h"

namespace sim {

namespace {

std::string Hex2(u32 v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02Xh", v & 0xFF);
  return b;
}

std::string Hex(u32 v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// Multiply-and-shift hash that spreads seed bits over the whole word. Zero would map to itself, so
// a zero result is replaced by 1.
u64 Mix(u64 s) {
  s ^= s >> 33;
  s *= 0xff51afd7ed558ccdull;
  s ^= s >> 33;
  s *= 0xc4ceb9fe1a85ec53ull;
  s ^= s >> 33;
  return s ? s : 1;
}

}  // namespace

// The comma expression runs Validate on the geometry before it is copied into m_geo. All chip
// enables start high, so no die is selected until SetCe pulls one low.
NandDevice::NandDevice(const NandGeometry& g, const DeviceTiming& t)
    : m_geo((g.Validate(), g)),
      m_timing(t),
      m_store(g.Pages(), g.PageBytes()),
      m_dies(g.dies),
      m_ce_high(g.dies, true),
      m_bpw(g.BytesPerWord()),
      m_page_bytes(g.PageBytes()),
      m_erases(g.Blocks(), 0),
      m_programs(g.Pages(), 0),
      m_top_page(g.Blocks(), 0) {
  for (u32 d = 0; d < g.dies; ++d) {
    m_dies[d].reg.assign(m_page_bytes, 0xFF);
    m_otp.push_back(std::make_unique<NandStore>(g.otp.pages, m_page_bytes));
  }
}

// A runaway caller can misuse a device on every cycle of a whole job: past a
// cap the entries stop, with one entry saying so.
void NandDevice::Violation(const std::string& kind, const std::string& text) const {
  if (m_violations < kViolationCap)
    checker::Record("nand", kind, m_geo.name + ": " + text);
  else if (m_violations == kViolationCap)
    checker::Record("nand", "violations suppressed", m_geo.name + ": further violations not recorded");
  ++m_violations;
}

// --- pins ----------------------------------------------------------------------

void NandDevice::SetPower(bool on) {
  // Losing power replaces the state of each die, including its page register, OTP mode and fail
  // flag, while the page stores keep their contents. Switching off a device that is already off
  // changes nothing.
  if (!on && m_powered) {
    for (u32 d = 0; d < m_dies.size(); ++d) {
      if (Busy(m_dies[d])) Violation("power-off while busy", "die " + std::to_string(d));
      Die fresh;
      fresh.reg.assign(m_page_bytes, 0xFF);
      m_dies[d] = std::move(fresh);
    }
  }
  m_powered = on;
}

// Chip enable is active low. Dies may share a pin, so one call can select several; m_sel then
// becomes kMany and cycles are refused until a single die is low.
void NandDevice::SetCe(u32 pin, bool high) {
  int low = 0, which = kNone;
  for (u32 d = 0; d < m_dies.size(); ++d) {
    if (m_geo.die[d].ce_pin == pin) m_ce_high[d] = high;
    if (!m_ce_high[d]) {
      ++low;
      which = (int)d;
    }
  }
  m_sel = low == 0 ? kNone : low == 1 ? which : kMany;
}

// Returns null when no single die can take the cycle. With no die selected that is quiet, because
// the bus traffic is then meant for someone else; with several it is a violation.
NandDevice::Die* NandDevice::Target(const char* what) {
  if (m_sel >= 0) return &m_dies[(u32)m_sel];
  if (m_sel == kMany) Violation("two dies selected", what);
  return nullptr;
}

// Bit 7 is set when write protect is off, bits 6 and 5 when the die is ready, bit 0 when the last
// operation failed. With WP high, a failed and finished program reads E1h, while a busy die reads
// 80h: the fail bit stays hidden until the die is ready.
u8 NandDevice::Status(u32 die) const {
  const Die& d = m_dies[die];
  u8 s = m_wp_high ? 0x80 : 0x00;
  if (!Busy(d)) s |= (u8)(0x60 | (d.fail ? 0x01 : 0x00));
  return s;
}

// Builds the description that faults match against. row counts pages across all dies: with 64
// pages per block and 65536 per die, die 1, block 2, page 3 gives 65536 + 128 + 3 = 65667. index
// is the number StartBusy is about to assign, so an op built just before StartBusy carries the
// same index as the one built inside it.
NandOp NandDevice::MakeOp(NandOp::Kind kind, u32 die, u32 block, u32 page, bool otp) const {
  NandOp op;
  op.kind = kind;
  op.die = die;
  op.block = block;
  op.page = page;
  op.row = die * m_geo.PagesPerDie() + block * m_geo.pages_per_block + page;
  op.otp = otp;
  op.index = m_ops + 1;
  op.write_index = m_writes;
  u32 gblock = die * m_geo.blocks_per_die + block;
  op.block_erases = gblock < m_erases.size() ? m_erases[gblock] : 0;
  return op;
}

void NandDevice::StartBusy(Die& d, NandOp::Kind kind, u64 ticks, u32 die, u32 block, u32 page) {
  NandOp op = MakeOp(kind, die, block, page, d.otp);
  ++m_ops;
  bool stuck = false;
  // KeepsBusy stands left of the || so that each fault is called even after one has answered true;
  // the other order would short-circuit and starve faults that count calls. A stuck die gets the
  // largest possible ready time.
  for (auto& f : m_faults) stuck = f->KeepsBusy(op) || stuck;
  d.ready_at = stuck ? ~0ull : Clock::Now() + ticks;
}

// --- protocol ------------------------------------------------------------------

u32 NandDevice::AreaBase(const Die& d) const {
  if (!m_geo.SmallPage()) return 0;
  return d.area == 0 ? 0 : d.area == 1 ? 256 : m_geo.MainBytes();
}

// Ends OTP mode and any pending set-up but leaves the page register's bytes alone. The die is busy
// for t_reset afterwards, like after any other operation.
void NandDevice::Reset(Die& d, u32 die) {
  d.setup = Setup::NONE;
  d.out = Out::DATA;
  d.col = d.last_col = 0;
  d.fail = false;
  d.otp = false;
  d.otp_match = 0;
  d.area = 0;
  d.range_flagged = false;
  ++m_count.resets;
  StartBusy(d, NandOp::RESET, m_timing.t_reset, die, 0, 0);
}

// The configured OTP entry bytes come as command cycles; while they match,
// a byte that is no command of the device is taken without complaint.
bool NandDevice::OtpEntry(Die& d, u8 cmd) {
  const std::vector<u8>& e = m_geo.otp.entry;
  if (e.empty()) return false;
  if (cmd != e[d.otp_match]) {
    d.otp_match = cmd == e[0] ? 1 : 0;
    return d.otp_match == 1 && e.size() > 1;
  }
  if (++d.otp_match == e.size()) {
    d.otp_match = 0;
    d.otp = true;
    d.setup = Setup::NONE;
  }
  return true;
}

void NandDevice::Command(u8 cmd) {
  Die* dp = Target("command");
  if (!dp) return;
  Die& d = *dp;
  u32 die = (u32)m_sel;
  ++m_count.cmd_cycles;
  // Status read and reset are the two commands a busy die accepts; without them a caller could
  // neither poll for the end nor recover a stuck die. A refused command has still been counted in
  // cmd_cycles.
  if (Busy(d) && cmd != 0x70 && cmd != 0xFF) {
    Violation("busy", "command " + Hex2(cmd) + " while busy");
    return;
  }
  if (OtpEntry(d, cmd)) return;
  bool small = m_geo.SmallPage();

  // A pending set-up that this command does not continue.
  if (d.setup == Setup::READ && !(cmd == 0x30 && !small)) d.setup = Setup::NONE;  // dropped quietly
  if (d.setup == Setup::ID) d.setup = Setup::NONE;
  // A program or erase set-up must be followed by its own confirm command. Anything else drops it
  // with a violation, except FFh, which may abort it without complaint.
  if ((d.setup == Setup::PROG && cmd != 0x10) || (d.setup == Setup::ERASE && cmd != 0xD0)) {
    if (cmd != 0xFF) Violation("sequence", (d.setup == Setup::PROG ? "program" : "erase") +
                                              std::string(" set-up broken by ") + Hex2(cmd));
    d.setup = Setup::NONE;
  }

  switch (cmd) {
    case 0xFF:
      Reset(d, die);
      return;
    case 0x70:
      d.out = Out::STATUS;
      return;
    case 0x90:
      d.setup = Setup::ID;
      d.naddr = 0;
      d.out = Out::NONE;
      return;
    case 0x01:
    case 0x50:
      if (!small || (cmd == 0x01 && m_bpw != 1)) break;
      [[fallthrough]];
    case 0x00:
      if (small) d.area = cmd == 0x00 ? 0 : cmd == 0x01 ? 1 : 2;
      d.setup = Setup::READ;
      d.naddr = 0;
      d.addr_done = false;
      d.out = Out::DATA;  // with no address: data out again from the last column
      // Output restarts at the column last addressed, not where reading stopped, so a caller can
      // return from status to data output with a bare 00h.
      d.col = d.last_col;
      return;
    case 0x30:
      if (small) break;
      if (d.setup == Setup::READ) {
        if (d.addr_done)
          LoadPage(d, die);
        else if (d.naddr)
          Violation("address cycles", "30h after " + std::to_string(d.naddr) + " address cycles");
        d.setup = Setup::NONE;
      }
      return;  // 30h with no address before it does nothing
    case 0x80:
      d.setup = Setup::PROG;
      d.naddr = 0;
      d.addr_done = false;
      d.out = Out::NONE;
      // The register is filled with FFh so that columns the caller does not load are programmed as
      // all ones and no stale data from an earlier read gets into the page.
      std::memset(d.reg.data(), 0xFF, m_page_bytes);
      return;
    case 0x10:
    case 0xD0:
      // The check above has already cleared a set-up belonging to another command. A set-up still
      // pending in the else branch is therefore the matching one with its address incomplete.
      if (d.setup == (cmd == 0x10 ? Setup::PROG : Setup::ERASE) && d.addr_done) {
        if (cmd == 0x10)
          ProgramConfirm(d, die);
        else
          EraseConfirm(d, die);
      } else if (d.setup != Setup::NONE) {
        Violation("address cycles", Hex2(cmd) + " after " + std::to_string(d.naddr) + " address cycles");
      } else {
        Violation("sequence", Hex2(cmd) + " without its set-up command");
      }
      d.setup = Setup::NONE;
      return;
    case 0x60:
      d.setup = Setup::ERASE;
      d.naddr = 0;
      d.addr_done = false;
      d.out = Out::NONE;
      return;
    default:
      break;
  }
  Violation("unsupported command", Hex2(cmd) + " ignored");
}

void NandDevice::Address(u8 a) {
  Die* dp = Target("address");
  if (!dp) return;
  Die& d = *dp;
  ++m_count.addr_cycles;
  if (Busy(d)) {
    Violation("busy", "address cycle while busy");
    return;
  }
  int need = 0;
  switch (d.setup) {
    case Setup::ID:
      // One address cycle starts ID output, whatever its value. The ID is reloaded from the
      // geometry each time before the faults see it.
      d.setup = Setup::NONE;
      d.out = Out::ID;
      d.id_pos = 0;
      d.id = m_geo.die[(u32)m_sel].id;
      ++m_count.id_reads;
      for (auto& f : m_faults) f->OnIdRead(m_count.id_reads, d.id);
      return;
    case Setup::READ:
    case Setup::PROG:
      need = m_geo.ColCycles() + m_geo.RowCycles();
      break;
    case Setup::ERASE:
      need = m_geo.RowCycles();
      break;
    case Setup::NONE:
      Violation("sequence", "address cycle " + Hex2(a) + " without a command");
      return;
  }
  if (d.naddr >= need) {
    Violation("address cycles", "more than " + std::to_string(need) + " address cycles");
    return;
  }
  d.addr[d.naddr++] = a;
  if (d.naddr == need) AddressDone(d, (u32)m_sel);
}

// Cycles arrive low byte first, column before row; an erase sends the row alone. With two column
// and three row cycles, 00 08 43 01 00 gives column 800h = 2048 and row 143h = 323, which at 64
// pages per block is block 5, page 3.
void NandDevice::AddressDone(Die& d, u32 die) {
  int cc = d.setup == Setup::ERASE ? 0 : m_geo.ColCycles();
  u32 col = 0, row = 0;
  for (int i = 0; i < cc; ++i) col |= (u32)d.addr[i] << (8 * i);
  for (int i = 0; i < m_geo.RowCycles(); ++i) row |= (u32)d.addr[cc + i] << (8 * i);
  u32 base = m_geo.die[die].row_base;
  u32 rows = d.otp ? m_geo.otp.pages : m_geo.PagesPerDie();
  // Testing row < base first keeps the subtraction from wrapping. A bad row drops the set-up, so a
  // following confirm finds nothing to act on.
  if (row < base || row - base >= rows) {
    Violation("row", "row " + Hex(row) + " outside die " + std::to_string(die) + (d.otp ? " OTP area" : ""));
    d.setup = Setup::NONE;
    return;
  }
  d.row = row - base;
  d.addr_done = true;
  if (d.setup == Setup::ERASE) return;
  // Columns are counted in words, hence the factor m_bpw: on a 16-bit device column 400h is byte
  // 2048. A column past the end is reported here, and range_flagged keeps the data cycles from
  // reporting it again.
  u32 c = AreaBase(d) + col * m_bpw;
  d.last_col = d.col = c;
  d.range_flagged = false;
  if (c >= m_page_bytes) {
    Violation("column", "column " + Hex(col) + " past the page end");
    d.range_flagged = true;
  }
  if (m_geo.SmallPage() && d.setup == Setup::READ) {  // the read starts at the last address cycle
    d.setup = Setup::NONE;
    LoadPage(d, die);
  }
}

void NandDevice::LoadPage(Die& d, u32 die) {
  u32 block = d.row / m_geo.pages_per_block, page = d.row % m_geo.pages_per_block;
  NandStore& store = d.otp ? *m_otp[die] : m_store;
  // An OTP store belongs to one die and is indexed by the die's own row, while m_store holds all
  // dies and needs the die's first page added.
  u32 p = d.otp ? d.row : die * m_geo.PagesPerDie() + d.row;
  store.Read(p, d.reg.data());
  if (!m_faults.empty()) {
    NandOp op = MakeOp(NandOp::READ, die, block, page, d.otp);
    m_flips.clear();
    for (auto& f : m_faults) f->OnPageRead(op, m_page_bytes, m_flips);
    for (const BitFlip& f : m_flips) {
      d.reg[f.byte] ^= f.mask;
      // A sticky flip is also made in the store, so later reads load the altered byte; other flips
      // touch the page register alone and are gone on the next load.
      if (f.sticky) store.PageForWrite(p)[f.byte] ^= f.mask;
    }
  }
  ++m_count.pages_read;
  d.out = Out::DATA;
  d.col = d.last_col;
  if (d.area == 1) d.area = 0;  // area B holds for one operation
  StartBusy(d, NandOp::READ, m_timing.t_read, die, block, page);
}

// ANDs the page with a pseudo-random stream, so bits can go from 1 to 0 but not back. The stream
// depends on seed and row, which makes a failure repeatable. Eight bytes come from each 64-bit
// word: byte 10 takes bits 16 to 23 of the second word.
void NandDevice::Scramble(u8* p, u64 seed, u32 row) const {
  u64 s = Mix(seed ^ ((u64)row << 20));
  for (u32 i = 0; i < m_page_bytes; ++i) {
    if (i % 8 == 0) s = Mix(s + i);
    p[i] &= (u8)(s >> (8 * (i % 8)));
  }
}

void NandDevice::ProgramConfirm(Die& d, u32 die) {
  u32 ppb = m_geo.pages_per_block;
  u32 block = d.row / ppb, page = d.row % ppb;
  ++m_count.pages_programmed;
  ++m_writes;
  NandOp op = MakeOp(NandOp::PROGRAM, die, block, page, d.otp);
  d.fail = false;
  if (d.area == 1) d.area = 0;
  StartBusy(d, NandOp::PROGRAM, m_timing.t_prog, die, block, page);
  // A write-protected program still counts and keeps the die busy, but ends with the fail bit set
  // before the store, the per-page count or the faults are touched.
  if (!m_wp_high) {
    d.fail = true;
    return;
  }
  NandStore& store = d.otp ? *m_otp[die] : m_store;
  u32 p = d.otp ? d.row : op.row;
  if (!d.otp) {
    u8& n = m_programs[p];
    // The count saturates at 255, because wrapping to 0 would make an overused page look fresh.
    if (n < 255) ++n;
    if (n > m_geo.partial_program_limit)
      Violation("partial-program limit", "page " + std::to_string(p) + " programmed " + std::to_string(n) +
                                             " times since its erase");
    u32& top = m_top_page[die * m_geo.blocks_per_die + block];
    // top is one more than the highest page programmed since the erase. After page 5 it is 6: page
    // 5 may be programmed again (6 < 6 is false), but page 4 is out of order (5 < 6). The
    // violation is only recorded and the program goes on.
    if (m_geo.sequential_pages && page + 1 < top)
      Violation("page order", "page " + std::to_string(page) + " of block " + std::to_string(block) +
                                  " programmed after page " + std::to_string(top - 1));
    top = std::max(top, page + 1);
  }
  FaultVerdict v;
  for (auto& f : m_faults) f->OnProgram(op, v);
  // A silent fault outranks a failing one: the page keeps its old data and the status reports
  // success. A failure that is neither UNCHANGED nor SCRAMBLED falls through, so the data is
  // written although the fail bit is set.
  if (v.silent) return;
  if (v.fail) d.fail = true;
  if (v.fail && v.data == FailData::UNCHANGED) return;
  if (v.fail && v.data == FailData::SCRAMBLED) {
    Scramble(store.PageForWrite(p), v.seed, p);
    return;
  }
  store.Program(p, d.reg.data());
}

void NandDevice::EraseConfirm(Die& d, u32 die) {
  u32 ppb = m_geo.pages_per_block;
  // The page part of the row is dropped: at 64 pages per block, row 323 erases block 5, the same
  // as row 320.
  u32 block = d.row / ppb;
  u32 gblock = die * m_geo.blocks_per_die + block;
  ++m_count.blocks_erased;
  ++m_writes;
  // The op is built before the erase is counted, so OnErase sees the erases the block had before
  // this one.
  NandOp op = MakeOp(NandOp::ERASE, die, block, 0, d.otp);
  ++m_erases[gblock];
  d.fail = false;
  StartBusy(d, NandOp::ERASE, m_timing.t_erase, die, block, 0);
  if (d.otp) {
    Violation("sequence", "erase in OTP mode ignored");
    return;
  }
  if (!m_wp_high) {
    d.fail = true;
    return;
  }
  FaultVerdict v;
  for (auto& f : m_faults) f->OnErase(op, v);
  // A block may carry several marks (one entry per marked byte).
  const FactoryBadBlock* fb = nullptr;
  for (const FactoryBadBlock& b : m_factory_bad)
    if (b.block == gblock) fb = &b;
  if (fb && m_geo.bad_block_erase == BadBlockErase::FAIL) v.fail = true;
  u32 first = gblock * ppb;
  // A failed erase leaves the program counts and m_top_page as they were, so the block's pages are
  // not treated as fresh.
  if (v.fail) {
    d.fail = true;
    if (v.data == FailData::SCRAMBLED)
      for (u32 p = first; p < first + ppb; ++p) Scramble(m_store.PageForWrite(p), v.seed, p);
    return;
  }
  m_store.EraseRange(first, ppb);
  std::fill(m_programs.begin() + first, m_programs.begin() + first + ppb, 0);
  m_top_page[gblock] = 0;
  // The erase has just wiped the bad-block marks along with the data, so each one declared for
  // this block is written again.
  if (fb && m_geo.bad_block_erase == BadBlockErase::KEEP_MARK)
    for (const FactoryBadBlock& b : m_factory_bad)
      if (b.block == gblock) ApplyMark(b);
}

void NandDevice::DataInSlow(u16 w) {
  Die* dp = Target("data in");
  if (!dp) return;
  Die& d = *dp;
  if (Busy(d)) {
    Violation("busy", "data in while busy");
    return;
  }
  if (d.setup != Setup::PROG || !d.addr_done) {
    Violation("sequence", "data in without a program set-up");
    return;
  }
  // Words past the page end are dropped, not wrapped to column 0, and reported once until the next
  // address or reset clears range_flagged.
  if (d.col + m_bpw > m_page_bytes) {
    if (!d.range_flagged) Violation("column", "data in past the page end dropped");
    d.range_flagged = true;
    return;
  }
  if (m_bpw == 2) {
    // The high byte of a word goes to the lower column: 1234h is stored as 12h, then 34h.
    // DataOutSlow joins the bytes the same way, and the word order option of Dump and Load exists
    // for files laid out the other way round.
    d.reg[d.col] = (u8)(w >> 8);
    d.reg[d.col + 1] = (u8)w;
    d.col += 2;
  } else {
    d.reg[d.col++] = (u8)w;
  }
}

u16 NandDevice::DataOutSlow() {
  Die* dp = Target("data out");
  if (!dp) return m_bpw == 2 ? 0xFFFF : 0xFF;
  Die& d = *dp;
  // Status comes before the busy check because polling is the normal thing to do while a die is
  // busy. It does not move the column, so a read can be resumed.
  if (d.out == Out::STATUS) {
    ++m_count.status_polls;
    return Status((u32)m_sel);
  }
  if (Busy(d)) {
    Violation("busy", "data out while busy");
    return 0x00;
  }
  switch (d.out) {
    case Out::DATA:
      if (d.col + m_bpw > m_page_bytes) {
        if (!d.range_flagged) Violation("column", "data out past the page end");
        d.range_flagged = true;
        return m_bpw == 2 ? 0xFFFF : 0xFF;
      }
      if (m_bpw == 2) {
        u16 v = (u16)(d.reg[d.col] << 8 | d.reg[d.col + 1]);
        d.col += 2;
        return v;
      }
      return d.reg[d.col++];
    case Out::ID:
      return d.id_pos < d.id.size() ? d.id[d.id_pos++] : 0x00;
    default:
      Violation("sequence", "data out with nothing to output");
      return 0x00;
  }
}

// --- marks, inspection ------------------------------------------------------------

void NandDevice::ApplyMark(const FactoryBadBlock& b) {
  // Writes straight into the store, so a mark can also raise bits and counts as neither a program
  // nor an operation. b.block is numbered across all dies.
  for (u32 pg : b.pages) m_store.PageForWrite(b.block * m_geo.pages_per_block + pg)[m_geo.MainBytes() + b.spare_offset] = b.value;
}

void NandDevice::DeclareFactoryBad(const FactoryBadBlock& b) {
  // All checks come before the entry is stored, so a rejected declaration leaves the device
  // unchanged.
  if (b.block >= m_geo.Blocks()) throw std::invalid_argument("FactoryBadBlock: block " + std::to_string(b.block) + " outside the device");
  if (b.spare_offset >= m_geo.SpareBytes()) throw std::invalid_argument("FactoryBadBlock: spare_offset outside the spare area");
  for (u32 pg : b.pages)
    if (pg >= m_geo.pages_per_block) throw std::invalid_argument("FactoryBadBlock: pages outside the block");
  m_factory_bad.push_back(b);
  ApplyMark(b);
}

std::vector<u8> NandDevice::Peek(u32 page, u32 byte, u32 count) const {
  // byte is checked first so that the subtraction cannot wrap. With 2112-byte pages, byte 2112 is
  // accepted with count 0 and nothing else.
  if (page >= m_geo.Pages() || byte > m_page_bytes || count > m_page_bytes - byte)
    throw std::out_of_range("NandDevice::Peek outside the device");
  std::vector<u8> out(count, 0xFF);
  const u8* p = m_store.Page(page);
  // A page with no storage behind it reads as erased, which the FFh fill of out already provides.
  if (p) std::memcpy(out.data(), p + byte, count);
  return out;
}

void NandDevice::Poke(u32 page, u32 byte, const std::vector<u8>& bytes) {
  if (page >= m_geo.Pages() || byte > m_page_bytes || bytes.size() > m_page_bytes - byte)
    throw std::out_of_range("NandDevice::Poke outside the device");
  // Bytes are overwritten, not ANDed as in a program, and the page's program count and the faults
  // are left out of it.
  std::memcpy(m_store.PageForWrite(page) + byte, bytes.data(), bytes.size());
}

// Erases per block stay: they are the blocks' wear.
void NandDevice::ResetCounters() { m_count = NandCounters(); }

// --- dump and load -------------------------------------------------------------------

namespace {
void SwapPairs(u8* p, u32 n) {
  for (u32 i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
}
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}
}  // namespace

// Writes main-array pages, spare bytes included; OTP pages are not part of it. A count of 0 means
// up to the end of the device.
bool NandDevice::Dump(const std::string& path, u32 first_block, u32 count, WordOrder order,
                      std::string* error) const {
  u32 blocks = m_geo.Blocks();
  if (first_block > blocks) return Fail(error, "Dump " + path + ": first block " + std::to_string(first_block) + " outside the device");
  if (count == 0) count = blocks - first_block;
  if (count > blocks - first_block) return Fail(error, "Dump " + path + ": blocks past the device end");
  // The data goes to a temporary file that is renamed once complete, so a failed write does not
  // leave a truncated dump under the requested name.
  std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return Fail(error, "Dump " + path + ": cannot create " + tmp);
  std::vector<u8> buf(m_page_bytes);
  bool ok = true;
  u32 ppb = m_geo.pages_per_block;
  for (u32 p = first_block * ppb; ok && p < (first_block + count) * ppb; ++p) {
    m_store.Read(p, buf.data());
    if (order == WordOrder::LOW_FIRST && m_bpw == 2) SwapPairs(buf.data(), m_page_bytes);
    ok = std::fwrite(buf.data(), 1, m_page_bytes, f) == m_page_bytes;
  }
  // fclose stands first so that the file is closed even after a failed write, and its result
  // counts because buffered data may only fail to be written then.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return Fail(error, "Dump " + path + ": write failed");
  }
  return true;
}

bool NandDevice::Load(const std::string& path, u32 first_block, WordOrder order, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Fail(error, "Load " + path + ": cannot open the file");
  std::vector<u8> data;
  u8 chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
  bool read_ok = !std::ferror(f);
  std::fclose(f);
  if (!read_ok) return Fail(error, "Load " + path + ": read error");
  u64 size = data.size();
  std::string what = "Load " + path + ": size " + std::to_string(size) + " bytes, page size " +
                     std::to_string(m_page_bytes) + " bytes: ";
  // The whole file is in memory and checked before the first page changes, so a refused load
  // leaves the device as it was.
  if (size % m_page_bytes) return Fail(error, what + "not a whole number of pages");
  u64 pages = size / m_page_bytes;
  u64 first = (u64)first_block * m_geo.pages_per_block;
  if (first_block > m_geo.Blocks() || first + pages > m_geo.Pages())
    return Fail(error, what + "does not fit the device from block " + std::to_string(first_block));
  for (u64 i = 0; i < pages; ++i) {
    u8* src = data.data() + i * m_page_bytes;
    u32 p = (u32)(first + i);
    if (order == WordOrder::LOW_FIRST && m_bpw == 2) SwapPairs(src, m_page_bytes);
    bool blank = std::all_of(src, src + m_page_bytes, [](u8 b) { return b == 0xFF; });
    u32 block = p / m_geo.pages_per_block, page = p % m_geo.pages_per_block;
    // Loading starts at a block boundary, so page 0 clears the mark before the block's other pages
    // raise it. With data in pages 0 to 2 and 4 and page 3 blank, m_top_page ends at 5.
    if (page == 0) m_top_page[block] = 0;
    if (blank) {
      // A blank page is erased rather than stored as FFh bytes and counts as unprogrammed, so it
      // keeps its full partial-program allowance.
      m_store.Erase(p);
      m_programs[p] = 0;
    } else {
      std::memcpy(m_store.PageForWrite(p), src, m_page_bytes);
      m_programs[p] = 1;
      m_top_page[block] = page + 1;
    }
  }
  return true;
}

}  // namespace sim
