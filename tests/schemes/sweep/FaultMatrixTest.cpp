// The fault matrix: each fault of the list crossed with every row of the
// sweep table that runs, on clean devices (no random bad blocks), the fault
// on socket 1 (DUT 2, shown "Skt3"), each cell its own process:
//  - a program failure in a data page, an erase failure of a data block, a
//    read-back with more flipped bits than a page allows in a data page and
//    in a page the scheme writes itself, a device stuck busy from `program`
//    on: the faulty socket alone fails, with the operation and the address
//    the engine reports for it; the other sockets pass and hold the oracle;
//  - the engine's maximum of bad blocks on the socket: every socket passes;
//  - one more: the socket is refused with "To many bad blocks on Skt3,
//    need:N blocks" (or the scheme's own refusal), the others pass;
//  - block 0 factory-bad: what the scheme defines (by default the base's
//    refusal "Block 0 is bad on Skt3");
//  - a stop request during `program`: it ends with 1 at the next block
//    boundary, no socket fails, and every block it started is finished.
// No cell may crash, leak or leave a protocol violation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {

const char* CellName(Cell c) {
  switch (c) {
    case Cell::PROGRAM_FAIL: return "ProgramFail";
    case Cell::ERASE_FAIL: return "EraseFail";
    case Cell::DATA_FLIP: return "DataPageFlips";
    case Cell::GENERATED_FLIP: return "GeneratedPageFlips";
    case Cell::STUCK_BUSY: return "StuckBusy";
    case Cell::MAX_BAD: return "MaxBadBlocks";
    case Cell::ONE_MORE_BAD: return "OneMoreBadBlock";
    case Cell::BLOCK0_BAD: return "Block0Bad";
    case Cell::STOP: return "StopDuringProgram";
  }
  return "?";
}

