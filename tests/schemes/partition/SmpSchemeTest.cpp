// The SMP schemes on the scheme rig: "Skip with Partition style" (0x42), its
// V21 form (0xD7) and the two OMAP boot-area variants (0x78, 0x95): the page
// to block conversion and the refusals of the table, the job-map series, the
// per-socket maps with the pair range, the mark tables, the boot-area copy,
// host memory and the destroy traces.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_Skip_Partition.h"
#include "schemes/partition/BBMgr_Skip_Partition_NO_OMAP_boot.h"
#include "schemes/partition/BBMgr_Skip_Partition_OMAP_boot.h"
#include "schemes/partition/BBMgr_Skip_Partition_V21.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// Builds one of the four schemes from a partition table given in pages and compares the host's
// records with hand-worked block numbers. Partitions replaces the table in the settings and stops
// a running host, and Smp then makes the scheme, so settings have to be complete before Smp is
// called. Series turns the job-map calls into one list, in which order matters as much as content.
// The map tests add a power-up with a bad block list per socket and check translations, log lines
// and fail calls together.
static_assert(sizeof(BBMgr_SkipMPF) <= LM_Phapi::kPsHeapSize, "pool");
// A class that grows past the heap size stops the build here instead of failing at run time.
static_assert(sizeof(BBMgr_SkipMPF_V21) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_SkipMPF_OMAP) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_SkipMPF_No_OMAP) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kSmp = 0x42, kV21 = 0xD7, kOmap = 0x78, kNoOmap = 0x95;
constexpr u32 kNone = 0xFFFFFFFFu;
const char kRangeStart[] = "SWP: Special Range Start Block";
const char kRangeEnd[] = "SWP: Special Range End Block";

// One partition in pages, as the settings give it.
struct Pages {
  // All three are pages, and end is the last page itself, not the one after it.
  u32 start, end, length;
};
// One partition in blocks of pages_per_block pages, every block of it data
// but the last `spare`.
Pages Blocks(u32 first, u32 last, u32 spare, u32 pages_per_block = kPages) {
  // With 64 pages a block, Blocks(0, 9, 2) gives start 0, end 639 and length 512. The values are
  // unsigned, so spare must not exceed the number of blocks.
  return {first * pages_per_block, (last + 1) * pages_per_block - 1,
          (last - first + 1 - spare) * pages_per_block};
}

// Includes both ends, and is empty when from is above to.
std::vector<u32> Up(u32 from, u32 to) {
  std::vector<u32> v;
  for (u32 b = from; b <= to; ++b) v.push_back(b);
  return v;
}

class SmpTest : public BbmTest {
 protected:
  void Partitions(const std::vector<Pages>& parts) {
    // Old entries and the count are erased first, so a shorter table leaves no trace of a longer
    // one. The prefix does not touch the pair range settings, which MapCases has to clear itself.
    for (auto it = m_cfg.settings.begin(); it != m_cfg.settings.end();)
      it = it->first.rfind("SMP Partition", 0) == 0 ? m_cfg.settings.erase(it) : std::next(it);
    m_cfg.settings["SMP Partition Number"] = (u32)parts.size();
    for (u32 i = 0; i < parts.size(); ++i) {
      // Setting names count partitions from 1, while the scheme's table and its log lines count
      // from 0: "SMP Partition 1" is "partition 0" in a line.
      const std::string base = "SMP Partition " + std::to_string(i + 1) + " ";
      m_cfg.settings[base + "Start"] = parts[i].start;
      m_cfg.settings[base + "End"] = parts[i].end;
      m_cfg.settings[base + "Length"] = parts[i].length;
    }
    if (m_host) Stop();
  }
  void Range(u32 start, u32 end) {
    m_cfg.settings[kRangeStart] = start;
    m_cfg.settings[kRangeEnd] = end;
    if (m_host) Stop();
  }
  // The object is returned after a refusal too; several tests then read its mark table or delete
  // it.
  BadBlockMgr* Smp(u32 id, Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    return MakeCaught(id, g, raised);
  }
  // The program-map calls in order: the block, or -1 for an apply; selecting
  // calls as block + 0x10000.
  std::vector<long> Series() {
    // Block numbers here stay below 0x10000, so a selecting call cannot be mistaken for a
    // deselecting one or for the -1 of an apply.
    std::vector<long> v;
    for (const FlagCall& c : FlagCalls()) {
      if (c.apply) {
        v.push_back(-1);
        continue;
      }
      EXPECT_EQ(c.map, BLOCK_MAP_PROGRAM);
      v.push_back(c.on ? 0x10000 + (long)c.block : (long)c.block);
    }
    return v;
  }
  std::vector<std::string> NotEnoughLines() {
    std::vector<std::string> lines;
    for (const std::string& l : EventLog())
      if (l.rfind("Not enough", 0) == 0) lines.push_back(l);
    return lines;
  }
  // A scheme without a mark table gives an empty vector instead of a read through null. The length
  // of 64 is fixed here, not taken from the scheme.
  static std::vector<u16> Table(BadBlockMgr* m) {
    const u16* t = m->GetSpecialBBmark();
    return t == nullptr ? std::vector<u16>() : std::vector<u16>(t, t + 64);
  }
};

