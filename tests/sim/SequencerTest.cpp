// The FPGA's page sequencer driven straight through its registers, checked by
// what the four devices hold and by the compare registers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/hwreg.h"
#include "sim/Checker.h"
#include "sim/NandFaults.h"
#include "sim/Programmer.h"
#include "sim/Sequencer.h"

namespace {

using sim::Config;
using sim::Programmer;
using sim::Sequencer;

// Register and buffer offsets in these tests are added to this base by reg().
const u32 B = sim::Fpga::kBase;
// A28 carries ALE and A29 CLE; mask 2 must have both bits.
const u32 kAleCle = 0x10000000 | 0x20000000;  // A28, A29
const u32 kRoute = 0x2000000 | 0xC000000;

// Version and revision decide which kind of FPGA, and so which buffers and count format, the
// simulation uses.
struct Kind {
  u16 version;
  u8 revision;
  bool wide;  // 16-bit devices
};

// The four sockets get the same geometry, so Seq can take the bus width from socket 0.
Config MakeConfig(const Kind& k) {
  Config c = Config::Default();
  c.fpga.version = k.version;
  c.fpga.revision = k.revision;
  if (k.wide)
    for (auto& s : c.sockets) s.geometry = sim::NandGeometry::Wide16();
  return c;
}

// Register handles and the scripted steps of a sequencer run.
class Seq {
 public:
  explicit Seq(const Config& c)
      : prog(c), wide(c.sockets[0].geometry.bus_width == 16), kind(c.fpga) {
    // Devices need power, write protect high and chip enable low before the sequencer can program
    // them; a run does not set these itself.
    prog.PowerSockets();
    prog.HostPinSet(PIN_WP, PIN_HIGH, 0, 0);
    prog.HostPinSet(PIN_CE, PIN_LOW, 0, 0);
  }
  vu32_p reg(u32 off) { return hw::At<u32>(B + off); }
  u32 rd(u32 off) { return *reg(off); }  // one read (a handle compared twice reads twice)
  sim::NandDevice& dev(int d) { return *prog.Device(d); }
  Sequencer& seq() { return *prog.GetFpga().GetSequencer(); }
  u32 bpw() const { return wide ? 2 : 1; }
  // Buffer 1 of the kind (data input 1 on Super-Boost kinds).
  u32 Buffer1() {
    // On Super-Boost kinds this also sets the data input bit, so the sequencer reads the CPU BRAM.
    // Run ORs its operation into the same register and so keeps the bit.
    if (prog.GetFpga().Kind() != sim::FpgaKind::SUPER_BOOST) return sim::Fpga::kWin1;
    *reg(Sequencer::kCtrl) |= Sequencer::kDataInput;
    return sim::Fpga::kCpuBram;
  }
  // Counted in bus words, as the start register wants it: a 2112-byte page is 2112 words on 8-bit
  // devices and 1056 on 16-bit ones.
  u32 PageWords() { return dev(0).Geometry().PageBytes() / bpw(); }

