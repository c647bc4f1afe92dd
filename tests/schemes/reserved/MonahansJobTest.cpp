// Whole jobs of the Monahans reserved-pool scheme (0x6C) on four sockets:
// bad blocks relocated into the pool at the device end, each socket's table
// and sector codes in the last page of block 0, and what a read gives back.
// The program map is narrowed to logical blocks 0..17, which hold every
// relocated block of the bench's marked preset.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reserved/MonahansOracle.h"

namespace enginetest {
namespace {

const char* const kReserved = "MON: Number of Reserved blocks";
const char* const kForceFf = "MON: Force filling FF to reserved bad block tables";
const u32 kMain = 2048;
const u32 kUsed = 18;  // logical blocks the jobs program

using montest::Region;

class MonahansJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x6C);
    Set(kReserved, 16);
  }

  // The preset's marks (DUT1 none, DUT2 block 3, DUT3 5 and 17, DUT4 1 and
  // the last block), the maps narrowed to 0..count - 1, the pattern image
  // with a pattern in the table page's spare too, and a power-up.
  void PresetPowerUp(u32 count = kUsed) {
    NarrowMaps(0, count);
    MakeImage(count);
    const u64 spare = (u64)Row(0, Pages() - 1) * PageBytes() + kMain;
    for (u32 i = 1; i < 64; ++i) cfg.host.image[spare + i] = (u8)(0x80 + i);
    UseMarkedPreset();
    PoweredJob();
  }

  std::vector<u8> Table(const std::vector<u8>& region, bool codes) {
    return montest::TablePage(ImagePage(0, Pages() - 1), region, kMain, codes);
  }

  // Block 0 with the table page, every other logical block of 1..count - 1
  // at its own number or at its replacement, and the reserved blocks from
  // first_reserved on holding nothing else.
  Layout Expected(const std::vector<u8>& table, const std::map<u32, u32>& moved, u32 count,
                  u32 first_reserved) {
    Layout l;
    for (u32 b = first_reserved; b < Blocks(); ++b) l[b] = Nothing();
    std::map<u32, std::vector<u8>> first;
    for (u32 p = 0; p + 1 < Pages(); ++p) first[p] = ImagePage(0, p);
    first[Pages() - 1] = table;
    l[0] = Pages(first);
    for (u32 b = 1; b < count; ++b) {
      auto it = moved.find(b);
      if (it == moved.end()) {
        l[b] = Img(b);
      } else {
        l[b] = Nothing();
        l[it->second] = Img(b);
      }
    }
    return l;
  }
};

// Heads of the four tables of the preset with n = 16 and the pool top at
// the device end. DUT4's block 1 goes to 1022 because 1023 is bad; 1023's
// own entry reads FF FF.
const std::vector<u8> kHead[4] = {
    {0x4E, 0x52, 0x00, 0x00},
    {0x4E, 0x52, 0x01, 0x00, 0x03, 0x00, 0xFF, 0x03},
    {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x03, 0x11, 0x00, 0xFE, 0x03},
    {0x4E, 0x52, 0x02, 0x00, 0x01, 0x00, 0xFE, 0x03, 0xFF, 0x03, 0xFF, 0xFF}};
const std::map<u32, u32> kMoved[4] = {{}, {{3, 1023}}, {{5, 1023}, {17, 1022}}, {{1, 1022}}};

TEST_F(MonahansJob, RelocatesIntoThePoolWritesEachTableAndReadsItBack) {
  Set("Spare area", 1);
  PresetPowerUp();
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet(), 1008u);
  EraseProgramVerify(kUsed);
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> table = Table(Region(16, kHead[d]), true);
    // The codes are those of the composed main area; spare 0..39 stays the
    // image's.
    EXPECT_EQ(std::vector<u8>(table.begin() + kMain + 1, table.begin() + kMain + 4),
              (std::vector<u8>{0x81, 0x82, 0x83}));
    EXPECT_TRUE(HoldsLayout(d, Expected(table, kMoved[d], kUsed, 1008))) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 l, u32 p) {
      return l == 0 && p == Pages() - 1 ? table : ImagePage(l, p);
    })) << "DUT " << d + 1;
  }
}