// ---- the table ----

TEST_F(SmpTest, PagesBecomeBlocks) {
  // Start and End are divided by 64 and rounded down: 100 gives block 1 and 1023 gives 15. Length
  // is rounded up, so 65 pages need 2 blocks. Size is 15 - 1 + 1 = 15, which leaves a tail of 13.
  Partitions({{100, 1023, 65}, {1024, 2047, 64}});
  auto* m = static_cast<BBMgr_SkipMPF*>(Smp(kSmp));
  const smp::SmpTable& t = m->m_partitions;
  EXPECT_EQ(t.Number(), 2u);
  EXPECT_EQ(t.Start(0), 1u);
  EXPECT_EQ(t.End(0), 15u);
  EXPECT_EQ(t.Length(0), 2u);
  EXPECT_EQ(t.Size(0), 15u);
  EXPECT_EQ(m->m_partitions.m_dwPartitionTail[0], 13u);
  EXPECT_EQ(t.Start(1), 16u);
  EXPECT_EQ(t.Length(1), 1u);
}

struct ReadCase {
  const char* name;
  std::vector<u32> ids;
  std::vector<Pages> parts;
  const char* text;  // nullptr: accepted
};

TEST_F(SmpTest, TableRefusalsComeBeforeAnyJobMapChange) {
  // The entries are all the same and so overlap one another. Since the count message is expected,
  // the count must be refused before the overlap is looked at.
  const std::vector<Pages> p29(29, Pages{0, 63, 64});
  const std::vector<Pages> p17(17, Pages{0, 63, 64});
  const char* range = "Parameter out of range: SMP Partition Number";
  // Page 65535 lies in block 1023, the last one, and page 65536 in block 1024. In the same way 641
  // pages take 11 blocks where pages 0..639 offer 10. A Start equal to the previous End already
  // overlaps, because End belongs to its partition.
  const std::vector<ReadCase> cases = {
      {"End at the last page", {kSmp, kV21, kOmap, kNoOmap}, {{0, 65535, 64}}, nullptr},
      {"End in the block past the device",
       {kSmp, kV21, kOmap, kNoOmap},
       {{0, 65536, 64}},
       "Partition End Address exceeds device size."},
      {"29 partitions", {kSmp, kV21}, p29, range},
      {"17 partitions", {kOmap, kNoOmap}, p17, range},
      {"no partition, boot variant", {kOmap}, {}, range},
      {"Start above End",
       {kSmp, kV21, kOmap, kNoOmap},
       {Blocks(0, 9, 0), {20 * 64, 19 * 64, 0}},
       "Partition Start address exceeds end address."},
      {"Length above Size",
       {kSmp, kV21, kOmap, kNoOmap},
       {{0, 639, 641}},
       "Partition length exceeds partition size."},
      {"Start on the previous End",
       {kSmp, kV21, kOmap, kNoOmap},
       {Blocks(0, 9, 0), Blocks(9, 19, 0)},
       "Partition overlap."},
      {"out of order", {kSmp, kNoOmap}, {Blocks(20, 29, 0), Blocks(0, 9, 0)}, "Partition overlap."},
  };
  for (const ReadCase& c : cases)
    for (u32 id : c.ids) {
      SCOPED_TRACE(std::string(c.name) + ", id " + std::to_string(id));
      Partitions(c.parts);
      Raised r;
      Smp(id, &r);
      if (c.text == nullptr) {
        EXPECT_FALSE(r.raised) << r.text;
      } else {
        EXPECT_EQ(r.code, 553u);
        EXPECT_EQ(r.text, c.text);
        // A refused table must leave the job as it was: no block flag set and no apply.
        EXPECT_EQ(host().BlockFlagSets(), 0u);
        EXPECT_TRUE(host().Applies().empty());
      }
      Stop();
    }
}

