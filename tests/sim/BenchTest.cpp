// The integration bench: start-up paths, refusals, operation records, the job
// runner and the destroy checks.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/StdNand.h"
#include "frame/LM_Phapi.h"
#include "include/FlashAlg64.h"
#include "sim/Clock.h"
#include "sim/Rtos.h"
#include "sim/Sequencer.h"
#include "sim/StreamUnit.h"
#include "sim/bench/Bench.h"
#include "tests/sim/BenchHw.h"

namespace {

using sim::Bench;
using sim::BenchConfig;

// The plain start, initialize and destroy path. Destroy is called by hand rather than left to the
// destructor, so that its status, the pool count and the leak list can be checked while the bench
// still exists.
TEST(Bench, LoadsThroughTheHandshakeAndDestroysCleanly) {
  Bench b;
  sim::BenchStatus s = b.Start();
  ASSERT_TRUE(s.ok) << s.message;
  ASSERT_NE(b.Kv(), nullptr);
  // The cast matters: a base part of the host may lie at another address than the host itself, so
  // the pointers are compared as the same base type.
  EXPECT_EQ(LM_Phapi::m_flashapi_p, static_cast<FlashProgAPI*>(&b.GetHost()));
  EXPECT_EQ(b.Kv()->AlgoTypeGet() & 0xFF, 5u);
  // Kv and Flash have different static types, so their raw addresses are compared to show that
  // both name one object.
  EXPECT_EQ(static_cast<void*>(b.Flash()), static_cast<void*>(b.Kv()));
  EXPECT_TRUE(b.Initialize().ok());
  sim::BenchStatus d = b.Destroy();
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_EQ(Bench::PoolLive(), 0);
  EXPECT_TRUE(b.GetHost().Leaks().empty());
  EXPECT_TRUE(d.violations.empty());
  EXPECT_TRUE(sim::DebugContains("StdNand dtor\n"));
}

TEST(Bench, BoardTypeZeroReportsError37WithoutHanging) {
  BenchConfig cfg;
  cfg.board.type = 0;
  Bench b(cfg);
  sim::BenchStatus s = b.Start();
  EXPECT_FALSE(s.ok);
  // The code and text are checked only once an error is known to have been raised; a plain refusal
  // would carry just a message.
  ASSERT_TRUE(s.error_raised) << s.message;
  EXPECT_EQ(s.error.code, 37u);
  EXPECT_EQ(s.error.text, "unable to determine Controller Board type");
}

// The first bench is already gone when the second starts, so the refusal is about the process and
// not about two live benches. It follows that tests which need Start to succeed cannot share a
// process.
TEST(Bench, SecondBenchInOneProcessIsRefused) {
  {
    Bench first;
    ASSERT_TRUE(first.Start().ok);
  }
  Bench second;
  sim::BenchStatus s = second.Start();
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("once per process"), std::string::npos) << s.message;
}

// One refused configuration: apply spoils a default config, and field is the text the refusal must
// contain. The test's name is made from field too, so two cases need different texts.
struct BadConfig {
  const char* field;
  void (*apply)(BenchConfig&);
};

class BenchBadConfig : public ::testing::TestWithParam<BadConfig> {};

TEST_P(BenchBadConfig, IsRefusedNamingTheField) {
  BenchConfig cfg;
  GetParam().apply(cfg);
  Bench b(cfg);
  sim::BenchStatus s = b.Start();
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find(GetParam().field), std::string::npos) << s.message;
  // No programmer object may be left behind by a refused start.
  EXPECT_EQ(b.Kv(), nullptr);
}

// Each case breaks one thing. The build's device has blocks 0 to 1023, so marking block 1024 is
// one past the end.
INSTANTIATE_TEST_SUITE_P(
    Fields, BenchBadConfig,
    ::testing::Values(
        BadConfig{"factory_bad", [](BenchConfig& c) { c.MarkBad(2, 1024); }},
        BadConfig{"bus_width", [](BenchConfig& c) { c.sockets[1].geometry = sim::NandGeometry::Wide16(); }},
        BadConfig{"blocks", [](BenchConfig& c) { c.sockets[3].geometry.blocks_per_die = 512; }},
        BadConfig{"fpga.version", [](BenchConfig& c) { c.SetFpgaVersion(0xF200, 1); }},
        BadConfig{"host.image", [](BenchConfig& c) {
          c.UseSmallDevice();
          // The small device holds 64 blocks of 8 pages of 2112 bytes, 1081344 in all; the image
          // is one byte longer.
          c.host.image.assign(64 * 8 * 2112 + 1, 0);
        }},
        BadConfig{"sockets[3].factory_bad", [](BenchConfig& c) {
          sim::BenchRecords r = sim::BenchRecords::Small();
          // With 24 blocks the preset's highest fixed mark, block 17 on DUT 3, still fits, so the
          // refusal has to name the list of DUT 4, index 3.
          r.SetBlocks(24, 8, 2112);
          c.UseRecords(r);
          c.UseBadBlockPreset();
        }}),
    [](const ::testing::TestParamInfo<BadConfig>& i) {
      std::string n = i.param.field;
      // gtest allows only letters, digits and underscores in these names: "sockets[3].factory_bad"
      // becomes "sockets_3__factory_bad". The cast to unsigned char is needed because isalnum is
      // undefined for negative values.
      for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
      return n;
    });

