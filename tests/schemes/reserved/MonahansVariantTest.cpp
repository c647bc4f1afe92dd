// The Monahans table variants, "Skip With Monahans ECC" and "Boot Rom" on
// the rig: the 16-bit codes, the on-chip ECC answers, the block-4015 check,
// the Boot Rom pool in both directions, refusals and host memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/Monahans_BCH.h"
#include "ecc/free_functions.h"
#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_BootRom.h"
#include "schemes/reserved/BBMgr_Monahans_AtmelECC.h"
#include "schemes/reserved/BBMgr_Monahans_InternalECC.h"
#include "schemes/reserved/BBMgr_Monahans_InternalECC_V2.h"
#include "schemes/reserved/BBMgr_Monahans_with_BCH_ECC.h"
#include "schemes/reserved/BBMgr_Reserve_BBT.h"
#include "schemes/reserved/BBMgr_Skip_Monahans_ECC.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reserved/MonahansOracle.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Monahans_AtmelECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Monahans_InternalECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Monahans_InternalECC_V2) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Monahans_with_BCH_ECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Reserve_BBT) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_Monahans_ECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_BootRom) <= LM_Phapi::kPsHeapSize, "pool");

const char* const kMon = "MON: Number of Reserved blocks";
const char* const kRba = "RBA area: Number of blocks";
const char* const kRbaStart = "RBA area: Start block";
const char* const kDirection = "Reserved block direction";

// The 16-bit description: 1024 + 32 words, 32 pages per block.
const Geometry kWide = Geometry::With(1024, 32, 1024, 32, 16, 20);

std::vector<u8> Bytes(const u8* p, size_t n) { return std::vector<u8>(p, p + n); }

class VariantTest : public BbmTest {
 protected:
  // Made with n = 4 and the given settings; bad blocks on socket 0.
  BadBlockMgr* MakeWith(u32 id, const Geometry& g, const std::vector<u32>& bad0 = {}) {
    BadBlockMgr* m = Make(id, g);
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    return m;
  }
  std::vector<u32> Phys(BadBlockMgr* m, u32 logical) {
    Placed p = Translate(m, logical);
    EXPECT_FALSE(p.error.raised) << "block " << logical << ": " << p.error.text;
    return std::vector<u32>(p.phys, p.phys + 4);
  }
};

// ---- 16-bit codes ----

// Atmel codes on 16 bits: exchanged in pairs, or in order with the swap
// setting; the codec reads the buffer as it is. On 8 bits the setting
// changes nothing.
TEST_F(VariantTest, AtmelCodesFollowTheSwapSettingOnlyOn16Bits) {
  for (const Geometry& g : {kWide, Geometry::ThisBuild()})
    for (u32 swap : {0u, 1u}) {
      Set(kMon, 4);
      Set("Spare area", 1);
      Set("ECC Byte Swap Enable", swap);
      BadBlockMgr* m = MakeWith(0xC9, g);
      Window w(g, 0, 1);
      const u8* p = PageData(m, w, 0, g.pages - 1).data[0];
      u8 c[6];
      ECC_Monahans_2_3BByte(p, c);
      const bool exchanged = g.bus_width == 16 && swap == 0;
      const std::vector<u8> want = exchanged ? std::vector<u8>{c[1], c[0], c[3], c[2], c[5], c[4]}
                                             : std::vector<u8>(c, c + 6);
      EXPECT_EQ(Bytes(p + 2048 + 40, 6), want) << g.bus_width << " bits, swap " << swap;
      Stop();
    }
}

