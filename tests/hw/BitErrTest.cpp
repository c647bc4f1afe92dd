// Per-sector bit-error statistics from the FPGA's record buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/Rtos.h"
#include "tests/hw/HwBench.h"

using namespace hwtest;

namespace {

// Names one cell of the sector-by-DUT table. Both indexes count from zero, so {3, 1, 2} means two
// errors of DUT2 in the fourth sector.
struct Count {
  u32 sector;
  int dut;
  u8 value;
};

// One page layout with its error records and the table they must produce. records_read and skipped
// are checked against debug lines, so the test depends on the wording of those lines.
struct BitErrCase {
  const char* name;
  u8 structure;
  u8 width;
  u16 main_bytes;
  u32 reg;
  std::vector<u32> records;
  std::vector<Count> preset;
  std::vector<Count> expect;  // every other entry stays as preset
  u32 records_read;           // "ErrBRecord" lines
  u32 skipped;                // records outside the page
  u8 job_sockets;
};

// Packs a buffer record: the offset in the upper half, one error-count nibble per DUT in the lower
// half, DUT1 lowest. Rec(600, 0x0020) gives 0x02580020, two errors of DUT2 at offset 600. A count
// above 15 would spill into the next DUT.
u32 Rec(u32 offset, u32 counts) { return offset << 16 | counts; }

class BitErrStatus : public ::testing::TestWithParam<BitErrCase> {};

TEST_P(BitErrStatus, AddsRecordCountsToSectors) {
  const BitErrCase& c = GetParam();
  sim::Config cfg = MakeConfig({0xF116, 0});
  cfg.host.job_sockets = c.job_sockets;
  Bench b(cfg);
  b.InitWithoutSelfTest();
  // InitWithoutSelfTest leaves the error-bit settings unread, so they are put in by hand after it.
  // A per-sector value of 0 would make GetBitErrStatus return early.
  NANDHardwareAPIPeek::SetErrBits(b.api(), 4, c.structure, c.width);
  b.prog().GetFpga().LoadBitErrors(c.reg, c.records);

  // Nine rows, one more than the eight sectors of the largest page used here, so a count that
  // lands one sector too far shows up in the comparison.
  u8 counts[9][4];
  std::memset(counts, 0, sizeof counts);
  for (const Count& p : c.preset) counts[p.sector][p.dut] = p.value;
  u8 expect[9][4];
  // The expected table starts as a copy of the preset one, so a count added to a cell that the
  // case does not list fails the test.
  std::memcpy(expect, counts, sizeof counts);
  for (const Count& e : c.expect) expect[e.sector][e.dut] = e.value;

  sim::ClearDebugLines();
  u32 reg = 0;
  ASSERT_TRUE(b.Run([&] { reg = b.api().GetBitErrStatus(counts, c.main_bytes); }).ok());
  EXPECT_EQ(reg, c.reg);
  for (u32 s = 0; s < 9; ++s)
    for (int d = 0; d < 4; ++d) EXPECT_EQ(counts[s][d], expect[s][d]) << "sector " << s << " DUT" << d + 1;

  u32 read = 0, skipped = 0;
  for (const std::string& l : sim::DebugLines()) {
    read += l.rfind("ErrBRecord = 0x", 0) == 0;
    skipped += l.find("outside the page") != std::string::npos;
  }
  EXPECT_EQ(read, c.records_read);
  EXPECT_EQ(skipped, c.skipped);
  EXPECT_TRUE(sim::DebugContains("dwErrBRegValue = 0x"));
}

// The register holds one error sum per DUT, a byte each: in Structure1MainAndSpare DUT3 has 1 + 4
// = 5, hence 0x00050000. On the 16-bit bus word 1030 is byte 2060, spare byte 12 and so sector 0,
// while word 300 is byte 600, sector 1. In CountSaturates 250 + 15 would be 265 and stops at 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitErrStatus,
    ::testing::Values(
        // 528-byte sectors run on from the main area into the spare area.
        BitErrCase{"Structure0", 0, 8, 2048, 0x0203, {Rec(600, 0x0003), Rec(2111, 0x0020)}, {},
                   {{1, 0, 3}, {3, 1, 2}}, 2, 0, 0xF},
        // 512 main bytes plus 16 spare bytes: offset 2050 is spare byte 2 of sector 0.
        BitErrCase{"Structure1SpareOfSector0", 1, 8, 2048, 0x01, {Rec(2050, 0x1)}, {}, {{0, 0, 1}}, 1, 0, 0xF},
        BitErrCase{"Structure1MainAndSpare", 1, 8, 2048, 0x00050000 | 0x2,
                   {Rec(1030, 0x0100 | 0x1), Rec(2048 + 16 * 3 + 5, 0x0400 | 0x1)}, {},
                   {{2, 0, 1}, {2, 2, 1}, {3, 0, 1}, {3, 2, 4}}, 2, 0, 0xF},
        // A 16-bit bus counts record offsets in words.
        BitErrCase{"Structure1Wide", 1, 16, 2048, 0x0302, {Rec(1030, 0x0002), Rec(300, 0x0030)}, {},
                   {{0, 0, 2}, {1, 1, 3}}, 2, 0, 0xF},
        BitErrCase{"Structure0Wide", 0, 16, 4096, 0x01, {Rec(1100, 0x1)}, {}, {{4, 0, 1}}, 1, 0, 0xF},
        // Offsets beyond the page's sectors are skipped, with a line.
        BitErrCase{"OutOfRangeSkipped", 0, 8, 2048, 0x03, {Rec(2200, 0x1), Rec(0xFFFF, 0x1), Rec(100, 0x1)}, {},
                   {{0, 0, 1}}, 3, 2, 0xF},
        BitErrCase{"SpareOutOfRangeSkipped", 1, 8, 2048, 0x02, {Rec(2048 + 64, 0x1), Rec(2047, 0x1)}, {},
                   {{3, 0, 1}}, 2, 1, 0xF},
        BitErrCase{"CountSaturates", 0, 8, 2048, 0x0F, {Rec(0, 0xF)}, {{0, 0, 250}}, {{0, 0, 255}}, 1, 0, 0xF},
        // The walk stops when the register's sum is reached.
        BitErrCase{"StopsAtTheRegisterSum", 0, 8, 2048, 0x01, {Rec(0, 0x1), Rec(600, 0x1)}, {}, {{0, 0, 1}},
                   1, 0, 0xF},
        // Inactive DUTs count neither in the sum nor in the sectors.
        BitErrCase{"InactiveDutIgnored", 0, 8, 2048, 0x0201, {Rec(10, 0x0021), Rec(700, 0x0020)}, {},
                   {{0, 0, 1}}, 1, 0, 0x1}),
    [](const ::testing::TestParamInfo<BitErrCase>& i) { return std::string(i.param.name); });

