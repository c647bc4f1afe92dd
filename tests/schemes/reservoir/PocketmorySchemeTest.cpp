// The "Samsung PocketMory Filesystem" scheme (0x6F) driven directly on the
// rig: settings, banks and their refusals, the program map, the block maps
// and context records built at the scan, the generated pages on both page
// sizes, erased image pages, translation errors, memory and clean-up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reservoir/BBMgr_SAM_PocketMory.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reservoir/PocketmoryOracle.h"

static_assert(sizeof(BBMgr_SAMSUNG_Pocketmory) <= LM_Phapi::kPsHeapSize, "pool");

namespace bbmtest {
namespace {

using namespace pocketmorytest;
using Pm = BBMgr_SAMSUNG_Pocketmory;

class PocketmoryRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    UseAreas(OneBank());
  }
  void UseAreas(const Areas& a, u32 option = 0) {
    for (const auto& s : Settings(a, option)) Config().settings[s.first] = s.second;
    Config().settings["Bad block handling type"] = kPocketMory;
    Stop();
  }
  Pm* MakePm(const Geometry& g = Geometry::ThisBuild()) {
    Pm* m = dynamic_cast<Pm*>(Make(kPocketMory, g));
    EXPECT_NE(m, nullptr);
    return m;
  }
  // Every block of both maps selected before Initialize.
  void SelectAll() {
    for (u32 b = 0; b < host().MapBlocks(); ++b) {
      host().BlockSelect(BLOCK_MAP_PROGRAM, b, true);
      host().BlockSelect(BLOCK_MAP_ERASE, b, true);
    }
  }
  std::vector<u32> Deselected() {
    std::vector<u32> out;
    for (u32 b = 0; b < host().MapBlocks(); ++b)
      if (!host().BlockSelected(BLOCK_MAP_PROGRAM, b)) out.push_back(b);
    return out;
  }
  static std::vector<u32> Phys(const Placed& p) { return std::vector<u32>(p.phys, p.phys + 4); }
  // Socket d's copy of page (blk, page), from a one-block window.
  std::vector<u8> PageOf(Pm* m, const Geometry& g, u32 blk, u32 page, int d) {
    Window w(g, blk, 1);
    Delivered got = PageData(m, w, blk, page);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET) << blk << "/" << page;
    if (got.data[d] == nullptr) return {};
    return std::vector<u8>(got.data[d], got.data[d] + g.PageBytes());
  }
  std::vector<u8> ContextOf(Pm* m, int d, u32 blk = 400) {
    return PageOf(m, Geometry::ThisBuild(), blk, 0, d);
  }
};

std::vector<u32> Range(u32 first, u32 last) {
  std::vector<u32> v;
  for (u32 b = first; b <= last; ++b) v.push_back(b);
  return v;
}
std::vector<u32> Join(std::vector<std::vector<u32>> parts) {
  std::vector<u32> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
u32 Le16At(const std::vector<u8>& v, size_t at) { return (u32)v[at] | (u32)v[at + 1] << 8; }
u32 Le32At(const std::vector<u8>& v, size_t at) {
  return Le16At(v, at) | Le16At(v, at + 2) << 16;
}

// ---- settings and banks ----

struct BankCase {
  const char* name;
  Areas areas;
  u32 option;
  u32 banks, key_div, cxt_step;
  std::vector<u32> starts, phys_starts;
};
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.name; }

class PocketmoryBanks : public PocketmoryRig, public ::testing::WithParamInterface<BankCase> {};