  // Switch masks, routing and configuration as the driver sets them.
  void Arm(u32 extra_config = 0) {
    *reg(Sequencer::kMask1) = wide ? 0xFFFF : 0xFF;
    *reg(Sequencer::kMask2) = kAleCle;
    *reg(Sequencer::kRoute) = kRoute;
    *reg(Sequencer::kConfig) = 4 | 0x10 | (wide ? 0x400 : 0x300) | extra_config;
  }
  // Address set 1 or 2 with row rows[d] for DUT d (two column cycles).
  void Rows(const u32 (&rows)[4], bool second) {
    // One register per address cycle, with one byte lane per DUT, DUT 1 lowest. Words 0 and 1 are
    // the column and stay 0. For kRows word 2 is 0xC5854505 and word 3 is 0x04030201. The second
    // address set starts 0x20 bytes after the first.
    u32 w[5] = {};
    for (int d = 0; d < 4; ++d) {
      w[2] |= (rows[d] & 0xFF) << (8 * d);
      w[3] |= ((rows[d] >> 8) & 0xFF) << (8 * d);
    }
    for (u32 c = 0; c < 5; ++c) *reg(sim::Fpga::kWin2 + (second ? 0x20 : 0) + 4 * c) = w[c];
  }
  // Bytes into BRAM at a byte offset from the FPGA base, packed big-endian.
  void Fill(u32 off, const std::vector<u8>& bytes) {
    for (u32 i = 0; i < bytes.size(); i += 4) {
      u32 w = 0;
      // A last word that is not full is padded with 0xFF, which leaves flash bits unchanged:
      // {0x12, 0x34} becomes 0x1234FFFF.
      for (u32 j = 0; j < 4; ++j) w |= (u32)(i + j < bytes.size() ? bytes[i + j] : 0xFF) << (24 - 8 * j);
      *reg(off + i) = w;
    }
  }
  // Start register value for buffer 1 or 2 with the driver's offset.
  u32 StartValue(u32 words, bool second, u32 offset) { return words | (second ? 0x20000000 | offset << 16 : 0); }
  // Starts op and polls SM_CTRL until the low byte settles; returns it.
  u32 Run(u32 op, u32 start, int polls = 100000) {
    *reg(Sequencer::kStart) = start;
    *reg(Sequencer::kCtrl) |= op;
    u32 c = 0;
    // Bit 0 is busy. The number of polls is bounded, so a sequencer that hangs gives back 1 and
    // does not block the test.
    for (int i = 0; i < polls; ++i)
      if (!((c = *reg(Sequencer::kCtrl)) & 1)) break;
    // 0 means done without failure. Bits 4 to 7 flag DUTs 1 to 4, so 0x40 is DUT 3.
    return c & 0xFF;
  }
  // Reset is a level, not a pulse made by the hardware: it holds until the bit is cleared again.
  void Pulse() {
    *reg(Sequencer::kCtrl) |= Sequencer::kReset;
    *reg(Sequencer::kCtrl) &= ~Sequencer::kReset;
  }

  Programmer prog;
  bool wide;
  sim::FpgaConfig kind;
};

std::vector<u8> Pattern(u32 n, u8 seed) {
  std::vector<u8> v(n);
  // The i >> 8 term makes 256-byte blocks differ: with seed 3, byte 0 is 3 and byte 256 is 4. A
  // buffer read at a wrong 256-byte step is then noticed.
  for (u32 i = 0; i < n; ++i) v[i] = (u8)(i * 7 + seed + (i >> 8));
  return v;
}

// Page 5 of blocks 4, 9, 14 and 19, at 64 pages a block. Low and high row bytes both differ
// between DUTs, so mixed-up byte lanes would program another row.
const u32 kRows[4] = {0x0105, 0x0245, 0x0385, 0x04C5};

// --- program and compare through each buffer ----------------------------------

struct BufferCase {
  Kind kind;
  bool second;
  u32 buffer;     // byte offset of the buffer from the FPGA base
  u32 offset;     // offset field of the start register (second buffer)
  int sb_offset;  // Super-Boost offset register, -1: not written
};

class SeqBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(SeqBuffer, ProgramPutsTheBufferOnEveryDutAtItsOwnRowAndCompareMatches) {
  const BufferCase& c = GetParam();
  Seq s(MakeConfig(c.kind));
  s.Arm();
  // Makes the sequencer take its data from the CPU BRAM, where the Super-Boost cases place it.
  if (s.prog.GetFpga().Kind() == sim::FpgaKind::SUPER_BOOST) *s.reg(Sequencer::kCtrl) |= Sequencer::kDataInput;
  // Only cases with their own offset write this register; -1 leaves it as it was after
  // construction.
  if (c.sb_offset >= 0) *s.reg(Sequencer::kSbOffset) = (u32)c.sb_offset;
  u32 words = s.PageWords(), bytes = words * s.bpw();
  std::vector<u8> data = Pattern(bytes, 3);
  s.Fill(c.buffer, data);
  s.Rows(kRows, c.second);
  // Tracing starts after the setup and stops before the compare, so the trace holds the program
  // run alone.
  s.prog.GetTrace().Start();
  EXPECT_EQ(s.Run(Sequencer::kProgram, s.StartValue(words, c.second, c.offset)), 0u);
  s.prog.GetTrace().Stop();
  for (int d = 0; d < 4; ++d) {
    // One buffer feeds four devices, each at its own row.
    EXPECT_EQ(s.dev(d).ReadPage(kRows[d]), data) << "DUT " << d + 1;
    EXPECT_EQ(s.dev(d).Counters().pages_programmed, 1u);
    // One data cycle carries one bus word, so a 16-bit page takes half as many cycles as it has
    // bytes.
    EXPECT_EQ(s.dev(d).Counters().din_cycles, words);
  }
  // Cycles are the sequencer's: 0x80, four address bytes from DUT 2's lane.
  std::vector<sim::NandCycle> t = s.prog.GetTrace().CyclesOf(1);
  // An ASSERT, because the lines below index into the trace.
  ASSERT_GT(t.size(), 6u);
  EXPECT_EQ(t[0].kind, sim::CycleKind::CMD);
  EXPECT_EQ(t[0].value, 0x80);
  // Entries 1 and 2 are the column cycles. Row 0x0245 of DUT 2 then follows low byte first: 0x45,
  // 0x02.
  EXPECT_EQ(t[3].value, kRows[1] & 0xFF);
  EXPECT_EQ(t[4].value, kRows[1] >> 8);
  for (const sim::NandCycle& n : t) EXPECT_EQ(n.seq, Sequencer::kProgram);

