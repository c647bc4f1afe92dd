// The QMP copies with their own rules on the scheme rig: the MLC member's
// 64-entry mark table and blank pages, the 256-partition member's names and
// deselection, the sixteen-partition member with formatted names, and the
// member without a mark table that turns the devices' on-chip ECC on from
// partition 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_SkipMPF_MLC.h"
#include "schemes/partition/BBMgr_Skip_MixedECC.h"
#include "schemes/partition/BBMgr_Skip_With_3ByteSAMECC.h"
#include "schemes/partition/BBMgr_Visteon.h"
#include "schemes/partition/BBMgr_Visteon_UBI.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

// Runs five partition schemes, picked by id through the rig, and checks where they depart from the
// sixteen-entry 0x1A scheme or agree with it. A test writes its partition table into
// m_cfg.settings, makes and initialises the scheme, then reads what the simulated host recorded:
// flag calls, setting queries, allocations, debug lines and events. Tests about bad blocks go on
// to PowerUpSeries, with one bad-block list per socket, and ask Translate or PageData for the
// outcome. Settings must be in place before the scheme is made, and Stop separates two runs within
// one test.
static_assert(sizeof(BBMgr_SkipMPF_MLC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Visteon) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_With_3ByteSAMECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Skip_MixedECC) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Visteon_UBI) <= LM_Phapi::kPsHeapSize, "pool");

// Ids handed to Construct. The id fixes the class that is built, so it also fixes which body type
// a test may cast the result to: sixteen entries for kMlc and kSam, 256 for kVisteon.
constexpr u32 kMlc = 0x99, kVisteon = 0x109, kSam = 0x127, kMixed = 0x103, kUbi = 0x114;
using Wide = qmp::QmpSchemeBody<256>;

class PageRuleCopyTest : public QmpTest {
 protected:
  void SetUp() override {
    QmpTest::SetUp();
    Config().map_blocks = 4096;
  }
  // The QMP names 1 .. count: parts first, the rest -1 / -1 / 0.
  void QmpNames(const std::vector<Part>& parts, u32 count) {
    // Names above count are not touched, so those written by an earlier, longer call stay in
    // m_cfg.settings.
    for (u32 n = 1; n <= count; ++n) {
      Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
      m_cfg.settings[Name(n, "Start")] = p.start;
      m_cfg.settings[Name(n, "End")] = p.end;
      m_cfg.settings[Name(n, "Length")] = p.length;
    }
    // A host still running from an earlier scheme is stopped, so the next scheme made starts with
    // the new table.
    if (m_host) Stop();
  }
  // MakeAs casts without a check, so the 256-entry body has to go with kVisteon; Mpf would give a
  // sixteen-entry view of the object, with its arrays in the wrong places.
  Wide* Visteon(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    return MakeAs<Wide>(kVisteon, g, raised);
  }
  // Keeps the query order, so a test can check the sequence of reads as well as their number. The
  // blanks around the word let "QMP Partition 1 Start" through and keep names such as "Bad Block
  // Marker Offset" out.
  std::vector<std::string> PartitionReads() {
    std::vector<std::string> v;
    for (const sim::SettingQuery& q : host().SettingQueries())
      if (q.name.find(" Partition ") != std::string::npos) v.push_back(q.name);
    return v;
  }
  // One PageDataGet of (blk, page) while the host runs op.
  Delivered PageUnder(BadBlockMgr* m, Window& w, u32 blk, u32 page, AlgorithmTypes::DEV_OP_E op) {
    Delivered d;
    // Preset to the per-socket mode, so a DATA_MODE_SAME_FOR_ALL seen afterwards must have been
    // set by PageDataGet.
    d.mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    // The call runs inside a host operation because the answer may depend on it: the same erased
    // page is left out under PROGRAM and delivered under VERIFY.
    sim::OpResult r = host().Run(op, [&] {
      m->PageDataGet(blk, page, d.mode, d.data, w.impi);
      return 0;
    });
    EXPECT_TRUE(r.ok()) << r.Describe();
    return d;
  }
};

// ---- 0x99 ----