// Option 1 picks the banks, c and f; banks start at b (End 7 + 1) logically
// and b dev_blocks / banks physically, and each bank's first context block
// stays in the program map.
TEST_P(PocketmoryBanks, OptionBitsChooseTheBanksAndTheirStarts) {
  const BankCase& c = GetParam();
  UseAreas(c.areas, c.option);
  host();
  SelectAll();
  sim::ClearDebugLines();
  Pm* m = MakePm();
  EXPECT_EQ(kit::TraceCount("m_dwTotBankNum = " + std::to_string(c.banks) + "\n"), 1u);
  EXPECT_EQ(m->m_dwTotBankNum, c.banks);
  EXPECT_EQ(m->m_dwKeyDiv, c.key_div);
  EXPECT_EQ(m->m_dwCxtStep, c.cxt_step);
  for (u32 b = 0; b < c.banks; ++b) {
    EXPECT_EQ(m->m_dwBankStart[b], c.starts[b]) << "bank " << b;
    EXPECT_EQ(m->m_dwBankPhyStart[b], c.phys_starts[b]) << "bank " << b;
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, c.starts[b] + c.areas[4].start)) << b;
    EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, c.starts[b] + c.areas[4].start + 1)) << b;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, PocketmoryBanks,
    ::testing::Values(
        BankCase{"AllClear", OneBank(), 0, 1, 1, 1, {0}, {0}},
        BankCase{"ContextStepTwo", OneBank(), 0x00010000u, 1, 1, 2, {0}, {0}},
        BankCase{"HighNibbleTwoBanks", TwoBanks(), 0x80000000u, 2, 2, 1, {0, 400}, {0, 512}},
        BankCase{"SecondNibbleTwoBanks", TwoBanks(), 0x08000000u, 2, 1, 1, {0, 400}, {0, 512}},
        BankCase{"FourBanks", FourBanks(), 0x88000000u, 4, 2, 1, {0, 240, 480, 720},
                 {0, 256, 512, 768}}),
    [](const ::testing::TestParamInfo<BankCase>& i) { return std::string(i.param.name); });

