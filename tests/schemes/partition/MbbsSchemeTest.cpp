// "Multi bad block scheme multi partition style" (0xF3) on the scheme rig:
// the partition reading and its refusals, the job map, the three branches
// (holes in place, holes in pairs, skipping), the page data of holes, the
// mark tables, host memory and the destroy traces.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_MBBS_MPF.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// The scheme object has to fit the heap of kPsHeapSize bytes, so a member that makes the class too
// large stops the build here instead of surfacing in a test.
static_assert(sizeof(BBMgr_MBBS_MPF) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kMbbs = 0xF3;
constexpr u32 kNone = 0xFFFFFFFFu;
// 64 blocks of 8 pages with 2048 + 64 bytes on an 8-bit bus: block 63 is the highest valid one and
// logical block 64 the first to be refused.
const Geometry k64 = Geometry::With(64, 8, 2048, 64, 8, 4);

struct Part {
  u32 start, length, size;
};

// Settings are written first and the scheme is created from them afterwards by Mbbs(), so a test
// calls Partitions(), then Bbs() if it needs other limits, then Mbbs().
class MbbsTest : public BbmTest {
 protected:
  // Partitions 0.. as given; the others have no settings.
  void Partitions(const std::vector<Part>& parts) {
    // Clears whatever an earlier call left under this prefix, the two BBS limits included. A Bbs()
    // call made before Partitions() would therefore be lost.
    for (auto it = m_cfg.settings.begin(); it != m_cfg.settings.end();)
      it = it->first.rfind("ALG_MBBS: ", 0) == 0 ? m_cfg.settings.erase(it) : std::next(it);
    for (u32 i = 0; i < parts.size(); ++i) {
      const std::string base = "ALG_MBBS: Partition " + std::to_string(i) + " ";
      m_cfg.settings[base + "Start"] = parts[i].start;
      m_cfg.settings[base + "Length"] = parts[i].length;
      m_cfg.settings[base + "Size"] = parts[i].size;
    }
    // A host already running is stopped, so that the next Mbbs() starts from the new settings.
    if (m_host) Stop();
  }
  // The two limits are partition indexes. Partitions up to the first keep single holes in place,
  // those above it up to the second lose blocks in pairs, and the rest skip. With (1, 2),
  // partitions 0 and 1 are in place and partition 2 is in pairs.
  void Bbs(u32 first, u32 second) {
    m_cfg.settings["ALG_MBBS: BBS 0 partition"] = first;
    m_cfg.settings["ALG_MBBS: BBS 1 partition"] = second;
  }
  // The cast is unchecked and relies on type kMbbs creating this class. When raised is given, a
  // refusal is recorded there for the test to inspect.
  BBMgr_MBBS_MPF* Mbbs(Raised* raised = nullptr, const Geometry& g = k64) {
    return static_cast<BBMgr_MBBS_MPF*>(MakeCaught(kMbbs, g, raised));
  }
  std::vector<std::string> NotEnoughLines() {
    std::vector<std::string> lines;
    for (const std::string& l : EventLog())
      if (l.rfind("Not enough", 0) == 0) lines.push_back(l);
    return lines;
  }
  // Socket s's map over [first, last].
  std::vector<u32> MapOf(BadBlockMgr* m, int s, u32 first, u32 last) {
    // Both ends are included, so MapOf(m, 1, 2, 7) gives six entries; kNone stands for a logical
    // block with no physical block on that socket.
    std::vector<u32> v;
    for (u32 l = first; l <= last; ++l) v.push_back(Translate(m, l).phys[s]);
    return v;
  }
};

// One bad block per branch, each on its own socket. Bad block 2 leaves only itself unmapped; bad
// block 7 takes its good neighbour 6 with it, as pairs start at even offsets from block 4; bad
// block 13 shifts its partition, so logical 13, 14 and 15 land on 14, 15 and 16.
TEST_F(MbbsTest, DefaultsKeepHolesInPlaceThenInPairs) {
  Partitions({{0, 4, 4}, {4, 8, 8}, {12, 4, 8}});
  BBMgr_MBBS_MPF* m = Mbbs();
  EXPECT_EQ(m->m_dwBBSPartition[0], 0u);
  EXPECT_EQ(m->m_dwBBSPartition[1], 1u);
  EXPECT_EQ(PowerUpSeries(m, {{}, {2}, {7}, {13}}), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(MapOf(m, 1, 0, 3), (std::vector<u32>{0, 1, kNone, 3}));
  EXPECT_EQ(MapOf(m, 0, 0, 11), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(MapOf(m, 2, 4, 11), (std::vector<u32>{4, 5, kNone, kNone, 8, 9, 10, 11}));
  EXPECT_EQ(MapOf(m, 3, 12, 15), (std::vector<u32>{12, 14, 15, 16}));  // skip-mapped
  EXPECT_EQ(Translate(m, 16).phys[0], 16u);  // the tail is mapped too, out of the job
  EXPECT_EQ(Translate(m, 20).phys[0], kNone);
  EXPECT_TRUE(m->BBMDisturbBlankCheck());
  EXPECT_EQ(m->NumBlocksProgGet(), 64u);
  EXPECT_EQ(Translate(m, 64).error.code, 40u);

  // The page data of a hole: null for the socket without the block only.
  Window w(k64, 0, 8);
  Delivered d = PageData(m, w, 2, 3);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (int s : {0, 2, 3}) EXPECT_EQ(d.data[s], w.At(2, 3)) << s;
  EXPECT_EQ(d.data[1], nullptr);
  d = PageData(m, w, 1, 3);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(d.data[0], w.At(1, 3));
}

// Partition 0 is blocks 2 and 3, both bad on socket index 1, so nothing of it is left there. That
// socket then gets no map for partition 1 either, although blocks 4 to 7 are good, while the pair
// branch still maps blocks 8 to 11.
TEST_F(MbbsTest, TheFirstInPlacePartitionFailingLeavesTheLaterOnesUnmapped) {
  Partitions({{2, 2, 2}, {4, 4, 4}, {8, 4, 4}});
  Bbs(1, 2);
  BBMgr_MBBS_MPF* m = Mbbs();
  EXPECT_EQ(PowerUpSeries(m, {{}, {2, 3}, {}, {}}), 0);
  // The SKT number in this line runs backwards from the socket index: index 1 is logged as SKT 3,
  // and in the next test index 0 is SKT 4 and index 3 is SKT 1.
  EXPECT_EQ(NotEnoughLines(), (std::vector<std::string>{"Not enough blocks in partition 0 on SKT 3 \n"}));
  EXPECT_EQ(MapOf(m, 1, 2, 7), std::vector<u32>(6, kNone));
  EXPECT_EQ(MapOf(m, 0, 4, 7), (std::vector<u32>{4, 5, 6, 7}));
  EXPECT_EQ(MapOf(m, 1, 8, 11), (std::vector<u32>{8, 9, 10, 11}));  // branch 2 runs
}

// Holes alone are no failure in the pair branch, as the first test shows; here bad block 3 uses up
// the only pair, 2 and 3. The skip branch has to place all its data: with three of eight blocks
// bad, five remain for a Length of 6.
TEST_F(MbbsTest, PairAndSkipBranchesReportTheirPartitions) {
  Partitions({{0, 2, 2}, {2, 2, 2}, {4, 6, 8}});
  BBMgr_MBBS_MPF* m = Mbbs();
  // Socket 0: the only pair of partition 1 has a bad block. Socket 3: three
  // bad blocks in partition 2, which has two spares.
  EXPECT_EQ(PowerUpSeries(m, {{3}, {}, {}, {5, 6, 7}}), 0);
  EXPECT_EQ(NotEnoughLines(), (std::vector<std::string>{"Not enough blocks in partition 1 on SKT 4 \n",
                                                        "Not enough blocks in partition 2 on SKT 1 \n"}));
  ASSERT_EQ(Fails().size(), 2u);
  EXPECT_EQ(Fails()[0].mask, 0x01);
  EXPECT_EQ(Fails()[1].mask, 0x08);
}

// Block 1 is bad on each of the four sockets, so all of them fail in partition 0 and the power-up
// series returns 1 instead of 0.
TEST_F(MbbsTest, NoSocketLeftEndsTheMapping) {
  Partitions({{1, 1, 1}, {2, 2, 2}});  // partition 0 is block 1 alone
  BBMgr_MBBS_MPF* m = Mbbs();
  EXPECT_EQ(PowerUpSeries(m, {{1}, {1}, {1}, {1}}), 1);
  EXPECT_EQ(Fails().size(), 4u);
}

// Partition 0 owns blocks 2 to 9 but has data for 2 to 7 only, so its two spares leave the job as
// well. The runs without data are 16 to 63 (48 blocks), 8 to 11 (4) and 0 to 1 (2), kept at
// indexes 2, 1 and 0.
TEST_F(MbbsTest, BlocksWithoutDataLeaveTheJobTopDown) {
  Partitions({{2, 6, 8}, {12, 4, 4}});
  BBMgr_MBBS_MPF* m = Mbbs();
  for (u32 b = 0; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), (b >= 2 && b <= 7) || (b >= 12 && b <= 15)) << b;
  EXPECT_EQ(m->m_dwUnusedBlocks[2], 48u);
  EXPECT_EQ(m->m_dwUnusedBlocks[1], 4u);
  EXPECT_EQ(m->m_dwUnusedBlocks[0], 2u);
  EXPECT_EQ(host().Applies().size(), 16u);
  // Entries 15 .. 3 are absent: their applies, then the run above partition 1.
  ASSERT_GT(FlagCalls().size(), 13u);
  // Entries 15 down to 3 make 13 applies without a block change between them. The call after those
  // is the first real deselection, and it starts at the top block, 63.
  for (size_t k = 0; k < 13; ++k) EXPECT_TRUE(FlagCalls()[k].apply) << k;
  EXPECT_EQ(FlagCalls()[13].block, 63u);
}

// One set of settings with its expected outcome; a null text means the settings must be accepted.
struct ReadCase {
  const char* name;
  std::vector<Part> parts;
  std::map<std::string, u32> extra;  // further settings
  std::vector<std::string> erase;    // settings taken away
  const char* text;
};

TEST_F(MbbsTest, RefusalsComeBeforeAnyJobMapChange) {
  const std::vector<Part> good = {{0, 4, 4}, {4, 8, 8}};
  // The end check is tried on both sides of the limit: 4 + 60 = 64 passes and 4 + 61 = 65 does
  // not. With Size 0xFFFFFFFE the 32-bit sum wraps to 2, which would look valid if only the sum
  // were compared. An odd Size is refused for pairs but accepted in place, where holes are single
  // blocks.
  const std::vector<ReadCase> cases = {
      {"accepted", good, {}, {}, nullptr},
      {"Length above Size", {{0, 5, 4}, {4, 8, 8}}, {}, {}, "Partition size too small for data."},
      {"partition 1 inside partition 0", {{0, 4, 4}, {3, 8, 8}}, {}, {}, "Partition overlap."},
      {"present after absent", {{0, 4, 4}, {4, 8, 8}, {kNone, 0, 0}, {20, 4, 4}},
       {}, {"ALG_MBBS: Partition 2 Start"}, "Partition overlap."},
      {"to the device end", {{0, 4, 4}, {4, 8, 60}}, {}, {}, nullptr},
      {"past the device end", {{0, 4, 4}, {4, 8, 61}}, {}, {}, "Partition End Address exceeds device size."},
      {"Start + Size wraps", {{0, 4, 4}, {4, 8, 0xFFFFFFFEu}}, {}, {},
       "Partition End Address exceeds device size."},
      {"BBS 0 above 15", good, {{"ALG_MBBS: BBS 0 partition", 16}, {"ALG_MBBS: BBS 1 partition", 16}}, {},
       "Parameter out of range: ALG_MBBS: BBS 0 partition"},
      {"BBS 1 below BBS 0", good, {{"ALG_MBBS: BBS 0 partition", 1}, {"ALG_MBBS: BBS 1 partition", 0}}, {},
       "Parameter out of range: ALG_MBBS: BBS 1 partition"},
      {"partition 1 without Length", good, {}, {"ALG_MBBS: Partition 1 Length"},
       "Missing parameter: ALG_MBBS: Partition 1 Length"},
      {"partition 1 without settings", {{0, 4, 4}}, {}, {}, "Missing parameter: ALG_MBBS: Partition 1 Start"},
      {"partition 2 needed by BBS 1", good, {{"ALG_MBBS: BBS 1 partition", 2}}, {},
       "Missing parameter: ALG_MBBS: Partition 2 Start"},
      {"odd pair partition", {{0, 4, 4}, {4, 6, 7}}, {}, {}, "Parameter out of range: ALG_MBBS: Partition 1 Size"},
      {"odd in-place partition", {{0, 3, 3}, {4, 6, 8}}, {}, {}, nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: Partitions() wipes the previous case, the extra settings go on top, and
    // the erasures come last so that they can remove what Partitions() has just written.
    Partitions(c.parts);
    for (const auto& e : c.extra) m_cfg.settings[e.first] = e.second;
    for (const std::string& e : c.erase) m_cfg.settings.erase(e);
    Raised r;
    Mbbs(&r);
    if (c.text == nullptr) {
      EXPECT_FALSE(r.raised) << r.text;
    } else {
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(r.file, "..\\BBMgr_MBBS_MPF");
      // No block flag was set and no map applied, so a refused configuration leaves the job's
      // block selection untouched.
      EXPECT_EQ(host().BlockFlagSets(), 0u);
      EXPECT_TRUE(host().Applies().empty());
    }
    Stop();
  }
}

// The codes map holds the non-zero entries other than the last one; entries is the length of the
// table in spare bytes, so 32 spare words on a 16-bit bus make 64.
struct MarkCase {
  const char* name;
  Geometry g;
  u32 entries;
  std::map<u32, u16> codes;
};

TEST_F(MbbsTest, MarkTablesHaveOneCodePerSpareByte) {
  const std::vector<MarkCase> cases = {
      {"2048 + 64", k64, 64, {{0, 3}}},
      {"512 + 16", Geometry::With(64, 32, 512, 16, 8, 4), 16, {{0, 3}, {5, 3}}},
      {"16-bit 1024 + 32 words", Geometry::With(64, 64, 1024, 32, 16, 4), 64, {{0, 1}}},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Partitions({{0, 4, 4}, {4, 8, 8}});
    BBMgr_MBBS_MPF* m = Mbbs(nullptr, c.g);
    EXPECT_TRUE(m->HasSpecialBBmark());
    std::vector<u16> want(c.entries, 0);
    want[c.entries - 1] = 15;
    for (const auto& e : c.codes) want[e.first] = e.second;
    const u16* t = m->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::vector<u16>(t, t + c.entries), want);
    Stop();
  }
}

TEST_F(MbbsTest, RefusedHostMemoryRaisesAndIsNotLeaked) {
  Partitions({{0, 4, 4}, {4, 8, 8}});
  Mbbs();
  // A clean run gives the number of the last allocation. Four maps, four flag arrays and the table
  // are nine requests, hence the loop from total - 8 to total, failing one of them per round.
  const u32 total = host().AllocCalls();  // the lists, four maps, four flag arrays, the table
  Stop();
  for (u32 at = total - 8; at <= total; ++at) {
    SCOPED_TRACE(at);
    Config().alloc_fail_at = at;
    Raised r;
    BBMgr_MBBS_MPF* m = Mbbs(&r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Malloc is not successful.");
    // The partly built object is still handed back after the raise, and deleting it must succeed
    // and leave nothing in the pool.
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

TEST_F(MbbsTest, DestroyTracesDownTheClassTree) {
  Partitions({{0, 4, 4}, {4, 8, 8}});
  BBMgr_MBBS_MPF* m = Mbbs();
  EXPECT_EQ(PowerUpSeries(m, {{}, {2}, {}, {}}), 0);
  // Earlier debug output is dropped so that only the traces of this delete are compared, from the
  // most derived class down to the base.
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  std::vector<std::string> got;
  for (const std::string& l : sim::DebugLines())
    if (l.find(": dtor") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, (std::vector<std::string>{"BBMgr_MBBS_MPF: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                           "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
  EXPECT_EQ(PoolLive(), 0);
}

}  // namespace
}  // namespace bbmtest
