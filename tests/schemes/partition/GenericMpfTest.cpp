// The Generic Multiple Partition scheme (0x74) and its two registered
// subclasses, "X-Loader Skip" (0x72) and "NFC MPF" (0x81), on the scheme
// rig (1024 blocks of 2048 + 64 unless said): the partition settings and
// their checks, the program-map series, the per-socket maps and the
// short-partition refusal, the mark tables, the memory refusals and the
// destroy traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Partition.h"
#include "schemes/partition/BBMgr_X-Loader_Skip.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_GenericMPF) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_XLoader_Skip) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_NFC_ECC_Multiple_Parition) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kGeneric = 0x74, kXLoader = 0x72, kNfc = 0x81;
constexpr u32 kNone = 0xFFFFFFFFu;
const char kFile[] = "..\\BBMgr_GenericMPF";
const char kWidthText[] = "device data width specified niether 16 nor 8!?";

struct Part {
  u32 start, end, length;
};

// A 553 with text in file's name.
::testing::AssertionResult Refused(const Raised& r, const std::string& text,
                                   const std::string& file = kFile) {
  if (!r.raised) return ::testing::AssertionFailure() << "nothing raised, want " << text;
  if (r.code != 553 || r.file != file || r.text != text)
    return ::testing::AssertionFailure() << r.code << " " << r.file << " \"" << r.text << "\"";
  return ::testing::AssertionSuccess();
}

class GenericMpfTest : public BbmTest {
 protected:
  // All 48 settings: parts first, every other entry unused (-1, -1, 0).
  void Table(const std::vector<Part>& parts) {
    for (u32 n = 1; n <= 16; ++n) {
      const Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
      Set("QMP Partition " + std::to_string(n) + " Start", p.start);
      Set("QMP Partition " + std::to_string(n) + " End", p.end);
      Set("QMP Partition " + std::to_string(n) + " Length", p.length);
    }
  }
  BBMgr_GenericMPF* Build(u32 id = kGeneric, const Geometry& g = Geometry()) {
    return static_cast<BBMgr_GenericMPF*>(Construct(id, g));
  }
  // Construct, then Initialize; what it raised.
  Raised Init(BBMgr_GenericMPF*& m, u32 id = kGeneric, const Geometry& g = Geometry()) {
    m = Build(id, g);
    return Catch([&] { m->Initialize(); });
  }
  std::set<u32> Selected(BLOCK_MAP_E map, u32 blocks = kBlocks) {
    std::set<u32> out;
    for (u32 b = 0; b < blocks; ++b)
      if (host().BlockSelected(map, b)) out.insert(b);
    return out;
  }
  static std::set<u32> Range(u32 first, u32 count) {
    std::set<u32> out;
    for (u32 b = first; b < first + count; ++b) out.insert(b);
    return out;
  }
};

TEST_F(GenericMpfTest, AMissingSettingStopsBeforeAnyMapChange) {
  Table({{0, 99, 90}});
  Config().settings.erase("QMP Partition 16 Length");
  BBMgr_GenericMPF* m = nullptr;
  EXPECT_TRUE(Refused(Init(m), "Missing parameter: QMP Partition 16 Length"));
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_TRUE(host().Applies().empty());
  // The banner, with this build's date and time.
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) {
                            return l.rfind("Generic Multiple Partition was built on ", 0) == 0;
                          }),
            1);
}