// The BCH variant codes a pair-exchanged copy on 16 bits, taken from the host
// and given back within the request; Boot Rom codes the buffer as sent. Both
// store the code reversed by pairs.
TEST_F(VariantTest, BootRomCodesOn16BitsTakeTheirOwnInput) {
  for (u32 id : {0xF8u, 0xE1u}) {
    Set(id == 0xE1 ? kRba : kMon, 4);
    Set("Spare area", 1);
    BadBlockMgr* m = MakeWith(id, kWide, {0x0123});
    Window w(kWide, 0, 1);
    const size_t live = host().LiveBlocks();
    const u8* p = PageData(m, w, 0, 31).data[0];
    EXPECT_EQ(host().LiveBlocks(), live);
    std::vector<u8> input = Bytes(p, 2112);
    if (id == 0xF8)
      for (size_t i = 0; i < input.size(); i += 2) std::swap(input[i], input[i + 1]);
    u8 e[30];
    CalBootRomEcc(input.data(), e);
    for (u32 k = 0; k < 15; ++k) {
      EXPECT_EQ(p[2048 + 32 + 2 * k], e[28 - 2 * k]) << std::hex << id << " m " << k;
      EXPECT_EQ(p[2048 + 33 + 2 * k], e[29 - 2 * k]) << std::hex << id << " m " << k;
    }
    EXPECT_EQ(Bytes(p, 8), (std::vector<u8>{0x52, 0x4E, 0x00, 0x01, 0x01, 0x23, 0x03, 0xFF}));
    Stop();
  }
}

// A refused scratch copy raises instead of coding through a null buffer.
TEST_F(VariantTest, BchScratchCopyRefusedRaises553) {
  Set(kMon, 4);
  Set("Spare area", 1);
  Config().alloc_fail_at = 9;  // the eight buffers, then the copy
  BadBlockMgr* m = MakeWith(0xF8, kWide);
  Window w(kWide, 0, 1);
  Raised r = Catch([&] { PageData(m, w, 0, 31); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, "..\\BBMgr_Monahans_with_BCH_ECC.cpp");
  EXPECT_EQ(r.text, "No Enough memory allocated");
  EXPECT_EQ(host().LiveBlocks(), 8u);
}

// ---- on-chip ECC ----

struct ChipCase {
  const char* name;
  u32 id;
  int count;     // "OMAP ECC Block Cnt"; -2: absent
  bool spare_area;
  std::vector<std::pair<int, u8>> answers;  // block, mask
  enum { IMAGE, FF_FIELDS, MONAHANS } spare;
};
void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.name; }

class OnChipEcc : public VariantTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(OnChipEcc, AnswersPerBlockAndCodesTheTablePageToMatch) {
  const ChipCase& c = GetParam();
  Set(kMon, 4);
  if (c.spare_area) Set("Spare area", 1);
  if (c.count != -2) Set("OMAP ECC Block Cnt", (u32)c.count);
  BadBlockMgr* m = MakeWith(c.id, Geometry::ThisBuild());
  for (const auto& a : c.answers)
    EXPECT_EQ(m->QueryExpOnChipECCState(a.first), a.second) << "block " << a.first;
  Window w(Geometry::ThisBuild(), 0, 1);
  std::vector<u8> want = montest::TablePage(w.Page(0, 63), montest::Region(4, {0x4E, 0x52, 0, 0}),
                                            2048, c.spare == ChipCase::MONAHANS);
  if (c.spare == ChipCase::FF_FIELDS)
    for (u32 s = 0; s < 4; ++s) std::fill(&want[2048 + 16 * s + 8], &want[2048 + 16 * s + 16], 0xFF);
  EXPECT_EQ(Bytes(PageData(m, w, 0, 63).data[0], 2112), want);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, OnChipEcc,
    ::testing::Values(
        ChipCase{"InternalEcc", 0xE6, -2, true, {{0, 0xF}, {1, 0xF}, {500, 0xF}}, ChipCase::FF_FIELDS},
        ChipCase{"InternalEccNoSpareArea", 0xE6, -2, false, {{0, 0xF}}, ChipCase::IMAGE},
        ChipCase{"V2NoCount", 0xE9, -2, true, {{0, 0}, {1, 0xF}}, ChipCase::MONAHANS},
        ChipCase{"V2CountZero", 0xE9, 0, true, {{0, 0xF}, {1, 0xF}, {500, 0xF}}, ChipCase::FF_FIELDS},
        ChipCase{"V2CountAllOnes", 0xE9, -1, true, {{0, 0xF}, {1, 0xF}}, ChipCase::FF_FIELDS},
        ChipCase{"V2CountFour", 0xE9, 4, true, {{0, 0}, {3, 0}, {4, 0xF}}, ChipCase::MONAHANS}),
    [](const ::testing::TestParamInfo<ChipCase>& i) { return std::string(i.param.name); });