TEST_F(PageRuleCopyTest, MlcMarkTableHas64EntriesOnEveryPage) {
  // The table length does not follow the spare size: 64 entries are expected for 16, 64 and 224
  // spare bytes alike. Under 0x1A the 512 + 16 page has a table of 16 entries. The small page
  // carries a second mark at entry 5.
  const u16 L = BBMARK_CODE_LOW_AND;
  struct Case {
    const char* name;
    Geometry g;
    std::vector<u32> marked;
  };
  const std::vector<Case> cases = {
      {"512 + 16", Geometry::With(1024, 32, 512, 16, 8, 20), {0, 5}},
      {"2048 + 64", Geometry::ThisBuild(), {0}},
      {"4096 + 224", Geometry::With(1024, 64, 4096, 224, 8, 20), {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QmpNames({{0, 1023, 1000}}, 16);
    Body* m = Mpf(nullptr, c.g, kMlc);
    std::vector<u16> want(64, BBMARK_CODE_SKIP);
    want[63] = BBMARK_CODE_END;
    for (u32 e : c.marked) want[e] = L;
    EXPECT_TRUE(m->HasSpecialBBmark());
    EXPECT_EQ(Table(m, 64), want);
    Stop();
  }
  // Entry 63 holds the end code, so 62 is the highest offset accepted. The 224-byte spare would
  // have room for both offsets, which shows that the limit comes from the table and not from the
  // page.
  for (u32 offset : {62u, 63u}) {
    SCOPED_TRACE(offset);
    QmpNames({{0, 1023, 1000}}, 16);
    m_cfg.settings["Special BB Mark Valid"] = 1;
    m_cfg.settings["Bad Block Marker Offset"] = offset;
    Raised r;
    Body* m = Mpf(&r, Geometry::With(1024, 64, 4096, 224, 8, 20), kMlc);
    if (offset == 62) {
      EXPECT_FALSE(r.raised) << r.text;
      EXPECT_EQ(Table(m, 64)[62], L);
      EXPECT_EQ(Table(m, 64)[63], BBMARK_CODE_END);
    } else {
      EXPECT_EQ(r.text, "Invalid setting for \"Bad Block Marker Offset\"");
      EXPECT_EQ(r.file, "..\\BBMgr_SkipMPF_MLC");
    }
    Stop();
  }
}

// A page is left out when its data and spare bytes are 0xFF throughout and the host is
// programming. Block 2 gets an erased page 4, a page 5 that differs in one byte, and a page 6 that
// keeps the window's own pattern.
TEST_F(PageRuleCopyTest, MlcLeavesOutOnlyWhollyErasedPagesWhileProgramming) {
  QmpNames({{0, 1023, 1000}}, 16);
  Body* m = Mpf(nullptr, Geometry::ThisBuild(), kMlc);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  Window w(Geometry::ThisBuild(), 2, 1);
  w.Fill(2, 4, 0xFF);
  w.Fill(2, 5, 0xFF);
  // Data and spare make 2048 + 64 = 2112 bytes, so index 2111 is the end of the page. A check that
  // stopped at the data area would take page 5 for erased.
  w.At(2, 5)[2111] = 0x7F;  // the last spare byte
  sim::ClearDebugLines();

  Delivered d = PageUnder(m, w, 2, 4, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], nullptr) << s;
  EXPECT_EQ(kit::TraceCount("Page Skip on Blk = 2, Page = 4\n"), 1u);

  for (u32 page : {5u, 6u}) {  // one byte off 0xFF; the pattern
    d = PageUnder(m, w, 2, page, AlgorithmTypes::PROGRAM);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], w.At(2, page)) << page << " " << s;
  }
  // Page 4 again, now under VERIFY: the blank rule must not apply, and the trace count below must
  // still be 1 after this call.
  d = PageUnder(m, w, 2, 4, AlgorithmTypes::VERIFY);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], w.At(2, 4)) << "verify " << s;
  EXPECT_EQ(kit::TracesStartingWith("Page Skip on Blk = "), 1u);
}

// The allocation is made in the constructor but its refusal shows up later: Construct returns an
// object, and Initialize raises the error before any block flag is set. A first construction finds
// the number of the allocation to refuse.
TEST_F(PageRuleCopyTest, MlcRefusedBlankPageIsRaisedAtInitialize) {
  QmpNames({{0, 1023, 1000}}, 16);
  Construct(kMlc, Geometry::ThisBuild());
  const u32 blank = host().AllocCalls();  // the constructor's only allocation
  ASSERT_EQ(blank, 1u);
  Stop();
  Config().alloc_fail_at = blank;
  auto* m = static_cast<Body*>(Construct(kMlc, Geometry::ThisBuild()));
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Malloc is not successful.");
  EXPECT_EQ(r.file, "..\\BBMgr_SkipMPF_MLC");
  EXPECT_EQ(host().BlockFlagSets(), 0u);  // nothing of the job done
  // The object must still be deletable after the refused allocation and the raised Initialize.
  EXPECT_EQ(Delete(m), 0u);
}

