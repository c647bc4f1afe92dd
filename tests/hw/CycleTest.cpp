// Bus cycles and the processor-driven compare on four simulated devices.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/Clock.h"
#include "tests/hw/HwBench.h"

using namespace hwtest;

namespace {

// A standard FPGA with powered, selected devices and the strobes set up.
class Cycles {
 public:
  // Brings the board to the state the tests start from. InitPins comes first because it sets up
  // the strobes that Cmd and Addr use and leaves chip enable high. PIN_CE low then selects the
  // devices, and PIN_WP high lifts the write protection, without which DataWrite could not
  // program. The checks are EXPECT because ASSERT cannot be used in a constructor.
  explicit Cycles(const sim::Config& cfg) : b(cfg) {
    EXPECT_TRUE(b.Init().ok());
    EXPECT_TRUE(b.Run([&] {
                   b.api().InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A28, PIN_A29);
                   b.prog().PowerSockets();
                   b.api().PinSet(PIN_CE, PIN_LOW);
                   b.api().PinSet(PIN_WP, PIN_HIGH);
                 }).ok());
  }
  explicit Cycles(bool wide = false) : Cycles(Config(wide)) {}

  static sim::Config Config(bool wide) {
    sim::Config cfg = MakeConfig({8, 0});
    if (wide)
      for (int d = 0; d < 4; ++d) cfg.sockets[d].geometry = sim::NandGeometry::Wide16();
    return cfg;
  }

  // The write through m_GangData_p reaches the four devices at once and is latched as a command
  // because CLE is high. CLE has to drop again, or later data bytes would be taken as commands
  // too.
  void Cmd(u8 c) {
    b.api().SetCLE(true);
    *b.api().m_GangData_p = c;
    b.api().SetCLE(false);
  }
  void Addr(std::initializer_list<u8> bytes) {
    b.api().SetALE(true);
    for (u8 a : bytes) *b.api().m_GangData_p = a;
    b.api().SetALE(false);
  }
  // Page 0 set up for reading from column 0.
  void ReadPage0() {
    Cmd(0x00);
    Addr({0, 0, 0, 0});
    Cmd(0x30);
    sim::Clock::Advance(1000);  // past the read busy time
  }
  // Picks one device's cycles of one kind from the trace, in recorded order. d counts from 0,
  // while the failure messages print DUT numbers from 1.
  std::vector<sim::NandCycle> Of(int d, sim::CycleKind kind) {
    std::vector<sim::NandCycle> v;
    for (const sim::NandCycle& c : b.prog().GetTrace().CyclesOf((u8)d))
      if (c.kind == kind) v.push_back(c);
    return v;
  }

  Bench b;
};

TEST(AddrWriteSet, GivesEachDeviceItsOwnByteInOneCycle) {
  Cycles c;
  // A recognisable value goes into the select register beforehand, so the check after the call
  // shows that AddrWriteSet leaves the register as it found it.
  c.b.Wr16(sim::addr::kAddrSelectReg, 0x0F0F);
  c.b.prog().GetTrace().Start();
  const u16 bytes[4] = {0x11, 0x22, 0x33, 0x44};
  ASSERT_TRUE(c.b.Run([&] {
                 c.Cmd(0x00);
                 c.b.api().AddrWriteSet(bytes);
               }).ok());
  c.b.prog().GetTrace().Stop();
  for (int d = 0; d < 4; ++d) {
    // One address cycle per device, with four different values, means that the bytes travelled in
    // parallel and not one device after another.
    const std::vector<sim::NandCycle> addr = c.Of(d, sim::CycleKind::ADDR);
    ASSERT_EQ(addr.size(), 1u) << "DUT" << d + 1;
    EXPECT_EQ(addr[0].value, bytes[d]) << "DUT" << d + 1;
  }
  EXPECT_EQ(c.b.Rd16(sim::addr::kAddrSelectReg), 0x0F0F);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(c.b.Rd16(sim::addr::kSktAddrReg1 + 2 * d), 0);
  EXPECT_EQ(c.b.Rd32(sim::addr::kFpgaCtrlReg) & 0x10000000, 0u);  // ALE low again
}

struct WriteCase {
  const char* name;
  bool wide;
  u32 offset;  // from a 4-byte-aligned buffer
  u32 count;   // elements
};