// ---- block 4015 ----

// A 4096-block description. Block 4015 bad on socket 0 refuses it within
// the limit; the other sockets get their tables, and so does the refused
// one: the table pass runs over all four.
TEST_F(VariantTest, ReserveBbtRefusesASocketWithBlock4015Bad) {
  const Geometry g = Geometry::With(4096, 64, 2048, 64, 8, 80);
  Config().map_blocks = 4096;
  Set(kMon, 80);
  sim::ClearDebugLines();
  BadBlockMgr* m = Make(0x11E, g);
  EXPECT_TRUE(sim::DebugContains("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #1Byte\n"));
  const std::vector<u32> bad[4] = {{4015}, {7}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "Block 4015 is bad on Skt4 \n");
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x01);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  Window w(g, 0, 1);
  BbmTest::Delivered d = PageData(m, w, 0, 63);
  EXPECT_EQ(Bytes(d.data[0], 8), (std::vector<u8>{0x4E, 0x52, 0x01, 0x00, 0xAF, 0x0F, 0xFF, 0x0F}));
  EXPECT_EQ(Bytes(d.data[1], 8), (std::vector<u8>{0x4E, 0x52, 0x01, 0x00, 0x07, 0x00, 0xFF, 0x0F}));
  sim::ClearDebugLines();
  Delete(m);
  EXPECT_EQ(sim::DebugLines().at(0), "BBMgr_Monahans_AtmelECC: dtor\n");
}

// With that socket alone the host has none left: the result is 1, and the
// socket's table is still built.
TEST_F(VariantTest, ReserveBbtLastSocketRefusedStillBuildsItsTable) {
  const Geometry g = Geometry::With(4096, 64, 2048, 64, 8, 80);
  Config().map_blocks = 4096;
  Set(kMon, 80);
  Config().job_sockets = 0x1;
  BadBlockMgr* m = Make(0x11E, g);
  const std::vector<u32> bad[4] = {{4015}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
  Window w(g, 0, 1);
  EXPECT_EQ(Bytes(PageData(m, w, 0, 63).data[0], 8),
            (std::vector<u8>{0x4E, 0x52, 0x01, 0x00, 0xAF, 0x0F, 0xFF, 0x0F}));
}

// ---- the skip under a Monahans name ----

TEST_F(VariantTest, SkipWithMonahansEccSkipsAndRaises40PastTheDeviceOnAnySocket) {
  BadBlockMgr* m = Make(0xC0);
  const std::vector<u32> bad[4] = {{2, 3}, {}, {}, {1020, 1021}};
  SetActive(0x1);
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  for (u32 l = 0; l < 4; ++l) EXPECT_EQ(Phys(m, l)[0], (std::vector<u32>{0, 1, 4, 5})[l]);
  Placed p = Translate(m, 1022);  // socket 3, inactive, would need block 1024
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, "..\\BBMgr_Skip_Monahans_ECC.cpp");
  sim::ClearDebugLines();
  Delete(m);
  EXPECT_EQ(sim::DebugLines().at(0), "BBMgr_Skip_Monahans_ECC: dtor\n");
}

// ---- Boot Rom's pool ----

class BootRomTest : public VariantTest {
 protected:
  BBMgr_BootRom* MakeBootRom(u32 n) {
    Set(kRba, n);
    return static_cast<BBMgr_BootRom*>(Make(0xE1));
  }
  // Table bytes 4.. of socket 0: the entries.
  std::vector<u8> Entries(BadBlockMgr* m, size_t bytes) {
    Window w(Geometry::ThisBuild(), 0, 1);
    return Bytes(PageData(m, w, 0, 63).data[0] + 4, bytes);
  }
};

