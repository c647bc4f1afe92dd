// The engine fixture with what the addressing, scan and power tests look at:
// factory marks, a small device, the NAND cycle trace, the host's failure
// reports and the event log. The common set-up is the engine fixture's:
// this build's records, a standard FPGA (0x9), four active sockets and only
// "Bad block handling type" = 1 (Skip).
//
// Sockets are the internal numbers 0..3 (bit n of every mask, DUT n + 1);
// the host's number is 4 - n.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/kit/EngineFixture.h"

namespace enginetest {

// One SocketsFail call as the host saw it.
struct FailReport {
  u32 op;
  u8 mask;
  u32 addr;
  u16 value;
  bool operator==(const FailReport& o) const {
    return op == o.op && mask == o.mask && addr == o.addr && value == o.value;
  }
};
void PrintTo(const FailReport& f, std::ostream* os);

class PowerTest : public EngineTest {
 protected:
  // A factory mark on socket dut (default: 0x00 at spare byte 0 of page 0).
  void Mark(int dut, u32 block, std::vector<u32> pages = {0}, u8 value = 0x00, u32 offset = 0);
  // This build's flags, ID, pins and bad-block maximum on 64 blocks of 8 pages
  // (2048 + 64 bytes).
  void UseSmallDevice();
  // Start, then Initialize, which must pass. before_initialize, when set,
  // runs between the two (the host's maps can be narrowed there).
  void StartJob();
  std::function<void()> before_initialize;

  // Runs fn as an operation that must raise nothing; its answer.
  int Do(const std::function<int()>& fn);
  sim::OpResult PowerUp();
  sim::OpResult PowerDown();
  sim::OpResult IDCheck();

  // The NAND cycles from now on.
  void TraceOn();
  std::vector<sim::NandCycle> Cycles(int dut);
  // The command bytes among a DUT's cycles, in order.
  std::vector<u16> Commands(int dut);
  const std::vector<sim::SocketsFailCall>& Fails() { return host().SocketsFailCalls(); }
  std::vector<FailReport> FailReports();
  size_t Logged(const std::string& line);
  // The mask of sockets on which the power-up scan found the block bad.
  u8 BadOn(u32 block);
};

}  // namespace enginetest