  // The compare uses the buffer and address set of the program run, so a clean result also shows
  // that both operations find their data in the same place.
  EXPECT_EQ(s.Run(Sequencer::kCompare, s.StartValue(words, c.second, c.offset)), 0u);
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0u);
  EXPECT_EQ(s.rd(Sequencer::kBitErrors), 0u);
}

// Offsets of the second buffer follow the bus width: byte 0x1000 on version 0xF110 is offset
// 0x1000 for 8-bit devices and 0x800 for 16-bit ones. The Super-Boost register counts the same
// way, 0x2400 against 0x1200. In the last case that register is not written and the start
// register's offset alone leads to the buffer.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SeqBuffer,
    ::testing::Values(BufferCase{{0xF116, 5, false}, false, sim::Fpga::kWin1, 0, -1},
                      BufferCase{{0xF116, 5, false}, true, sim::Fpga::kWin3, 0x4000, -1},
                      BufferCase{{0xF116, 5, true}, true, sim::Fpga::kWin3, 0x1000, -1},
                      BufferCase{{0xF110, 3, false}, true, sim::Fpga::kWin1 + 0x1000, 0x1000, -1},
                      BufferCase{{0xF110, 3, true}, true, sim::Fpga::kWin1 + 0x1000, 0x800, -1},
                      BufferCase{{0xF117, 2, false}, true, sim::Fpga::kCpuBram + 0x2400, 0x1000, 0x2400},
                      BufferCase{{0xF112, 2, true}, true, sim::Fpga::kCpuBram + 0x2400, 0x800, 0x1200},
                      BufferCase{{0xF117, 2, true}, false, sim::Fpga::kCpuBram, 0, 0},
                      BufferCase{{0xF117, 0, false}, true, sim::Fpga::kCpuBram + 0x1000, 0x1000, -1}));

// --- compare counts and records ---------------------------------------------------

struct CountCase {
  Kind kind;
  u32 count_reg;            // after flips of 1 bit (DUT 1), 20 bits (DUT 2), 300 bits (DUT 4)
  bool records;
};

class SeqCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(SeqCounts, CompareCountsPerDutSaturatingWithRecordsOnlyOnRecordKinds) {
  const CountCase& c = GetParam();
  Seq s(MakeConfig(c.kind));
  s.Arm();
  // These cases use 8-bit devices, so words and bytes are the same count here.
  u32 words = s.PageWords();
  std::vector<u8> data = Pattern(words, 9);
  s.Fill(s.Buffer1(), data);
  s.Rows(kRows, false);
  ASSERT_EQ(s.Run(Sequencer::kProgram, words), 0u);
  // Bit 7 is masked below, so: DUT 1 one bit at byte 5; DUT 2 7 bits at
  // bytes 0 and 1 and 4 at byte 2 (18); DUT 4 7 bits in each of bytes 10..46
  // and 3 in byte 47 (262, above 255).
  auto flip = [&](int d, u32 byte, u8 mask) {
    // Changes the stored byte directly, after the program run and behind the sequencer's back. XOR
    // can turn bits either way, which programming cannot.
    std::vector<u8> b = s.dev(d).Peek(kRows[d], byte, 1);
    b[0] ^= mask;
    s.dev(d).Poke(kRows[d], byte, b);
  };
  flip(0, 5, 0x10);
  flip(1, 0, 0xFF);
  flip(1, 1, 0xFF);
  flip(1, 2, 0x0F);
  for (u32 i = 10; i < 47; ++i) flip(3, i, 0xFF);
  flip(3, 47, 0xF0);
  // A bit under the compare mask is not counted.
  flip(2, 100, 0x80);
  *hw::At<u16>(sim::addr::kCompMaskReg) = 0x80;

