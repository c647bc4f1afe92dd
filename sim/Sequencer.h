// The page sequencer of the accelerated and Super-Boost FPGAs: it programs or
// compares one page on every participating DUT at once, out of block RAM,
// while the processor polls SM_CTRL.
//
// Registers (offsets from the FPGA base). It owns SM_CTRL and SM_COMP_Q_REG;
// the rest of the block stays the FPGA's storage, which it reads at a start
// and at its steps (configuration, start register, switch masks, routing,
// Super-Boost offset) and writes for the bit-error count register.
//   SM_CTRL (0x80)  write: 0x10000 reset and 0x20000 data input are latched;
//                   0x100 program, 0x200 / 0x400 compare start an operation;
//                   bits 7..0 are read-only.
//                   read: the latched bits, bit 0 busy, bits 7..4 failed DUTs.
//   SM_COMP_Q_REG (0x8C)  bit d compare difference, bit 4 + d time-out on
//                   DUT d+1; cleared by every read.
// A held reset aborts the operation, keeps the status, SM_COMP_Q_REG, the
// count register and the record buffer at 0 and ignores starts.
//
// An operation runs in steps, each finishing on the first bus access that
// reaches its tick: t_seq ticks after the start the sequencer takes the
// address set (and, for a program, the data) and drives the command, address
// and data cycles; then it waits on each DUT's ready line for at most
// ready_budget ticks; then it reads the status or the data. Interleaved
// verify adds a read-back step after a program.
//
// The data source depends on the kind: buffer 1 or 2 of the BRAM windows,
// the Super-Boost CPU RAM at the Super-Boost offset, or (Super-Boost, data
// input 0) the page ring at the offset, which a streaming unit fills.
//
// Misuse by the processor is recorded in the checker under "sequencer".
#pragma once
#include <array>
#include <vector>

#include "sim/Fpga.h"

namespace sim {

struct SequencerTiming {
  u64 t_seq = 8;            // ticks from a start to the bus cycles
  u64 ready_budget = 1000;  // longest wait on a DUT's ready line
};

class Sequencer : public FpgaUnit {
 public:
  static constexpr u32 kCtrl = 0x80, kConfig = 0x84, kStart = 0x88, kCompQ = 0x8C;
  static constexpr u32 kMask1 = 0x90, kMask2 = 0x94, kMask3 = 0x98, kRoute = 0xA0;
  static constexpr u32 kBitErrors = 0xA4, kSbOffset = 0xB0;
  static constexpr u32 kBusy = 0x1, kProgram = 0x100, kCompare = 0x200, kCompareAlt = 0x400;
  static constexpr u32 kReset = 0x10000, kDataInput = 0x20000;
  static constexpr u32 kSecond = 0x20000000;

  Sequencer(Bus& bus, Fpga& fpga, Board& board, std::array<Socket, 4>& sockets, const FpgaConfig& f,
            const AdapterConfig& a);
  ~Sequencer() override;

  // Test hooks.
  SequencerTiming& Timing() { return m_timing; }
  // A hung sequencer stays busy from its next start until a reset.
  void SetHang(bool on) { m_hang = on; }
  bool Busy() const { return m_phase != Phase::IDLE; }

  // FpgaUnit
  bool Claims(u32 offset) const override { return offset == kCtrl || offset == kCompQ; }
  u32 Read(u32 offset) override;
  void Write(u32 offset, u32 value) override;
  bool DrivesNand() const override { return Busy(); }
  void Complete(u64 now) override;

 private:
  enum class Phase { IDLE, TRANSFER, WAIT, VERIFY_WAIT, HUNG };
  struct Source {               // where bus word 0 of the page lies
    const std::vector<u32>* mem = nullptr;
    u32 base = 0;               // byte offset in mem
    bool ring = false;          // wraps modulo the ring size
  };

  void Start(u32 op);
  void CheckStart(bool ring);
  u32 RouteBits();
  void Abort();
  void Violation(const char* kind, const std::string& text) const;
  u32 DriverOffset() const;
  Source PickSource(bool second, bool ring) const;
  void LoadSource();  // the page's words into m_page
  void SendAddress(int d, u8 first_cmd);
  void WaitReady();
  bool ReadyNow(int d) const;
  void Transfer();
  void ProgramStatus();
  void CompareData(bool interleaved);
  void Finish();
  u32 BytesPerWord() const { return m_width16 ? 2 : 1; }

  Bus& m_bus;
  Fpga& m_fpga;
  Board& m_board;
  std::array<Socket, 4>& m_sockets;
  FpgaConfig m_cfg;
  AdapterConfig m_adapter;
  SequencerTiming m_timing;
  bool m_hang = false;

  u32 m_latched = 0;     // reset and data input bits of SM_CTRL
  u8 m_fail = 0;         // SM_CTRL bits 7..4
  u32 m_compq = 0;

  // The operation in progress.
  Phase m_phase = Phase::IDLE;
  u32 m_op = 0;          // start bit
  u8 m_duts = 0;         // latched participants
  u8 m_verify = 0;       // DUTs being read back (interleaved verify)
  u32 m_length = 0;      // bus words
  u32 m_config = 0;      // SM_CONFIG at the start
  bool m_set2 = false;
  bool m_width16 = false;
  Source m_src;
  u32 m_addr[5] = {};
  u64 m_deadline = 0;
  std::vector<u8> m_page;  // the source page, bus words high byte first
};

}  // namespace sim
