// Whole jobs of the Monahans table variants and "Boot Rom" on the bench's
// small device (64 blocks of 8 pages), four sockets with the marked preset:
// one row per id, each with its own spare code on the table page, and the
// skip scheme under a Monahans name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ecc/Monahans_BCH.h"
#include "ecc/free_functions.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/reserved/MonahansOracle.h"

namespace enginetest {
namespace {

const u32 kMain = 2048;
const u32 kTablePage = 7;
const u32 kImageBlocks = 60;

enum class Code { ATMEL, FF_FIELDS, MONAHANS, BOOT_ROM };

struct VariantCase {
  const char* name;
  u32 id;
  const char* count_setting;
  Code code;
};
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

const char* const kMon = "MON: Number of Reserved blocks";
const char* const kRba = "RBA area: Number of blocks";

// The spare code of the composed page, placed as the target reads it.
void PlaceCode(std::vector<u8>& page, Code code) {
  u8* spare = page.data() + kMain;
  for (u32 s = 0; s < 4; ++s) {
    u8 c[6];
    switch (code) {
      case Code::ATMEL:
        ECC_Monahans_2_3BByte(page.data() + 512 * s, c);
        std::copy(c, c + 6, spare + 40 + 6 * s);
        break;
      case Code::MONAHANS:
        ECC_Monahans_6BYTE(page.data() + 512 * s, c, 1);
        std::copy(c, c + 6, spare + 40 + 6 * s);
        break;
      case Code::FF_FIELDS:
        std::fill(spare + 16 * s + 8, spare + 16 * s + 16, 0xFF);
        break;
      case Code::BOOT_ROM:
        break;
    }
  }
  if (code == Code::BOOT_ROM) {
    u8 e[30];
    CalBootRomEcc(page.data(), e);
    for (u32 i = 0; i < 30; ++i) spare[32 + i] = e[29 - i];
  }
}

// Heads of the four tables with n = 4 on 64 blocks: DUT4's block 1 goes to
// 62 because 63 is bad, and 63's own entry reads FF FF.
const std::vector<u8> kHead[4] = {
    {0x4E, 0x52, 0x00, 0x00},
    {0x4E, 0x52, 0x01, 0x00, 0x03, 0x00, 0x3F, 0x00},
    {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0x3F, 0x00, 0x11, 0x00, 0x3E, 0x00},
    {0x4E, 0x52, 0x02, 0x00, 0x01, 0x00, 0x3E, 0x00, 0x3F, 0x00, 0xFF, 0xFF}};
const std::map<u32, u32> kMoved[4] = {{}, {{3, 63}}, {{5, 63}, {17, 62}}, {{1, 62}}};

class VariantJob : public JobTest {
 protected:
  // The small device, the preset, n = 4 and "Spare area" 1 (unless absent),
  // spare byte i of block 0 page 7 = i, and a power-up.
  void PresetPowerUp(const VariantCase& c, bool spare_area = true) {
    UseSmallJobDevice();
    Set("Bad block handling type", c.id);
    Set(c.count_setting, 4);
    if (spare_area) Set("Spare area", 1);
    MakeImage(Blocks());
    const u64 spare = (u64)Row(0, kTablePage) * PageBytes() + kMain;
    for (u32 i = 0; i < 64; ++i) cfg.host.image[spare + i] = (u8)i;
    UseMarkedPreset();
    PoweredJob();
  }
  std::vector<u8> Table(int d, Code code) {
    std::vector<u8> page =
        montest::TablePage(ImagePage(0, kTablePage), montest::Region(4, kHead[d]), kMain, false);
    PlaceCode(page, code);
    return page;
  }
  Layout Expected(int d, const std::vector<u8>& table) {
    Layout l;
    for (u32 b = kImageBlocks; b < Blocks(); ++b) l[b] = Nothing();
    std::map<u32, std::vector<u8>> first;
    for (u32 p = 0; p < kTablePage; ++p) first[p] = ImagePage(0, p);
    first[kTablePage] = table;
    l[0] = Pages(first);
    for (u32 b = 1; b < kImageBlocks; ++b) {
      auto it = kMoved[d].find(b);
      l[b] = it == kMoved[d].end() ? Img(b) : Nothing();
      if (it != kMoved[d].end()) l[it->second] = Img(b);
    }
    return l;
  }
};

class MonahansVariantJob : public VariantJob,
                           public ::testing::WithParamInterface<VariantCase> {};

TEST_P(MonahansVariantJob, RelocatesWritesTheTableWithItsCodeAndReadsItBack) {
  const VariantCase& c = GetParam();
  PresetPowerUp(c);
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet(), kImageBlocks);
  for (u32 b = 56; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < kImageBlocks) << "block " << b;
  EraseProgramVerify(kImageBlocks);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> table = Table(d, c.code);
    EXPECT_TRUE(HoldsLayout(d, Expected(d, table))) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, kImageBlocks, [&](u32 l, u32 p) {
      return l == 0 && p == kTablePage ? table : ImagePage(l, p);
    })) << "DUT " << d + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ids, MonahansVariantJob,
    ::testing::Values(VariantCase{"AtmelECC", 0xC9, kMon, Code::ATMEL},
                      VariantCase{"InternalECC", 0xE6, kMon, Code::FF_FIELDS},
                      VariantCase{"InternalECC_V2", 0xE9, kMon, Code::MONAHANS},
                      VariantCase{"BCH_ECC", 0xF8, kMon, Code::BOOT_ROM},
                      VariantCase{"Reserve_BBT", 0x11E, kMon, Code::MONAHANS},
                      VariantCase{"BootRom", 0xE1, kRba, Code::BOOT_ROM}),
    [](const ::testing::TestParamInfo<VariantCase>& i) { return std::string(i.param.name); });

