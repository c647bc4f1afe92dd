// Behavioural model of the programmer's FPGA as the processor sees it: the
// register map, the NAND control lines, the gang and single data ports with
// their compare logic, and the block RAM windows of the accelerated kinds.
//
// A gang write drives one cycle on every enabled DUT whose device responds
// (command with CLE high, address with ALE high, else data in). A gang read
// strobes every enabled DUT once, latches each word into that DUT's data
// register and returns the per-DUT mismatch flags against the compare value
// (or each DUT's own socket address register in NAND mode 0x8), leaving out
// the bits of the compare mask.
//
// The sequencer block, the mass-storage registers and the Super-Boost
// address register are plain storage until a unit is attached that claims
// them (FpgaUnit): the extension point for the sequencer and streaming units,
// which complete their work as bus ticks advance. The speed-up kinds attach
// their page sequencer (sim/Sequencer.h) at construction; while a unit
// drives the NAND bus, processor port accesses and ALE/CLE changes are
// violations and move nothing on the ports.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/AddressMap.h"
#include "sim/Board.h"
#include "sim/Bus.h"
#include "sim/Socket.h"
#include "sim/Trace.h"

namespace sim {

enum class FpgaKind { STANDARD, ACCELERATED, SUPER_BOOST };

struct FpgaConfig {
  u16 version = 0x0009;
  u8 revision = 0;
};

struct AdapterConfig {
  int ale_line = 28;       // control-register bit of ALE (FPGA address line)
  int cle_line = 29;
  bool ce_switch = false;  // per-socket chip enables in control bits 3..0; CLE 0x10, ALE 0x20
  int read_dut = -1;       // DUT index for single-socket read mode, -1 = lowest active
};

class Fpga;
class Sequencer;
class StreamUnit;

// A unit inside the FPGA that takes over some registers (offsets from the
// FPGA base) and finishes work as time passes (Bus::Schedule).
class FpgaUnit : public TimedComponent {
 public:
  virtual bool Claims(u32 offset) const = 0;
  virtual u32 Read(u32 offset) = 0;
  virtual void Write(u32 offset, u32 value) = 0;
  // True while the unit drives the NAND bus (the processor's ports must wait).
  virtual bool DrivesNand() const { return false; }
  void Complete(u64) override {}
};

class Fpga : public RegisterHandler {
 public:
  static constexpr u32 kBase = addr::kFpgaBase;
  // Register offsets from the base.
  static constexpr u32 kSeqFirst = 0x80, kSeqLast = 0xB0;
  static constexpr u32 kBitErrors = 0xA4;
  static constexpr u32 kMsFirst = 0x218, kMsLast = 0x250;
  static constexpr u32 kControl = addr::kFpgaCtrlReg - kBase, kVersion = addr::kFpgaVersionReg - kBase;
  static constexpr u32 kOsc = addr::kOscReg - kBase, kOscFreq = addr::kOscFreqReg - kBase;
  static constexpr u32 kSktAddr = addr::kSktAddrReg1 - kBase, kAddrSel = addr::kAddrSelectReg - kBase;
  static constexpr u32 kAux = addr::kAuxReg - kBase, kNandMode = addr::kNandModeReg - kBase;
  static constexpr u32 kDutData = addr::kDutDataReg1 - kBase;
  static constexpr u32 kGang = addr::kGangPort - kBase, kSingle = addr::kSinglePort - kBase;
  static constexpr u32 kCmpValue = addr::kCompValueReg - kBase, kCmpMask = addr::kCompMaskReg - kBase;
  // RAM.
  static constexpr u32 kWin1 = 0x10000, kWin2 = 0x12000, kWin3 = 0x14000, kRecords = 0x16000;
  static constexpr u32 kCpuBram = 0x18000, kSbWin3 = 0x1A400, kRing = 0x24000;
  static constexpr u32 kWinBytes = 8192, kWin2Bytes = 64, kRecordWords = 255, kSbBytes = 18432;

  static FpgaKind KindOf(u16 version);

  Fpga(Bus& bus, Board& board, std::array<Socket, 4>& sockets, const FpgaConfig& f,
       const AdapterConfig& a, Trace& trace);
  ~Fpga() override;

  FpgaKind Kind() const { return m_kind; }
  bool HasRecordBuffer() const { return !m_records.empty(); }
  u32 AleMask() const { return m_ale; }
  u32 CleMask() const { return m_cle; }
  u16 CompareMask() const { return m_cmpmask; }
  // The page sequencer of the speed-up kinds (null on standard FPGAs).
  Sequencer* GetSequencer() { return m_sequencer.get(); }
  // The mass-storage streaming unit of the Super-Boost kinds; null on others.
  StreamUnit* GetStream() { return m_stream.get(); }