TEST(Bench, RaisedErrorIsRecordedAndTheRunnerStillPowersDown) {
  Bench b;
  ASSERT_TRUE(b.Start().ok);
  // The null argument makes the call raise its error inside Run, which returns it in the result
  // instead of letting it end the test.
  sim::OpResult r = b.Run(AlgorithmTypes::DEV_OP_NONE, [&] { return b.Flash()->Function1(nullptr, 0); });
  ASSERT_TRUE(r.error_raised);
  EXPECT_EQ(r.error.code, 33u);
  EXPECT_EQ(r.error.line, 133);
  EXPECT_EQ(r.error.file, "FlashAlg64");
  ASSERT_EQ(b.Errors().size(), 1u);

  // A job whose Initialize fails stops there; one whose operation fails
  // still powers down.
  b.GetHost().SetAllocFailure(0, false);
  sim::JobReport rep = b.RunJob({sim::JobOp::IDCHECK});
  // Checked for null first, because the next line dereferences it; a missing step means the runner
  // never got as far as powering down.
  ASSERT_NE(rep.Step("PowerDown"), nullptr);
  EXPECT_TRUE(rep.Step("PowerDown")->ok());
  EXPECT_TRUE(b.Destroy().ok);
}

TEST(Bench, SmallPresetRunsInProcess) {
  BenchConfig cfg;
  cfg.UseSmallDevice();
  cfg.UseBadBlockPreset();
  Bench b(cfg);
  ASSERT_TRUE(b.Start().ok);
  EXPECT_EQ(b.Device(0).Geometry().Blocks(), 64u);
  EXPECT_EQ(b.Device(0).Geometry().pages_per_block, 8u);
  // back() is the last entry in the list, the mark on block 64 - 1 = 63.
  EXPECT_EQ(b.Device(3).FactoryBad().back().block, 63u);
  EXPECT_EQ(b.Flash()->GetNumSectors(), 64u);
  // The addresses are compared, not the contents: the module must work on the config's own
  // records, not on a copy.
  EXPECT_EQ(b.Kv()->GetDevParms(), &b.Config().records->parms);
  EXPECT_TRUE(b.Initialize().ok());
  sim::BenchStatus d = b.Destroy();
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_EQ(Bench::PoolLive(), 0);
}

// Host sockets count 4 to 1 where internal ones count 0 to 3, so each conversion is 4 minus the
// number and undoes the other.
TEST(Bench, SocketNumbersConvert) {
  static_assert(sim::HostSocket(0) == 4 && sim::HostSocket(3) == 1, "");
  static_assert(sim::InternalSocket(4) == 0 && sim::InternalSocket(1) == 3, "");
  std::vector<u8> img = sim::DemoImage(2, 2, 16, 4);
  // 2 x 2 pages of 16 data and 4 spare bytes make 80. Byte 16 is therefore the first spare byte,
  // and byte 20 the first data byte of the second page.
  ASSERT_EQ(img.size(), 80u);
  EXPECT_EQ(img[16], 0xFF);
  EXPECT_EQ(img[20], sim::DemoByte(1, 0));
  EXPECT_NE(img[0], img[1]);
}

// The preset's last-block mark sits on the last block of DUT 4's device,
// whichever way round the preset and the description are set, in the
// config itself: a programmer built from it without the bench has it too.
struct PresetCase {
  const char* name;
  void (*apply)(BenchConfig&);
  // Index of the device's last block, one less than its block count.
  u32 last;
};

class BadBlockPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(BadBlockPreset, MarksTheLastBlockOfTheDevice) {
  BenchConfig cfg;
  GetParam().apply(cfg);
  const u32 last = GetParam().last;
  sim::Programmer prog(cfg);
  // Expected marks for each DUT; ~0u fills the unused places and is dropped below. The vectors are
  // compared whole, so the order of the marks counts as well as their values.
  const u32 want[4][2] = {{~0u, ~0u}, {3, ~0u}, {5, 17}, {1, last}};
  for (int n = 0; n < 4; ++n) {
    const std::vector<sim::FactoryBadBlock>& bad = prog.Device(n)->FactoryBad();
    std::vector<u32> blocks;
    for (const sim::FactoryBadBlock& f : bad) blocks.push_back(f.block);
    std::vector<u32> expect;
    for (u32 b : want[n])
      if (b != ~0u) expect.push_back(b);
    EXPECT_EQ(blocks, expect) << "DUT " << n + 1;
  }
  const sim::NandDevice& d4 = *prog.Device(3);
  // PageBytes includes the spare area, so the difference is the column of the first spare byte,
  // where the mark is kept.
  const u32 spare = d4.Geometry().PageBytes() - d4.Geometry().SpareBytes();
  EXPECT_EQ(d4.Peek(last * d4.Geometry().pages_per_block, spare, 1)[0], 0x00);
  // The block before must still read 0xFF, which catches a mark that is one block off or spread
  // too far.
  EXPECT_EQ(d4.Peek((last - 1) * d4.Geometry().pages_per_block, spare, 1)[0], 0xFF);
}

// The two small-device cases differ only in call order and must agree: when the preset comes
// first, its mark has to move from block 1023 to 63.
INSTANTIATE_TEST_SUITE_P(
    Orders, BadBlockPreset,
    ::testing::Values(PresetCase{"BuildDevice", [](BenchConfig& c) { c.UseBadBlockPreset(); }, 1023},
                      PresetCase{"SmallFirst",
                                 [](BenchConfig& c) {
                                   c.UseSmallDevice();
                                   c.UseBadBlockPreset();
                                 },
                                 63},
                      PresetCase{"PresetFirst",
                                 [](BenchConfig& c) {
                                   c.UseBadBlockPreset();
                                   c.UseSmallDevice();
                                 },
                                 63},
                      PresetCase{"ThirtyTwoBlocks",
                                 [](BenchConfig& c) {
                                   c.UseBadBlockPreset();
                                   sim::BenchRecords r = sim::BenchRecords::Small();
                                   r.SetBlocks(32, 8, 2112);
                                   c.UseRecords(r);
                                 },
                                 31}),
    [](const ::testing::TestParamInfo<PresetCase>& i) { return std::string(i.param.name); });

// On each FPGA kind: the module loaded through the handshake, then a small
// job through the hardware layer on the preset devices, then the destroy.
struct KindCase {
  const char* name;
  sim::FpgaPreset kind;
  u16 seq;  // the start bit the program's data cycles carry (0: the processor's)
};

class BenchKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(BenchKinds, HardwareJobOnThePresetDevicesAndACleanDestroy) {
  const KindCase& k = GetParam();
  BenchConfig cfg;
  cfg.SetFpga(k.kind);
  cfg.UseBadBlockPreset();
  Bench b(cfg);
  sim::BenchStatus s = b.Start();
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_EQ(LM_Phapi::m_flashapi_p, static_cast<FlashProgAPI*>(&b.GetHost()));
  ASSERT_NE(b.Kv(), nullptr);
  {
    simtest::BenchHw hw(b);
    NANDHardwareAPI& api = hw.api();
    EXPECT_EQ(api.SpeedUpInstalled(), k.kind != sim::FpgaPreset::STANDARD);

    // Each factory mark is seen on its own socket only: the same block on
    // every socket, then every socket at another block at once.
    const u32 last = b.NumBlocks() - 1;
    // Bit d of marked stands for DUT d+1. Block 1 is marked on DUT 4 only, giving 0x8. In {3, 5,
    // 1, 17} every block is marked, but on some other socket, so the mask is 0. In {0, 3, 17,
    // last} DUTs 2, 3 and 4 each meet their own mark: 0x2 | 0x4 | 0x8 = 0xE.
    const struct {
      u32 blocks[4];
      u16 marked;
    } reads[] = {{{1, 1, 1, 1}, 0x8},       {{3, 3, 3, 3}, 0x2},        {{5, 5, 5, 5}, 0x4},
                 {{17, 17, 17, 17}, 0x4},   {{last, last, last, last}, 0x8}, {{0, 0, 0, 0}, 0x0},
                 {{3, 5, 1, 17}, 0x0},      {{0, 3, 17, last}, 0xE}};
    for (const auto& r : reads)
      EXPECT_EQ(hw.MarkRead(r.blocks), r.marked) << r.blocks[0] << "," << r.blocks[1] << "," << r.blocks[2] << ","
                                                 << r.blocks[3];

    // One image page programmed and compared at each socket's block.
    const u32 blocks[4] = {20, 21, 22, 21}, img_block = 20, page = 2;
    const std::vector<u8> data = b.ImagePage(img_block, page);
    // Byte position of the page in the image; with 64 pages of 2112 bytes it is (20 * 64 + 2) *
    // 2112 = 2707584. The cast makes the whole product 64-bit.
    const u64 offset = ((u64)img_block * b.PagesPerBlock() + page) * b.PageBytes();
    u32 seq_addr[5];
    hw.SeqAddr(blocks, page, seq_addr);
    // Starts as a failure, so a path that stops before it stores a result cannot pass the check
    // for 0.
    u32 mismatch = 0xFFFF;
    // Tracing starts after the mark reads, so the cycles counted below belong to this job alone.
    b.GetTrace().Start();
    hw.Run([&] {
      switch (k.kind) {
        case sim::FpgaPreset::STANDARD:
          hw.Cmd(0x80);
          hw.Addr(blocks, page, 0);
          api.DataWriteBuff8(data.data(), (u32)data.size());
          hw.Cmd(0x10);
          // Lets the program's busy time pass; the read set-up that follows needs a device that is
          // ready again.
          sim::Clock::Advance(1000);
          hw.ReadSetUp(blocks, page, 0);
          mismatch = api.DataCompareBuff8(data.data(), (u32)data.size());
          break;
        case sim::FpgaPreset::ACCELERATED:
          api.SM_Clear();
          api.SM_SetSwitchMask(2, 1);
          api.SM_SetNandAddr(seq_addr, false);
          // The page must be in the buffer before the sequencer is told to write it, and the later
          // compare uses the same buffer contents.
          api.CopyData2BRAM(data.data(), false, (u32)data.size());
          api.SM_DataWriteBuff8((u32)data.size(), false);
          mismatch = api.SM_ProgData_GetResult();
          api.SM_DataCompareBuff8((u32)data.size(), false, true);
          // Or-ed in, so that a good verify cannot hide a program failure.
          mismatch |= api.SM_VerData_GetResult();
          api.SM_ResetSwitchMask();
          break;
        case sim::FpgaPreset::SUPER_BOOST:
          // An ASSERT leaves only this lambda, not the test. The checks after it still run, and
          // mismatch is then still 0xFFFF.
          ASSERT_TRUE(b.GetHost().StreamPrime(offset));
          // The primed data has to arrive before the current buffer is asked for and the first
          // operation starts.
          api.SD_MassStorageWaitDone();
          ASSERT_EQ(api.SB_MassStorageGetCurrentBRAMBuffer(), 0);
          api.SM_Clear();
          api.SM_SetSwitchMask(2, 0);
          api.SM_SetNandAddr(seq_addr, false);
          api.SB_StartOp(AlgorithmTypes::PROGRAM, (u32)data.size(), 0, true, true, false);
          mismatch = api.SM_VerData_GetResult();
          api.SB_StartOp(AlgorithmTypes::VERIFY, (u32)data.size(), 0, true, false, false);
          mismatch |= api.SM_VerData_GetResult();
          api.SM_ResetSwitchMask();
          break;
      }
    });
    b.GetTrace().Stop();
    EXPECT_EQ(mismatch, 0u);
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(b.Page(n, blocks[n], page), data) << "DUT " << n + 1 << " block " << blocks[n];
      // din counts all data-input cycles on the device, by_path those that carry the expected
      // start bit. Both must equal the page size, one cycle per byte, so no byte was sent twice or
      // by another path.
      u32 din = 0, by_path = 0;
      for (const sim::NandCycle& c : b.GetTrace().CyclesOf((u8)n))
        if (c.kind == sim::CycleKind::DIN) {
          ++din;
          by_path += c.seq == k.seq;
        }
      EXPECT_EQ(din, data.size()) << "DUT " << n + 1;
      EXPECT_EQ(by_path, data.size()) << "DUT " << n + 1;
    }
    if (k.kind == sim::FpgaPreset::SUPER_BOOST) {
      const std::vector<sim::RingOp>& ops = b.GetFpga().GetStream()->RingOps();
      ASSERT_EQ(ops.size(), 2u);
      EXPECT_EQ(ops[0].op, sim::Sequencer::kProgram);
      // The program and the verify must both use the same image page. Entry 2 is checked because
      // DUT 3 alone is at block 22, so its row differs from the other three.
      for (const sim::RingOp& op : ops) {
        EXPECT_EQ(op.image_offset, offset);
        EXPECT_EQ(op.rows[2], blocks[2] * b.PagesPerBlock() + page);
      }
    }
  }
  sim::BenchStatus d = b.Destroy();
  EXPECT_TRUE(d.ok) << d.message;
  EXPECT_EQ(Bench::PoolLive(), 0);
  EXPECT_TRUE(b.GetHost().Leaks().empty());
  EXPECT_TRUE(d.violations.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fpgas, BenchKinds,
    ::testing::Values(KindCase{"Standard", sim::FpgaPreset::STANDARD, 0},
                      KindCase{"Accelerated", sim::FpgaPreset::ACCELERATED, sim::Sequencer::kProgram},
                      KindCase{"SuperBoost", sim::FpgaPreset::SUPER_BOOST, sim::Sequencer::kProgram}),
    [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

}  // namespace