TEST_F(BootRomTest, PlacesThePoolFromTheRbaSettings) {
  for (u32 n : {16u, 20u}) {
    BBMgr_BootRom* m = MakeBootRom(n);
    EXPECT_EQ(m->m_reserve_top, 1024u) << n;
    EXPECT_EQ(m->m_reserve_start, 1004u) << n;
    EXPECT_EQ(m->m_reserved_blocks, n);
    Stop();
  }
  Set(kRbaStart, 1010);
  BBMgr_BootRom* m = MakeBootRom(20);
  EXPECT_EQ(m->m_reserve_start, 1010u);
  EXPECT_EQ(m->m_reserve_top, 1024u);
  Stop();
  Set(kRbaStart, 0xFFFFFFF0u);  // the sum with n must not wrap to a low top
  EXPECT_EQ(MakeBootRom(20)->m_reserve_top, 1024u);
}

TEST_F(BootRomTest, CountsDownFromTheTop) {
  BadBlockMgr* m = MakeBootRom(20);
  const std::vector<u32> bad[4] = {{7, 1023}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(m, 7)[0], 1022u);
  EXPECT_EQ(Entries(m, 8), (std::vector<u8>{0x07, 0x00, 0xFE, 0x03, 0xFF, 0x03, 0xFF, 0xFF}));
  EXPECT_TRUE(sim::DebugContains("m_usBadBlkFound[skt] 2"));
}

