// A simulated NAND device in one socket: a cycle-level protocol state machine
// (command, address, data in, data out, as the FPGA drives the bus) over a
// sparse page store, one state machine per die.
//
// Its pins: supply (powered or not), chip enables (one per die), WP#. It sees
// a cycle only while a die is selected; the FPGA asks Selected() to know
// whether the device drives the data lines on a read.
//
// Misuse is recorded in the checker under "nand" and then handled the way a
// real device would: ignored, or read as 0x00 / 0xFF.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "sim/Clock.h"
#include "sim/DeviceTiming.h"
#include "sim/NandCounters.h"
#include "sim/NandFault.h"
#include "sim/NandGeometry.h"
#include "sim/NandStore.h"

namespace sim {

// A block declared bad at the factory: its mark is written at creation (and
// again by Load, by whoever declares it).
struct FactoryBadBlock {
  u32 block;                       // device block (die 0 first)
  std::vector<u32> pages = {0};    // pages in the block that carry the mark
  u32 spare_offset = 0;            // byte offset in the spare area
  u8 value = 0x00;
};

// Byte order of 16-bit words in a raw dump file.
enum class WordOrder { HIGH_FIRST, LOW_FIRST };

class NandDevice {
 public:
  explicit NandDevice(const NandGeometry& g, const DeviceTiming& t = DeviceTiming());

  const NandGeometry& Geometry() const { return m_geo; }
  DeviceTiming& Timing() { return m_timing; }

  // --- pins -----------------------------------------------------------------
  void SetPower(bool on);
  bool Powered() const { return m_powered; }
  // Chip enable of the die whose pin is 'pin' (true = high = deselected).
  // A pin no die uses changes nothing.
  void SetCe(u32 pin, bool high);
  void SetWp(bool high) { m_wp_high = high; }
  bool Selected() const { return m_sel != kNone; }
  // The tick at which the selected die's R/B# line goes ready (0: no single
  // die selected); ~0 while a fault keeps it busy.
  u64 ReadyAt() const { return m_sel >= 0 ? m_dies[(u32)m_sel].ready_at : 0; }

  // --- bus cycles (only while Selected()) -------------------------------------
  void Command(u8 cmd);
  void Address(u8 a);
  // Data cycles take an inline path for the common case (a page transfer).
  void DataIn(u16 w) {
    ++m_count.din_cycles;
    if (m_sel >= 0) {
      Die& d = m_dies[(u32)m_sel];
      if (d.setup == Setup::PROG && d.addr_done && d.col + m_bpw <= m_page_bytes && !Busy(d)) {
        if (m_bpw == 1) {
          d.reg[d.col++] = (u8)w;
        } else {
          d.reg[d.col] = (u8)(w >> 8);
          d.reg[d.col + 1] = (u8)w;
          d.col += 2;
        }
        return;
      }
    }
    DataInSlow(w);
  }
  u16 DataOut() {
    ++m_count.dout_cycles;
    if (m_sel >= 0) {
      Die& d = m_dies[(u32)m_sel];
      if (d.out == Out::DATA && d.col + m_bpw <= m_page_bytes && !Busy(d)) {
        if (m_bpw == 1) return d.reg[d.col++];
        u16 v = (u16)(d.reg[d.col] << 8 | d.reg[d.col + 1]);
        d.col += 2;
        return v;
      }
    }
    return DataOutSlow();
  }
  // Runs of data cycles: how many the inline path takes from here (0 when the
  // next cycle needs the full path), and n <= that many cycles at once, the
  // same as n DataIn or DataOut calls: the span of the page register they
  // move (n bus words, high byte first), for the caller to fill or read
  // before the device's next cycle.
  u32 DataInRoom() const {
    if (m_sel < 0) return 0;
    const Die& d = m_dies[(u32)m_sel];
    return d.setup == Setup::PROG && d.addr_done && !Busy(d) ? Room(d) : 0;
  }
  u32 DataOutRoom() const {
    if (m_sel < 0) return 0;
    const Die& d = m_dies[(u32)m_sel];
    return d.out == Out::DATA && !Busy(d) ? Room(d) : 0;
  }
  u8* DataInSpan(u32 n) {
    m_count.din_cycles += n;
    return Span(n);
  }
  const u8* DataOutSpan(u32 n) {
    m_count.dout_cycles += n;
    return Span(n);
  }

  // --- factory marks, faults -------------------------------------------------
  void DeclareFactoryBad(const FactoryBadBlock& b);
  const std::vector<FactoryBadBlock>& FactoryBad() const { return m_factory_bad; }
  void AddFault(std::shared_ptr<NandFault> f) { m_faults.push_back(std::move(f)); }
  void ClearFaults() { m_faults.clear(); }