  EXPECT_EQ(s.Run(Sequencer::kCompareAlt, words), 0u);
  // Version 0xF110 keeps 4 bits per DUT: 1, then 18 held at 0xF, 0, and 262 held at 0xF, giving
  // 0xF0F1. The others keep a byte per DUT: 0x01, 0x12, 0x00 and 0xFF.
  EXPECT_EQ(s.rd(Sequencer::kBitErrors), c.count_reg);
  // Bits 0, 1 and 3 are DUTs 1, 2 and 4. DUT 3 differs only in the masked bit and stays clear.
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0xBu);
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0u);                  // cleared by the read
  EXPECT_EQ(s.rd(Sequencer::kBitErrors), c.count_reg);     // kept
  if (!c.records) return;
  std::vector<u32>& r = s.prog.GetFpga().Records();
  // A record is the byte position in the upper half and a 4-bit error count per DUT below it, DUT
  // 1 lowest. Here 7 << 4 is DUT 2 with 7 errors; bit 7 is masked.
  EXPECT_EQ(r[0], 0u << 16 | 7 << 4);
  EXPECT_EQ(r[1], 1u << 16 | 7 << 4);
  EXPECT_EQ(r[2], 2u << 16 | 4 << 4);
  EXPECT_EQ(r[3], 5u << 16 | 1);
  EXPECT_EQ(r[4], 10u << 16 | 7 << 12);
  // Positions 10 to 46 fill records 4 to 40, so position 47 lands in record 41.
  EXPECT_EQ(r[41], 47u << 16 | 3 << 12);
  // Positions without errors take no record, and a zero word follows the last one.
  EXPECT_EQ(r[42], 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SeqCounts,
                         ::testing::Values(CountCase{{0xF110, 3, false}, 0xF0F1, false},
                                           CountCase{{0xF116, 5, false}, 0xFF001201, true},
                                           CountCase{{0xF117, 2, false}, 0xFF001201, true}));

// --- failures, time-outs, reset ----------------------------------------------------

class SeqFail : public ::testing::Test {
 protected:
  // dut counts from 0. The fault goes into the configuration because devices are built from it
  // when Seq constructs its programmer.
  static Config Faulty(std::shared_ptr<sim::NandFault> f, int dut) {
    Config c = MakeConfig({0xF116, 5, false});
    c.sockets[dut].faults.push_back(std::move(f));
    return c;
  }
};

TEST_F(SeqFail, ProgramFailOnDut3SetsBit6AndResetClearsIt) {
  // ProgramFail takes block and page: row 0x0385 is block 14, page 5.
  Seq s(Faulty(std::make_shared<sim::ProgramFail>(kRows[2] / 64, kRows[2] % 64), 2));
  s.Arm();
  s.Rows(kRows, false);
  EXPECT_EQ(s.Run(Sequencer::kProgram, 16), 0x40u);
  s.Pulse();
  EXPECT_EQ(s.rd(Sequencer::kCtrl), 0u);
}

TEST_F(SeqFail, StuckBusyDutTimesOutInCtrlAndCompareResult) {
  Seq s(Faulty(std::make_shared<sim::StuckBusy>(), 1));
  s.Arm();
  s.Fill(sim::Fpga::kWin1, std::vector<u8>(16, 0xFF));  // the others are erased: they match
  s.Rows(kRows, false);
  EXPECT_EQ(s.Run(Sequencer::kCompare, 16), 0x20u);
  // The compare result has time-outs in its upper four bits, apart from the mismatches below: DUT
  // 2 gives 0x20, and the other three match and give nothing.
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0x20u);
}