// The End check runs on every entry, used or not, before any map change.
TEST_F(GenericMpfTest, EndCheckCoversUnusedEntries) {
  const struct {
    Part second;  // entry 2, after a used entry 1
    bool refused;
  } cases[] = {
      {{kNone, 5000, 0}, true},
      {{kNone, kNone, 0}, false},
      {{kNone, 1023, 0}, false},
      {{kNone, 1024, 0}, true},
      {{500, 1024, 10}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("End " + std::to_string(c.second.end));
    Table({{0, 99, 90}, c.second});
    BBMgr_GenericMPF* m = nullptr;
    const Raised r = Init(m);
    EXPECT_EQ(r.raised, c.refused);
    if (c.refused) {
      EXPECT_TRUE(Refused(r, "Partition End Address exceeds device size."));
      EXPECT_EQ(host().BlockFlagSets(), 0u);
    }
    Stop();
  }
}

// The checks of each used partition before its blocks are selected; a
// refusal leaves the deselection series unapplied.
TEST_F(GenericMpfTest, PartitionChecksBeforeSelection) {
  const struct {
    Part part;
    const char* text;  // null: passes
  } cases[] = {
      {{1025, 1023, 0}, "Partition Start Address is invalid value."},
      {{0x80000000u, kNone, 0}, "Partition Start Address is invalid value."},
      {{1000, 1023, 25}, "Partition Length is invalid value."},
      {{1024, 1023, 0}, nullptr},
      {{1000, 1023, 24}, nullptr},
      {{10, 19, 11}, "Partition length exceeds partition size."},
      {{10, 5, 2}, "Partition length exceeds partition size."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.part.start) + ", " + std::to_string(c.part.end) + ", " +
                 std::to_string(c.part.length));
    Table({c.part});
    BBMgr_GenericMPF* m = nullptr;
    const Raised r = Init(m);
    if (c.text == nullptr) {
      EXPECT_FALSE(r.raised) << r.text;
      EXPECT_EQ(Selected(BLOCK_MAP_PROGRAM), Range(c.part.start, c.part.length));
      EXPECT_EQ(host().Applies(), std::vector<u32>{1024 + c.part.length});
    } else {
      EXPECT_TRUE(Refused(r, c.text));
      EXPECT_TRUE(Selected(BLOCK_MAP_PROGRAM).empty());
      EXPECT_TRUE(host().Applies().empty());
    }
    Stop();
  }
}

// Every block out, each used partition's data back in, one apply; the erase
// map is left as the host had it. A Length of 0 selects nothing, while its
// blocks are still mapped.
TEST_F(GenericMpfTest, OneSeriesSelectsOnlyTheDataBlocks) {
  Table({{0, 19, 18}, {20, 39, 0}, {40, 1023, 20}});
  BBMgr_GenericMPF* m = Build();
  for (u32 b = 0; b < kBlocks; ++b) host().BlockSelect(BLOCK_MAP_ERASE, b, b % 3 == 0);
  const std::set<u32> erase_before = Selected(BLOCK_MAP_ERASE);
  ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);

  std::set<u32> want = Range(0, 18);
  for (u32 b : Range(40, 20)) want.insert(b);
  EXPECT_EQ(Selected(BLOCK_MAP_PROGRAM), want);
  EXPECT_EQ(host().BlockFlagSets(), 1024u + 38u);
  EXPECT_EQ(host().Applies(), std::vector<u32>{1024 + 38});
  EXPECT_EQ(Selected(BLOCK_MAP_ERASE), erase_before);
  EXPECT_EQ(m->NumBlocksProgGet(), kBlocks);
  EXPECT_EQ(m->NumBlocksReadGet(), kBlocks);

  // In call order: every block out, ascending, then each used partition's
  // data blocks back in, then one apply.
  std::vector<std::pair<u32, bool>> series;
  for (const FlagCall& f : FlagCalls()) {
    if (f.apply) continue;
    EXPECT_EQ(f.map, BLOCK_MAP_PROGRAM);
    series.push_back({f.block, f.on});
  }
  std::vector<std::pair<u32, bool>> want_series;
  for (u32 b = 0; b < kBlocks; ++b) want_series.push_back({b, false});
  for (u32 b = 0; b < 18; ++b) want_series.push_back({b, true});
  for (u32 b = 40; b < 60; ++b) want_series.push_back({b, true});
  EXPECT_EQ(series, want_series);
  ASSERT_FALSE(FlagCalls().empty());
  EXPECT_TRUE(FlagCalls().back().apply);


  const std::vector<u32> bad[4] = {{25}, {}, {}, {1023}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 20).phys[0], 20u);
  EXPECT_EQ(Translate(m, 25).phys[0], 26u);
  EXPECT_EQ(Translate(m, 39).phys[0], 40u);  // stepped past 25, runs past End
  EXPECT_EQ(Translate(m, 1022).phys[3], 1022u);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Translate(m, 19).phys[s], 19u);
  // Past the device: refused, not read past the maps.
  const Placed past = Translate(m, kBlocks);
  EXPECT_TRUE(past.error.raised);
  EXPECT_EQ(past.error.code, 40u);
}