TEST_F(SmpTest, RefusalsCarryEachSchemesFile) {
  const std::vector<std::pair<u32, const char*>> files = {
      {kSmp, "..\\BBMgr_Skip_Partition"},
      {kV21, "..\\BBMgr_Skip_Partition_V21"},
      {kOmap, "..\\BBMgr_Skip_Partition_OMAP_boot"},
      {kNoOmap, "..\\BBMgr_Skip_Partition_NO_OMAP_boot"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.second);
    Partitions({Blocks(0, 9, 0)});
    // Done after Partitions, which writes all the keys again for each scheme.
    m_cfg.settings.erase("SMP Partition 1 Length");
    Raised r;
    Smp(f.first, &r);
    EXPECT_EQ(r.text, "Missing parameter: SMP Partition 1 Length");
    EXPECT_EQ(r.file, f.second);
    Stop();
  }
}

TEST_F(SmpTest, NoPartitionTakesEveryBlockOutAndMapsNothing) {
  // 0x78 is left out because it refuses a count of 0.
  for (u32 id : {kSmp, kV21, kNoOmap}) {
    SCOPED_TRACE(id);
    Partitions({});
    BadBlockMgr* m = Smp(id, nullptr, Geometry::Small());
    EXPECT_EQ(PowerUpSeries(m, {{}, {3}, {}, {}}), 0);
    for (u32 b = 0; b < 64; ++b) {
      // 0x95 does not take gaps out of the job, so with no partition all 64 blocks stay selected.
      // For the other two the whole device is one gap. Nothing is mapped in either case.
      EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), id == kNoOmap) << b;
      for (int s = 0; s < 4; ++s) EXPECT_EQ(Translate(m, b).phys[s], kNone) << b;
    }
    Stop();
  }
}

TEST_F(SmpTest, TailsComeFirstThenTheGapsThenOneApply) {
  const Geometry g = Geometry::With(64, 64, 2048, 64, 8, 4);
  Partitions({Blocks(0, 9, 2), Blocks(20, 29, 1)});
  Smp(kSmp, nullptr, g);
  // Tails go from the last partition to the first and from End downwards: 29 for the second, then
  // 9 and 8 for the first. The gaps follow in rising order, and the single apply closes the
  // series.
  std::vector<long> want = {29, 9, 8};
  for (u32 b : Up(10, 19)) want.push_back(b);
  for (u32 b : Up(30, 63)) want.push_back(b);
  want.push_back(-1);
  EXPECT_EQ(Series(), want);
  for (u32 b = 0; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b <= 7 || (b >= 20 && b <= 28)) << b;
  Stop();

  // The boot variants: no gap step; OMAP puts partition 1 but its End into
  // the job first.
  Partitions({Blocks(4, 7, 1), Blocks(20, 29, 2)});
  Smp(kOmap, nullptr, g);
  // Blocks 4..6 are selected and 7 is taken out before the tail of the second partition, 29 and
  // 28, is handled.
  EXPECT_EQ(Series(), (std::vector<long>{0x10004, 0x10005, 0x10006, 7, 29, 28, -1}));
  Stop();
  Smp(kNoOmap, nullptr, g);
  // Block 7 is missing from this series although the table calls it a spare: 0x95 leaves the first
  // partition's tail in the job.
  EXPECT_EQ(Series(), (std::vector<long>{29, 28, -1}));
}

