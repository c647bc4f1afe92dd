// Scheme 0x10B (skip with a partition header page) on the rig and in whole
// jobs. The test holds its own picture of the header page: the skip
// translation, the 428-byte header, and the 13-byte BCH code (t = 8 over
// GF(2^13)) of each quarter.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/LM_Phapi.h"
#include "platform/types.h"
#include "schemes/skip/BBMgr_Skip_Avaya.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/skip/AvayaOracle.h"

namespace avayatest {

namespace {

using bbmtest::BbmTest;
using bbmtest::Geometry;
using bbmtest::Raised;

static_assert(sizeof(BBMgr_Skip_Avaya) <= LM_Phapi::kPsHeapSize, "the scheme fits the pool");

const char* const kFile = "..\\BBMgr_Skip_Avaya";
const char* const kAllocFailed = "Allocation of Avaya buffers Failed.";
const u32 kBs = 64 * 2048;  // main-area bytes per block of this build's device

u32 Le32At(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

// ---- on the rig ----

class AvayaRig : public BbmTest {
 protected:
  void SetSlots(const std::vector<Slot>& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
      const u32 n = (u32)i + 1;
      Config().settings[SettingName(n, "Start")] = slots[i].start;
      Config().settings[SettingName(n, "End")] = slots[i].end;
      Config().settings[SettingName(n, "Length")] = slots[i].length;
    }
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
};

std::vector<u32> Range(u32 first, u32 last) {
  std::vector<u32> v;
  for (u32 b = first; b <= last; ++b) v.push_back(b);
  return v;
}
std::vector<u32> Join(std::vector<u32> a, const std::vector<u32>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The preset's nine partitions on four sockets with different bad blocks
// (one inside partition 1, one at a partition's first block, one past
// partition 9): page 0 of block 0 is each socket's own header page, every
// other page the image's.
TEST_F(AvayaRig, EachSocketGetsItsOwnHeaderPageOnlyOnPageZeroOfBlockZero) {
  SetSlots(NineSlots());
  sim::ClearDebugLines();
  BadBlockMgr* m = Make(kAvaya);
  EXPECT_TRUE(sim::DebugContains("m_blocksize = 0x20000\n"));
  const std::vector<u32> bad[4] = {{3}, {}, {5, 17}, {20, 95}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);

  bbmtest::Window w(Geometry::ThisBuild(), 0, 2);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m->PageDataGet(0, 0, mode, data, w.impi);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(data[s], nullptr);
    const std::vector<u8> got(data[s], data[s] + 2112);
    EXPECT_EQ(got, HeaderPage(Header(NineSlots(), bad[s], kBs))) << "socket " << s;
  }
  // The figures of the target's documentation, socket 0 (block 3 bad).
  const u8 magic[8] = {0xAD, 0xF1, 0x05, 0xB0, 0x09, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(data[0], magic, 8), 0);
  EXPECT_EQ(Le32At(data[0] + 8), 0u);
  EXPECT_EQ(Le32At(data[0] + 12), 0x100000u);
  EXPECT_EQ(Le32At(data[0] + 16), 0x160000u);
  EXPECT_EQ(std::string((const char*)data[0] + 20), "boot1");
  for (u32 j = 1; j < 9; ++j) {
    const u8* e = data[0] + 8 + 28 * j;
    EXPECT_EQ(Le32At(e), (10 * j + 1) * kBs) << "entry " << j;
    EXPECT_EQ(Le32At(e + 4), 0x140000u) << "entry " << j;
    EXPECT_EQ(Le32At(e + 8), 0x140000u) << "entry " << j;
  }
  EXPECT_EQ(Le32At(data[1] + 16), 0x140000u);
  EXPECT_EQ(Le32At(data[1] + 8 + 28), 10 * kBs);
  EXPECT_EQ(std::string((const char*)data[0] + 8 + 28 * 8 + 12), "AvayaFS");

  // Other pages of logical block 0, and block 1: the image, for all.
  for (u32 blk : {0u, 1u})
    for (u32 page : {0u, 1u, 63u}) {
      if (blk == 0 && page == 0) continue;
      u8* d[4] = {nullptr, nullptr, nullptr, nullptr};
      m->PageDataGet(blk, page, mode, d, w.impi);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL) << blk << "/" << page;
      EXPECT_EQ(d[0], w.At(blk, page)) << blk << "/" << page;
    }
}

// A new scan rebuilds the headers from the new lists.
TEST_F(AvayaRig, ANewScanRebuildsTheHeaders) {
  SetSlots(NineSlots());
  BadBlockMgr* m = Make(kAvaya);
  const std::vector<u32> first[4] = {{3}, {3}, {3}, {3}};
  ASSERT_EQ(PowerUpSeries(m, first), 0);
  const std::vector<u32> second[4] = {{}, {42}, {}, {9}};
  ASSERT_EQ(PowerUpSeries(m, second), 0);
  bbmtest::Window w(Geometry::ThisBuild(), 0, 1);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m->PageDataGet(0, 0, mode, data, w.impi);
  for (int s = 0; s < 4; ++s)
    EXPECT_EQ(std::vector<u8>(data[s], data[s] + 2112),
              HeaderPage(Header(NineSlots(), second[s], kBs)))
        << "socket " << s;
}

// The program map after Initialize: only each partition's Length blocks and
// block 0 stay selected; the unset slot after the last set one (or slot 16)
// carries the tail to the device end. Blocks past the device are untouched.
struct MapCase {
  const char* name;
  std::vector<Slot> slots;
  std::vector<u32> deselected;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

std::vector<Slot> SixteenSlots() {
  std::vector<Slot> v = NineSlots();
  for (u32 n = 10; n <= 16; ++n) v.push_back({10 * (n - 1), 10 * (n - 1) + 9, 6});
  return v;
}
std::vector<Slot> ShiftedSlots() {
  // Partition 1 from block 4, Length 3: 0..3 left out, then 0 selected again.
  std::vector<Slot> v = NineSlots();
  v[0] = {4, 9, 3};
  return v;
}
std::vector<Slot> TenSlots() {
  std::vector<Slot> v = NineSlots();
  v.push_back({90, 99, 5});
  return v;
}

class AvayaMap : public AvayaRig, public ::testing::WithParamInterface<MapCase> {};

TEST_P(AvayaMap, LeavesOutWhatNoPartitionProgramsAndKeepsBlockZero) {
  const MapCase& c = GetParam();
  SetSlots(c.slots);
  host();  // start the host with the settings, then select everything
  SelectAll();
  Make(kAvaya);
  EXPECT_EQ(Deselected(), c.deselected);
  // One apply per slot, then the one after block 0.
  EXPECT_EQ(host().Applies().size(), 17u);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, AvayaMap,
    ::testing::Values(
        MapCase{"NinePartitions", NineSlots(), Join({8, 9}, Range(90, 1023))},
        MapCase{"TenPartitions", TenSlots(), Join({8, 9}, Range(95, 1023))},
        MapCase{"SixteenPartitions", SixteenSlots(),
                Join(Join({8, 9}, [] {
                       std::vector<u32> v;
                       for (u32 n = 10; n <= 15; ++n)
                         for (u32 b = 10 * (n - 1) + 6; b <= 10 * (n - 1) + 9; ++b) v.push_back(b);
                       return v;
                     }()),
                     Range(156, 1023))},
        MapCase{"FirstPartitionFromBlockFour", ShiftedSlots(),
                Join(Join({1, 2, 3}, Range(7, 9)), Range(90, 1023))}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

// The partition settings are refused before any map edit or allocation,
// naming the first missing or wrong setting in slot order.
struct SettingCase {
  const char* name;
  std::function<void(std::map<std::string, u32>&)> edit;  // on the nine slots' settings
  const char* text;
};
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class AvayaSettings : public AvayaRig, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(AvayaSettings, RefusesBeforeAnyMapEditOrAllocation) {
  const SettingCase& c = GetParam();
  SetSlots(NineSlots());
  c.edit(Config().settings);
  BadBlockMgr* m = Construct(kAvaya, Geometry::ThisBuild());
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_TRUE(host().Applies().empty());
  EXPECT_EQ(host().LiveBlocks(), 0u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

void Drop(std::map<std::string, u32>& s, u32 n, const char* what) { s.erase(SettingName(n, what)); }
void DropSlot(std::map<std::string, u32>& s, u32 n) {
  for (const char* w : {"Start", "End", "Length"}) Drop(s, n, w);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AvayaSettings,
    ::testing::Values(
        SettingCase{"NoSlotAtAll", [](auto& s) { for (u32 n = 1; n <= 9; ++n) DropSlot(s, n); },
                    "Missing parameter: QMP Partition 1 Start"},
        SettingCase{"SlotsOneToEightOnly", [](auto& s) { DropSlot(s, 9); },
                    "Missing parameter: QMP Partition 9 Start"},
        SettingCase{"SlotThreeWithoutEnd", [](auto& s) { Drop(s, 3, "End"); },
                    "Missing parameter: QMP Partition 3 End"},
        SettingCase{"LengthElevenInPartitionOne",
                    [](auto& s) { s[SettingName(1, "Length")] = 11; },
                    "Parameter out of range: QMP Partition 1 Length"},
        SettingCase{"EndBelowStart", [](auto& s) { s[SettingName(4, "End")] = 29; },
                    "Parameter out of range: QMP Partition 4 End"},
        SettingCase{"SlotElevenAfterAnUnsetTen",
                    [](auto& s) {
                      s[SettingName(11, "Start")] = 100;
                      s[SettingName(11, "End")] = 109;
                      s[SettingName(11, "Length")] = 10;
                    },
                    "Missing parameter: QMP Partition 10 Start"},
        SettingCase{"EndOfSlotTenMissing",
                    [](auto& s) { s[SettingName(10, "Start")] = 90; },
                    "Missing parameter: QMP Partition 10 End"},
        // A Length that fills its partition exactly is accepted; the next slot
        // still decides.
        SettingCase{"FullLengthThenMissingEnd",
                    [](auto& s) {
                      s[SettingName(2, "Length")] = 10;
                      Drop(s, 5, "End");
                    },
                    "Missing parameter: QMP Partition 5 End"}),
    [](const ::testing::TestParamInfo<SettingCase>& i) { return std::string(i.param.name); });

// A partition that does not start right after the one before: the two
// event-log lines (0-based slot numbers) and error 40 without text, after
// the map edits but before any allocation.
TEST_F(AvayaRig, APartitionNotContiguousWithTheOneBeforeRaises40) {
  std::vector<Slot> slots = NineSlots();
  slots[1] = {11, 19, 9};
  SetSlots(slots);
  BadBlockMgr* m = Construct(kAvaya, Geometry::ThisBuild());
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, "");
  const std::vector<std::string> log = EventLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
  EXPECT_EQ(log[log.size() - 1], "Partition 1 start 11 not contiguous with Parition 0 end 9\n");
  EXPECT_EQ(host().LiveBlocks(), 0u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// An overlapping partition (Start before the earlier one's programmed end)
// leaves no wrapped range in the map before the contiguity error.
TEST_F(AvayaRig, AnOverlappingPartitionEditsNoBlockOutsideTheGaps) {
  std::vector<Slot> slots = NineSlots();
  slots[1] = {5, 19, 10};
  SetSlots(slots);
  host();
  SelectAll();
  BadBlockMgr* m = Construct(kAvaya, Geometry::ThisBuild());
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 40u);
  // Partition 1's gap (8 .. 4) is empty; partition 2 programs 5..14.
  EXPECT_EQ(Deselected(), Join(Range(15, 19), Range(90, 1023)));
  EXPECT_EQ(Delete(m), 0u);
}

// The n-th host allocation of Initialize refused: 553 with the scheme's
// text; what was taken before is freed by DeleteObj.
TEST_F(AvayaRig, ARefusedAllocationRaisesAndLeavesNothingAfterDeleteObj) {
  SetSlots(NineSlots());
  for (u32 n = 1; n <= 5; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    BadBlockMgr* m = Construct(kAvaya, Geometry::ThisBuild());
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

// The header buffer and four page buffers live from Initialize to DeleteObj;
// a second Initialize takes nothing more; the destructor's trace.
TEST_F(AvayaRig, TakesFiveBuffersOnceAndFreesThemInTheDestructor) {
  SetSlots(NineSlots());
  BadBlockMgr* m = Make(kAvaya);
  EXPECT_EQ(host().LiveBlocks(), 5u);
  EXPECT_EQ(host().LiveBytes(), 1812u + 4u * (2112u + 100u));
  m->Initialize();
  EXPECT_EQ(host().LiveBlocks(), 5u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_TRUE(sim::DebugContains("BBMgr_Skip: dtor\n"));
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

// Counts: the skip's, min(image, device less the allowed bad blocks).
TEST_F(AvayaRig, CountsTheImageUpToTheUsableBlocks) {
  SetSlots(NineSlots());
  Geometry g = Geometry::ThisBuild();
  g.img_blocks = 100;
  BadBlockMgr* m = Make(kAvaya, g);
  EXPECT_EQ(m->NumBlocksProgGet(), 100u);
  EXPECT_EQ(m->NumBlocksReadGet(), 100u);
  BadBlockMgr* whole = Make(kAvaya, Geometry::ThisBuild());
  EXPECT_EQ(whole->NumBlocksProgGet(), 1004u);
}

// A page too small for the four coded quarters is refused before anything
// is edited or taken; the bus width does not matter, the bytes do.
TEST_F(AvayaRig, RefusesAPageTooSmallForTheCodedQuarters) {
  SetSlots(NineSlots());
  BadBlockMgr* small = Construct(kAvaya, Geometry::With(1024, 32, 512, 16, 8, 20));
  Raised r = Catch([&] { small->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_EQ(host().LiveBlocks(), 0u);
  EXPECT_EQ(Delete(small), 0u);
  EXPECT_FALSE(Catch([&] { Make(kAvaya, Geometry::Wide16()); }).raised);
}

// An End whose block the skip pushes past the device: error 40 at the scan,
// in the skip's name.
TEST_F(AvayaRig, AnEndPushedPastTheDeviceRaises40AtTheScan) {
  std::vector<Slot> slots = NineSlots();
  slots[8] = {80, 1023, 10};
  SetSlots(slots);
  BadBlockMgr* m = Make(kAvaya);
  const std::vector<u32> bad[4] = {{}, {500}, {}, {}};
  Raised r = Catch([&] { PowerUpSeries(m, bad); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 40u);
}


// ---- whole jobs on the simulated programmer ----

// Four sockets of this build's device on the bench's standard FPGA, the
// nine partitions, maps narrowed to blocks 0..20 (the scheme also leaves 8
// and 9 out): erase, program and verify of logical 0..20.
class AvayaJob : public enginetest::JobTest {
 protected:
  static constexpr u32 kWindow = 21;
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kAvaya);
    const std::vector<Slot> slots = NineSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
      Set(SettingName((u32)i + 1, "Start"), slots[i].start);
      Set(SettingName((u32)i + 1, "End"), slots[i].end);
      Set(SettingName((u32)i + 1, "Length"), slots[i].length);
    }
    NarrowMaps(0, kWindow);
  }

  std::vector<u8> Page0(const std::vector<u32>& bad) {
    return HeaderPage(Header(NineSlots(), bad, kBs));
  }
  // The layout a socket with the bad blocks bad must hold: logical 0's
  // page 0 is the header page, logical 8 and 9 are never programmed.
  Layout Expected(const std::vector<u32>& bad) {
    Layout l;
    std::map<u32, std::vector<u8>> first = {{0, Page0(bad)}};
    for (u32 p = 1; p < Pages(); ++p) first[p] = ImagePage(0, p);
    l[SkipPhys(bad, 0)] = Pages(first);
    for (u32 b = 1; b < kWindow; ++b)
      l[SkipPhys(bad, b)] = b == 8 || b == 9 ? Nothing() : Img(b);
    return l;
  }
  std::function<std::vector<u8>(u32, u32)> Want(const std::vector<u32>& bad) {
    return [this, bad](u32 b, u32 p) {
      if (b == 0 && p == 0) return Page0(bad);
      if (b == 8 || b == 9) return std::vector<u8>(PageBytes(), 0xFF);
      return ImagePage(b, p);
    };
  }
};

// Socket 0 with block 3 marked: its header page moves every later entry by
// a block, the others count from block 10; the verify passes and a Read
// gives the image back, page 0 of block 0 as each socket's header page and
// the left-out blocks erased.
TEST_F(AvayaJob, LaysOutThePartitionsWithEachSocketsHeaderPage) {
  MarkFully(0, 3);
  MakeImage(kWindow + 1);
  sim::ClearDebugLines();
  PoweredJob();
  EXPECT_TRUE(sim::DebugContains("m_blocksize = 0x20000\n"));
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 0));
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 8));
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 9));
  EraseProgramVerify(kWindow);
  EXPECT_TRUE(FailReports().empty());

  const std::vector<u32> bad0 = {3};
  Layout s0 = Expected(bad0);
  ASSERT_EQ(s0.count(9), 1u);  // phys 9, 10 carry logical 8, 9: unprogrammed
  EXPECT_TRUE(HoldsLayout(0, s0));
  for (int d = 1; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Expected({})));
  // The header page's own bytes, socket 0: header, then 0xFF up to the
  // spare, spare 1..2 = 85 19, and 0xFF between the four codes.
  const std::vector<u8> got = DevicePage(0, 0, 0);
  ASSERT_EQ(got.size(), 2112u);
  EXPECT_EQ(Le32At(got.data() + 16), 0x160000u);
  for (u32 i = 428; i < 2048; ++i) ASSERT_EQ(got[i], 0xFF) << "byte " << i;
  EXPECT_EQ(got[2048], 0xFF);
  EXPECT_EQ(got[2049], 0x85);
  EXPECT_EQ(got[2050], 0x19);
  for (u32 i = 0; i < 64; ++i) {
    const bool code = i % 16 >= 3 && i % 16 <= 15;
    if (i != 1 && i != 2 && !code) {
      EXPECT_EQ(got[2048 + i], 0xFF) << "spare byte " << i;
    }
  }
  const std::vector<u8> dut1 = DevicePage(1, 0, 0);
  EXPECT_EQ(Le32At(dut1.data() + 16), 0x140000u);
  EXPECT_EQ(Le32At(dut1.data() + 8 + 28), 10 * kBs);

  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(ReadsBack(d, 0, kWindow, Want(d == 0 ? bad0 : std::vector<u32>{})))
        << "DUT " << d + 1;
}

// The fully marked preset on four sockets: each holds the layout of its own
// bad blocks, and after PowerDown and destruction nothing is left in the
// pool or in the host's list of live blocks.
TEST_F(AvayaJob, FourMarkedSocketsHoldTheirOwnLayoutsAndLeaveNoMemory) {
  UseMarkedPreset();
  MakeImage(kWindow + 2);
  PoweredJob();
  for (int d = 0; d < 4; ++d) {
    std::vector<u32> want = MarkedBlocks(d);
    EXPECT_EQ(Listed(d), want) << "DUT " << d + 1;
  }
  EraseProgramVerify(kWindow);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Expected(MarkedBlocks(d)))) << "DUT " << d + 1;
  ASSERT_TRUE(PowerDown().ok());
  Destroy();
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(host().LiveBlocks(), 0u);
}
}  // namespace
}  // namespace avayatest