class DataWrite : public ::testing::TestWithParam<WriteCase> {};

// One gang write per element, the same on the 32-bit fast path as byte by
// byte; the devices hold the data afterwards.
TEST_P(DataWrite, PutsOneCyclePerElementOnEveryDevice) {
  const WriteCase& w = GetParam();
  Cycles c(w.wide);
  // The largest case uses 2 + 64 = 66 bytes; a new case must keep offset plus bytes within 80.
  // Multiplying by the odd 37 gives 80 different values, so a lost, repeated or swapped byte is
  // noticed.
  alignas(4) u8 storage[80];
  for (u32 i = 0; i < sizeof storage; ++i) storage[i] = (u8)(0xC3 ^ (i * 37));
  u8* buf = storage + w.offset;
  const u32 bytes = w.wide ? 2 * w.count : w.count;

  c.b.prog().GetTrace().Start();
  ASSERT_TRUE(c.b.Run([&] {
                 c.Cmd(0x80);
                 c.Addr({0, 0, 0, 0});
                 if (w.wide)
                   c.b.api().DataWriteBuff16(buf, w.count);
                 else
                   c.b.api().DataWriteBuff8(buf, w.count);
                 c.Cmd(0x10);
               }).ok());
  c.b.prog().GetTrace().Stop();

  for (int d = 0; d < 4; ++d) {
    const std::vector<sim::NandCycle> din = c.Of(d, sim::CycleKind::DIN);
    ASSERT_EQ(din.size(), w.count) << "DUT" << d + 1;
    for (u32 k = 0; k < w.count; ++k) {
      // On the 16-bit bus the byte at the lower address is the upper half of the word: storage
      // starts with 0xC3, 0xE6, so at offset 0 the first element must be 0xC3E6.
      const u16 expect = w.wide ? (u16)(buf[2 * k] << 8 | buf[2 * k + 1]) : buf[k];
      ASSERT_EQ(din[k].value, expect) << "DUT" << d + 1 << " element " << k;
    }
    const std::vector<u8> page = c.b.prog().Device(d)->Peek(0, 0, bytes);
    EXPECT_EQ(page, std::vector<u8>(buf, buf + bytes)) << "DUT" << d + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Buffers, DataWrite,
                         ::testing::Values(WriteCase{"Aligned8", false, 0, 64},
                                           WriteCase{"Unaligned8", false, 1, 64},
                                           WriteCase{"OddCount8", false, 0, 63},
                                           WriteCase{"Aligned16", true, 0, 32},
                                           WriteCase{"Unaligned16", true, 2, 32},
                                           WriteCase{"OddCount16", true, 0, 31}),
                         [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

// A difference planted in one DUT's page. The element is a byte on the 8-bit bus and a word on the
// 16-bit bus, where the upper half of xor_mask applies to the word's first byte.
struct Flip {
  int dut;
  u32 element;
  u16 xor_mask;
};

// A DUT fails when its differing bits exceed allowed. Its bit in result is then set, and its out
// entry holds the element at which the limit was passed, with the bit count so far in the top
// byte. In CrossesAtTheFourthBit DUT1 reaches 2, 3 and 4 bits at elements 2, 9 and 40, giving 40 |
// 4 << 24.
struct CompareCase {
  const char* name;
  bool wide;
  u32 offset;
  int allowed;
  std::vector<Flip> flips;
  u8 result;
  u32 out[4];  // expected; kUntouched where the entry must not be written
};

const u32 kUntouched = 0xEEEEEEEE;

class TolerantCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(TolerantCompare, CountsBitsPerDut) {
  const CompareCase& t = GetParam();
  Cycles c(t.wide);
  const u32 count = 64;
  const u32 bytes = t.wide ? 2 * count : count;
  alignas(4) u8 storage[2 * 64 + 4];
  u8* expected = storage + t.offset;
  for (u32 i = 0; i < bytes; ++i) expected[i] = (u8)(i * 11 + 5);
  for (int d = 0; d < 4; ++d) {
    std::vector<u8> page(expected, expected + bytes);
    for (const Flip& f : t.flips) {
      if (f.dut != d) continue;
      if (t.wide) {
        page[2 * f.element] ^= (u8)(f.xor_mask >> 8);
        page[2 * f.element + 1] ^= (u8)f.xor_mask;
      } else {
        page[f.element] ^= (u8)f.xor_mask;
      }
    }
    c.b.prog().Device(d)->Poke(0, 0, page);
  }
  u32 out[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  u8 result = 0;
  u16 plain = 0;
  ASSERT_TRUE(c.b.Run([&] {
                 c.ReadPage0();
                 result = t.wide ? c.b.api().DataCompareBuff16(expected, count, t.allowed, out)
                                 : c.b.api().DataCompareBuff8(expected, count, t.allowed, out);
                 // The first compare has moved the devices' read position on from column 0, so
                 // page 0 is set up again for the second.
                 c.ReadPage0();
                 plain = t.wide ? c.b.api().DataCompareBuff16(expected, count)
                                : c.b.api().DataCompareBuff8(expected, count);
               }).ok());
  EXPECT_EQ(result, t.result);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(out[d], t.out[d]) << "DUT" << d + 1;
  // Without an allowance the compare reports each DUT that has a flip, so this mask can differ
  // from result: TwoBitsWithinThree expects result 0 but plain 1.
  u16 differing = 0;
  for (const Flip& f : t.flips) differing |= (u16)(1u << f.dut);
  EXPECT_EQ(plain, differing);
}

const u32 U = kUntouched;

// A count of 250 is still within the allowance of 254, and 266 passes it. The count field in out
// has eight bits, so 255 is stored; cut to eight bits, 266 would read as 10 and look acceptable.
std::vector<Flip> Saturating() {
  // DUT 1: 15 words of 16 bits and one of 10 reach 250; the next word takes
  // the count to 266.
  std::vector<Flip> f;
  for (u32 k = 0; k < 15; ++k) f.push_back({0, k, 0xFFFF});
  f.push_back({0, 15, 0x03FF});
  f.push_back({0, 16, 0xFFFF});
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TolerantCompare,
    ::testing::Values(
        CompareCase{"OneBitOverZero", false, 0, 0, {{1, 5, 0x10}}, 0x2, {U, 5 | 1u << 24, U, U}},
        CompareCase{"OneBitOverZeroUnaligned", false, 3, 0, {{1, 5, 0x10}}, 0x2, {U, 5 | 1u << 24, U, U}},
        CompareCase{"TwoBitsWithinThree", false, 0, 3, {{0, 7, 0x81}}, 0, {U, U, U, U}},
        CompareCase{"CrossesAtTheFourthBit", false, 0, 3, {{0, 2, 0x03}, {0, 9, 0x01}, {0, 40, 0x01}, {2, 1, 0xFF}},
                    0x5, {40 | 4u << 24, U, 1 | 8u << 24, U}},
        CompareCase{"CrossesAtTheFourthBitUnaligned", false, 1, 3,
                    {{0, 2, 0x03}, {0, 9, 0x01}, {0, 40, 0x01}, {2, 1, 0xFF}}, 0x5,
                    {40 | 4u << 24, U, 1 | 8u << 24, U}},
        CompareCase{"NoDifference", false, 0, 0, {}, 0, {U, U, U, U}},
        CompareCase{"WideCountsSixteenBits", true, 0, 15, {{3, 4, 0xFFFF}}, 0x8, {U, U, U, 4 | 16u << 24}},
        CompareCase{"WideWithinAllowance", true, 2, 16, {{3, 4, 0xFFFF}}, 0, {U, U, U, U}},
        CompareCase{"WideCountSaturates", true, 0, 254, Saturating(), 0x1, {16 | 255u << 24, U, U, U}}),
    [](const ::testing::TestParamInfo<CompareCase>& i) { return std::string(i.param.name); });

TEST(Compare, EmptyBufferGivesNoMismatch) {
  Cycles c;
  u8 none[4] = {0, 0, 0, 0};
  // Both results start at 1 so that a returned 0 is seen. The unchanged access count shows that no
  // data cycle was spent on the empty buffer.
  u16 r8 = 1, r16 = 1;
  const u64 before = c.b.bus().Accesses();
  ASSERT_TRUE(c.b.Run([&] {
                 r8 = c.b.api().DataCompareBuff8(none, 0);
                 r16 = c.b.api().DataCompareBuff16(none, 0);
               }).ok());
  EXPECT_EQ(r8, 0);
  EXPECT_EQ(r16, 0);
  EXPECT_EQ(c.b.bus().Accesses(), before);
}

}  // namespace
