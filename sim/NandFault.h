// Fault policies stacked on a simulated NAND device. The device asks each of
// its faults at the points where a real device can misbehave: the confirm of
// a program or an erase, the load of a page by a read, the start of a busy
// period, an ID read. Faults are deterministic (counts and seeds), and can be
// added in the configuration or in the middle of a run.
#pragma once
#include <vector>

#include "platform/types.h"

namespace sim {

// One operation of the device, as the faults see it.
struct NandOp {
  enum Kind { READ, PROGRAM, ERASE, RESET } kind;
  u32 die;
  u32 block;        // die-relative
  u32 page;         // in the block (0 for an erase)
  u32 row;          // device page index, die 0 first (first page of the block for an erase)
  bool otp;         // on the OTP pages
  u64 index;        // 1-based number of this busy operation since power-on of the model
  u64 write_index;  // 1-based number among programs and erases
  u32 block_erases; // erases of this block before this operation
};

// What happens to the data of a failing program or erase.
enum class FailData { UNCHANGED, PROGRAMMED, SCRAMBLED };

struct FaultVerdict {
  bool fail = false;       // status bit 0 set
  bool silent = false;     // passes but stores nothing
  FailData data = FailData::UNCHANGED;
  u64 seed = 0;            // for SCRAMBLED
};

struct BitFlip {
  u32 byte;      // byte offset in the page
  u8 mask;       // bits to invert
  bool sticky;   // also changes the stored page
};

enum class Repeat { ONCE, ALWAYS };

class NandFault {
 public:
  virtual ~NandFault() {}
  virtual void OnProgram(const NandOp&, FaultVerdict&) {}
  virtual void OnErase(const NandOp&, FaultVerdict&) {}
  virtual void OnPageRead(const NandOp&, u32 /*page_bytes*/, std::vector<BitFlip>&) {}
  virtual bool KeepsBusy(const NandOp&) { return false; }
  // 'n' is the 1-based number of the ID read; true when 'id' was replaced.
  virtual bool OnIdRead(u64 /*n*/, std::vector<u8>& /*id*/) { return false; }
};

}  // namespace sim