// Upward from start 100 (top 120, so 101 lies in the pool): 7 takes 100 and
// 101 takes 102, once the host has left 100..119 out of the program; while
// they are image blocks the socket is refused.
TEST_F(BootRomTest, CountsUpFromTheStartOutsideTheImage) {
  for (u32 direction : {0u, 2u}) {
    Set(kDirection, direction);
    Set(kRbaStart, 100);
    BadBlockMgr* m = MakeBootRom(20);
    const std::vector<u32> bad[4] = {{7, 101}, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_EQ(EventLog().back(), "Replacement block 100 of block 7 is an image block on DUT4 \n");
    ASSERT_EQ(Fails().size(), 1u) << direction;
    Stop();
    m = MakeBootRom(20);
    for (u32 b = 100; b < 120; ++b) host().BlockSelect(BLOCK_MAP_PROGRAM, b, false);
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_TRUE(Fails().empty()) << direction;
    EXPECT_EQ(Phys(m, 7)[0], 100u);
    EXPECT_EQ(Phys(m, 101)[0], 102u);
    EXPECT_EQ(Entries(m, 8), (std::vector<u8>{0x07, 0x00, 0x64, 0x00, 0x65, 0x00, 0xFF, 0xFF}));
    Stop();
  }
}

// Upward from the constructed start (1004) with n = 16: only 1008..1023
// leave the program, so the first candidate is an image block.
TEST_F(BootRomTest, UpwardFromTheConstructedStartRefusesAPoolAmongImageBlocks) {
  Set(kDirection, 0);
  BadBlockMgr* m = MakeBootRom(16);
  const std::vector<u32> bad[4] = {{7}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "Replacement block 1004 of block 7 is an image block on DUT4 \n");
  EXPECT_EQ(Fails().size(), 1u);
}

// Start 1010 with n = 20: the top stays at the device end, so the FF FF
// test starts at 1004; upward, block 7 takes 1010.
TEST_F(BootRomTest, StartNearTheEndKeepsTheTopAtTheDeviceEnd) {
  Set(kDirection, 0);
  Set(kRbaStart, 1010);
  BadBlockMgr* m = MakeBootRom(20);
  const std::vector<u32> bad[4] = {{7, 1004}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(m, 7)[0], 1010u);
  EXPECT_EQ(Entries(m, 8), (std::vector<u8>{0x07, 0x00, 0xF2, 0x03, 0xEC, 0x03, 0xFF, 0xFF}));
}

// Start 0 with n = 4 puts the top at 4; blocks 1, 2 and 3 bad leave one
// candidate: the socket is refused and the search ends.
TEST_F(BootRomTest, RefusesASocketWhosePoolRunsOutBelowBlock0) {
  Set(kRbaStart, 0);
  BadBlockMgr* m = MakeBootRom(4);
  const std::vector<u32> bad[4] = {{1, 2, 3}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "Found too many bad blocks: 3, on DUT4, max allowed is 4 \n");
  EXPECT_EQ(Fails().size(), 1u);
}

// ---- refusals ----

struct InitCase {
  const char* name;
  u32 id;
  Geometry g;
  std::vector<std::pair<const char*, u32>> settings;
  const char* text;  // null: accepted
};
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class VariantInit : public VariantTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(VariantInit, RaisesItsTextOrServes) {
  const InitCase& c = GetParam();
  for (const auto& s : c.settings) Set(s.first, s.second);
  BadBlockMgr* m = Construct(c.id, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  if (c.text == nullptr) {
    EXPECT_FALSE(r.raised) << r.text;
  } else {
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

const Geometry k4K = Geometry::With(1024, 64, 4096, 64, 8, 20);

INSTANTIATE_TEST_SUITE_P(
    Initialize, VariantInit,
    ::testing::Values(
        InitCase{"BootRomNoCount", 0xE1, Geometry::ThisBuild(), {},
                 "Missed Special Feature 'RBA area: Number of blocks'"},
        InitCase{"BootRomCountPastDevice", 0xE1, Geometry::ThisBuild(), {{kRba, 1025}},
                 "the value of 'RBA area: Number of blocks' is over range!"},
        InitCase{"BootRomTablePastMain", 0xE1, Geometry::ThisBuild(), {{kRba, 511}},
                 "No Enough space for the BB table"},
        InitCase{"BootRomLargestTable", 0xE1, Geometry::ThisBuild(), {{kRba, 510}}, nullptr},
        InitCase{"Atmel4K", 0xC9, k4K, {{kMon, 16}, {"Spare area", 1}},
                 "Spare area too small for the BB table ECC"},
        InitCase{"InternalEcc4K", 0xE6, k4K, {{kMon, 16}, {"Spare area", 1}},
                 "Spare area too small for the BB table ECC"},
        InitCase{"InternalEccV2_4K", 0xE9, k4K, {{kMon, 16}, {"Spare area", 1}},
                 "Spare area too small for the BB table ECC"},
        InitCase{"ReserveBbt4K", 0x11E, k4K, {{kMon, 16}, {"Spare area", 1}},
                 "Spare area too small for the BB table ECC"},
        InitCase{"Bch4K", 0xF8, k4K, {{kMon, 16}, {"Spare area", 1}}, nullptr},
        InitCase{"BootRom4K", 0xE1, k4K, {{kRba, 16}, {"Spare area", 1}}, nullptr},
        InitCase{"ReserveBbtNoCount", 0x11E, Geometry::ThisBuild(), {},
                 "Missed Special Feature 'MON: Number of Reserved blocks'"}),
    [](const ::testing::TestParamInfo<InitCase>& i) { return std::string(i.param.name); });

// The Atmel variant with a pool top of 3 and blocks 1 and 2 bad: refused,
// without a hang.
TEST_F(VariantTest, AtmelPoolRunningOutRefusesTheSocket) {
  Set(kMon, 16);
  Set("MON: Next Block of Reserved Area", 3);
  BadBlockMgr* m = Make(0xC9);
  const std::vector<u32> bad[4] = {{1, 2}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "Found too many bad blocks: 2, on DUT4, max allowed is 16 \n");
}

// ---- memory ----

// Every table class gives its buffers back, also after an Initialize that
// failed at an injected allocation.
TEST_F(VariantTest, EveryClassLeavesNoMemory) {
  for (u32 id : {0xC9u, 0xE6u, 0xE9u, 0xF8u, 0x11Eu, 0xE1u, 0xC0u})
    for (u32 fail_at : {0u, 5u}) {
      Set(id == 0xE1 ? kRba : kMon, 4);
      Config().alloc_fail_at = fail_at;
      BadBlockMgr* m = Construct(id, Geometry::ThisBuild());
      Raised r = Catch([&] { m->Initialize(); });
      EXPECT_EQ(r.raised, fail_at != 0 && id != 0xC0) << std::hex << id;
      EXPECT_EQ(Delete(m), 0u) << std::hex << id;
      EXPECT_EQ(PoolLive(), 0);
      EXPECT_TRUE(host().Leaks().empty());
      Stop();
    }
}

}  // namespace
}  // namespace bbmtest
