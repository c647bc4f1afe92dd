// A hardware-layer object of the test's own on a started bench, for tests
// that drive the FPGA NAND layer directly the way the engine does: taken
// from the module's pool, initialised with the FPGA's self-tests, the
// devices powered and selected, and the sequencer set up for this build's
// page on speed-up FPGAs. It goes back to the pool in the destructor, so a
// test destroys it before the bench checks the pool.
#pragma once
#include <functional>
#include <vector>

#include "hw/NANDAPI.h"
#include "sim/bench/Bench.h"

namespace simtest {

constexpr u32 kPageBytes = 2112;  // this build's page, 8-bit bus

class BenchHw {
 public:
  explicit BenchHw(sim::Bench& b);
  ~BenchHw();
  BenchHw(const BenchHw&) = delete;
  BenchHw& operator=(const BenchHw&) = delete;

  NANDHardwareAPI& api() { return *m_api; }
  // Runs fn as a host operation; its failure fails the test.
  void Run(const std::function<void()>& fn);

  // The sequencer's address words for page `page` of block blocks[d] on
  // DUT d+1: two column cycles of 0, then the row bytes in lane d.
  void SeqAddr(const u32 (&blocks)[4], u32 page, u32 (&out)[5]) const;
  // Processor-driven cycles: a command on every socket; column `col` and
  // the row of page `page` of blocks[d] on DUT d+1, one per-socket cycle
  // per address byte.
  void Cmd(u8 c);
  void Addr(const u32 (&blocks)[4], u32 page, u32 col);
  // Page read set-up (0x00, address, 0x30) and the wait for the data.
  void ReadSetUp(const u32 (&blocks)[4], u32 page, u32 col);
  // Reads the factory mark byte (first spare byte of page 0) of blocks[d]
  // on DUT d+1 and gang-compares it with 0xFF: bit d set = DUT d+1 marked.
  u16 MarkRead(const u32 (&blocks)[4]);

 private:
  sim::Bench& m_b;
  NANDHardwareAPI* m_api = nullptr;
  u32 m_pages_per_block;
};

}  // namespace simtest