namespace {

constexpr int kFaulty = 1;          // DUT 2
constexpr u8 kFaultyBit = 1u << kFaulty;
const char* const kFaultyShown = "Skt3";

const Cell kCells[] = {Cell::PROGRAM_FAIL, Cell::ERASE_FAIL, Cell::DATA_FLIP,    Cell::GENERATED_FLIP,
                       Cell::STUCK_BUSY,   Cell::MAX_BAD,    Cell::ONE_MORE_BAD, Cell::BLOCK0_BAD,
                       Cell::STOP};

Outcome DefaultOutcome(const SweepRow& r, Cell c) {
  switch (c) {
    case Cell::GENERATED_FLIP: return r.has_generated ? Outcome::SOCKET_FAILS : Outcome::NOT_APPLICABLE;
    case Cell::MAX_BAD:
    case Cell::STOP: return Outcome::ALL_PASS;
    case Cell::ONE_MORE_BAD:
    case Cell::BLOCK0_BAD: return Outcome::REFUSED;
    default: return Outcome::SOCKET_FAILS;
  }
}

using MatrixCase = std::tuple<RowRef, Cell>;

class FaultMatrix : public SweepJob, public ::testing::WithParamInterface<MatrixCase> {
 protected:
  std::string Log() {
    std::string all;
    for (const std::string& line : EventLog()) all += line + "\n";
    for (const enginetest::FailReport& f : FailReports())
      all += "failure report: op " + std::to_string(f.op) + " mask " + std::to_string(f.mask) + " address " +
             std::to_string(f.addr >> 12) + ":" + std::to_string(f.addr & 0xFFF) + "\n";
    return all;
  }
  // count blocks spread over the job's blocks, never block 0 or a block the
  // row keeps good.
  std::vector<u32> Spread(const SweepRow& r, u32 count) {
    std::vector<u32> v;
    const u32 step = n / (count + 1) ? n / (count + 1) : 1;
    for (u32 b = step; v.size() < count && b < Blocks(); ++b)
      if (!r.keep_good.count(b) && (v.empty() || b >= v.back() + step)) v.push_back(b);
    return v;
  }
  // Each socket but the faulty one (and the faulty one too when all is
  // true) holds the row's oracle.
  void OthersHoldTheOracle(const SweepRow& r, bool all) {
    if (!r.oracle) return;
    for (int d = 0; d < 4; ++d) {
      if (all || d != kFaulty) {
        EXPECT_TRUE(r.oracle(*this, d));
      }
    }
  }
  // Every block that the stopped `program` started on dut holds what the
  // whole job (ref) left in it, page for page.
  ::testing::AssertionResult StartedBlocksFinished(int dut, const KeptDevices& ref) {
    const KeptDevices now = KeepDevices();
    for (u32 b = 0; b < Blocks(); ++b) {
      bool started = false;
      for (u32 p = 0; p < Pages(); ++p) started = started || now[dut].count(Row(b, p));
      if (!started) continue;
      for (u32 p = 0; p < Pages(); ++p) {
        auto want = ref[dut].find(Row(b, p));
        auto got = now[dut].find(Row(b, p));
        const bool same = want == ref[dut].end() ? got == now[dut].end()
                                                  : got != now[dut].end() && got->second == want->second;
        if (!same)
          return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << b << " page " << p
                                               << " is not as the whole job leaves it ("
                                               << (got == now[dut].end() ? "unprogrammed" : "programmed")
                                               << ", after the whole job "
                                               << (want == ref[dut].end() ? "unprogrammed" : "programmed") << ")"
                                               << DiffAt(got, now[dut].end(), want, ref[dut].end());
      }
    }
    return ::testing::AssertionSuccess();
  }
  template <class It>
  static std::string DiffAt(It got, It got_end, It want, It want_end) {
    if (got == got_end || want == want_end) return "";
    for (size_t i = 0; i < got->second.size(); ++i)
      if (got->second[i] != want->second[i])
        return ": byte " + std::to_string(i) + " is " + std::to_string(got->second[i]) + ", " +
               std::to_string(want->second[i]) + " after the whole job";
    return "";
  }
  // The refusal text, in the event log or in the trace.
  bool Reported(const std::string& text) {
    return Log().find(text) != std::string::npos || sim::DebugContains(text);
  }
};

TEST_P(FaultMatrix, Cell) {
  const SweepRow& r = *std::get<0>(GetParam());
  const Cell c = std::get<1>(GetParam());
  if (r.pending) GTEST_SKIP() << r.pending;
  Outcome want = DefaultOutcome(r, c);
  std::string text;
  for (const CellRule& rule : r.cells)
    if (rule.cell == c) {
      want = rule.outcome;
      text = rule.text;
    }
  if (want == Outcome::NOT_APPLICABLE) GTEST_SKIP() << "the cell does not apply to this scheme";
  if (want == Outcome::FINDING) GTEST_SKIP() << "reported: " << text;

  Prepare(r, Kind::STANDARD, BadSet());
  BadSet bad;
  const u32 max = rec.params.blk_bad_max;
  if (c == Cell::MAX_BAD) bad[kFaulty] = Spread(r, max);
  if (c == Cell::ONE_MORE_BAD) bad[kFaulty] = Spread(r, max + 1);
  if (c == Cell::BLOCK0_BAD) bad[kFaulty] = {0};
  if (c == Cell::ONE_MORE_BAD && text.empty())
    text = std::string("To many bad blocks on ") + kFaultyShown + ", need:" + std::to_string(max + 2) + " blocks";
  if (c == Cell::BLOCK0_BAD && text.empty()) text = std::string("Block 0 is bad on ") + kFaultyShown;
  Prepare(r, Kind::STANDARD, bad);
  std::vector<std::shared_ptr<sim::NandFault>>& faults = cfg.sockets[kFaulty].faults;
  const u32 fail_page = Pages() > 3 ? 3 : 0;
  switch (c) {
    case Cell::PROGRAM_FAIL: faults.push_back(std::make_shared<sim::ProgramFail>(r.data_block, fail_page)); break;
    case Cell::ERASE_FAIL: faults.push_back(std::make_shared<sim::EraseFail>(r.data_block)); break;
    case Cell::DATA_FLIP:
    case Cell::GENERATED_FLIP: {
      const u32 row = c == Cell::DATA_FLIP ? Row(r.data_block, fail_page) : Row(r.gen_block, r.gen_page);
      for (u32 byte = 0; byte < 64; ++byte) faults.push_back(std::make_shared<sim::ReadFlip>(row, byte, 0xFF));
      break;
    }
    default: break;
  }
  KeptDevices whole;
  if (c == Cell::STOP) {
    // The same job without the stop, for what each block ends with.
    ASSERT_TRUE(Begin().ok());
    ASSERT_TRUE(Erase().ok());
    ASSERT_TRUE(Program(0, n).ok());
    whole = KeepDevices();
    Prepare(r, Kind::STANDARD, bad);
  }

  sim::OpResult up = Begin();
  ASSERT_TRUE(up.ok()) << up.Describe();
  if (want != Outcome::REFUSED) {
    EXPECT_EQ(FailedMask(), 0) << "sockets refused at power-up; event log:\n" << Log();
  }
  sim::OpResult e = Erase();
  ASSERT_FALSE(e.error_raised) << "erase: " << e.Describe();
  if (c == Cell::STUCK_BUSY) prog().Device(kFaulty)->AddFault(std::make_shared<sim::StuckBusy>(0));
  if (c == Cell::STOP) host().SetStopFromCall(host().StopChecks() + 2);
  sim::OpResult p = Program(0, n);
  ASSERT_FALSE(p.error_raised) << "program: " << p.Describe();
  if (c == Cell::STOP) {
    EXPECT_EQ(p.code, 1) << p.Describe();
    EXPECT_EQ(FailedMask(), 0);
    EXPECT_TRUE(FailReports().empty());
    for (int d = 0; d < 4; ++d) EXPECT_TRUE(StartedBlocksFinished(d, whole));
    return;
  }
  if (c == Cell::GENERATED_FLIP) {
    ASSERT_TRUE(Programmed(kFaulty, r.gen_block, r.gen_page)) << "the scheme's page is not where the row says";
  }
  sim::OpResult v = Verify(0, n);
  ASSERT_FALSE(v.error_raised) << "verify: " << v.Describe();

  switch (want) {
    case Outcome::SOCKET_FAILS: {
      EXPECT_EQ(FailedMask(), kFaultyBit);
      const std::vector<enginetest::FailReport> f = FailReports();
      ASSERT_FALSE(f.empty());
      for (const enginetest::FailReport& one : f) EXPECT_EQ(one.mask, kFaultyBit);
      if (c == Cell::PROGRAM_FAIL) {
        EXPECT_EQ(f[0].op, (u32)AlgorithmTypes::PROGRAM);
        // Reported one page on, as logical block << 12 | page.
        EXPECT_EQ(f[0].addr, r.data_logical << 12 | (fail_page + 1));
      } else if (c == Cell::ERASE_FAIL) {
        EXPECT_EQ(f[0].op, (u32)AlgorithmTypes::ERASE);
        EXPECT_EQ(f[0].addr, r.data_block << 12);
      } else if (c == Cell::STUCK_BUSY) {
        // A busy wait that never ends is reported under READ.
        EXPECT_EQ(f[0].op, (u32)AlgorithmTypes::READ);
      } else {
        EXPECT_EQ(f[0].op, (u32)AlgorithmTypes::VERIFY);
      }
      OthersHoldTheOracle(r, false);
      break;
    }
    case Outcome::REFUSED:
      // At power-up, or when the job starts.
      EXPECT_EQ(FailedMask(), kFaultyBit) << Log();
      EXPECT_TRUE(Reported(text)) << "want \"" << text << "\" in the event log or the trace:\n" << Log();
      OthersHoldTheOracle(r, false);
      break;
    case Outcome::ALL_PASS:
      EXPECT_EQ(FailedMask(), 0);
      EXPECT_TRUE(FailReports().empty());
      OthersHoldTheOracle(r, true);
      break;
    case Outcome::NOT_APPLICABLE:
    case Outcome::FINDING: break;
  }
}

// The rows of the small device, and those narrowed to a few blocks of
// another device: the matrix stays quick.
std::vector<RowRef> MatrixRows() {
  std::vector<RowRef> rows;
  for (const SweepRow& r : AllRows())
    if (r.matrix && (r.geo == Geo::SMALL || (r.blocks && r.blocks <= 16 && r.map.empty()))) rows.push_back(&r);
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::Combine(::testing::ValuesIn(MatrixRows()), ::testing::ValuesIn(kCells)),
                         [](const ::testing::TestParamInfo<MatrixCase>& i) {
                           return RowName(*std::get<0>(i.param)) + "_" + CellName(std::get<1>(i.param));
                         });

}  // namespace
}  // namespace sweep