// Force-FF: pages 40..62 of block 0 stay erased on every socket; the table
// page is programmed and pages 0..39 carry the image. Without "Spare area"
// the table page's spare is the image's.
TEST_F(MonahansJob, ForceFfLeavesThePagesBeforeTheTableErased) {
  Set(kForceFf, 1);
  PresetPowerUp();
  EraseProgramVerify(kUsed);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    for (u32 p = 40; p < 63; ++p)
      ASSERT_EQ(prog().Device(d)->ProgramsOf(Row(0, p)), 0u) << "DUT " << d + 1 << " page " << p;
    ASSERT_TRUE(Programmed(d, 0, 63));
    EXPECT_EQ(DevicePage(d, 0, 63), Table(Region(16, kHead[d]), false)) << "DUT " << d + 1;
    for (u32 p = 0; p < 40; ++p)
      ASSERT_EQ(DevicePage(d, 0, p), ImagePage(0, p)) << "DUT " << d + 1 << " page " << p;
  }
}

// One reserved block: the sockets with two bad blocks are refused at the
// power-up; the other two are programmed and verified.
TEST_F(MonahansJob, OneReservedBlockRefusesTheSocketsWithTwoBadBlocks) {
  Set(kReserved, 1);
  Set("Spare area", 1);
  PresetPowerUp();
  EXPECT_EQ(Logged("Found too many bad blocks: 2, on DUT2, max allowed is 1 \n"), 1u);
  EXPECT_EQ(Logged("Found too many bad blocks: 2, on DUT1, max allowed is 1 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::READ, 0x04, 0, 1},
                                                    {AlgorithmTypes::READ, 0x08, 0, 1}}));
  EraseProgramVerify(kUsed);
  EXPECT_EQ(FailedMask(), 0x0C);
  EXPECT_TRUE(HoldsLayout(0, Expected(Table(Region(1, kHead[0]), true), {}, kUsed, 1023)));
  EXPECT_TRUE(HoldsLayout(1, Expected(Table(Region(1, kHead[1]), true), kMoved[1], kUsed, 1023)));
}

// No reserved block: every socket with a bad block is refused, and the
// empty table is followed at once by the image from byte 4.
TEST_F(MonahansJob, ZeroReservedBlocksKeepOnlyTheCleanSocket) {
  Set(kReserved, 0);
  Set("Spare area", 1);
  PresetPowerUp();
  EXPECT_EQ(FailedMask(), 0x0E);
  EraseProgramVerify(kUsed);
  const std::vector<u8> table = Table(Region(0, kHead[0]), true);
  const std::vector<u8> image = ImagePage(0, 63);
  EXPECT_EQ(std::vector<u8>(table.begin() + 4, table.begin() + 8),
            std::vector<u8>(image.begin() + 4, image.begin() + 8));
  EXPECT_TRUE(HoldsLayout(0, Expected(table, {}, kUsed, kUsed)));
}

// The only socket of the job with more bad blocks than the pool: the host
// has no socket left, and the power-up ends with the engine's error.
TEST_F(MonahansJob, ThePowerUpFailsWhenTheLastSocketIsRefused) {
  cfg.host.job_sockets = 0x02;
  for (u32 b = 2; b < 19; ++b) MarkFully(1, b);
  MakeImage(1);
  StartJob();
  const sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(Logged("Found too many bad blocks: 17, on DUT3, max allowed is 16 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::READ, 0x02, 0, 1}}));
}

// The small device has 8 pages per block: force-FF leaves pages 0..6 of
// block 0 erased and page 7 carries the table.
TEST_F(MonahansJob, ServesBlocksShorterThanTheForceFfRange) {
  UseSmallJobDevice();
  Set(kReserved, 4);
  Set(kForceFf, 1);
  for (sim::SocketConfig& s : cfg.sockets) s.factory_bad.clear();
  MarkFully(1, 3);
  NarrowMaps(0, 8);
  MakeImage(8);
  PoweredJob();
  EraseProgramVerify(8);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u8> head[2] = {{0x4E, 0x52, 0x00, 0x00},
                                   {0x4E, 0x52, 0x01, 0x00, 0x03, 0x00, 0x3F, 0x00}};
  for (int d = 0; d < 4; ++d) {
    for (u32 p = 0; p < 7; ++p)
      ASSERT_EQ(prog().Device(d)->ProgramsOf(Row(0, p)), 0u) << "DUT " << d + 1 << " page " << p;
    EXPECT_EQ(DevicePage(d, 0, 7), Table(Region(4, head[d == 1]), false)) << "DUT " << d + 1;
  }
  EXPECT_TRUE(Holds(1, 3, 63));
  EXPECT_TRUE(Untouched(1, 3));
}

}  // namespace
}  // namespace enginetest