struct EarlyCase {
  const char* name;
  FpgaKind kind;
  u32 reg;
  u8 per_sector;
  bool counts;
};

class BitErrEarlyReturn : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(BitErrEarlyReturn, GivesTheRegisterUnchanged) {
  const EarlyCase& c = GetParam();
  Bench b(c.kind);
  // InitWithoutSelfTest expects the register test to fail, as it does on the speed-up FPGA; the
  // other kind goes through a full Initialize.
  if (c.kind.version == 0xF116) {
    b.InitWithoutSelfTest();
  } else {
    ASSERT_TRUE(b.Init().ok());
  }
  NANDHardwareAPIPeek::SetErrBits(b.api(), c.per_sector, 0, 8);
  sim::Fpga& fpga = b.prog().GetFpga();
  if (fpga.HasRecordBuffer())
    fpga.LoadBitErrors(c.reg, {Rec(0, 0x1111), Rec(0, 0x1111)});
  else
    fpga.LoadBitErrors(c.reg, {});
  u8 counts[4][4];
  std::memset(counts, 0, sizeof counts);
  u32 reg = 0;
  // With a null table the zero check below holds by itself; the returned register and the missing
  // debug line are then what the case proves.
  ASSERT_TRUE(b.Run([&] { reg = b.api().GetBitErrStatus(c.counts ? counts : nullptr, 2048); }).ok());
  EXPECT_EQ(reg, c.reg);
  for (auto& row : counts)
    for (u8 v : row) EXPECT_EQ(v, 0);
  EXPECT_FALSE(sim::DebugContains("dwErrBRegValue"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BitErrEarlyReturn,
                         ::testing::Values(EarlyCase{"NoRecordBuffer", {0xF019, 0}, 0x01010101, 4, true},
                                           EarlyCase{"ZeroRegister", {0xF116, 0}, 0, 4, true},
                                           EarlyCase{"SettingOff", {0xF116, 0}, 0x01010101, 0, true},
                                           EarlyCase{"NoCounts", {0xF116, 0}, 0x01010101, 4, false}),
                         [](const ::testing::TestParamInfo<EarlyCase>& i) { return std::string(i.param.name); });

}  // namespace