// Size 10, Length 8: two listed bad blocks pass, a third fails the socket;
// the map is built all the same.
TEST_F(GenericMpfTest, AShortPartitionFailsItsSocketAlone) {
  Table({{10, 19, 8}, {20, 1023, 1000}});
  BBMgr_GenericMPF* m = nullptr;
  ASSERT_FALSE(Init(m).raised);

  std::vector<u32> bad[4] = {{12, 13}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  const u32 want[] = {10, 11, 14, 15, 16, 17, 18, 19, 20, 21};
  for (u32 l = 10; l < 20; ++l) EXPECT_EQ(Translate(m, l).phys[0], want[l - 10]) << l;
  EXPECT_EQ(Translate(m, 5).phys[0], kNone);
  EXPECT_EQ(m->m_dwBadBlocksInPartition[0][0], 2u);

  bad[0] = {12, 13, 19};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Not enough blocks in partition 0 on DUT4 \n"), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 6);
  EXPECT_EQ(Fails()[0].mask, 0x01);
  EXPECT_EQ(Fails()[0].addr, 0u);
  EXPECT_EQ(Fails()[0].value, 1u);
  EXPECT_EQ(Translate(m, 17).phys[0], 20u);
  EXPECT_EQ(Translate(m, 17).phys[1], 17u);
}

// The only socket fails: mapping stops and the scan's result is 1.
TEST_F(GenericMpfTest, NoSocketLeftEndsThePowerUp) {
  Table({{10, 19, 8}});
  Config().job_sockets = 0x01;
  BBMgr_GenericMPF* m = nullptr;
  ASSERT_FALSE(Init(m).raised);
  const std::vector<u32> bad[4] = {{12, 13, 19}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
  EXPECT_EQ(Fails().size(), 1u);
}

// A refused map or mark table raises; nothing the scheme took stays behind.
TEST_F(GenericMpfTest, RefusedMemoryRaises) {
  for (u32 at : {1u, 4u, 5u}) {
    SCOPED_TRACE("MemAlloc " + std::to_string(at));
    Table({{0, 1023, 1000}});
    Config().alloc_fail_at = at;
    BBMgr_GenericMPF* m = nullptr;
    EXPECT_TRUE(Refused(Init(m), "Malloc is not successful."));
    EXPECT_EQ(Delete(m), 0u);
    Config().alloc_fail_at = 0;
    Stop();
  }
}

// The mark table by bus and page: only small pages use it.
TEST_F(GenericMpfTest, MarkTableServesSmallPagesOnly) {
  const struct {
    Geometry g;
    bool has;
    std::vector<u16> codes;
  } cases[] = {
      {Geometry::With(1024, 32, 512, 16, 8, 20), true, {3, 0, 0, 0, 0, 3, 15}},
      {Geometry::With(1024, 32, 256, 8, 16, 20), true, {1, 0, 0, 0, 0, 1, 15}},
      {Geometry::ThisBuild(), false, {3, 0, 0, 0, 0, 3, 15}},
      {Geometry::Wide16(), false, {1, 0, 0, 0, 0, 1, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.g.main_words) + " x " + std::to_string(c.g.bus_width));
    Table({{0, 1023, 1000}});
    BBMgr_GenericMPF* m = nullptr;
    ASSERT_FALSE(Init(m, kGeneric, c.g).raised);
    EXPECT_EQ(m->HasSpecialBBmark(), c.has);
    const u16* t = m->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::vector<u16>(t, t + 7), c.codes);
    Stop();
  }
}

TEST_F(GenericMpfTest, AnotherBusWidthIsRefused) {
  Table({{0, 1023, 1000}});
  BBMgr_GenericMPF* m = nullptr;
  EXPECT_TRUE(Refused(Init(m, kGeneric, Geometry::With(1024, 64, 512, 16, 32, 20)), kWidthText));
}

// "NFC MPF" hands out its own 64-code table on every geometry and asks for
// the zero fill; its errors of Initialize carry the base's file name.
TEST_F(GenericMpfTest, NfcMpfHasItsOwnTable) {
  std::vector<u16> byte_table(64, 0);
  byte_table[0] = 3;
  byte_table[53] = 3;
  byte_table[54] = 15;
  const struct {
    Geometry g;
    std::vector<u16> codes;
    size_t read;  // entries the walk reads
  } cases[] = {
      {Geometry::ThisBuild(), byte_table, 64},
      {Geometry::With(1024, 32, 512, 16, 8, 20), byte_table, 64},
      {Geometry::Wide16(), {1, 0, 0, 0, 0, 1, 15}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.g.main_words) + " x " + std::to_string(c.g.bus_width));
    Table({{0, 1023, 1000}});
    BBMgr_GenericMPF* m = nullptr;
    ASSERT_FALSE(Init(m, kNfc, c.g).raised);
    EXPECT_TRUE(m->HasSpecialBBmark());
    EXPECT_EQ(m->FillBadBlocksWithZeros(), 1);
    const u16* t = m->GetSpecialBBmark();
    EXPECT_EQ(std::vector<u16>(t, t + c.read), c.codes);
    Stop();
  }
  Table({{0, 1023, 1025}});
  BBMgr_GenericMPF* m = nullptr;
  EXPECT_TRUE(Refused(Init(m, kNfc), "Partition Length is invalid value."));
}

