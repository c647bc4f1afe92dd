// The mixed MM2012 scheme (0x11F) on the rig: refused layouts and settings,
// host memory, the block maps and their fits, the boot-loader headers, the
// information page and the page requests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_Mixed_MM2012.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reserved/Mm2012Layout.h"

namespace bbmtest {
namespace {

using mm2012test::Le;

// The object has to fit the pool's heap, so a class that outgrows it stops the build here instead
// of failing in a test.
static_assert(sizeof(BBMgr_Mixed_MM2012) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0x11F;
// Raised errors are compared with this string exactly, backslashes included.
const char* const kFile = "..\\BBMgr_Mixed_MM2012.cpp";
using mm2012test::Name;
using mm2012test::Put;
using mm2012test::Settings;

// Shared steps for the scheme's tests: settings go in first, then the manager is made, then
// PowerUpSeries feeds it each socket's bad blocks, and only after that are translations and pages
// checked.
class Mm2012Test : public BbmTest {
 protected:
  // Writes just the entries present in the map. An entry erased from the map is simply not set,
  // which is how the missing-parameter cases work.
  void Write(const Settings& s) {
    for (const auto& kv : s) Set(kv.first, kv.second);
  }
  // The order matters: Initialize reads the settings, so they have to be written before the
  // manager is made.
  BadBlockMgr* MakeWith(const Settings& s) {
    Write(s);
    return Make(kId);
  }
  static std::vector<u8> Bytes(const u8* p, size_t at, size_t n) {
    return std::vector<u8>(p + at, p + at + n);
  }
  // Returns one physical block per socket, indexed by socket, and reports a raised error as a test
  // failure that names the logical block.
  static std::vector<u32> Phys(BadBlockMgr* m, u32 logical) {
    Placed p = Translate(m, logical);
    EXPECT_FALSE(p.error.raised) << "block " << logical << ": " << p.error.text;
    return std::vector<u32>(p.phys, p.phys + 4);
  }
  // The information page of each socket, as block 0's last page delivers it.
  std::vector<std::vector<u8>> InfoPages(BadBlockMgr* m) {
    // Callers run PowerUpSeries first, because the page holds the RAW and RSC starts found for
    // each socket. The bytes are copied out, so a test can still compare them with a page
    // delivered later.
    Window w(Geometry::ThisBuild(), 0, 1);
    Delivered d = PageData(m, w, 0, kPages - 1);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    std::vector<std::vector<u8>> out;
    for (int s = 0; s < 4; ++s) out.push_back(Bytes(d.data[s], 0, kPageBytes));
    return out;
  }
};

// ---- settings ----

struct RefusalCase {
  const char* name;
  // Applied to a fresh copy of layout L, so each case differs from a valid layout only by its own
  // edit.
  std::function<void(Settings&)> edit;
  const char* text;
  Geometry g = Geometry::ThisBuild();
};
// Lets gtest print a case by its name instead of dumping the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Mm2012Refusal : public Mm2012Test, public ::testing::WithParamInterface<RefusalCase> {};

// Construct and Initialize are called apart so that m is still at hand after the raise and can be
// deleted. The empty FlagCalls list shows that the refusal comes before any block is selected or
// deselected.
TEST_P(Mm2012Refusal, RaisesItsTextBeforeAnyMapAndLeavesNothing) {
  const RefusalCase& c = GetParam();
  Settings s = mm2012test::LayoutL();
  c.edit(s);
  Write(s);
  BadBlockMgr* m = Construct(kId, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_TRUE(FlagCalls().empty());
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// The lambda captures the name by value because it runs long after this function has returned.
auto Erase(const std::string& name) {
  return [name](Settings& s) { s.erase(name); };
}
auto Start(u32 n, u32 blk) {
  return [n, blk](Settings& s) { s[Name(n, "StartBlk")] = blk; };
}

// The device has 1024 blocks. A start of 1025 is over the size by itself, while the window cases
// start inside and run out: RAW takes three blocks, so 1022 would need 1022..1024, and RSC takes
// 25, so 1000 would need 1000..1024. The last valid block is 1023.
INSTANTIATE_TEST_SUITE_P(
    Initialize, Mm2012Refusal,
    ::testing::Values(
        RefusalCase{"NoAttribute1", Erase(Name(1, "Attribute")),
                    "Missing parameter: MM2012 Partition 1 Attribute"},
        // Every attribute is read, also after the terminator.
        RefusalCase{"NoAttribute256", Erase(Name(256, "Attribute")),
                    "Missing parameter: MM2012 Partition 256 Attribute"},
        RefusalCase{"NoRawStart", Erase(Name(4, "StartBlk")),
                    "Missing parameter: MM2012 Partition 4 StartBlk"},
        RefusalCase{"NoRscStartPage", Erase(Name(5, "StartPage")),
                    "Missing parameter: MM2012 Partition 5 StartPage"},
        RefusalCase{"NoDspSize", Erase(Name(7, "SizeByte")),
                    "Missing parameter: MM2012 Partition 7 SizeByte"},
        RefusalCase{"NoCompanionSize", Erase(Name(6, "SizeByte")),
                    "Missing parameter: MM2012 Partition 6 SizeByte"},
        RefusalCase{"NoChecksum", Erase("ARMDSP Checksum 0 "),
                    "Missing parameter: ARMDSP Checksum 0 "},
        RefusalCase{"CopyPastDevice", Start(2, 1025), "Partition start block over the device size\n"},
        RefusalCase{"RawPastDevice", Start(4, 1025),
                    "Partition RAW start block over the device size\n"},
        RefusalCase{"RscPastDevice", Start(5, 1025),
                    "Partition RSC start block over the device size\n"},
        RefusalCase{"DspPastDevice", Start(7, 1025), "Partition start block over the device size\n"},
        RefusalCase{"DspCompanionPastDevice", Start(8, 1025),
                    "Partition start block over the device size\n"},
        // Windows that would pass the device end.
        RefusalCase{"RawWindowPastEnd", Start(4, 1022),
                    "Partition RAW start block over the device size\n"},
        RefusalCase{"RscWindowPastEnd", Start(5, 1000),
                    "Partition RSC start block over the device size\n"},
        RefusalCase{"DspWindowPastEnd", Start(7, 950),
                    "Partition start block over the device size\n"},
        // Layout rules.
        RefusalCase{"RscInstanceGap", [](Settings& s) { s[Name(5, "Attribute")] = 0x41000000; },
                    "Parameter out of range: MM2012 Partition 5 Attribute"},
        RefusalCase{"RepeatedCopy", [](Settings& s) { Put(s, 9, 0x21000000, 2, 0, 1); },
                    "Parameter out of range: MM2012 Partition 9 Attribute"},
        RefusalCase{"FourthCopy", [](Settings& s) { Put(s, 9, 0x23000000, 4, 0, 1); },
                    "Parameter out of range: MM2012 Partition 9 Attribute"},
        RefusalCase{"SecondRaw", [](Settings& s) { Put(s, 9, 0x30000000, 20); },
                    "Parameter out of range: MM2012 Partition 9 Attribute"},
        RefusalCase{"CompanionWithoutDsp", [](Settings& s) { Put(s, 9, 0xB1000000, 300, 0, 1); },
                    "Parameter out of range: MM2012 Partition 9 Attribute"},
        RefusalCase{"ThirdDsp",
                    [](Settings& s) {
                      // Partitions 9 and 10 form a complete second instance, which is accepted.
                      // The refusal therefore has to name partition 11, the first entry of a third
                      // instance.
                      Put(s, 9, 0xA1000000, 300, 0, 1);
                      Put(s, 10, 0xB1000000, 310, 0, 1);
                      Put(s, 11, 0xA2000000, 400, 0, 1);
                      Put(s, 12, 0xB2000000, 410, 0, 1);
                    },
                    "Parameter out of range: MM2012 Partition 11 Attribute"},
        RefusalCase{"NoRaw", [](Settings& s) { s[Name(4, "Attribute")] = 0x12000000; },
                    "Missing parameter: MM2012 partition of kind 0x30"},
        RefusalCase{"NoDspCompanion", [](Settings& s) { s[Name(8, "Attribute")] = 0xFFFFFFFF; },
                    "Missing parameter: MM2012 partition of kind 0xB0"},
        // The terminator ends the partitions: the copy after it is not one.
        RefusalCase{"CopyAfterTerminator",
                    [](Settings& s) {
                      // Ending the list at partition 3 also cuts off the RAW partition at 4, yet
                      // the expected text names kind 0x22, so a missing copy is reported ahead of
                      // a missing RAW.
                      s[Name(3, "Attribute")] = 0xFFFFFFFF;
                      s[Name(9, "Attribute")] = 0x22000000;
                    },
                    "Missing parameter: MM2012 partition of kind 0x22"},
        // Devices and the reserved count.
        RefusalCase{"SmallMainArea", [](Settings&) {},
                    "Only Large page devices supportted by this BBM now",
                    Geometry::With(1024, 64, 512, 64, 8, 20)},
        RefusalCase{"SmallSpare", [](Settings&) {},
                    "Only Large page devices supportted by this BBM now",
                    Geometry::With(1024, 64, 2048, 16, 8, 20)},
        RefusalCase{"NoCount", Erase("MON: Number of Reserved blocks"),
                    "Missed Special Feature 'MON: Number of Reserved blocks'"},
        RefusalCase{"CountPastDevice",
                    [](Settings& s) { s["MON: Number of Reserved blocks"] = 1025; },
                    "the value of 'MON: Number of Reserved blocks' is over range!"},
        RefusalCase{"CountPastMain", [](Settings& s) { s["MON: Number of Reserved blocks"] = 511; },
                    "No Enough space for the BB table"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// An RSC partition listed after the first terminator is not read; starts at
// the device end pass; the last n blocks leave the program map.
TEST_F(Mm2012Test, IgnoresPartitionsAfterTheTerminatorAndDeselectsTheReservedBlocks) {
  Settings s = mm2012test::LayoutL();
  // Partition 9 is the terminator. Were partition 10 still evaluated, its absent StartBlk would
  // raise a missing-parameter error and MakeWith would not complete.
  s[Name(10, "Attribute")] = 0x41000000;  // no settings of its own
  // 1024 equals the block count and is accepted as a start; the refusal cases show that 1025 is
  // not.
  s[Name(5, "StartBlk")] = 1024;
  // Cleared before the manager is made, so the line found below comes from this Initialize.
  sim::ClearDebugLines();
  BadBlockMgr* m = MakeWith(s);
  EXPECT_TRUE(sim::DebugContains("Number of Reserved blocks=#16\n"));
  // 1024 blocks less the 16 reserved ones leaves 1008, numbered 0..1007.
  EXPECT_EQ(m->NumBlocksProgGet(), 1008u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1008u);
  EXPECT_TRUE(m->BBMDisturbBlankCheck());
  // The range straddles the border: 1000..1007 stay selected and 1008..1023 do not.
  for (u32 b = 1000; b < 1024; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 1008) << "block " << b;
  // The whole deselection goes to the host under a single apply, not one for each block.
  ASSERT_EQ(host().Applies().size(), 1u);
  EXPECT_EQ(host().Applies()[0], 16u);
}

// ---- host memory ----

TEST_F(Mm2012Test, RefusedAllocationsRaiseAndLeaveNothing) {
  // A first run without refusals counts the host allocations; the loop then repeats Initialize
  // once for each of them, refusing the n-th. This way each allocation's failure path is taken
  // once, without the test knowing what the allocations are for.
  Write(mm2012test::LayoutL());
  Stop();
  BadBlockMgr* full = Make(kId);
  const u32 calls = host().AllocCalls();
  // Guards the loop below: with a count of zero it would not run at all and the test would pass
  // without checking anything.
  EXPECT_GE(calls, 20u);
  EXPECT_EQ(Delete(full), 0u);
  EXPECT_TRUE(host().Leaks().empty());
  for (u32 n = 1; n <= calls; ++n) {
    Config().alloc_fail_at = n;
    Stop();
    BadBlockMgr* m = Construct(kId, Geometry::ThisBuild());
    Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(r.code, 553u) << n;
    EXPECT_EQ(r.file, kFile) << n;
    EXPECT_EQ(r.text, "No Enough memory allocated") << n;
    // When the n-th allocation is refused, the n - 1 before it are still held. Releasing them is
    // left to Delete, which the leak check after it confirms.
    EXPECT_EQ(host().LiveBlocks(), n - 1) << n;
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), 0) << n;
    EXPECT_TRUE(host().Leaks().empty()) << n;
  }
}

// ---- block maps and fits ----

// RAW at 10: bad 11 moves the window to 12..14, bad 13 then to 14..16; the
// logical RAW block is selected, not the window's start.
TEST_F(Mm2012Test, MovesTheRawWindowPastBadBlocksPerSocket) {
  // The window needs three good blocks in a row, and a bad one restarts the search just behind it.
  // Socket 2 tries 10..12, meets 11, tries 12..14, meets 13 and settles on 14..16. Socket 3's bad
  // blocks lie outside the window and leave it at 10.
  BadBlockMgr* m = MakeWith(mm2012test::LayoutL());
  const std::vector<u32> bad[4] = {{}, {11}, {11, 13}, {50, 2}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(m, 10), (std::vector<u32>{10, 12, 14, 10}));
  EXPECT_EQ(Phys(m, 11), (std::vector<u32>{11, 13, 15, 11}));
  EXPECT_EQ(Phys(m, 12), (std::vector<u32>{12, 14, 16, 12}));
  // Outside every window a block keeps its number, bad or not; a bad copy
  // block has none.
  EXPECT_EQ(Phys(m, 50), (std::vector<u32>{50, 50, 50, 50}));
  // 0xFFFFFFFF stands for no physical block. Copies are not moved: a bad one is dropped on that
  // socket, and the other sockets keep theirs.
  EXPECT_EQ(Phys(m, 2), (std::vector<u32>{2, 2, 2, 0xFFFFFFFF}));
  bool raw_selected = false;
  // Only calls that switch a block on count here. They may name block 0 or logical block 10, but
  // not 12 or 14, where the window went on sockets 1 and 2.
  for (const FlagCall& f : FlagCalls()) {
    if (f.apply || !f.on) continue;
    EXPECT_TRUE(f.block == 0 || f.block == 10) << f.block;
    raw_selected |= f.block == 10;
  }
  EXPECT_TRUE(raw_selected);
  EXPECT_TRUE(FlagCalls().back().apply);
  const auto pages = InfoPages(m);
  // The page holds the first and the last block of the moved window, so a start of 14 is stored
  // with an end of 16.
  const std::vector<u8> raw[4] = {Le({10, 12}), Le({12, 14}), Le({14, 16}), Le({10, 12})};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Bytes(pages[s].data(), 400, 8), raw[s]) << s;
}

struct FitCase {
  const char* name;
  std::function<void(Settings&)> edit;
  // Kept within the limit of 16: a socket over it is refused with a straight map, and the map
  // errors tested here would not be raised.
  std::vector<u32> bad;  // on socket 1
  const char* trace;     // null: none expected
  const char* text;      // null: fits
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class Mm2012Fit : public Mm2012Test, public ::testing::WithParamInterface<FitCase> {};

TEST_P(Mm2012Fit, FitsOrEndsTheJob) {
  const FitCase& c = GetParam();
  Settings s = mm2012test::LayoutL();
  c.edit(s);
  BadBlockMgr* m = MakeWith(s);
  // Cleared after the manager is made, so that a trace is counted from the power-up alone.
  sim::ClearDebugLines();
  const std::vector<u32> bad[4] = {{}, c.bad, {}, {}};
  // Starts at -1 so that a raise before the assignment cannot pass for a result of 0.
  int result = -1;
  Raised r = Catch([&] { result = PowerUpSeries(m, bad); });
  if (c.trace != nullptr) {
    EXPECT_EQ(kit::TraceCount(c.trace), 1u);
  }
  if (c.text == nullptr) {
    EXPECT_FALSE(r.raised) << r.text;
    EXPECT_EQ(result, 0);
  } else {
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, c.text);
  }
}

const char* const kRscFull = "Too many bad blocks in RSC Partition\n";
const char* const kDspFull = "Too many bad blocks in ARM DSP instance 0 Partition\n";
// With the RSC at 20, bad blocks 11, 14 and 17 push RAW through 12..14 and 15..17 to 18..20, whose
// end touches block 20. Without 17 it stays at 15..17 and fits.
auto RscAt20 = [](Settings& s) { s[Name(5, "StartBlk")] = 20; };
// 1280 pages at 100: end block 120.
auto Rsc1280 = [](Settings& s) { s[Name(5, "SizeByte")] = 1280 * 2048; };
// The companion of DSP 0 at 274, one block: end block 275.
auto Dsp275 = [](Settings& s) { s[Name(8, "StartBlk")] = 274; };

// The end block, one past the data, must itself land inside the window. For the RSC window
// 100..124, 1280 pages of 64 to a block give end block 120: four bad blocks move it to 124, which
// fits, and five to 125, which does not. 1600 pages give 125 at once, so that case fails without a
// bad block. For DSP 0, end block 275 moves to 279 with four and 280 with five.
INSTANTIATE_TEST_SUITE_P(
    Maps, Mm2012Fit,
    ::testing::Values(
        FitCase{"RawReachesRsc", RscAt20, {11, 14, 17}, "m_endRaw[socket]=20,m_dwRSCStartBlk[0]=20",
                "Too many bad blocks in RAW Persitence Partition\n"},
        FitCase{"RawBelowRsc", RscAt20, {11, 14}, nullptr, nullptr},
        FitCase{"RscFits", Rsc1280, {101, 102, 103, 104}, nullptr, nullptr},
        FitCase{"RscFull", Rsc1280, {101, 102, 103, 104, 105},
                "m_dwRSCEndBlk[0] = 120, m_dwBlockMap[socket] = 125\n", kRscFull},
        // An end block past the window fails without a map read.
        FitCase{"RscEndPastWindow", [](Settings& s) { s[Name(5, "SizeByte")] = 1600 * 2048; }, {},
                nullptr, kRscFull},
        FitCase{"DspFits", Dsp275, {201, 202, 203, 204}, nullptr, nullptr},
        FitCase{"DspFull", Dsp275, {201, 202, 203, 204, 205}, nullptr, kDspFull},
        FitCase{"DspCompanionPastWindow", [](Settings& s) { s[Name(8, "StartBlk")] = 279; }, {},
                nullptr, kDspFull}),
    [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST_F(Mm2012Test, AWalkPastTheDeviceEndRaises40) {
  Settings s = mm2012test::LayoutL();
  // 999 is the last start whose 25-block window, 999..1023, still fits the device, so Initialize
  // accepts it.
  s[Name(5, "StartBlk")] = 999;
  // One page of data keeps the end block at 1000, well within the window, so the error cannot come
  // from the fit check.
  s[Name(5, "SizeByte")] = 2048;
  BadBlockMgr* m = MakeWith(s);
  std::vector<u32> many;
  // These 14 bad blocks are under the limit of 16, so the socket is not refused. They leave
  // 999..1009 good, 11 blocks for 25 logical ones, and the search for the twelfth runs past block
  // 1023.
  for (u32 b = 1010; b < 1024; ++b) many.push_back(b);
  const std::vector<u32> bad[4] = {{}, many, {}, {}};
  Raised r = Catch([&] { PowerUpSeries(m, bad); });
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, kFile);
}

// Blocks 1..3 bad on socket 1, and 17 bad blocks (11, 14 and 17 among
// them, with the RSC at 20) on socket 2: both refused, neither raises a
// map error, both keep their own numbers; the others are mapped.
TEST_F(Mm2012Test, RefusedSocketsKeepAStraightMapAndStopNothing) {
  Settings s = mm2012test::LayoutL();
  s[Name(5, "StartBlk")] = 20;
  BadBlockMgr* m = MakeWith(s);
  // Three plus fourteen makes 17, one over the limit. The same 11, 14 and 17 raise a RAW error on
  // an accepted socket, so the absence of a raise below shows that a refused socket skips the
  // mapping.
  std::vector<u32> seventeen = {11, 14, 17};
  for (u32 b = 500; b < 514; ++b) seventeen.push_back(b);
  const std::vector<u32> bad[4] = {{}, {1, 2, 3}, seventeen, {11}};
  int result = -1;
  Raised r = Catch([&] { result = PowerUpSeries(m, bad); });
  ASSERT_FALSE(r.raised) << r.text;
  EXPECT_EQ(result, 0);
  const std::vector<std::string> log = EventLog();
  // Has to stop the test when it fails, because the next check steps back two entries from the end
  // of the log.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{
                "All three bootloader block are bad. Bad device \n",
                "Found too many bad blocks: 17, on DUT2, max allowed is 16 \n"}));
  ASSERT_EQ(Fails().size(), 2u);
  // The mask has one bit per socket: 0x02 is socket 1 and 0x04 is socket 2.
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[1].mask, 0x04);
  for (const FailCall& f : Fails()) {
    EXPECT_EQ(f.op, (int)AlgorithmTypes::READ);
    EXPECT_EQ(f.addr, 0u);
    EXPECT_EQ(f.value, 1u);
  }
  // Socket 2 keeps 10 although 11 is bad, while socket 3, accepted with the same bad block, moves
  // to 12.
  EXPECT_EQ(Phys(m, 10), (std::vector<u32>{10, 10, 10, 12}));
  // Block 2 is bad on socket 1 and still translates to 2, unlike on an accepted socket, where a
  // bad copy has no physical block.
  EXPECT_EQ(Phys(m, 2), (std::vector<u32>{2, 2, 2, 2}));
}

// ---- headers and pages ----

TEST_F(Mm2012Test, BuildsTheHeaderOfEachVersion) {
  // The header words of version 0. Word 1 follows the StartBootAddr setting and word 3 is
  // overwritten for each copy; the table below lists index and value of the words in which
  // versions 1 and 2 differ.
  const u32 common[20] = {0xA1ACED00, 0x1234, 3, 0, 1, 0x40900000, 0x12345678, 0xA1ACEDEF,
                          0x0104886C, 0x700, 0x00800000, 0x80, 0x12923252, 0xA0006,
                          0x1F20011F, 0x02F25F13, 0xC621, 0x759, 0x10912A0A, 0x90005};
  const std::vector<std::pair<u32, u32>> changed[3] = {
      {},
      {{14, 0x1F300016}, {15, 0x03F27F13}, {16, 0x1C621}, {17, 0x7DF}},
      {{8, 0x01080840}, {9, 0x200}, {14, 0x1F200119}, {15, 0x02F24F22}, {18, 0x0A492189},
       {19, 0x70004}}};
  for (u32 v = 0; v < 3; ++v) {
    Stop();
    Settings s = mm2012test::LayoutL();
    s["bootHeaderVersion"] = v;
    s["StartBootAddr"] = 0x1234;
    BadBlockMgr* m = MakeWith(s);
    const std::vector<u32> bad[4] = {{}, {2}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    Window w(Geometry::ThisBuild(), 0, 4);
    for (u32 copy = 0; copy < 3; ++copy) {
      u32 words[20];
      std::copy(common, common + 20, words);
      // The one word that differs between the copies: 1, 2 and 3 for the copies in blocks 1, 2 and
      // 3.
      words[3] = copy + 1;
      for (const auto& c : changed[v]) words[c.first] = c.second;
      std::vector<u8> want(kPageBytes, 0xFF);
      // 128 words fill the first 512 bytes: 20 header words in 80 bytes, little-endian, then 432
      // zero bytes. The rest of the page keeps the 0xFF it was created with.
      for (u32 i = 0; i < 128; ++i)
        for (int b = 0; b < 4; ++b) want[4 * i + b] = i < 20 ? (u8)(words[i] >> (8 * b)) : 0;
      Delivered d = PageData(m, w, copy + 1, 0);
      ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      for (int sk = 0; sk < 4; ++sk) {
        // Block 2 is bad on socket 1, so that socket gets a null pointer for this copy while the
        // others still receive their header.
        if (sk == 1 && copy == 1) {
          EXPECT_EQ(d.data[sk], nullptr);
          continue;
        }
        ASSERT_NE(d.data[sk], nullptr);
        EXPECT_EQ(Bytes(d.data[sk], 0, kPageBytes), want) << "v" << v << " copy " << copy;
      }
      // Page p carries the image's page p - 1.
      Delivered later = PageData(m, w, copy + 1, 5);
      // The header takes page 0 and shifts the image by one, so page 5 delivers image page 4.
      // Comparing pointers shows that the page comes straight from the window and is not a copy.
      EXPECT_EQ(later.data[0], w.At(copy + 1, 4));
    }
  }
  Stop();
  Settings s = mm2012test::LayoutL();
  // Versions 0 to 2 exist. A wrong version passes Initialize, outside the Catch, and is raised
  // only at power-up.
  s["bootHeaderVersion"] = 3;
  BadBlockMgr* m = MakeWith(s);
  const std::vector<u32> none[4];
  Raised r = Catch([&] { PowerUpSeries(m, none); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Not valid bootloader header version \n");
}

// The information page of layout L, bad blocks 100..102 on socket 3 (the RSC
// start moves to 103), and the page rules of blocks 0, R and the windows.
TEST_F(Mm2012Test, WritesTheInformationPageAndServesThePageRules) {
  BadBlockMgr* m = MakeWith(mm2012test::LayoutL());
  const std::vector<u32> bad[4] = {{}, {}, {}, {100, 101, 102}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  // Bad blocks are skipped one at a time, so the three at the start shift the whole partition by
  // three. Logical 124 lands on 127, past the logical window, which is allowed: the data is three
  // blocks long and its end block 103 moves only to 106.
  EXPECT_EQ(Phys(m, 100), (std::vector<u32>{100, 100, 100, 103}));
  EXPECT_EQ(Phys(m, 124), (std::vector<u32>{124, 124, 124, 127}));
  const auto pages = InfoPages(m);
  for (int s = 0; s < 4; ++s) {
    std::vector<u8> want(kPageBytes, 0xFF);
    auto put = [&](size_t at, const std::vector<u8>& v) {
      std::copy(v.begin(), v.end(), want.begin() + at);
    };
    // Sizes appear both as pages and as bytes: 64 pages of 2048 bytes are 0x20000, and the 192
    // pages in the RSC record below are 393216.
    put(0, Le({200, 64, 0x20000, 0x12345678}));
    put(100, Le({240, 0, 64, 0x20000, 1, 1}));
    put(400, Le({10, 12, 280, 1023, 1}));
    // 0x123456 is the partition's attribute 0x40123456 without its top byte. The start is the
    // physical one, 103 on socket 3, although the setting says 100.
    put(420, Le({0x123456, 130, 5, 4096, s == 3 ? 103u : 100u, 0, 192, 393216}));
    put(2044, {0x34, 0x12, 0x55, 0xAA});
    EXPECT_EQ(pages[s], want) << "socket " << s;
  }
  Window w(Geometry::ThisBuild(), 0, 1), raw(Geometry::ThisBuild(), 10, 1),
      edge(Geometry::ThisBuild(), 125, 1);
  // A null pointer means that the scheme has no data for the page; in block 0 only the last page
  // carries any.
  Delivered d = PageData(m, w, 0, 0);
  EXPECT_EQ(d.data[0], nullptr);
  // Page 0 of the RAW block repeats the information page of block 0, socket by socket; the block's
  // later pages have no data.
  d = PageData(m, raw, 10, 0);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(Bytes(d.data[2], 0, kPageBytes), pages[2]);
  d = PageData(m, raw, 10, 1);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], nullptr);
  d = PageData(m, edge, 125, 3);  // the RSC window's rule includes both ends
  EXPECT_EQ(d.data[0], edge.At(125, 3));
  // 1008 is the first of the 16 reserved blocks and so the first one refused. Below, kPages is
  // likewise one past the last page.
  Raised r = Catch([&] { PageData(m, w, 1008, 0); });
  EXPECT_EQ(r.code, 40u);
  r = Catch([&] { PageData(m, w, 5, kPages); });
  EXPECT_EQ(r.code, 40u);
}

// A 16-bit bus takes the same bytes: no pair is exchanged.
TEST_F(Mm2012Test, WritesTheSameBytesOnASixteenBitBus) {
  Write(mm2012test::LayoutL());
  const Geometry g = Geometry::Wide16();
  // Calls Make directly because MakeWith has no way to pass another geometry.
  BadBlockMgr* m = Make(kId, g);
  const std::vector<u32> none[4];
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  Window w(g, 0, 2);
  Delivered info = PageData(m, w, 0, g.pages - 1);
  Delivered head = PageData(m, w, 1, 0);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(Bytes(info.data[s], 400, 8), Le({10, 12})) << s;
    EXPECT_EQ(Bytes(info.data[s], 2044, 4), (std::vector<u8>{0x34, 0x12, 0x55, 0xAA})) << s;
    // The second word is 0 here because this test does not set StartBootAddr.
    EXPECT_EQ(Bytes(head.data[s], 0, 8), Le({0xA1ACED00, 0})) << s;
  }
}

// Initialize again: nothing more is taken from the host, and the scheme
// still builds its pages.
TEST_F(Mm2012Test, ASecondInitializeTakesNothingNew) {
  BadBlockMgr* m = MakeWith(mm2012test::LayoutL());
  // Taken after the first Initialize, so any further allocation by the second one shows up as a
  // difference.
  const u32 allocs = host().AllocCalls();
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_FALSE(r.raised) << r.text;
  EXPECT_EQ(host().AllocCalls(), allocs);
  const std::vector<u32> bad[4] = {{}, {}, {11}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const auto pages = InfoPages(m);
  EXPECT_EQ(Bytes(pages[2].data(), 400, 8), Le({12, 14}));
  // Buffers replaced by the second Initialize without being released would show up as leaks after
  // this.
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_TRUE(host().Leaks().empty());
}

// An RSC start at the device end: traced, nothing mapped, and the start
// itself in the record.
TEST_F(Mm2012Test, AnRscAtTheDeviceEndIsNotMapped) {
  Settings s = mm2012test::LayoutL();
  // The highest start that is accepted; no block of the device lies at or behind it.
  s[Name(5, "StartBlk")] = 1024;
  BadBlockMgr* m = MakeWith(s);
  sim::ClearDebugLines();
  const std::vector<u32> bad[4] = {{}, {100}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  // Once for each of the four sockets, not once per power-up.
  EXPECT_EQ(kit::TraceCount("Not Flash RSC data!!!!\n"), 4u);
  // With no RSC window over it, block 100 keeps its number even on socket 1, where it is bad.
  EXPECT_EQ(Phys(m, 100), (std::vector<u32>{100, 100, 100, 100}));
  const auto pages = InfoPages(m);
  // The RSC record begins at byte 420 and its start is the fifth word, 420 + 4 * 4 = 436.
  for (int sk = 0; sk < 4; ++sk)
    EXPECT_EQ(Bytes(pages[sk].data(), 436, 4), Le({1024})) << sk;
}

}  // namespace
}  // namespace bbmtest