// ---- the maps ----

struct MapCase {
  const char* name;
  u32 id;
  std::vector<Pages> parts;
  std::vector<u32> range;          // {start, end} of the pair range, or {start}, {end + 1000}
  std::vector<u32> bad;            // socket 0's list
  std::map<u32, u32> want;         // logical -> physical on socket 0
  std::vector<std::string> lines;  // "Not enough" lines
  const char* text;                // raised by Initialize, or nullptr
};

TEST_F(SmpTest, MapCases) {
  const std::vector<Pages> one = {Blocks(10, 19, 2)};
  const std::vector<Pages> wide = {Blocks(16, 31, 2)};
  const std::string dut4 = "Not enough blocks in partition 0 on DUT4 \n";
  // Outside a pair range one bad block costs one block. Inside it the whole pair is lost: with
  // 20..23 as range and 21 bad, 20 and 21 go to 22 and 23, and the shift of 2 stays for the rest.
  // With 20, 21 and 27 bad, 24 goes to 26 and 25 passes over 27 to 28. A range that crosses from
  // one partition into the next is not paired, so bad block 21 then moves its followers by one
  // only.
  const std::vector<MapCase> cases = {
      {"skip past two", kSmp, one, {}, {12, 13},
       {{10, 10}, {11, 11}, {12, 14}, {13, 15}, {16, 18}, {17, 19}, {18, 20}, {19, 21}}, {}, nullptr},
      {"a third in the tail", kSmp, one, {}, {12, 13, 19}, {{17, 20}}, {dut4}, nullptr},
      {"pairs past a bad block", kV21, wide, {20, 23}, {21},
       {{19, 19}, {20, 22}, {21, 23}, {22, 24}, {23, 25}, {24, 26}}, {}, nullptr},
      {"a whole bad pair, a later block skipped", kV21, {Blocks(16, 31, 4)}, {20, 23}, {20, 21, 27},
       {{20, 22}, {21, 23}, {22, 24}, {23, 25}, {24, 26}, {25, 28}, {26, 29}}, {}, nullptr},
      {"straddling range: single blocks", kV21, {Blocks(16, 31, 2), Blocks(32, 47, 2)}, {30, 33}, {21},
       {{20, 20}, {21, 22}, {30, 31}, {31, 32}, {32, 32}}, {}, nullptr},
      {"no range: single blocks", kV21, wide, {}, {21}, {{20, 20}, {21, 22}, {22, 23}}, {}, nullptr},
      {"only a start", kV21, wide, {20}, {}, {}, {}, "Missing parameter: SWP: Special Range End Block"},
      {"only an end", kV21, wide, {1023 + 1000}, {}, {}, {},
       "Missing parameter: SWP: Special Range Start Block"},
      {"odd range", kV21, wide, {20, 22}, {}, {}, {}, "The special Range must have even number of blocks!"},
      // Two lost pairs cost four blocks where the count allows two: data
      // block 29 would land on 33, past End.
      {"pair losses past End", kV21, wide, {20, 23}, {21, 23}, {{20, 24}, {29, 33}}, {dut4}, nullptr},
      {"the count fails first: one line", kV21, wide, {20, 23}, {21, 23, 25}, {}, {dut4}, nullptr},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys are cleared for each case, otherwise a range from the case before would apply to
    // those that have none.
    m_cfg.settings.erase(kRangeStart);
    m_cfg.settings.erase(kRangeEnd);
    if (c.range.size() == 2) m_cfg.settings[kRangeStart] = c.range[0], m_cfg.settings[kRangeEnd] = c.range[1];
    // A single value below 1000 sets only the start. From 1000 on it sets only the end, less 1000,
    // so 2023 stands for an end of 1023.
    if (c.range.size() == 1 && c.range[0] < 1000) m_cfg.settings[kRangeStart] = c.range[0];
    if (c.range.size() == 1 && c.range[0] >= 1000) m_cfg.settings[kRangeEnd] = c.range[0] - 1000;
    Partitions(c.parts);
    Raised r;
    BadBlockMgr* m = Smp(c.id, &r);
    if (c.text != nullptr) {
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(host().BlockFlagSets(), 0u);
      Stop();
      continue;
    }
    ASSERT_FALSE(r.raised) << r.text;
    // Only socket 0 gets bad blocks, so three sockets remain even when it fails, and the result
    // stays 0.
    EXPECT_EQ(PowerUpSeries(m, {c.bad, {}, {}, {}}), 0);
    for (const auto& w : c.want) EXPECT_EQ(Translate(m, w.first).phys[0], w.second) << w.first;
    // These blocks lie outside all the partitions used in the cases, so they must be unmapped, not
    // passed through unchanged.
    for (u32 l : {0u, 9u, 1023u}) EXPECT_EQ(Translate(m, l).phys[0], kNone) << l;
    // Block 19 lies in a partition of each accepted case. On a socket without bad blocks it keeps
    // its place, so socket 0's shifts do not leak into socket 1.
    EXPECT_EQ(Translate(m, 19).phys[1], 19u);
    EXPECT_EQ(NotEnoughLines(), c.lines);
    if (c.lines.empty()) {
      EXPECT_TRUE(Fails().empty());
    } else {
      // One fail call per failed socket, even where both the bad block count and the pair losses
      // are too high. Mask 0x01 is socket 0, which the log calls DUT4.
      ASSERT_EQ(Fails().size(), 1u);
      EXPECT_EQ(Fails()[0].op, 6);
      EXPECT_EQ(Fails()[0].mask, 0x01);
      EXPECT_EQ(Fails()[0].addr, 0u);
      EXPECT_EQ(Fails()[0].value, 1u);
    }
    Stop();
  }
}

