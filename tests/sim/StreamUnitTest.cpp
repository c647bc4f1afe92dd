// The host's image stream and the FPGA's streaming unit, driven through the
// host's MassStorageOp and the unit's registers.
#include <gtest/gtest.h>

#include "sim/Checker.h"
#include "sim/Programmer.h"
#include "sim/StreamUnit.h"

namespace {

using sim::StreamUnit;

constexpr u32 kCtrl = 0xFA800218, kAddr = 0xFA800250, kRing = 0xFA824000;

// The i >> 9 term tells 512-byte units apart: 512 * 7 is a multiple of 256, so without it each
// unit would hold the same bytes. Byte 0 is 0x00, byte 0x200 is 0x01.
std::vector<u8> Pattern(size_t n) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (u8)(i * 7 + (i >> 9));
  return v;
}

class Stream : public ::testing::Test {
 protected:
  explicit Stream(u16 version = 0xF117) {
    sim::Config c;
    c.fpga.version = version;
    c.fpga.revision = 2;
    c.host.image = Pattern(0x9000);
    c.host.ms_start_position = 0x123;
    prog = std::make_unique<sim::Programmer>(c);
  }
  sim::Host& host() { return prog->GetHost(); }
  StreamUnit& unit() { return *prog->GetFpga().GetStream(); }
  u32 Ctrl() { return hw::At<u32>(kCtrl)[0]; }
  void WaitIdle() {
    while (Ctrl() & StreamUnit::kBusy) {
    }
  }
  // The ring is read as 32-bit words with the lowest address in the top byte. For a = 0x1FFF the
  // word at 0x1FFC is read and shifted by 0; for a = 0 the shift is 24.
  u8 RingByte(u32 a) { return (u8)(hw::At<u32>(kRing + a / 4 * 4)[0] >> (24 - 8 * (a % 4))); }
  // state and pos go both ways: a query (1) overwrites them, an advance (2) or a seek (3) takes
  // pos as its target. Tests reset pos before a query so that a stale value can't pass.
  int Op(int op, u64& state, u64& pos) {
    u64 extra = 0;
    return host().MassStorageOp(op, &state, &pos, &extra);
  }
  std::unique_ptr<sim::Programmer> prog;
};

TEST_F(Stream, QuerySeekAndAdvanceKeepTheStreamPosition) {
  u64 st = 0, pos = 0;
  ASSERT_EQ(Op(1, st, pos), 1);
  EXPECT_EQ(st, 1u);
  EXPECT_EQ(pos, 0x123u);

  pos = 0x600;
  ASSERT_EQ(Op(3, st, pos), 1);
  WaitIdle();
  // The seek fills one 0x2000-byte half, so the source pointer ends at 0x600 + 0x2000, while the
  // query below still answers 0x600.
  EXPECT_EQ(unit().SourcePointer(), 0x2600u);
  EXPECT_EQ(unit().Counters().seeks, 1u);
  EXPECT_EQ(RingByte(0), host().ImageByte(0x600));
  EXPECT_EQ(RingByte(0x1FFF), host().ImageByte(0x25FF));
  EXPECT_EQ(unit().ProvenanceAt(0x205), 0x805u);
  pos = 0;
  Op(1, st, pos);
  EXPECT_EQ(pos, 0x600u);

  const u64 units = unit().Counters().units_loaded;
  pos = 0x5000;
  ASSERT_EQ(Op(2, st, pos), 1);
  EXPECT_EQ(unit().Counters().units_loaded, units);  // no data moves
  pos = 0;
  Op(1, st, pos);
  EXPECT_EQ(pos, 0x5000u);

  // The device size is the first position past the end, so the seek is refused.
  pos = host().DeviceSize();
  EXPECT_EQ(Op(3, st, pos), 0);
  host().SetQueryState(0);
  Op(1, st, pos);
  EXPECT_EQ(st, 0u);
}

TEST_F(Stream, MisuseAnswersZeroWithAViolation) {
  u64 st = 0, pos = 0;
  sim::ExpectViolation("host", "bad mass-storage op");
  EXPECT_EQ(Op(4, st, pos), 0);
  sim::ExpectViolation("host", "null pointer");
  EXPECT_EQ(host().MassStorageOp(1, &st, nullptr, &pos), 0);
}

TEST_F(Stream, PrimesAlternateTheHalvesAndBit14Follows) {
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(host().StreamPrime(0x200u * k));
    WaitIdle();
    EXPECT_EQ((Ctrl() >> 14) & 1, (u32)(k % 2)) << k;
    EXPECT_EQ(RingByte((k % 2) * 0x2000), host().ImageByte(0x200u * k)) << k;
  }
  EXPECT_EQ(unit().Counters().primes, 4u);
}