// ---- 0x109 and 0x127 ----

TEST_F(PageRuleCopyTest, VisteonDeselectsAsQmpWithAnApplyPerEntry) {
  // Leaves blocks unused below partition 1, between partitions and above the last one, so the
  // comparison covers the three kinds of gap.
  const std::vector<Part> three = {{5, 99, 90}, {100, 499, 300}, {600, 1000, 400}};
  Partitions(three);
  Mpf();
  std::vector<FlagCall> qmp_sets;
  // Apply calls are dropped before comparing, since their number differs by design: 16 for the
  // sixteen-entry scheme and 256 here, one per entry whether used or not.
  for (const FlagCall& c : FlagCalls())
    if (!c.apply) qmp_sets.push_back(c);
  EXPECT_EQ(ApplyCalls(), 16u);
  Stop();

  QmpNames(three, 256);
  Visteon();
  std::vector<FlagCall> sets;
  for (const FlagCall& c : FlagCalls())
    if (!c.apply) sets.push_back(c);
  ASSERT_EQ(sets.size(), qmp_sets.size());
  for (size_t i = 0; i < sets.size(); ++i) EXPECT_EQ(sets[i].block, qmp_sets[i].block) << i;
  EXPECT_EQ(ApplyCalls(), 256u);
  EXPECT_TRUE(FlagCalls().back().apply);
}