TEST_F(SeqFail, InterleavedVerifyFailsTheDutWhosePageReadsBack) {
  // The cells of DUT 1 are programmed properly; bit 0 of byte 3 flips only when the page is read
  // back.
  Seq s(Faulty(std::make_shared<sim::ReadFlip>(kRows[0], 3, 0x01), 0));
  // Config bit 0x20 turns on the verify after programming, seen below as one page read per device.
  s.Arm(0x20);
  s.Fill(sim::Fpga::kWin1, Pattern(64, 1));
  s.Rows(kRows, false);
  EXPECT_EQ(s.Run(Sequencer::kProgram, 64), 0x10u);
  // The verify reports through the control register alone; the compare registers stay 0.
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0u);
  EXPECT_EQ(s.rd(Sequencer::kBitErrors), 0u);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(s.dev(d).Counters().pages_read, 1u);
}

TEST_F(SeqFail, HangStaysBusyUntilResetAndResetClearsEverything) {
  Seq s(MakeConfig({0xF116, 5, false}));
  s.Arm();
  s.Rows(kRows, false);
  // Fills the count register and records, so that the reset has something to clear.
  s.prog.GetFpga().LoadBitErrors(0x01020304, {0x10001, 0x20002});
  s.seq().SetHang(true);
  // The hung run uses up its 5000 polls and returns with just the busy bit set.
  EXPECT_EQ(s.Run(Sequencer::kCompare, 16, 5000), 1u);
  EXPECT_EQ(s.rd(Sequencer::kCtrl) & 1, 1u);
  // Starts while held in reset are ignored; all results read 0.
  *s.reg(Sequencer::kCtrl) = Sequencer::kReset;
  // Loaded again while reset is held: the next reset write must clear these values too.
  s.prog.GetFpga().LoadBitErrors(0x01020304, {0x10001});
  *s.reg(Sequencer::kCtrl) = Sequencer::kReset;
  *s.reg(Sequencer::kCtrl) = Sequencer::kReset | Sequencer::kCompare;
  // Only the reset bit reads back; the compare bit written with it is not kept.
  EXPECT_EQ(s.rd(Sequencer::kCtrl), Sequencer::kReset);
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0u);
  EXPECT_EQ(s.rd(Sequencer::kBitErrors), 0u);
  EXPECT_EQ(s.prog.GetFpga().Records()[0], 0u);
  // Neither the hung compare nor the one started under reset sent a command to the device.
  EXPECT_EQ(s.dev(0).Counters().cmd_cycles, 0u);
  *s.reg(Sequencer::kCtrl) = 0;
  // Reset does not undo the simulated hang, so the test lifts it before the next run.
  s.seq().SetHang(false);
  s.Fill(sim::Fpga::kWin1, std::vector<u8>(16, 0xFF));
  EXPECT_EQ(s.Run(Sequencer::kCompare, 16), 0u);  // works again
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0u);
}

TEST_F(SeqFail, BufferOverwrittenBeforeTheTransferIsWhatTheDeviceGets) {
  Seq s(MakeConfig({0xF116, 5, false}));
  // Delays the sequencer after the start, which leaves time to replace the buffer and rows before
  // they are fetched.
  s.seq().Timing().t_seq = 500;
  s.Arm();
  s.Fill(sim::Fpga::kWin1, Pattern(64, 1));
  s.Rows(kRows, false);
  *s.reg(Sequencer::kStart) = 64;
  *s.reg(Sequencer::kCtrl) |= Sequencer::kProgram;
  std::vector<u8> later = Pattern(64, 77);
  s.Fill(sim::Fpga::kWin1, later);
  // The rows are rotated by one, so DUT 1 should now program kRows[1], and its first row must stay
  // erased.
  s.Rows({kRows[1], kRows[2], kRows[3], kRows[0]}, false);
  while (*s.reg(Sequencer::kCtrl) & 1) {
  }
  EXPECT_EQ(s.dev(0).Peek(kRows[1], 0, 64), later);
  EXPECT_FALSE(s.dev(0).Programmed(kRows[0]));
}

TEST_F(SeqFail, BudgetBelowTheDeviceBusyTimeTimesOutEveryDut) {
  Seq s(MakeConfig({0xF110, 3, false}));
  // The devices stay busy for longer than this budget, so the four time-out bits 4 to 7 are set:
  // 0xF0.
  s.seq().Timing().ready_budget = 5;
  s.Arm();
  s.Rows(kRows, false);
  EXPECT_EQ(s.Run(Sequencer::kProgram, 16), 0xF0u);
}