TEST_F(Stream, LoadsFollowTheWritePointerAndWrapOnlyInWrapMode) {
  // The prime leaves the source pointer at 0xA000, where the load below picks up.
  ASSERT_TRUE(host().StreamPrime(0x8000));  // 0x1000 bytes of image, then 0xFF
  WaitIdle();
  EXPECT_EQ(RingByte(0xFFF), host().ImageByte(0x8FFF));
  EXPECT_EQ(RingByte(0x1000), 0xFF);

  // The address register takes twice the byte pointer.
  hw::At<u32>(kAddr)[0] = 0x4600 * 2;  // write pointer 0x4600
  hw::At<u32>(kCtrl)[0] = StreamUnit::kWrap | (1u << 24) | StreamUnit::kLoad;  // two units
  // No wait comes before this second write, so it meets the first load still running. It must
  // change nothing: two units from 0x4600 end at 0x4A00, which is 0x200 past the 0x4800-byte ring,
  // with one wrap.
  sim::ExpectViolation("stream", "load while busy");
  hw::At<u32>(kCtrl)[0] = StreamUnit::kWrap | StreamUnit::kLoad;
  WaitIdle();
  EXPECT_EQ(unit().WritePointer(), 0x200u);
  EXPECT_EQ(unit().Counters().wraps, 1u);
  EXPECT_EQ(unit().ProvenanceAt(0x4600), 0xA000u);
  EXPECT_EQ(unit().ProvenanceAt(0x0), 0xA200u);
  EXPECT_EQ(Ctrl() & ~StreamUnit::kHalf, StreamUnit::kWrap);  // the load bit reads 0

  // Same two units without wrap mode: just one fits before the ring's end.
  hw::At<u32>(kAddr)[0] = 0x4600 * 2;
  sim::ExpectViolation("stream", "load beyond the ring");
  hw::At<u32>(kCtrl)[0] = (1u << 24) | StreamUnit::kLoad;
  WaitIdle();
}

TEST_F(Stream, ErrorFlagsStickUntilThePrime) {
  unit().SetErrorFlags(0x1800);
  EXPECT_EQ(Ctrl() & 0x3800, 0x1800u);
  hw::At<u32>(kCtrl)[0] = 0;
  EXPECT_EQ(Ctrl() & 0x3800, 0x1800u);
  host().StreamPrime(0);
  // Read without WaitIdle: the flags are already clear when StreamPrime returns.
  EXPECT_EQ(Ctrl() & 0x3800, 0u);
}

TEST_F(Stream, AutoPrimeAtModeFourWindowsWhichHoldTheFill) {
  host().SetPagingMode(4);
  host().SetWindowBlocks(1);
  u64 answered = 0;
  // The query runs inside the callback, so it sees the stream position while the window is open.
  auto fn = [&](ImagePageInfo& w) {
    EXPECT_EQ(w.beg_data_p[0], 0x5A);
    EXPECT_EQ(*w.end_data_p, 0x5A);
    u64 st = 0;
    Op(1, st, answered);
    return 0;
  };
  host().RunPaged(AlgorithmTypes::PROGRAM, 3, 1, fn);
  EXPECT_EQ(answered, 3u * 135168);
  EXPECT_EQ(unit().Counters().primes, 1u);

  // With auto-prime off, opening a window leaves the position alone, even though block 5 lies
  // elsewhere.
  host().SetAutoPrime(false);
  host().SetStreamPosition(0x4242);
  host().RunPaged(AlgorithmTypes::VERIFY, 5, 1, fn);
  EXPECT_EQ(answered, 0x4242u);
  EXPECT_EQ(unit().Counters().primes, 1u);
}

class NoStream : public Stream {
 protected:
  NoStream() : Stream(0xF116) {}
};

TEST_F(NoStream, SeekAnswersZeroWithoutAStreamUnit) {
  EXPECT_EQ(prog->GetFpga().GetStream(), nullptr);
  u64 st = 0, pos = 0x200;
  // Only the seek needs the unit; the position query still succeeds.
  EXPECT_EQ(Op(3, st, pos), 0);
  EXPECT_EQ(Op(1, st, pos), 1);
  hw::At<u32>(kCtrl)[0] = 0x12345678;  // plain storage on other kinds
  EXPECT_EQ(hw::At<u32>(kCtrl)[0], 0x12345678u);
}

}  // namespace