// Fills the whole device with 256 partitions of four blocks and three data blocks each, so that
// partition n + 1 spans 4n .. 4n + 3 and leaves 4n + 3 spare. This exercises the highest table
// entry, where the device's tail and the first gap are handled together.
TEST_F(PageRuleCopyTest, VisteonWithAll256PartitionsDeselectsTheTopBlockFirst) {
  std::vector<Part> all;
  for (u32 i = 0; i < 256; ++i) all.push_back({4 * i, 4 * i + 3, 3});
  QmpNames(all, 256);
  Wide* m = Visteon();
  std::vector<u32> want = {1023};
  // Appends 1023, 1019, .., 3. The leading 1023 is then there twice, and once the duplicate is
  // erased 256 blocks remain.
  for (u32 i = 256; i-- > 0;) want.push_back(4 * i + 3);
  want.erase(want.begin() + 1);  // partition 256's spare block is the device's top block
  EXPECT_EQ(Deselected(), want);
  EXPECT_EQ(ApplyCalls(), 256u);
  // Entry 256 takes the top block and its own gap, then its apply.
  ASSERT_GE(FlagCalls().size(), 4u);
  EXPECT_EQ(FlagCalls()[0].block, 1023u);
  EXPECT_EQ(FlagCalls()[1].block, 1019u);
  EXPECT_TRUE(FlagCalls()[2].apply);
  EXPECT_EQ(FlagCalls()[3].block, 1015u);
  // Block 1021 lies in partition 256, which spans 1020 .. 1023. On socket 0 logical 1021 therefore
  // moves to the spare region at 1022, while socket 1 keeps 1021. The bad block is counted under
  // index 255.
  ASSERT_EQ(PowerUpSeries(m, {{1021}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(m, 1020).phys[0], 1020u);
  EXPECT_EQ(Translate(m, 1021).phys[0], 1022u);
  EXPECT_EQ(Translate(m, 1021).phys[1], 1021u);
  EXPECT_EQ(m->m_dwBadBlocksInPartition[0][255], 1u);
}

// Three names for each of 256 entries make 768 reads, in the order Start, End, Length. An entry
// cannot be left out of the settings because it is unused: entry 200 holds -1 / -1 / 0, yet losing
// its End name is an error, raised before any deselection.
TEST_F(PageRuleCopyTest, VisteonNamesAreAllRequired) {
  QmpNames({{0, 99, 90}}, 256);
  Visteon();
  const std::vector<std::string> reads = PartitionReads();
  ASSERT_EQ(reads.size(), 768u);
  EXPECT_EQ(reads[0], "QMP Partition 1 Start");
  EXPECT_EQ(reads[1], "QMP Partition 1 End");
  EXPECT_EQ(reads[767], "QMP Partition 256 Length");
  Stop();

  QmpNames({{0, 99, 90}}, 256);
  m_cfg.settings.erase("QMP Partition 200 End");
  Raised r;
  Visteon(&r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 200 End");
  EXPECT_EQ(r.file, "..\\BBMgr_Visteon");
  EXPECT_EQ(host().BlockFlagSets(), 0u);
}

// This member reads 16 * 3 = 48 names, even with 256 entries on offer. Removing the very last one,
// the Length of entry 16, proves that the reading goes to the end of the table.
TEST_F(PageRuleCopyTest, SamEccReadsTheSixteenQmpPartitions) {
  QmpNames({{0, 99, 90}}, 256);  // the names past 16 stay unread
  Mpf(nullptr, Geometry::ThisBuild(), kSam);
  const std::vector<std::string> reads = PartitionReads();
  ASSERT_EQ(reads.size(), 48u);
  EXPECT_EQ(reads.front(), "QMP Partition 1 Start");
  EXPECT_EQ(reads.back(), "QMP Partition 16 Length");
  Stop();

  QmpNames({{0, 99, 90}}, 16);
  m_cfg.settings.erase("QMP Partition 16 Length");
  Raised r;
  Mpf(&r, Geometry::ThisBuild(), kSam);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 16 Length");
  EXPECT_EQ(r.file, "..\\BBMgr_Skip_With_3ByteSAMECC");
}

// Any page size: one entry per spare byte, no page error.
TEST_F(PageRuleCopyTest, FormattedNameMembersTakeATableBySpareOnEveryPage) {
  // At 8 bits the 1024 + 32 page is the geometry that 0x1A refuses with "Page Size is not
  // supported"; here it must pass.
  const Geometry k1 = Geometry::With(1024, 64, 1024, 32, 8, 20);
  const Geometry k4w = Geometry::With(1024, 64, 4096, 224, 8, 20);
  for (u32 id : {kVisteon, kSam})
    for (const Geometry* g : {&k1, &k4w}) {
      SCOPED_TRACE(std::to_string(id) + " spare " + std::to_string(g->spare_words));
      QmpNames({{0, 1023, 1000}}, 256);
      m_cfg.settings["Special BB Mark Valid"] = 1;
      // The last entry before the end code. With 32 spare bytes the mark goes to entry 30 and the
      // end code to 31; with 224 they go to 222 and 223.
      m_cfg.settings["Bad Block Marker Offset"] = g->spare_words - 2;
      Raised r;
      // The two ids have bodies of different size, so the loop works through the common base
      // pointer.
      BadBlockMgr* m = MakeCaught(id, *g, &r);
      EXPECT_FALSE(r.raised) << r.text;
      ASSERT_TRUE(m->HasSpecialBBmark());
      const u16* t = m->GetSpecialBBmark();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t[0], BBMARK_CODE_LOW_AND);
      EXPECT_EQ(t[g->spare_words - 2], BBMARK_CODE_LOW_AND);
      EXPECT_EQ(t[g->spare_words - 1], BBMARK_CODE_END);
      Stop();
    }
}

// ---- 0x103 ----

TEST_F(PageRuleCopyTest, MixedEccTurnsOnChipEccOnFromPartition2) {
  // Partition 2 starts at block 100, so 99 and 100 are the two sides of the switch.
  QmpNames({{0, 99, 90}, {100, 1023, 900}}, 16);
  BadBlockMgr* m = MakeCaught(kMixed, Geometry::ThisBuild(), nullptr);
  for (const std::pair<int, u8>& c :
       std::vector<std::pair<int, u8>>{{0, 0}, {99, 0}, {100, 0xF}, {101, 0xF}, {1023, 0xF}})
    EXPECT_EQ(m->QueryExpOnChipECCState(c.first), c.second) << c.first;
  EXPECT_FALSE(m->HasSpecialBBmark());
  EXPECT_EQ(m->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(host().LiveBlocks(), 4u);  // the four maps, no table
  for (const sim::SettingQuery& q : host().SettingQueries())
    EXPECT_EQ(q.name.find("Mark"), std::string::npos) << q.name;
  Stop();

  // With a single partition there is no partition 2 to start from, and the state stays 0 up to the
  // last block.
  QmpNames({{0, 1023, 1000}}, 16);
  m = MakeCaught(kMixed, Geometry::ThisBuild(), nullptr);
  for (int b : {0, 1, 512, 1023}) EXPECT_EQ(m->QueryExpOnChipECCState(b), 0) << b;
}

// Each scheme is taken through a full power-up with one bad block before it is deleted, so the
// maps have been used when the destructors run. Their lines must come from the derived class down
// to the base, and the pool must end empty.
TEST_F(PageRuleCopyTest, DestructorLinesAndNoLeaks) {
  struct Case {
    u32 id;
    const char* dtor;
  };
  for (const Case& c : std::vector<Case>{{kMlc, "BBMgr_SkipMPF_MLC: dtor\n"},
                                         {kVisteon, "BBMgr_Visteon: dtor\n"},
                                         {kSam, "BBMgr_Skip_With_3ByteSAMECC: dtor\n"},
                                         {kMixed, "BBMgr_Skip_MixedECC: dtor\n"},
                                         {kUbi, "BBMgr_Visteon_UBI: dtor\n"}}) {
    SCOPED_TRACE(c.dtor);
    // Writing 256 names serves the sixteen-entry members too.
    QmpNames({{0, 99, 90}}, 256);
    BadBlockMgr* m = MakeCaught(c.id, Geometry::ThisBuild(), nullptr);
    ASSERT_EQ(PowerUpSeries(m, {{3}, {}, {}, {}}), 0);
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    std::vector<std::string> got;
    for (const std::string& l : sim::DebugLines())
      if (l.find("dtor") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{c.dtor, "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n",
                                             "BadBlockMgr: dtor\n"}));
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

// ---- 0x114 ----

class VisteonUbiTest : public PageRuleCopyTest {
 protected:
  // Counts one exact event line, trailing blank and newline included. Partitions are numbered from
  // 0 in it, so partition 2 is the third. SKT counts down from 4: socket 0 is SKT 4, and socket 1
  // is SKT 3.
  long Short() {
    const std::vector<std::string> log = EventLog();
    return std::count(log.begin(), log.end(),
                      std::string("Not enough blocks in partition 2 on SKT 3 \n"));
  }
  // Partitions 1 and 2 below third.start, partition 3 as given; socket 1
  // has seven bad blocks in partition 3.
  BBMgr_Visteon_UBI* Ubi(const Part& third, bool mtd1 = true) {
    // Partition 2 runs from 250 to third.start - 1 and holds 240 data blocks, so third.start must
    // be 490 or more.
    QmpNames({{0, 249, 240}, {250, third.start - 1, 240}, third}, 256);
    if (mtd1)
      m_cfg.settings["MTD1 Start block"] = 600;
    else
      m_cfg.settings.erase("MTD1 Start block");
    auto* m = static_cast<BBMgr_Visteon_UBI*>(MakeCaught(kUbi, Geometry::ThisBuild(), nullptr));
    sim::ClearDebugLines();
    const u32 s = third.start;
    // With 100 blocks and 95 of them data, the third partition can spare five. Seven bad blocks
    // leave 93 good ones, two short. The return value is still 0, as the other three sockets go
    // on.
    EXPECT_EQ(PowerUpSeries(m, {{}, {s + 1, s + 3, s + 10, s + 20, s + 30, s + 40, s + 99}, {}, {}}),
              0);
    return m;
  }
};

// The third partition starts at the MTD1 start block. Its shortage on socket 1 is then no failure:
// the logical blocks that find no good block inside the partition are left unmapped on that
// socket, and the other sockets keep theirs.
TEST_F(VisteonUbiTest, AShortUbiPartitionDropsItsLastBlocksOnThatSocketOnly) {
  BBMgr_Visteon_UBI* m = Ubi({600, 699, 95});
  EXPECT_EQ(m->m_MTD1_StartBLK, 600u);
  for (const std::string& l : EventLog()) EXPECT_EQ(l.rfind("Not enough", 0), std::string::npos);
  EXPECT_TRUE(Fails().empty());
  const std::set<u32> bad = {601, 603, 610, 620, 630, 640, 699};
  u32 phys = 600;
  // Rebuilds the expected map by stepping over bad blocks: logical 600 is at 600, 601 at 602 and
  // 602 at 604. The walk ends with logical 692 at 698.
  for (u32 lb = 600; lb < 693; ++lb, ++phys) {
    while (bad.count(phys)) ++phys;
    ASSERT_EQ(Translate(m, lb).phys[1], phys) << lb;
  }
  EXPECT_EQ(phys, 699u);  // the 93 good blocks used up
  for (u32 lb : {693u, 694u}) {
    const Placed p = Translate(m, lb);
    EXPECT_EQ(p.phys[1], kNone) << lb;
    for (int s : {0, 2, 3}) EXPECT_EQ(p.phys[s], lb) << lb << " socket " << s;
  }
  // 693 .. 699 would fall on 700 .. 706.
  EXPECT_EQ(kit::TracesStartingWith("m_dwBlockMap[3]["), 7u);
  // Traces print the logical block in hex: 2b5 is 693, the first one dropped.
  EXPECT_EQ(kit::TraceCount("m_dwBlockMap[3][2b5]=ffffffff\n"), 1u);

  Window w(Geometry::ThisBuild(), 693, 1);
  Delivered d = PageData(m, w, 693, 0);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(d.data[1], nullptr);
  for (int s : {0, 2, 3}) EXPECT_EQ(d.data[s], w.At(693, 0)) << s;
  Window top(Geometry::ThisBuild(), 1000, 1);  // in no partition: unmapped everywhere
  d = PageData(m, top, 1000, 0);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], nullptr) << s;
  // kPages is one past the last page. The page number is checked even for a block that is mapped
  // nowhere.
  EXPECT_EQ(Catch([&] {
              BadBlockMgr::DATA_MODE_E mode;
              u8* data[4] = {};
              m->PageDataGet(1000, kPages, mode, data, top.impi);
            }).code,
            40u);
}

// The same shortage fails the socket when the partition starts below MTD1, here 500 against 600,
// or when no MTD1 start is set. Mask 0x02 is bit 1, for socket 1.
TEST_F(VisteonUbiTest, PartitionsBelowTheUbiAreaFailTheSocket) {
  Ubi({500, 599, 95});
  EXPECT_EQ(Short(), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  Stop();

  Ubi({600, 699, 95}, false);  // no UBI area
  EXPECT_EQ(Short(), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
}

// The traced numbers are hex without a prefix. The data of partition 3 end at 600 + 95 = 695,
// which leaves 329 blocks or 149 in hex, and the MTD1 start 600 is printed as 258. MTD2 is not
// set, so it holds kNone and has no line.
TEST_F(VisteonUbiTest, InitializeTracesAndPageCheck) {
  QmpNames({{0, 249, 240}, {250, 599, 340}, {600, 699, 95}}, 256);
  m_cfg.settings["MTD1 Start block"] = 600;
  m_cfg.settings["MTD3 Start block"] = 0x30;
  sim::ClearDebugLines();
  BBMgr_Visteon_UBI* m = static_cast<BBMgr_Visteon_UBI*>(
      MakeCaught(kUbi, Geometry::ThisBuild(), nullptr));
  EXPECT_EQ(kit::TraceCount("PassCCCCC\n"), 3u);
  EXPECT_EQ(kit::TraceCount("m_dwPad[0]=0\n"), 1u);
  EXPECT_EQ(kit::TraceCount("m_dwPad[3]=149\n"), 1u);  // 1024 - 695
  EXPECT_EQ(kit::TracesStartingWith("m_dwPad["), 2u);
  EXPECT_EQ(kit::TraceCount("m_MTD1_StartBLK=258\n"), 1u);
  EXPECT_EQ(kit::TraceCount("m_MTD3_StartBLK=30\n"), 1u);
  EXPECT_EQ(kit::TracesStartingWith("m_MTD"), 2u);
  EXPECT_EQ(m->m_MTD2_StartBLK, kNone);
  EXPECT_EQ(m->m_MTD3_StartBLK, 0x30u);
  Stop();

  QmpNames({{0, 249, 240}}, 256);
  Raised r;
  // Unlike 0x109, this member refuses the 8-bit 1024 + 32 page.
  MakeCaught(kUbi, Geometry::With(1024, 64, 1024, 32, 8, 20), &r);
  EXPECT_EQ(r.text, "Page Size is not supported");
  EXPECT_EQ(r.file, "..\\BBMgr_Visteon_UBI");
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
