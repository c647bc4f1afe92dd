// The fault policies of the simulated NAND devices.
#pragma once
#include <memory>

#include "sim/NandFault.h"

namespace sim {

// A program of (block, page) fails: status FAIL, data as 'data' says. The
// page is one of the main array, or of the OTP pages with OnOtp.
class ProgramFail : public NandFault {
 public:
  ProgramFail(u32 block, u32 page, Repeat r = Repeat::ALWAYS, FailData data = FailData::UNCHANGED, u64 seed = 1)
      : m_block(block), m_page(page), m_repeat(r), m_data(data), m_seed(seed) {}
  static std::shared_ptr<ProgramFail> OnOtp(u32 block, u32 page, Repeat r = Repeat::ALWAYS) {
    auto f = std::make_shared<ProgramFail>(block, page, r);
    f->m_otp = true;
    return f;
  }
  void OnProgram(const NandOp& op, FaultVerdict& v) override;

 private:
  u32 m_block, m_page;
  Repeat m_repeat;
  FailData m_data;
  u64 m_seed;
  bool m_otp = false;
  bool m_spent = false;
};

// An erase of a block fails: contents unchanged or scrambled.
class EraseFail : public NandFault {
 public:
  EraseFail(u32 block, Repeat r = Repeat::ALWAYS, bool scramble = false, u64 seed = 1)
      : m_block(block), m_repeat(r), m_scramble(scramble), m_seed(seed) {}
  void OnErase(const NandOp& op, FaultVerdict& v) override;

 private:
  u32 m_block;
  Repeat m_repeat;
  bool m_scramble;
  u64 m_seed;
  bool m_spent = false;
};

// A program of (block, page) passes but stores nothing.
class SilentProgram : public NandFault {
 public:
  SilentProgram(u32 block, u32 page, Repeat r = Repeat::ALWAYS) : m_block(block), m_page(page), m_repeat(r) {}
  void OnProgram(const NandOp& op, FaultVerdict& v) override;

 private:
  u32 m_block, m_page;
  Repeat m_repeat;
  bool m_spent = false;
};

// Bits of one byte read inverted: on output only (the page register) or
// sticky (the stored page changes too).
class ReadFlip : public NandFault {
 public:
  ReadFlip(u32 row, u32 byte, u8 mask, bool sticky = false, Repeat r = Repeat::ALWAYS)
      : m_row(row), m_byte(byte), m_mask(mask), m_sticky(sticky), m_repeat(r) {}
  void OnPageRead(const NandOp& op, u32 page_bytes, std::vector<BitFlip>& flips) override;

 private:
  u32 m_row, m_byte;
  u8 m_mask;
  bool m_sticky;
  Repeat m_repeat;
  bool m_spent = false;
};

// Every page read inverts each bit with probability 'rate', from a seed.
class RandomReadFlips : public NandFault {
 public:
  RandomReadFlips(double rate, u64 seed) : m_rate(rate), m_state(seed ? seed : 1) {}
  void OnPageRead(const NandOp& op, u32 page_bytes, std::vector<BitFlip>& flips) override;

 private:
  double m_rate;
  u64 m_state;
};

// The device stays busy from operation 'from' on (0: from the next operation).
class StuckBusy : public NandFault {
 public:
  explicit StuckBusy(u64 from = 0) : m_from(from) {}
  bool KeepsBusy(const NandOp& op) override;

 private:
  u64 m_from;
};

// ID reads return other bytes: always (nth 0) or for the nth read only.
class WrongId : public NandFault {
 public:
  WrongId(std::vector<u8> id, u64 nth = 0) : m_id(std::move(id)), m_nth(nth) {}
  bool OnIdRead(u64 n, std::vector<u8>& id) override;

 private:
  std::vector<u8> m_id;
  u64 m_nth;
};

// A block wears out after 'cycles' erases: later erases and programs fail.
class WearOut : public NandFault {
 public:
  explicit WearOut(u32 cycles) : m_cycles(cycles) {}
  void OnProgram(const NandOp& op, FaultVerdict& v) override;
  void OnErase(const NandOp& op, FaultVerdict& v) override;
 private:
  u32 m_cycles;
};

// The nth program or erase (counted together) fails, data unchanged.
class NthWriteFails : public NandFault {
 public:
  explicit NthWriteFails(u64 n) : m_n(n) {}
  void OnProgram(const NandOp& op, FaultVerdict& v) override;
  void OnErase(const NandOp& op, FaultVerdict& v) override;

 private:
  u64 m_n;
};

}  // namespace sim