// --- the ring of the Super-Boost kinds -----------------------------------------------

TEST(SeqRing, DataInputZeroReadsTheRingAtTheOffsetWrapping) {
  Seq s(MakeConfig({0xF117, 2, false}));
  s.Arm();
  std::vector<u8> data = Pattern(64, 5);
  // The 64 bytes start 32 bytes before the end of the ring: the first half fills the end and the
  // second half continues at offset 0.
  const u32 at = sim::Fpga::kSbBytes - 32;
  std::vector<u8> head(data.begin(), data.begin() + 32), tail(data.begin() + 32, data.end());
  for (u32 i = 0; i < 32; i += 4) {
    // The ring is an array of 32-bit words, so byte offsets are divided by 4 and bytes are packed
    // high byte first. Arm leaves the data input bit clear, which selects the ring as the source.
    s.prog.GetFpga().Ring()[(at + i) / 4] = (u32)head[i] << 24 | head[i + 1] << 16 | head[i + 2] << 8 | head[i + 3];
    s.prog.GetFpga().Ring()[i / 4] = (u32)tail[i] << 24 | tail[i + 1] << 16 | tail[i + 2] << 8 | tail[i + 3];
  }
  *s.reg(Sequencer::kSbOffset) = at;
  s.Rows(kRows, true);
  EXPECT_EQ(s.Run(Sequencer::kProgram, 64 | 0x20000000), 0u);  // ring start: no offset field
  for (int d = 0; d < 4; ++d) EXPECT_EQ(s.dev(d).Peek(kRows[d], 0, 64), data);
}

// A source that starts off a word boundary and runs past the end of the CPU
// BRAM: the bytes from the offset, then 0xFF; a compare of the same source
// finds the page equal.
TEST(SeqRing, SourcePastTheCpuBramEndReadsErased) {
  Seq s(MakeConfig({0xF117, 2, false}));
  s.Arm();
  // Called for its side effect as well: it sets the data input bit, which selects the CPU BRAM and
  // not the ring.
  const u32 base = s.Buffer1();
  std::vector<u8> ram = Pattern(sim::Fpga::kSbBytes, 11);
  s.Fill(base, ram);
  const u32 at = sim::Fpga::kSbBytes - 37;
  *s.reg(Sequencer::kSbOffset) = at;
  s.Rows(kRows, false);
  std::vector<u8> want(ram.begin() + at, ram.end());
  // 37 bytes remain before the end, so the last 27 of the 64 are 0xFF. Unlike the ring, this
  // source does not wrap.
  want.resize(64, 0xFF);
  sim::ExpectViolation("sequencer", "transfer beyond the buffer");
  EXPECT_EQ(s.Run(Sequencer::kProgram, 64), 0u);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(s.dev(d).Peek(kRows[d], 0, 64), want);
  // The compare reads past the end in the same way and gets the same 0xFF bytes, so it finds no
  // difference.
  EXPECT_EQ(s.Run(Sequencer::kCompare, 64), 0u);
  EXPECT_EQ(s.rd(Sequencer::kCompQ), 0u);
}

// --- protocol violations ---------------------------------------------------------------

struct Misuse {
  // Used as the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* component;
  const char* kind;
  void (*act)(Seq&);
};

class SeqViolation : public ::testing::TestWithParam<Misuse> {};

TEST_P(SeqViolation, IsRecorded) {
  const Misuse& m = GetParam();
  // The setup is complete and valid for an 8-bit 0xF116 kind, so act introduces the single thing
  // that is wrong.
  Seq s(MakeConfig({0xF116, 5, false}));
  s.Arm();
  s.Rows(kRows, false);
  // Announced before the act, so the recorded violation does not fail the test; the count
  // afterwards proves that it did happen.
  sim::ExpectViolation(m.component, m.kind);
  m.act(s);
  EXPECT_GE(sim::checker::Count(m.component, m.kind), 1u);
}

