// The mass-storage streaming unit of the Super-Boost FPGAs (0xF112, 0xF117):
// it loads the host's image stream in 512-byte units into the 18,432-byte
// page ring, from which the sequencer programs or compares pages (data
// input 0).
//
// Registers (offsets from the FPGA base):
//   0x218 control  read:  0x400 busy; 0x800 / 0x1000 / 0x2000 error flags
//                         (sticky); 0x4000 the half the last prime filled;
//                         0x800000 wrap mode, bits 29..24 and 31..30 as
//                         written; 0x20000 reads 0
//                  write: bits 29..24, 0x800000 and 31..30 are stored,
//                         0x4000 is kept as the load half; 0x20000 starts a
//                         load of (bits 29..24) + 1 units; the status bits a
//                         read-modify-write writes back are ignored
//   0x228, 0x240   length registers: storage, every write recorded
//   0x250          BRAM address: a write sets the write pointer to value / 2
//                  bytes; a read gives the value back
//
// A load keeps the unit busy for t_load ticks, then copies 512 x n bytes of
// the stream from the unit's own source pointer into the ring at the write
// pointer (modulo the ring in wrap mode); both pointers advance. The stream
// is the host's image, 0xFF past its end. Each 512-byte unit of the ring
// remembers the image offset it came from, and every sequencer operation
// from the ring is recorded with the DUT rows and the image offset of its
// first byte.
//
// Misuse is recorded in the checker under "stream": a load while busy, a
// load across the ring's end without wrap mode, a load over ring bytes that
// the running or not yet collected sequencer operation reads.
#pragma once
#include <functional>
#include <vector>

#include "sim/Fpga.h"

namespace sim {

struct StreamTiming {
  u64 t_load = 16;  // ticks a load keeps the unit busy
};

struct StreamCounters {
  u64 loads = 0;         // load commands
  u64 units_loaded = 0;  // 512-byte units copied into the ring
  u64 primes = 0;
  u64 seeks = 0;         // host seeks (op 3) that primed
  u64 advances = 0;      // host advances (op 2)
  u64 wraps = 0;         // times the write pointer passed the ring's end
};

struct LengthWrite {
  u64 tick;
  u32 offset;  // 0x228 or 0x240
  u32 value;
};

// One sequencer operation from the ring.
struct RingOp {
  u64 tick;
  u32 op;            // start bit: 0x100 program, 0x200 / 0x400 compare
  u32 ring_addr;     // byte address of its first byte
  u32 bytes;
  u32 rows[4];       // page row of each DUT (from the address set)
  u64 image_offset;  // of its first byte; kNoSource when not from the stream
};

class StreamUnit : public FpgaUnit {
 public:
  static constexpr u32 kCtrl = 0x218, kLength1 = 0x228, kLength2 = 0x240, kBramAddr = 0x250;
  static constexpr u32 kBusy = 0x400, kErrFlags = 0x3800, kHalf = 0x4000, kLoad = 0x20000;
  static constexpr u32 kWrap = 0x800000, kPagesMask = 0x3F000000, kMuxMask = 0xC0000000;
  static constexpr u32 kUnit = 512, kRingBytes = Fpga::kSbBytes, kHalfBytes = 0x2000;
  static constexpr u64 kNoSource = ~0ull;

  StreamUnit(Bus& bus, Fpga& fpga);
  ~StreamUnit() override;

  // The stream: fills n bytes from an image offset on (the host's padded
  // image). No source: the stream reads 0xFF.
  using Source = std::function<void(u64 offset, u8* out, u32 n)>;
  void SetSource(Source source) { m_source = std::move(source); }
  // Host side: loads 16 units of the stream at pos into ring half `half`
  // (busy for t_load), the source pointer then at pos + 0x2000; control bit
  // 14 reads `half` and the error flags clear.
  void Prime(u64 pos, int half);
  u64 SourcePointer() const { return m_src; }
  u32 WritePointer() const { return m_wp; }
  int Half() const { return m_half; }
  bool Busy() const;

  // Test hooks.
  StreamTiming& Timing() { return m_timing; }
  void SetErrorFlags(u32 flags) { m_err = flags & kErrFlags; }
  void SetStuckBusy(bool on) { m_stuck_busy = on; }
  // Busy from the next write of the BRAM-address register on, until this is
  // switched off again.
  void SetBusyOnAddrWrite(bool on) {
    m_busy_on_addr = on;
    if (!on) m_addr_busy = false;
  }
  // The BRAM-address register reads back XORed with this.
  void SetAddrReadBackFault(u32 x) { m_addr_xor = x; }
  StreamCounters& Counters() { return m_counters; }
  const std::vector<LengthWrite>& LengthWrites() const { return m_length_writes; }
  const std::vector<RingOp>& RingOps() const { return m_ring_ops; }
  // Image offset that ring byte a came from (kNoSource: none).
  u64 ProvenanceAt(u32 a) const;

  // Called by the FPGA on every processor access of the sequencer block,
  // after the sequencer has handled it.
  void SequencerAccess(u32 offset, u32 value, bool write);

  // FpgaUnit
  bool Claims(u32 offset) const override {
    return offset == kCtrl || offset == kLength1 || offset == kLength2 || offset == kBramAddr;
  }
  u32 Read(u32 offset) override;
  void Write(u32 offset, u32 value) override;
  void Complete(u64 now) override;

 private:
  void StartLoad(u32 units);
  void CopyUnits(u32 units);
  void Violation(const char* kind, const std::string& text) const;

  Bus& m_bus;
  Fpga& m_fpga;
  StreamTiming m_timing;
  StreamCounters m_counters;
  Source m_source;
  std::vector<u8> m_scratch;  // the bytes of the load being copied

  u32 m_ctrl = 0;      // stored bits: pages, wrap, mux
  u32 m_load_half = 0;
  u32 m_err = 0;
  int m_half = 0;
  u32 m_addr_reg = 0;
  u32 m_wp = 0;        // ring write pointer (bytes)
  u64 m_src = 0;       // stream source pointer
  bool m_loading = false;
  u32 m_pending_units = 0;
  u64 m_busy_until = 0;
  bool m_stuck_busy = false, m_busy_on_addr = false, m_addr_busy = false;
  u32 m_addr_xor = 0;
  std::vector<u64> m_prov;  // per ring unit: image offset of its first byte
  std::vector<LengthWrite> m_length_writes;
  std::vector<RingOp> m_ring_ops;
  // The ring bytes of the running or not yet collected sequencer operation.
  bool m_in_use = false;
  u32 m_use_addr = 0, m_use_bytes = 0;
};

}  // namespace sim