TEST_F(GenericMpfTest, NfcMpfRefusesAnotherBusWidthAtConstruction) {
  Table({{0, 1023, 1000}});
  const Raised r = Catch([&] { Construct(kNfc, Geometry::With(1024, 64, 512, 16, 32, 20)); });
  EXPECT_TRUE(Refused(r, kWidthText, "..\\BBMgr_NFC_ECC_Multiple_Partition"));
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(host().LiveBlocks(), 0u);
}

TEST_F(GenericMpfTest, DestroyTracesAndFreesTheMaps) {
  for (u32 id : {kGeneric, kXLoader, kNfc}) {
    SCOPED_TRACE(id);
    Table({{0, 1023, 1000}});
    BBMgr_GenericMPF* m = nullptr;
    ASSERT_FALSE(Init(m, id).raised);
    EXPECT_EQ(host().LiveBlocks(), 5u);
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(sim::DebugLines(),
              (std::vector<std::string>{"BBMgr_GenericMPF: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                        "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

// A second Initialize keeps the maps and the table it took the first time.
TEST_F(GenericMpfTest, RepeatedInitializeKeepsMapsAndTable) {
  Table({{0, 1023, 1000}});
  BBMgr_GenericMPF* m = nullptr;
  ASSERT_FALSE(Init(m).raised);
  const u16* table = m->GetSpecialBBmark();
  const u32 allocs = host().AllocCalls();
  ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);
  EXPECT_EQ(m->GetSpecialBBmark(), table);
  EXPECT_EQ(host().AllocCalls(), allocs);
  EXPECT_EQ(host().LiveBlocks(), 5u);
}

}  // namespace
}  // namespace bbmtest
