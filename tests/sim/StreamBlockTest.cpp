// One image block streamed into the devices and compared, on the Super-Boost
// FPGA with the preset devices, driven through the hardware layer the way
// the engine's streaming walk drives it: the stream aligned with the window
// through the host, the ring loaded ahead of every page, each page started
// from the ring in alternating address sets, its result collected one page
// later, then the stream handed back to the host.
#include <gtest/gtest.h>

#include <vector>

#include "sim/Sequencer.h"
#include "sim/StreamUnit.h"
#include "sim/bench/Bench.h"
#include "tests/sim/BenchHw.h"

namespace {

using sim::StreamUnit;
using simtest::kPageBytes;

class StreamBlock : public ::testing::Test {
 protected:
  StreamBlock() {
    sim::BenchConfig cfg;
    cfg.SetFpga(sim::FpgaPreset::SUPER_BOOST);
    cfg.UseBadBlockPreset();
    b = std::make_unique<sim::Bench>(cfg);
    sim::BenchStatus s = b->Start();
    EXPECT_TRUE(s.ok) << s.message;
    hw = std::make_unique<simtest::BenchHw>(*b);
    b->GetHost().SetPagingMode(4);
    b->GetHost().SetWindowBlocks(1);
  }
  StreamUnit& unit() { return *b->GetFpga().GetStream(); }

  struct Pass {
    std::vector<u8> flags;  // per page: the sequencer's result byte
    u64 units = 0;          // 512-byte units loaded
    u8 window_first = 0, window_last = 0;
  };

  // One window of image block kBlock through the host, the block streamed to
  // kPhys[d] on DUT d+1. restart: the window is new to the walk (a seek may
  // be needed and the stream length registers are set).
  Pass Walk(AlgorithmTypes::DEV_OP_E op, bool restart) {
    Pass out;
    out.flags.assign(kPages, 0xEE);
    std::vector<sim::OpResult> r = b->GetHost().RunPaged(op, kBlock, 1, [&](ImagePageInfo& w) {
      out.window_first = w.beg_data_p[0];
      out.window_last = *w.end_data_p;
      hw->Run([&] { StreamWindow(w, op, restart, out); });
      return 0;
    });
    EXPECT_EQ(r.size(), 1u);
    return out;
  }

  void StreamWindow(const ImagePageInfo& w, AlgorithmTypes::DEV_OP_E op, bool restart, Pass& out) {
    NANDHardwareAPI& api = hw->api();
    sim::Host& host = b->GetHost();
    const u64 pos = w.beg_offset64;

    // Align the host's stream with the window.
    api.SD_MassStorageWaitDone();
    u64 state = 0, at = 0, extra = 0;
    ASSERT_EQ(host.MassStorageOp(1, &state, &at, &extra), 1);
    ASSERT_EQ(state, 1u);
    if (at != pos) {
      state = 1;
      at = pos;
      ASSERT_EQ(host.MassStorageOp(3, &state, &at, &extra), 1);
    }
    int fill = 0x2000, required = 0;
    u32 ring = 0;
    if (api.SB_MassStorageGetCurrentBRAMBuffer() == 1) {
      fill += 0x2000;
      required += 0x2000;
      ring += 0x2000;
    }
    api.SD_MassStorageWaitDone();
    api.SB_MassStorageSetAddrWrapMode(1);
    api.SB_MassStorageSetBRAMAddr(fill);

    auto load = [&] {
      if (fill >= required) return;
      const int n = (required - fill + 511) / 512;
      api.SD_MassStorageWaitDone();
      api.SD_MassStorageLoad(n);
      fill += n * 512;
      out.units += n;
    };

    api.SM_Clear();
    (void)*api.m_GangData_p;
    api.SM_SetSwitchMask(2, 0);
    bool second = false;
    required += kPageBytes;
    load();
    for (u32 p = 0; p < kPages; ++p) {
      u32 addr[5];
      hw->SeqAddr(kPhys, p, addr);
      api.SM_SetNandAddr(addr, second);
      const u8 f = api.SM_VerData_GetResult();
      if (p) out.flags[p - 1] = f;
      api.SD_MassStorageWaitDone();
      api.SB_StartOp(op, kPageBytes, ring, true, restart, second);
      if (p + 1 < kPages) {
        required += kPageBytes;
        load();
      }
      ring += kPageBytes;
      second = !second;
    }
    out.flags[kPages - 1] = api.SM_VerData_GetResult();
    EXPECT_EQ(fill, required);
    api.SM_ResetSwitchMask();

    // Hand the stream back, advanced by what was loaded.
    api.SD_MassStorageWaitDone();
    api.SB_MassStorageSetAddrWrapMode(0);
    api.SD_MassStorageSetNumPages(16);
    if (out.units) {
      state = 1;
      at = pos + 512 * out.units;
      ASSERT_EQ(host.MassStorageOp(2, &state, &at, &extra), 1);
    }
  }