// "Boot Rom" codes its table page whatever "Spare area" says, and it has no
// force-FF pages: pages 0..6 carry the image where 0xC9 leaves them erased.
TEST_F(VariantJob, BootRomAlwaysCodesAndProgramsThePagesBeforeTheTable) {
  Set("MON: Force filling FF to reserved bad block tables", 1);
  PresetPowerUp({"BootRom", 0xE1, kRba, Code::BOOT_ROM}, false);
  EraseProgramVerify(kImageBlocks);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(DevicePage(d, 0, kTablePage), Table(d, Code::BOOT_ROM)) << "DUT " << d + 1;
    for (u32 p = 0; p < kTablePage; ++p)
      EXPECT_EQ(DevicePage(d, 0, p), ImagePage(0, p)) << "DUT " << d + 1 << " page " << p;
  }
}

TEST_F(VariantJob, AtmelForceFfLeavesThePagesBeforeTheTableErased) {
  Set("MON: Force filling FF to reserved bad block tables", 1);
  PresetPowerUp({"AtmelECC", 0xC9, kMon, Code::ATMEL});
  EraseProgramVerify(kImageBlocks);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(DevicePage(d, 0, kTablePage), Table(d, Code::ATMEL)) << "DUT " << d + 1;
    for (u32 p = 0; p < kTablePage; ++p)
      EXPECT_EQ(prog().Device(d)->ProgramsOf(Row(0, p)), 0u) << "DUT " << d + 1 << " page " << p;
  }
}

// "Skip With Monahans ECC" is the plain skip from block 0: no table page.
TEST_F(VariantJob, SkipWithMonahansEccLaysOutThePlainSkip) {
  UseSmallJobDevice();
  Set("Bad block handling type", 0xC0);
  MakeImage(Blocks());
  UseMarkedPreset();
  PoweredJob();
  EXPECT_EQ(StdNandPeek::m_bb_mgr_p(eng)->NumBlocksProgGet(), 60u);
  EraseProgramVerify(60);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    Layout l;
    for (u32 b = 0; b < 60; ++b) l[kit::KthGood(MarkedBlocks(d), b)] = Img(b);
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
  }
}

}  // namespace
}  // namespace enginetest