TEST_F(SmpTest, TheTailOfAPartitionLeavesTheJob) {
  Partitions({Blocks(10, 19, 2)});
  BadBlockMgr* m = Smp(kSmp);
  for (u32 b : {10u, 17u}) EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b : {9u, 18u, 19u, 20u}) EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  // Deselecting blocks does not shrink the counts: they stay at the device size, and the first
  // block past it gives an error instead of a mapping.
  EXPECT_EQ(m->NumBlocksProgGet(), kBlocks);
  EXPECT_EQ(m->NumBlocksReadGet(), kBlocks);
  EXPECT_EQ(Translate(m, kBlocks).error.code, 40u);
}

TEST_F(SmpTest, NoSocketLeftEndsTheMapping) {
  // Without spares a single bad block is enough to fail a socket, so the four lists below fail all
  // of them.
  Partitions({Blocks(0, 5, 0)});
  BadBlockMgr* m = Smp(kSmp);
  EXPECT_EQ(PowerUpSeries(m, {{3}, {4}, {2}, {1}}), 1);
  EXPECT_EQ(Fails().size(), 4u);
  EXPECT_EQ(Translate(m, 0).phys[3], kNone);  // the last socket was not walked
}

TEST_F(SmpTest, NoOmapTakesTheWholeFirstPartitionAsData) {
  // Partition 1's tail stays in the job: a bad block in partition 1 would
  // push its last block onto partition 2.
  Partitions({Blocks(0, 3, 1), Blocks(4, 11, 2)});
  BadBlockMgr* m = Smp(kNoOmap);
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 3));
  // By the table partition 1 has one spare and could take the bad block 3 on socket 1. Because its
  // whole size counts as data, the socket fails. Socket 3 has its bad block in partition 2, where
  // the two spares are honoured, and it passes.
  EXPECT_EQ(PowerUpSeries(m, {{}, {3}, {}, {9}}), 0);
  EXPECT_EQ(NotEnoughLines(), (std::vector<std::string>{"Not enough blocks in partition 0 on DUT3 \n"}));
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Translate(m, 3).phys[0], 3u);
  EXPECT_EQ(Translate(m, 9).phys[3], 10u);  // partition 2 keeps its spares
}

