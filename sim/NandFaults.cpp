/*
 * Decides when a configured fault strikes and what it does to the operation. The hooks here only
 * ever raise fail and silent, so stacked faults add up, while data and seed come from the last
 * fault that writes them.
 */
#include "sim/NandFaults.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
// Fires at a match; a ONCE fault is then spent.
bool Fire(bool match, Repeat r, bool& spent) {
  // A miss leaves spent alone, so a ONCE fault waits for its first match.
  if (!match || spent) return false;
  if (r == Repeat::ONCE) spent = true;
  return true;
}

// The state must not be 0, or it would stay 0; RandomReadFlips turns seed 0 into 1.
u64 Next(u64& s) {  // xorshift64*
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  return s * 2685821657736338717ull;
}
}  // namespace

void ProgramFail::OnProgram(const NandOp& op, FaultVerdict& v) {
  if (!Fire(op.otp == m_otp && op.block == m_block && op.page == m_page, m_repeat, m_spent)) return;
  v.fail = true;
  v.data = m_data;
  v.seed = m_seed;
}

void EraseFail::OnErase(const NandOp& op, FaultVerdict& v) {
  if (!Fire(op.block == m_block, m_repeat, m_spent)) return;
  v.fail = true;
  v.data = m_scramble ? FailData::SCRAMBLED : FailData::UNCHANGED;
  v.seed = m_seed;
}

void SilentProgram::OnProgram(const NandOp& op, FaultVerdict& v) {
  if (Fire(!op.otp && op.block == m_block && op.page == m_page, m_repeat, m_spent)) v.silent = true;
}

void ReadFlip::OnPageRead(const NandOp& op, u32 page_bytes, std::vector<BitFlip>& flips) {
  // Returns before Fire, so an offset past the page does not spend a ONCE fault.
  if (m_byte >= page_bytes) return;
  if (Fire(!op.otp && op.row == m_row, m_repeat, m_spent)) flips.push_back(BitFlip{m_byte, m_mask, m_sticky});
}

// Bit positions by geometric gaps, so that a low rate costs nearly nothing.
void RandomReadFlips::OnPageRead(const NandOp&, u32 page_bytes, std::vector<BitFlip>& flips) {
  if (m_rate <= 0) return;
  u64 bits = (u64)page_bytes * 8;
  double lq = std::log1p(-std::min(m_rate, 0.999999));
  u64 pos = 0;
  for (;;) {
    // Adding 1 keeps u above 0, where log is finite. With rate 0.001 and u = 0.5 the first gap is
    // 692 bits: byte 86, mask 0x10.
    double u = ((double)(Next(m_state) >> 11) + 1.0) / 9007199254740993.0;
    pos += (u64)(std::log(u) / lq);
    if (pos >= bits) return;
    flips.push_back(BitFlip{(u32)(pos / 8), (u8)(1u << (pos % 8)), false});
    ++pos;
  }
}

bool StuckBusy::KeepsBusy(const NandOp& op) {
  // Latches the first operation asked about: if that is number 7, 7 and later stay busy.
  if (m_from == 0) m_from = op.index;
  return op.index >= m_from;
}

bool WrongId::OnIdRead(u64 n, std::vector<u8>& id) {
  if (m_nth && n != m_nth) return false;
  id = m_id;
  return true;
}

void WearOut::OnProgram(const NandOp& op, FaultVerdict& v) {
  if (!op.otp && op.block_erases >= m_cycles) v.fail = true;
}

void WearOut::OnErase(const NandOp& op, FaultVerdict& v) {
  // The count excludes this erase: with m_cycles 3, three erases pass and the fourth fails.
  if (op.block_erases >= m_cycles) v.fail = true;
}

void NthWriteFails::OnProgram(const NandOp& op, FaultVerdict& v) {
  if (op.write_index == m_n) v.fail = true;
}

void NthWriteFails::OnErase(const NandOp& op, FaultVerdict& v) {
  if (op.write_index == m_n) v.fail = true;
}

}  // namespace sim