  // The ring operations from index `from` on: one per page, each at its DUTs'
  // rows and starting at the image bytes of its page.
  void ExpectProvenance(size_t from, u32 start_bit) {
    const std::vector<sim::RingOp>& ops = unit().RingOps();
    ASSERT_EQ(ops.size(), from + kPages);
    const u64 block_offset = (u64)kBlock * kPages * kPageBytes;
    for (u32 p = 0; p < kPages; ++p) {
      const sim::RingOp& op = ops[from + p];
      EXPECT_EQ(op.op, start_bit) << "page " << p;
      EXPECT_EQ(op.bytes, kPageBytes) << "page " << p;
      EXPECT_EQ(op.image_offset, block_offset + (u64)p * kPageBytes) << "page " << p;
      for (int d = 0; d < 4; ++d) EXPECT_EQ(op.rows[d], kPhys[d] * kPages + p) << "DUT " << d + 1 << " page " << p;
    }
  }

  static constexpr u32 kBlock = 16, kPages = 64;
  // Block 16 of the image past DUT 3's factory bad blocks 5 and 17.
  const u32 kPhys[4] = {16, 16, 18, 16};
  std::unique_ptr<sim::Bench> b;
  std::unique_ptr<simtest::BenchHw> hw;
};

TEST_F(StreamBlock, ProgramsTheImageBlockThroughTheRingAndComparesIt) {
  const std::vector<u8> none(kPages, 0);

  // Program: the stream is elsewhere, so the walk seeks to the window.
  b->GetHost().SetAutoPrime(false);
  b->GetHost().SetStreamPosition(0);
  Pass prog = Walk(AlgorithmTypes::PROGRAM, true);
  EXPECT_EQ(prog.flags, none);
  EXPECT_EQ(prog.window_first, 0x5A);
  EXPECT_EQ(prog.window_last, 0x5A);
  EXPECT_EQ(unit().Counters().seeks, 1u);
  EXPECT_GE(unit().Counters().wraps, 7u);  // a block of 135,168 bytes through an 18,432-byte ring
  EXPECT_EQ(unit().LengthWrites().size(), 2u * kPages);
  for (const sim::LengthWrite& l : unit().LengthWrites()) EXPECT_EQ(l.value, kPageBytes);
  EXPECT_EQ(b->GetHost().StreamPosition(), (u64)kBlock * kPages * kPageBytes + 512 * prog.units);
  ExpectProvenance(0, sim::Sequencer::kProgram);

  for (int d = 0; d < 4; ++d)
    for (u32 p = 0; p < kPages; ++p)
      ASSERT_EQ(b->Page(d, kPhys[d], p), b->ImagePage(kBlock, p)) << "DUT " << d + 1 << " page " << p;
  EXPECT_EQ(b->Page(2, 16, 0), std::vector<u8>(kPageBytes, 0xFF));  // DUT 3 left its block 16 alone

  // Compare: the host primes at the window (the other half this time), so
  // the walk neither seeks nor sets the length registers.
  b->GetHost().SetAutoPrime(true);
  Pass ver = Walk(AlgorithmTypes::VERIFY, false);
  EXPECT_EQ(ver.flags, none);
  EXPECT_EQ(unit().Counters().seeks, 1u);
  EXPECT_EQ(unit().LengthWrites().size(), 2u * kPages);
  ExpectProvenance(kPages, sim::Sequencer::kCompare);

  // The compare is real: one flipped bit on DUT 2 fails that page only.
  const u32 bad_page = 5;
  std::vector<u8> byte = b->Device(1).Peek(kPhys[1] * kPages + bad_page, 100, 1);
  b->Device(1).Poke(kPhys[1] * kPages + bad_page, 100, {(u8)(byte[0] ^ 0x10)});
  Pass again = Walk(AlgorithmTypes::VERIFY, false);
  std::vector<u8> expect = none;
  expect[bad_page] = 0x2;
  EXPECT_EQ(again.flags, expect);

  hw.reset();
  sim::BenchStatus d = b->Destroy();
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_TRUE(d.violations.empty());
  EXPECT_EQ(sim::Bench::PoolLive(), 0);
}

}  // namespace