// ---- mark tables ----

struct MarkCase {
  // Entry 63 is not listed in codes, as the test sets it to 15 for each case.
  const char* name;
  Geometry g;
  std::map<std::string, u32> settings;
  std::map<u32, u16> codes;  // codes other than 0 below code 63
  const char* text;
};

TEST_F(SmpTest, MarkTablesHave64CodesOnEveryPage) {
  const Geometry small_page = Geometry::With(1024, 32, 512, 16, 8, 20);
  // With "Special BB Mark Valid" set, the code at 0 is repeated at the given offset, and on the
  // 16-bit geometry the masks setting picks it: 1 gives 3, 2 gives 5. Without it the masks setting
  // changes nothing and the code is 1. Offset 63 is refused, as that entry holds the closing 15.
  const std::vector<MarkCase> cases = {
      {"8-bit 2048 + 64", Geometry::ThisBuild(), {}, {{0, 3}}, nullptr},
      {"8-bit 512 + 16", small_page, {}, {{0, 3}, {5, 3}}, nullptr},
      {"valid, offset 7", Geometry::ThisBuild(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}}, {{0, 3}, {7, 3}}, nullptr},
      {"valid, offset 63", Geometry::ThisBuild(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, {{0, 3}},
       "Invalid setting for \"Bad Block Marker Offset\""},
      {"16-bit 1024 + 32 words", Geometry::Wide16(), {{"Bad Block Mark Masks", 2}}, {{0, 1}}, nullptr},
      {"16-bit, valid, masks 1", Geometry::Wide16(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 1}},
       {{0, 3}, {9, 3}}, nullptr},
      {"16-bit, valid, masks 2", Geometry::Wide16(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 2}},
       {{0, 5}, {9, 5}}, nullptr},
  };
  for (u32 id : {kSmp, kV21})
    for (const MarkCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", id " + std::to_string(id));
      Partitions({});
      for (const auto& s : c.settings) m_cfg.settings[s.first] = s.second;
      Raised r;
      BadBlockMgr* m = Smp(id, &r, c.g);
      // The word none stands for no raise on both sides, so an unexpected refusal shows its text
      // in the failure.
      EXPECT_EQ(r.raised ? r.text : std::string("none"), c.text ? c.text : "none");
      // Checked after the refused offset as well: the table is there by then, with its code at 0
      // and its end.
      EXPECT_TRUE(m->HasSpecialBBmark());
      std::vector<u16> want(64, 0);
      want[63] = 15;
      for (const auto& e : c.codes) want[e.first] = e.second;
      EXPECT_EQ(Table(m), want);
      // The scheme's page is unchanged by the table's build.
      EXPECT_EQ(m->NumWordsProgPerPageGet(0, 0), c.g.main_words + c.g.spare_words);
      // Partitions erases only the table's own keys, so the mark settings have to be removed here
      // before the next case.
      for (const auto& s : c.settings) m_cfg.settings.erase(s.first);
      Stop();
    }
  Partitions({});
  for (u32 id : {kOmap, kNoOmap}) {
    // One partition is needed because 0x78 does not accept an empty table.
    Partitions({Blocks(0, 3, 1)});
    BadBlockMgr* m = Smp(id);
    EXPECT_FALSE(m->HasSpecialBBmark());
    EXPECT_EQ(m->GetSpecialBBmark(), nullptr);
    Stop();
  }
}