struct RefusalCase {
  const char* name;
  std::function<void(std::map<std::string, u32>&)> edit;
  Geometry geo;
  u32 code;
  const char* text;  // null: accepted
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PocketmoryRefusals : public PocketmoryRig, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal raises in the scheme's file before any map edit or
// allocation, and DeleteObj leaves nothing behind.
TEST_P(PocketmoryRefusals, RefuseBeforeAnyMapEditOrAllocation) {
  const RefusalCase& c = GetParam();
  c.edit(Config().settings);
  Stop();
  BadBlockMgr* m = Construct(kPocketMory, c.geo);
  Raised r = Catch([&] { m->Initialize(); });
  if (c.text == nullptr) {
    EXPECT_FALSE(r.raised) << r.code << " " << r.text;
  } else {
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(host().BlockFlagSets(), 0u);
    EXPECT_TRUE(host().Applies().empty());
    EXPECT_EQ(host().LiveBlocks(), 0u);
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

void SetArea(std::map<std::string, u32>& s, u32 n, u32 start, u32 end, u32 length) {
  s[SettingName(n, "Start")] = start;
  s[SettingName(n, "End")] = end;
  s[SettingName(n, "Length")] = length;
}
auto Same = [](std::map<std::string, u32>&) {};
const Geometry kThis = Geometry::ThisBuild();

INSTANTIATE_TEST_SUITE_P(
    Cases, PocketmoryRefusals,
    ::testing::Values(
        RefusalCase{"MissingEndOfAreaThree",
                    [](auto& s) { s.erase(SettingName(3, "End")); }, kThis, 553,
                    "Missing parameter: PocketMory 3 End"},
        // Raised right after area 4's four reads: area 5 is never asked.
        RefusalCase{"EndPastTheDeviceBeforeArea5IsRead",
                    [](auto& s) {
                      s[SettingName(4, "End")] = 2000;
                      s.erase(SettingName(5, "Start"));
                    },
                    kThis, 553, "Partition End Address exceeds device size."},
        RefusalCase{"AnAllOnesEndPassesTheEndCheck",
                    [](auto& s) { s[SettingName(4, "End")] = 0xFFFFFFFFu; }, kThis, 0, nullptr},
        RefusalCase{"EndAtTheDeviceSizePassesTheEndCheck",
                    [](auto& s) { s[SettingName(4, "End")] = 1024; }, kThis, 0, nullptr},
        // The areas in order.
        RefusalCase{"LengthRunsIntoTheNextArea",
                    [](auto& s) { s[SettingName(2, "Length")] = 5; }, kThis, 553,
                    "Parameter out of range: PocketMory 2 Length"},
        RefusalCase{"AreasOutOfOrder", [](auto& s) { SetArea(s, 4, 10, 399, 300); }, kThis, 553,
                    "Parameter out of range: PocketMory 3 Length"},
        RefusalCase{"HugeLengthWouldWrap",
                    [](auto& s) { s[SettingName(1, "Length")] = 0xFFFFFFFFu; }, kThis, 553,
                    "Parameter out of range: PocketMory 1 Length"},
        RefusalCase{"AreaSevenLongerThanItsEnd",
                    [](auto& s) { s[SettingName(7, "Length")] = 577; }, kThis, 553,
                    "Parameter out of range: PocketMory 7 Length"},
        RefusalCase{"AreaSevenFilledToItsEnd",
                    [](auto& s) { s[SettingName(7, "Length")] = 576; }, kThis, 0, nullptr},
        RefusalCase{"AllOnesEndSeven",
                    [](auto& s) { s[SettingName(7, "End")] = 0xFFFFFFFFu; }, kThis, 553,
                    "Parameter out of range: PocketMory 7 End"},
        RefusalCase{"TwoBanksOfTheWholeDevice",
                    [](auto& s) { s[SettingName(1, "Option")] = 0x80000000u; }, kThis, 553,
                    "Parameter out of range: PocketMory 7 End"},
        RefusalCase{"TocEndBelowItsLength", [](auto& s) { SetArea(s, 2, 10, 10, 2); }, kThis, 553,
                    "Parameter out of range: PocketMory 2 End"},
        RefusalCase{"ReserveEndBelowItsStart",
                    [](auto& s) { s[SettingName(6, "End")] = 407; }, kThis, 553,
                    "Parameter out of range: PocketMory 6 End"},
        RefusalCase{"ReserveEndInAreaSeven",
                    [](auto& s) { s[SettingName(6, "End")] = 448; }, kThis, 553,
                    "Parameter out of range: PocketMory 6 End"},
        RefusalCase{"ReserveOfMoreThan800Blocks",
                    [](auto& s) {
                      SetArea(s, 4, 24, 99, 50);
                      SetArea(s, 5, 100, 107, 1);
                      SetArea(s, 6, 108, 500, 0);
                      SetArea(s, 7, 909, 1023, 100);
                    },
                    kThis, 553, "Parameter out of range: PocketMory 6 Start"},
        RefusalCase{"ReserveOfExactly800Blocks",
                    [](auto& s) {
                      SetArea(s, 4, 24, 99, 50);
                      SetArea(s, 5, 100, 107, 1);
                      SetArea(s, 6, 108, 500, 0);
                      SetArea(s, 7, 908, 1023, 100);
                    },
                    kThis, 0, nullptr},
        RefusalCase{"ContextAreaOfNineBlocks",
                    [](auto& s) { s[SettingName(6, "Start")] = 409; }, kThis, 553,
                    "Parameter out of range: PocketMory 6 Start"},
        // Geometries the context page or the bad-group map cannot take.
        RefusalCase{"SmallPages", Same, Geometry::With(1024, 32, 512, 16, 8, 20), 552,
                    "Geometry not supported by the VFL context"},
        RefusalCase{"SpareTooSmallForItsCodes", Same, Geometry::With(1024, 64, 2048, 32, 8, 20),
                    552, "Geometry not supported by the VFL context"},
        RefusalCase{"MoreThan16384Blocks", Same, Geometry::With(16400, 64, 2048, 64, 8, 20), 552,
                    "Geometry not supported by the VFL context"},
        RefusalCase{"SixteenBitBusOfThisPageSize", Same, Geometry::Wide16(), 0, nullptr}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// ---- the program map ----

// Every pad is left out of the program map, which is the only map edited,
// in one series: area 7 keeps its last image block 947 and End 7.
TEST_F(PocketmoryRig, LeavesOutThePadsAndKeepsBlockZeroAndTheContextBlock) {
  host();
  SelectAll();
  sim::ClearDebugLines();
  Pm* m = MakePm();
  EXPECT_EQ(Deselected(), Join({{1}, Range(6, 9), Range(11, 13), Range(20, 23), Range(324, 399),
                                Range(401, 407), Range(948, 1022)}));
  const std::vector<u32> pads(m->m_dwPad, m->m_dwPad + 7);
  EXPECT_EQ(pads, (std::vector<u32>{2, 4, 3, 4, 76, 7, 75}));
  EXPECT_EQ(kit::TraceCount("dwBankCnt = 0, dwStart = 0, m_dwPad[6] = 75\n"), 1u);
  EXPECT_EQ(kit::TraceCount("dwBankCnt = 0, dwStart = 0, m_dwPad[0] = 2\n"), 1u);
  const std::vector<FlagCall>& calls = FlagCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.back().apply);
  EXPECT_EQ(host().Applies().size(), 1u);
  for (const FlagCall& c : calls) EXPECT_TRUE(c.apply || c.map == BLOCK_MAP_PROGRAM) << c.block;
  for (u32 b = 0; b < host().MapBlocks(); ++b)
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_ERASE, b)) << b;
}

// ---- the maps and records built at the scan ----

// Socket 0: bad blocks at table entries 0..2; socket 1: a bad block above
// half the device, which the target keys by its own number; socket 2: a bad
// pair block; socket 3: none.
TEST_F(PocketmoryRig, ReplacesEachBadDataBlockByTheReserveBlockOfItsOwnEntry) {
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{30, 40, 50}, {100, 612}, {14}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  const std::map<u32, std::vector<u32>> placed = {
      {0, {0, 0, 0, 0}},           {10, {10, 10, 10, 10}},      {14, {14, 14, 16, 14}},
      {15, {15, 15, 17, 15}},      {19, {19, 19, 21, 19}},      {30, {408, 30, 30, 30}},
      {40, {409, 40, 40, 40}},     {50, {410, 50, 50, 50}},     {100, {100, 408, 100, 100}},
      {612, {612, 409, 612, 612}}, {400, {400, 400, 400, 400}}, {408, {408, 408, 408, 408}},
      {1023, {1023, 1023, 1023, 1023}}};
  for (const auto& p : placed) EXPECT_EQ(Phys(Translate(m, p.first)), p.second) << p.first;
  // Logical 20, 21 of the pair area keep their own blocks.
  EXPECT_EQ(Phys(Translate(m, 20)), (std::vector<u32>{20, 20, 20, 20}));

  Record r1;
  r1.count = r1.eff = 2;
  r1.table = {100, 612};
  r1.groups = {{1, 0xF7}, {9, 0xF7}};
  EXPECT_EQ(ContextOf(m, 1), ContextPage(r1));
  Record r0;
  r0.count = r0.eff = 3;
  r0.table = {30, 40, 50};
  r0.groups = {{0, 0xE9}};  // groups 3, 5 and 6 of byte 0
  EXPECT_EQ(ContextOf(m, 0), ContextPage(r0));
  EXPECT_EQ(ContextOf(m, 3), ContextPage(Record{}));

  // A new scan builds both again from the new lists.
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  EXPECT_EQ(Phys(Translate(m, 100)), (std::vector<u32>{100, 100, 100, 100}));
  EXPECT_EQ(ContextOf(m, 1), ContextPage(Record{}));
}

// A TOC with no spare good block fails its socket and maps the head in
// place; when that socket was the last one the scan answers 1.
TEST_F(PocketmoryRig, ATocWithoutEnoughGoodBlocksFailsItsSocket) {
  Config().settings[SettingName(2, "End")] = 10;
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{10}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "Not enough blocks in TOC on DUT4 \n");
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Fails()[0].mask, 0x1);
  EXPECT_EQ(Fails()[0].addr, 0u);
  EXPECT_EQ(Fails()[0].value, 1u);
  EXPECT_EQ(Phys(Translate(m, 10)), (std::vector<u32>{10, 10, 10, 10}));