  // --- inspection (no counters, no checks) -------------------------------------
  // Pages are numbered over the device, die 0 first.
  std::vector<u8> Peek(u32 page, u32 byte, u32 count) const;
  void Poke(u32 page, u32 byte, const std::vector<u8>& bytes);
  std::vector<u8> ReadPage(u32 page) const { return Peek(page, 0, m_geo.PageBytes()); }
  bool Programmed(u32 page) const { return m_store.Page(page) != nullptr; }
  const NandStore& Store() const { return m_store; }
  const NandStore& OtpStore(u32 die) const { return *m_otp[die]; }
  NandStore& OtpStore(u32 die) { return *m_otp[die]; }
  u8 Status(u32 die = 0) const;

  const NandCounters& Counters() const { return m_count; }
  u32 ErasesOf(u32 block) const { return m_erases[block]; }  // since creation (wear)
  u32 ProgramsOf(u32 page) const { return m_programs[page]; }
  void ResetCounters();
  u64 EstimatedTime() const { return m_timing.EstimatedTime(m_count); }

  // --- raw dump and load ---------------------------------------------------------
  // Every page in order (die 0 first), main then spare bytes, no header.
  // count 0 = to the end. On failure returns false with the reason.
  bool Dump(const std::string& path, u32 first_block = 0, u32 count = 0,
            WordOrder order = WordOrder::HIGH_FIRST, std::string* error = nullptr) const;
  bool Load(const std::string& path, u32 first_block = 0, WordOrder order = WordOrder::HIGH_FIRST,
            std::string* error = nullptr);

 private:
  static constexpr int kNone = -1;
  static constexpr int kMany = -2;
  enum class Out : u8 { NONE, DATA, STATUS, ID };
  enum class Setup : u8 { NONE, READ, ID, PROG, ERASE };
  struct Die {
    u64 ready_at = 0;
    bool fail = false;
    bool otp = false;
    u32 otp_match = 0;
    Out out = Out::DATA;
    Setup setup = Setup::NONE;
    u8 addr[8] = {};
    int naddr = 0;
    bool addr_done = false;
    u32 col = 0;          // byte index into the page register
    u32 last_col = 0;     // byte column of the last address
    u32 row = 0;          // die-relative row of the last address
    u8 area = 0;          // small page: 0 = A, 1 = B, 2 = spare
    bool range_flagged = false;
    u32 id_pos = 0;
    std::vector<u8> id;
    std::vector<u8> reg;  // page register
  };

  void DataInSlow(u16 w);
  u16 DataOutSlow();
  void Violation(const std::string& kind, const std::string& text) const;
  Die* Target(const char* what);
  bool Busy(const Die& d) const { return Clock::Now() < d.ready_at; }
  u32 Room(const Die& d) const { return d.col < m_page_bytes ? (m_page_bytes - d.col) / m_bpw : 0; }
  u8* Span(u32 n) {
    Die& d = m_dies[(u32)m_sel];
    u8* p = d.reg.data() + d.col;
    d.col += n * m_bpw;
    return p;
  }
  void StartBusy(Die& d, NandOp::Kind kind, u64 ticks, u32 die, u32 block, u32 page);
  void Reset(Die& d, u32 die);
  void AddressDone(Die& d, u32 die);
  void LoadPage(Die& d, u32 die);
  void ProgramConfirm(Die& d, u32 die);
  void EraseConfirm(Die& d, u32 die);
  bool OtpEntry(Die& d, u8 cmd);
  NandOp MakeOp(NandOp::Kind kind, u32 die, u32 block, u32 page, bool otp) const;
  void ApplyMark(const FactoryBadBlock& b);
  void Scramble(u8* p, u64 seed, u32 row) const;
  u32 AreaBase(const Die& d) const;

  NandGeometry m_geo;
  DeviceTiming m_timing;
  NandStore m_store;
  std::vector<std::unique_ptr<NandStore>> m_otp;
  std::vector<Die> m_dies;
  std::vector<bool> m_ce_high;
  int m_sel = kNone;
  bool m_powered = false;
  bool m_wp_high = false;
  u32 m_bpw;
  u32 m_page_bytes;
  std::vector<FactoryBadBlock> m_factory_bad;
  std::vector<std::shared_ptr<NandFault>> m_faults;
  std::vector<BitFlip> m_flips;
  NandCounters m_count;
  std::vector<u32> m_erases;    // per block
  std::vector<u8> m_programs;   // per page since its erase
  std::vector<u32> m_top_page;  // per block: highest programmed page + 1
  u64 m_ops = 0, m_writes = 0;
  static constexpr u64 kViolationCap = 256;
  mutable u64 m_violations = 0;
};

}  // namespace sim