TEST_F(SmpTest, ASecondInitializeKeepsTheTableAndReadsThePartitionsAgain) {
  Partitions({Blocks(0, 9, 2)});
  auto* m = static_cast<BBMgr_SkipMPF*>(Smp(kSmp));
  u16* table = m->GetSpecialBBmark();
  u32* map0 = m->m_dwBlockMap[0].get();
  table[9] = 6;  // a rebuilt table would not have it
  // The size of the first job-map series. A second Initialize has to double it, which shows that
  // the series is issued again in full.
  const size_t calls = FlagCalls().size();
  ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);
  EXPECT_EQ(m->GetSpecialBBmark(), table);
  EXPECT_EQ(table[9], 6);
  EXPECT_EQ(m->m_dwBlockMap[0].get(), map0);
  size_t reads = 0, mark_reads = 0;
  for (const sim::SettingQuery& q : host().SettingQueries()) {
    // Each comparison adds 1 or 0. Partition keys are read twice and the mark key once, so only
    // the mark table's build is skipped the second time.
    reads += q.name == "SMP Partition 1 End";
    mark_reads += q.name == "Special BB Mark Valid";
  }
  EXPECT_EQ(reads, 2u);
  EXPECT_EQ(mark_reads, 1u);
  EXPECT_EQ(FlagCalls().size(), 2 * calls);  // the job map series again
}

// ---- the boot area ----

TEST_F(SmpTest, OmapServesTheBlockZeroCopyUpToPartitionOnesEnd) {
  // The image: block 0 all 0x11, block 3 all 0x33, block 4 all 0x44.
  m_cfg.image.assign((size_t)5 * kBlockBytes, 0);
  for (u32 b : {0u, 3u, 4u})
    std::fill(m_cfg.image.begin() + (size_t)b * kBlockBytes,
              m_cfg.image.begin() + (size_t)(b + 1) * kBlockBytes, (u8)(0x11 * (b == 0 ? 1 : b)));
  // One odd byte in page 7 shows that the copy is addressed by page as well, as the other pages of
  // block 0 are alike.
  m_cfg.image[7 * kPageBytes + 5] = 0x77;  // block 0, page 7
  Partitions({Blocks(0, 3, 1), Blocks(4, 39, 4)});
  BadBlockMgr* m = Smp(kOmap);
  Window w(Geometry::ThisBuild(), 0, 8);
  // Block 3 is the End of partition 1. Its page 7 has to come from image block 0, page 7, not from
  // the 0x33 bytes of block 3.
  Delivered d = PageData(m, w, 3, 7);
  // The mode is per socket, yet the four pointers are equal: one copy of the block serves all
  // sockets.
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(d.data[s], nullptr);
    EXPECT_EQ(d.data[s], d.data[0]);
  }
  std::vector<u8> want(m_cfg.image.begin() + 7 * kPageBytes, m_cfg.image.begin() + 8 * kPageBytes);
  EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + kPageBytes), want);
  EXPECT_EQ(d.data[0][5], 0x77);
  // Above partition 1's End the image window serves.
  d = PageData(m, w, 4, 7);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(d.data[0], w.At(4, 7));
  EXPECT_EQ(Delete(m), 0u);  // the work space is the host's
}

TEST_F(SmpTest, OmapRefusesAShortWorkSpaceOrAShortCopy) {
  Partitions({Blocks(0, 3, 1)});
  // One byte less than a block is too little for the copy. This is code 545, while the short image
  // copy below raises 553.
  Config().workspace_size = kBlockBytes - 1;
  Raised r;
  BadBlockMgr* m = Smp(kOmap, &r);
  EXPECT_EQ(r.code, 545u);
  EXPECT_EQ(r.text, "Work Space not large enough, check Database !!!");
  EXPECT_EQ(r.file, "..\\BBMgr_Skip_Partition_OMAP_boot");
  EXPECT_EQ(Delete(m), 0u);
  Stop();
  Config().workspace_size = kBlockBytes;
  Config().image_copy_cap = kBlockBytes - 1;
  m = Smp(kOmap, &r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "ImageBufGet failed");
  Stop();
  // With the work space and the image copy both at exactly one block, the scheme initialises.
  Config().image_copy_cap = kBlockBytes;
  Smp(kOmap);
}