  Config().job_sockets = 0x1;
  Stop();
  Pm* alone = MakePm();
  EXPECT_EQ(PowerUpSeries(alone, bad), 1);
  EXPECT_EQ(Phys(Translate(alone, 11)), (std::vector<u32>{11, 11, 11, 11}));
}

// More bad data-area blocks than the reserve holds: the socket fails; the
// replacements go on above the reserve, but never into area 7.
TEST_F(PocketmoryRig, AReserveTooSmallForTheBadBlocksFailsItsSocket) {
  Config().settings[SettingName(6, "End")] = 409;  // one reserve block
  Config().settings[SettingName(7, "Start")] = 410;
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{}, {}, {100, 101, 102}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "Not enough blocks in VFS reserved area on DUT2 \n");
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x4);
  EXPECT_EQ(Translate(m, 100).phys[2], 408u);
  EXPECT_EQ(Translate(m, 101).phys[2], 409u);
  EXPECT_EQ(Translate(m, 102).phys[2], 102u);
  EXPECT_EQ(Translate(m, 410).phys[2], 410u);
}

// A bad first block of a bank fails the socket; the base's own line for
// block 0 comes first.
TEST_F(PocketmoryRig, ABadSystemBlockFailsItsSocket) {
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{0}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Block 0 is bad on Skt4");
  EXPECT_EQ(log.back(), "System block is bad, 0 bad block in socket 4 \n");
  ASSERT_EQ(Fails().size(), 2u);
  EXPECT_EQ(Fails()[1].mask, 0x1);
  // The others' maps are built.
  EXPECT_EQ(Translate(m, 5).phys[1], 5u);
}