  // Register contents (as stored, no bus access).
  u32 ControlReg() const { return m_ctrl; }
  void SetControlReg(u32 v);
  u16 SktAddr(int d) const { return m_sktaddr[d]; }
  u16 DutData(int d) const { return m_dutdata[d]; }
  u16 NandMode() const { return m_nandmode; }
  u32 Osc() const { return m_osc; }
  u32 Stored(u32 offset) const;          // sequencer / mass-storage storage
  void SetStored(u32 offset, u32 value);

  // Test hook: loads the bit-error count register and the record buffer
  // (both read-only to the processor).
  void LoadBitErrors(u32 count_reg, const std::vector<u32>& records);

  // RAM windows, as 32-bit words (empty when the kind has none). On
  // Super-Boost kinds windows 1 and 3 are parts of the CPU BRAM (window 3
  // from byte 0x2400), so Window1() is the whole CPU BRAM and Window3() empty.
  std::vector<u32>& Window1() { return m_kind == FpgaKind::SUPER_BOOST ? m_cpubram : m_win1; }
  std::vector<u32>& Window2() { return m_win2; }
  std::vector<u32>& Window3() { return m_win3; }
  std::vector<u32>& CpuBram() { return m_cpubram; }
  std::vector<u32>& Ring() { return m_ring; }
  std::vector<u32>& Records() { return m_records; }

  // Units (sequencer, streaming) and what they drive.
  void Attach(FpgaUnit* u) { m_units.push_back(u); }
  // One cycle on DUT d as the gang port would drive it (no participation test);
  // seq marks a sequencer cycle in the trace with its start bit.
  void CycleDut(int d, CycleKind kind, u16 value, u16 seq = 0);
  // One read strobe on DUT d: the word on its lines.
  u16 StrobeDut(int d, u16 seq = 0);
  // The socket's device is present, powered and I/O-enabled (else a violation once).
  bool Reachable(int d);
  // Runs of data cycles on DUT d for the units. DataInDut: n data-in cycles
  // as CycleDut drives them, bus words of word_bytes bytes each, high byte
  // first. StrobeRoom: how many read strobes StrobeSpan may take at once now
  // (0 when the next one needs StrobeDut: tracing, a device that is not
  // reachable or not selected, or no data to output); StrobeSpan: n <= that
  // many strobes, their words (the device's width, high byte first).
  void DataInDut(int d, const u8* words, u32 n, u32 word_bytes, u16 seq);
  u32 StrobeRoom(int d) const;
  const u8* StrobeSpan(int d, u32 n) { return m_sockets[d].device->DataOutSpan(n); }

  // CE# of every DUT from control bits 3..0 (CE-switch adapters).
  void DriveCeSwitch();

  u32 RegRead(u32 id) override;
  void RegWrite(u32 id, u32 value) override;
  u32 RegWriteRun(u32 id, const u8* buf, u32 count, u32 elem_bytes) override;
  u32 RegCompareRun(u32 value_id, u32 port_id, const u8* buf, u32 count, u32 elem_bytes, u16* flags) override;

 private:
  bool QuietDataLines() const;
  void GangWrite(u16 v);
  u16 GangRead();
  u16 SingleRead();
  void SingleWrite(u16 v);
  bool LinesOk(bool reading);
  void Violation(const char* kind, const std::string& text);
  FpgaUnit* UnitFor(u32 offset) const;
  bool CheckNandFree(const char* what);

  Board& m_board;
  std::array<Socket, 4>& m_sockets;
  Trace& m_trace;
  FpgaConfig m_cfg;
  AdapterConfig m_adapter;
  FpgaKind m_kind;
  u32 m_ale, m_cle;

  u32 m_ctrl = 0, m_osc = 0, m_oscfreq = 0;
  u16 m_sktaddr[4] = {}, m_addrsel = 0, m_aux = 0, m_nandmode = 0;
  u16 m_dutdata[4] = {}, m_cmpval = 0, m_cmpmask = 0;
  u32 m_seq[(kSeqLast - kSeqFirst) / 4 + 1] = {};
  u32 m_ms[(kMsLast - kMsFirst) / 4 + 1] = {};
  std::vector<u32> m_win1, m_win2, m_win3, m_records, m_cpubram, m_ring;
  std::vector<FpgaUnit*> m_units;
  std::unique_ptr<Sequencer> m_sequencer;
  std::unique_ptr<StreamUnit> m_stream;
  u32 m_flooded = 0;  // violations recorded by the data path (capped)
};

}  // namespace sim