TEST_F(SmpTest, OmapBootAreaSkipsItsBadBlocksWithOneSpare) {
  Partitions({Blocks(0, 3, 1), Blocks(4, 39, 4)});
  BadBlockMgr* m = Smp(kOmap);
  EXPECT_EQ(m->m_dev_blocks, kBlocks);
  // Partition 1 holds blocks 0..3 with three data blocks. One bad block on socket 1 moves image
  // blocks 1 and 2 to 2 and 3, the last place. Two bad blocks on socket 2 exceed the one spare and
  // fail it.
  EXPECT_EQ(PowerUpSeries(m, {{}, {1}, {1, 2}, {}}), 0);
  for (u32 l = 0; l < 3; ++l) EXPECT_EQ(Translate(m, l).phys[0], l);
  EXPECT_EQ(Translate(m, 1).phys[1], 2u);
  EXPECT_EQ(Translate(m, 2).phys[1], 3u);
  EXPECT_EQ(NotEnoughLines(), (std::vector<std::string>{"Not enough blocks in partition 0 on DUT2 \n"}));
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x04);
}

// ---- host memory and life ----

TEST_F(SmpTest, RefusedHostMemoryRaisesAndIsNotLeaked) {
  for (u32 id : {kSmp, kV21, kOmap, kNoOmap}) {
    SCOPED_TRACE(id);
    Partitions({Blocks(0, 9, 0)});
    Smp(id);
    // A run without refusals gives the number of allocations. The scheme's own are the last of
    // them, so the loop can count back from the total.
    const u32 total = host().AllocCalls();
    Stop();
    // Four block maps, one per socket, and for 0x42 and 0xD7 the mark table as the fifth. With
    // five, the loop refuses total - 4 up to total, one in each round.
    const u32 own = id == kSmp || id == kV21 ? 5 : 4;  // maps (and the table)
    for (u32 at = total - own + 1; at <= total; ++at) {
      SCOPED_TRACE(at);
      Config().alloc_fail_at = at;
      Raised r;
      BadBlockMgr* m = Smp(id, &r);
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, "Malloc is not successful.");
      // Initialize stopped half way, so the delete has to cope with maps that were never allocated
      // and still leave the pool empty.
      EXPECT_EQ(Delete(m), 0u);
      EXPECT_EQ(PoolLive(), 0);
      Stop();
    }
    // Without this reset the counting run of the next id would meet the refusal.
    Config().alloc_fail_at = 0;
  }
}

TEST_F(SmpTest, DestroyTracesDownTheClassTree) {
  const std::vector<std::pair<u32, const char*>> ids = {
      {kSmp, "BBMgr_SkipMPF: dtor\n"},
      {kV21, "BBMgr_SkipMPF_V21: dtor\n"},
      {kOmap, "BBMgr_SkipMPF_OMAP: dtor\n"},
      {kNoOmap, "BBMgr_SkipMPF_No_OMAP: dtor\n"},
  };
  for (const auto& id : ids) {
    Partitions({Blocks(0, 9, 1)});
    BadBlockMgr* m = Smp(id.first);
    EXPECT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    std::vector<std::string> got;
    for (const std::string& l : sim::DebugLines())
      if (l.find(": dtor") != std::string::npos) got.push_back(l);
    // Exactly three lines, from the scheme's own class down to the base. 0xD7 prints no line of
    // the 0x42 class, so all four schemes trace directly below BBMgr_Skip.
    EXPECT_EQ(got, (std::vector<std::string>{id.second, "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