// The context flags: with f = 1 each flag byte covers a pair and its odd
// block decides; with f = 2 flag i is block Start 5 + 2i, and the first
// usable flag picks the context block and the previous-block field.
TEST_F(PocketmoryRig, TheContextFlagsPickTheContextBlock) {
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{403}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Record r;
  r.count = r.eff = 1;
  r.flags = {0, 1, 0, 0};
  const std::vector<u8> page = ContextOf(m, 0);
  EXPECT_EQ(page, ContextPage(r));
  EXPECT_EQ(std::vector<u8>(page.begin() + 2008, page.begin() + 2012),
            (std::vector<u8>{0, 1, 0, 0}));
  EXPECT_EQ(Le16At(page, 144), 1u);
  EXPECT_EQ(Le32At(page, 140), 3u);
  EXPECT_EQ(Translate(m, 400).phys[0], 400u);

  UseAreas(OneBank(), 0x00010000u);
  Pm* step2 = MakePm();
  const std::vector<u32> bad2[4] = {{}, {100, 400}, {}, {}};
  ASSERT_EQ(PowerUpSeries(step2, bad2), 0);
  Record r2;
  r2.first_start = 224;  // Start 7 / 2
  r2.count = 2;
  r2.eff = 1;
  r2.table = {100};
  r2.groups = {{1, 0xF7}};
  r2.flags = {1, 0, 0, 0};
  r2.prev = 0;
  EXPECT_EQ(ContextOf(step2, 1), ContextPage(r2));
  EXPECT_EQ(Phys(Translate(step2, 400)), (std::vector<u32>{400, 401, 400, 400}));
}