void Busy(Seq& s) {
  // The long delay keeps the sequencer busy while the caller makes its next access. The registers
  // are written directly, because Run would poll until the compare had finished.
  s.seq().Timing().t_seq = 1000;
  *s.reg(Sequencer::kStart) = 16;
  *s.reg(Sequencer::kCtrl) = Sequencer::kCompare;
}

// The offset cases cover both directions: an offset without the second-buffer bit 0x20000000, and
// that bit with 0x1000 where this kind uses 0x4000 for 8-bit devices.
INSTANTIATE_TEST_SUITE_P(
    All, SeqViolation,
    ::testing::Values(
        Misuse{"StartWhileBusy", "sequencer", "start while busy",
               [](Seq& s) {
                 Busy(s);
                 *s.reg(Sequencer::kCtrl) = Sequencer::kProgram;
               }},
        Misuse{"ProgramWithCompare", "sequencer", "program and compare together",
               [](Seq& s) { s.Run(Sequencer::kProgram | Sequencer::kCompareAlt, 16); }},
        Misuse{"Mask1Zero", "sequencer", "switch mask",
               [](Seq& s) {
                 *s.reg(Sequencer::kMask1) = 0;
                 s.Run(Sequencer::kCompare, 16);
               }},
        Misuse{"Mask2LacksCle", "sequencer", "switch mask",
               [](Seq& s) {
                 *s.reg(Sequencer::kMask2) = 0x10000000;
                 // A28 alone covers ALE, so CLE on A29 is missing.
                 s.Run(Sequencer::kCompare, 16);
               }},
        Misuse{"RoutingLacksAle", "sequencer", "routing",
               [](Seq& s) {
                 *s.reg(Sequencer::kRoute) = 0xC000000;
                 // The valid route value without its 0x2000000 part.
                 s.Run(Sequencer::kCompare, 16);
               }},
        Misuse{"WidthCode", "sequencer", "width code",
               [](Seq& s) {
                 *s.reg(Sequencer::kConfig) = 4 | 0x10 | 0x400;
                 // 0x400 is the setting for 16-bit devices, while these are 8-bit and need 0x300.
                 s.Run(Sequencer::kCompare, 16);
               }},
        Misuse{"OffsetWithoutSecond", "sequencer", "offset field",
               [](Seq& s) { s.Run(Sequencer::kCompare, 16 | 0x4000 << 16); }},
        Misuse{"WrongSecondOffset", "sequencer", "offset field",
               [](Seq& s) { s.Run(Sequencer::kCompare, 16 | 0x20000000 | 0x1000 << 16); }},
        Misuse{"GangReadWhileBusy", "fpga", "NAND bus busy",
               [](Seq& s) {
                 Busy(s);
                 u16 flags = *hw::At<u16>(sim::addr::kGangPort);
                 // A gang read during a run gives 0 besides recording the violation.
                 EXPECT_EQ(flags, 0);
               }},
        Misuse{"SingleWriteWhileBusy", "fpga", "NAND bus busy",
               [](Seq& s) {
                 Busy(s);
                 *hw::At<u16>(sim::addr::kSinglePort) = 0;
               }},
        Misuse{"AleWhileBusy", "fpga", "NAND bus busy",
               [](Seq& s) {
                 Busy(s);
                 *hw::At<u32>(sim::addr::kFpgaCtrlReg) |= 0x10000000;
                 *hw::At<u32>(sim::addr::kFpgaCtrlReg) &= ~0x10000000u;
               }},
        Misuse{"RecordWrite", "bus", "read-only",
               [](Seq& s) { *s.reg(sim::Fpga::kRecords) = 1; }}),
    [](const ::testing::TestParamInfo<Misuse>& i) { return std::string(i.param.name); });

TEST(SeqStandard, StandardFpgaKeepsThePlainStorage) {
  Seq s(MakeConfig({0x0009, 0, false}));
  // The standard kind has no sequencer, so the control register just stores what is written. Start
  // and reset bits included, 0x1FF reads back unchanged and no device sees a command.
  EXPECT_EQ(s.prog.GetFpga().GetSequencer(), nullptr);
  *s.reg(Sequencer::kCtrl) = 0x1FF;
  EXPECT_EQ(s.rd(Sequencer::kCtrl), 0x1FFu);
  EXPECT_EQ(s.dev(0).Counters().cmd_cycles, 0u);
}

}  // namespace