// Two banks: bank 1's system block, its own record and context page at
// its first logical block + Start 5, and replacements out of its own
// reserve. Logical blocks past the banks are unmapped.
TEST_F(PocketmoryRig, EachBankHasItsOwnRecordContextPageAndReserve) {
  UseAreas(TwoBanks(), 0x80000000u);
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{512}, {542}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "System block is bad, 512 bad block in socket 4 \n");
  EXPECT_EQ(Phys(Translate(m, 400 + 30)), (std::vector<u32>{542, 512 + 208, 542, 542}));
  EXPECT_EQ(Phys(Translate(m, 399)), (std::vector<u32>{399, 399, 399, 399}));
  EXPECT_EQ(Phys(Translate(m, 911)), (std::vector<u32>{1023, 1023, 1023, 1023}));
  for (u32 l : {912u, 1023u}) {
    Raised r = Translate(m, l).error;
    EXPECT_TRUE(r.raised) << l;
    EXPECT_EQ(r.code, 40u) << l;
    EXPECT_EQ(r.text, "") << l;
  }

  Record bank1;
  bank1.bank = 1;
  bank1.first_start = 248;
  bank1.count = bank1.eff = 1;
  bank1.table = {30};
  bank1.groups = {{0, 0xEF}};
  EXPECT_EQ(ContextOf(m, 1, 600), ContextPage(bank1));
  // Bank 0's scan of the second data area runs to the device end and so
  // also counts block 542.
  Record bank0;
  bank0.first_start = 248;
  bank0.count = bank0.eff = 1;
  bank0.table = {542};
  bank0.groups = {{8, 0xEF}};
  EXPECT_EQ(ContextOf(m, 1, 200), ContextPage(bank0));
}

// Area 7 filled to End 7: its last pair step reaches End 7 + 1, which is
// the next bank's first block; that block stays the next bank's.
TEST_F(PocketmoryRig, TheLastPairStepOfABankLeavesTheNextBankAlone) {
  Areas a = TwoBanks();
  a[6].length = 152;  // 248 + 152 = End 7 + 1
  UseAreas(a, 0x80000000u);
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(Translate(m, 399)), (std::vector<u32>{399, 399, 399, 399}));
  EXPECT_EQ(Phys(Translate(m, 400)), (std::vector<u32>{512, 512, 512, 512}));
  EXPECT_EQ(Phys(Translate(m, 401)), (std::vector<u32>{513, 513, 513, 513}));
}

// Past the device or past the map: error 40 without text.
TEST_F(PocketmoryRig, ALogicalBlockPastTheDeviceRaises40) {
  Geometry g = Geometry::ThisBuild();
  g.img_blocks = 1030;
  Pm* m = MakePm(g);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), 1030u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1030u);
  Raised r = Translate(m, 1024).error;
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, "");
}

// ---- generated pages ----

// The 4096 x 128 device: the flag page at page 126 of block 0 and the
// context page with eight sector codes and the wider spare.
TEST_F(PocketmoryRig, LargePagesCarryTheFlagPageAndTheWideSpare) {
  const Geometry g = Geometry::Large4K();
  Pm* m = MakePm(g);
  const std::vector<u32> bad[4] = {{403}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> flags = d == 0 ? std::vector<u8>{0, 1, 0, 0} : std::vector<u8>{0, 0, 0, 0};
    const std::vector<u8> got = PageOf(m, g, 0, 126, d);
    ASSERT_EQ(got, FlagPage(flags, 4096, 128)) << "socket " << d;
    EXPECT_EQ(got[4096 + 8], 0xFF);
  }
  Record r;
  r.count = r.eff = 1;
  r.flags = {0, 1, 0, 0};
  const std::vector<u8> page = PageOf(m, g, 400, 0, 0);
  ASSERT_EQ(page, ContextPage(r, 4096, 128));
  const u8* spare = page.data() + 4096;
  for (u32 k = 0; k < 8; ++k) {
    const std::vector<u8> c = Code(page.data() + 512 * k);
    EXPECT_EQ(std::vector<u8>(spare + 24 + 8 * k, spare + 31 + 8 * k), c) << "sector " << k;
    EXPECT_EQ(spare[31 + 8 * k], 0x00) << "sector " << k;
  }
  EXPECT_EQ(spare[95], 0x00);
  EXPECT_EQ(std::vector<u8>(spare + 88, spare + 96), std::vector<u8>(spare + 96, spare + 104));
  for (u32 i = 104; i < 128; ++i) EXPECT_EQ(spare[i], 0xFF) << "spare byte " << i;
  // Other pages of block 0 are the image's.
  Window w(g, 0, 1);
  Delivered other = PageData(m, w, 0, 125);
  EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(other.data[0], w.At(0, 125));
}

// An image page of all 0xFF is not programmed; one 0x00 spare byte makes
// it a page like any other. Generated pages go out whatever the image holds.
TEST_F(PocketmoryRig, AnErasedImagePageIsNotProgrammed) {
  Pm* m = MakePm();
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::ThisBuild(), 24, 1);
  w.Fill(24, 0, 0xFF);
  w.Fill(24, 1, 0xFF);
  w.At(24, 1)[2048 + 63] = 0x00;
  Delivered erased = PageData(m, w, 24, 0);
  EXPECT_EQ(erased.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(erased.data[0], nullptr);
  EXPECT_EQ(PageData(m, w, 24, 1).data[0], w.At(24, 1));
  EXPECT_EQ(PageData(m, w, 24, 2).data[0], w.At(24, 2));

  Window cxt(Geometry::ThisBuild(), 400, 1);
  cxt.Fill(400, 0, 0xFF);
  Delivered page = PageData(m, cxt, 400, 0);
  EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (int d = 0; d < 4; ++d) EXPECT_NE(page.data[d], nullptr) << d;
  // The base's range check covers every page.
  EXPECT_EQ(Catch([&] { PageData(m, cxt, 401, 0); }).code, 40u);
}

TEST_F(PocketmoryRig, MembersForwardToTheSectorCode) {
  Pm* m = MakePm();
  std::vector<u8> ones(512, 0xFF), out(7, 0);
  m->enc_reg(512, ones.data(), out.data());
  EXPECT_EQ(out, (std::vector<u8>{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
  u8 b[7] = {};
  m->enc_mult(0x01, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6);
  EXPECT_EQ(std::vector<u8>(b, b + 7), (std::vector<u8>{0xE7, 0xB2, 0x86, 0x27, 0xE4, 0x5F, 0xE8}));
}

// ---- memory ----

// Four block maps and four context blocks from the host, taken once and
// given back by DeleteObj after the destructor's trace.
TEST_F(PocketmoryRig, TakesItsHostMemoryOnceAndFreesItInTheDestructor) {
  sim::ClearDebugLines();
  Pm* m = MakePm();
  EXPECT_EQ(kit::TraceCount("BBMgr_SAMSUNG_Pocketmory: ctor\n"), 1u);
  EXPECT_EQ(kit::TraceCount("BBMgr_SAMSUNG_Pocketmory: Initialize\n"), 1u);
  EXPECT_EQ(host().LiveBlocks(), 8u);
  EXPECT_EQ(host().LiveBytes(), 4u * 1024 * 4 + 4u * 2012);
  m->Initialize();
  EXPECT_EQ(host().LiveBlocks(), 8u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(kit::TraceCount("BBMgr_SAMSUNG_Pocketmory: dtor\n"), 1u);
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

// The n-th host allocation refused: 553 with the scheme's text; what was
// taken before is freed by DeleteObj.
TEST_F(PocketmoryRig, ARefusedAllocationRaisesAndLeavesNothingAfterDeleteObj) {
  for (u32 n = 1; n <= 8; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    BadBlockMgr* m = Construct(kPocketMory, Geometry::ThisBuild());
    host().SetAllocFailure(host().AllocCalls() + n, false);
    Raised r = Catch([&] { m->Initialize(); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, kAllocFailed);
    EXPECT_EQ(host().LiveBlocks(), n - 1);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

}  // namespace
}  // namespace bbmtest
