// "MPF IECC" (0x101) on the scheme rig: the on-chip ECC boundary, the table
// style without table pages, the strict partition checks, the job map (also
// for an entry whose End is -1), the identity-filled maps, translation, the
// listing, the mark table and refused host memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_MPF_IECC.h"
#include "sim/Host.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

// The manager's size is held against the pool size at compile time, so a member that makes the
// class too large stops the build instead of surfacing at run time.
static_assert(sizeof(BBMgr_MPF_IECC) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kIecc = 0x101;
// Compared for exact equality with the file of each raised error, so the single backslash (escaped
// here) and the absent extension both matter.
const char* const kFile = "..\\BBMgr_MPF_IECC";
// The sizes are 100 and 920 blocks, which leaves 10 and 20 spares. Blocks 1020 to 1023 belong to
// neither partition, so the tests can also see how unpartitioned blocks behave.
const std::vector<Part> kTwo = {{0, 99, 90}, {100, 1019, 900}};

// The settings are read while the manager is being built, so a test calls Partitions and Set
// before Iecc, and PowerUpSeries only afterwards, since the bad blocks enter with the scan. Tests
// that build several managers in a loop call Stop before the next one.
class IeccTest : public QmpTest {
 protected:
  // Tests that expect the build to be refused pass a Raised, look only at that, and drop the
  // returned pointer.
  BBMgr_MPF_IECC* Iecc(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    return MakeAs<BBMgr_MPF_IECC>(kIecc, g, raised);
  }
  // The scheme initialised on kTwo (or parts), then the power-up series.
  BBMgr_MPF_IECC* Mapped(const std::vector<u32> (&bad)[4], int* result = nullptr,
                         const std::vector<Part>& parts = kTwo) {
    Partitions(parts);
    BBMgr_MPF_IECC* m = Iecc();
    const int r = PowerUpSeries(m, bad);
    if (result != nullptr) *result = r;
    return m;
  }
  // The whole entry must match, including trailing blanks and the newline, as in the "Not enough
  // blocks" line below.
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Returns everything from the first match to the end of the log, so a comparison also catches
  // surplus lines after the expected ones. If the line is absent the result is empty and the
  // comparison fails normally.
  std::vector<std::string> LinesFrom(const std::string& first) {
    const std::vector<std::string> log = EventLog();
    auto it = std::find(log.begin(), log.end(), first);
    return std::vector<std::string>(it, log.end());
  }
  // The selected blocks of the program map after the scheme's calls.
  std::vector<u32> Selected(u32 blocks = kBlocks) {
    std::vector<u32> v;
    // Only block numbers below the limit are asked for, so a flag set past the device would go
    // unnoticed here; JobMapHoldsTheDataBlocks checks the recorded flag calls for that.
    for (u32 b = 0; b < blocks; ++b)
      if (host().BlockFlagGet(BLOCK_MAP_PROGRAM, b)) v.push_back(b);
    return v;
  }
  static std::vector<u32> Range(u32 first, u32 count) {
    std::vector<u32> v;
    for (u32 b = first; b < first + count; ++b) v.push_back(b);
    return v;
  }
};

TEST_F(IeccTest, OnChipEccFromTheStartingBlock) {
  struct Case {
    bool set;
    u32 start;
    std::map<u32, u8> answers;
  };
  // The boundary is inclusive: with 8 set, block 7 answers 0 and block 8 answers 0xF, one bit for
  // each of the four sockets. Without the setting the start is 0, so block 0 already answers 0xF.
  const std::vector<Case> cases = {
      {false, 0, {{0, 0xF}, {1, 0xF}, {1023, 0xF}}},
      {true, 8, {{0, 0}, {7, 0}, {8, 0xF}, {1023, 0xF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Partitions(kTwo);
    if (c.set) Set("Internal ECC Starting Block #", c.start);
    BBMgr_MPF_IECC* m = Iecc();
    for (const auto& a : c.answers) EXPECT_EQ(m->QueryExpOnChipECCState((int)a.first), a.second) << a.first;
    const std::string banner_tail =
        " Int. ECC Block# :" + std::to_string(c.start) + " dbg:1";
    bool banner = false;
    // Only the head and the tail of the banner are compared; the text after "built on" is left
    // open. The size test must come before the subtraction, which would otherwise wrap for a short
    // line and make compare throw.
    for (const std::string& l : EventLog())
      banner = banner || (l.rfind("BBMgr_MPF_IECC was built on ", 0) == 0 &&
                          l.size() > banner_tail.size() &&
                          l.compare(l.size() - banner_tail.size(), banner_tail.size(), banner_tail) == 0);
    EXPECT_TRUE(banner);
    Stop();
  }
}

// The table style, but the engine is given no table page to read.
TEST_F(IeccTest, TableStyleWithoutTablePages) {
  Partitions(kTwo);
  Set("Debug Messages in Eventlog", 3);
  BBMgr_MPF_IECC* m = Iecc();
  // The style says table while the page count is 0. The page query still answers for indexes 0 to
  // 3, with page 0 of the device's last four blocks, and returns 0 from index 4 on.
  EXPECT_EQ(m->BB_QueryStyle(), 2);
  EXPECT_EQ(m->BB_TableGetNumPages(), 0);
  for (int i = 0; i < 4; ++i) {
    int blk = -1, page = -1;
    EXPECT_EQ(m->BB_TableQueryPage(i, blk, page), 1);
    EXPECT_EQ(blk, 1020 + i);
    EXPECT_EQ(page, 0);
  }
  int blk = -1, page = -1;
  EXPECT_EQ(m->BB_TableQueryPage(4, blk, page), 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(nullptr), 0);
  EXPECT_TRUE(m->HasSpecialBBmark());
  EXPECT_EQ(m->NumBlocksProgGet(), kBlocks);
  EXPECT_EQ(m->NumBlocksReadGet(), kBlocks);
  EXPECT_EQ(m->alg_debug, 3u);
}

TEST_F(IeccTest, PartitionTablesRefused) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::map<std::string, u32> extra;
    const char* text;
  };
  // Both ends count, so {0, 99} has Size 100 and Length 101 is one too many, and two partitions
  // sharing block 99 overlap. The unused marker is the largest u32, so an unused entry with End
  // 500 has its Start above its End.
  const std::vector<Case> cases = {
      {"partition 1 unused, 2 used", {{kNone, kNone, 0}, {100, 199, 90}}, {}, "Partition overlap."},
      {"no partition", {}, {}, "No used partition: QMP Partition 1 Start is -1."},
      {"End = device", {{0, 1024, 90}}, {}, "Partition End Address exceeds device size."},
      {"End below Start", {{0, 99, 90}, {200, 150, 10}}, {}, "Partition Start address exceeds end address."},
      {"Length above Size", {{0, 99, 101}}, {}, "Partition length exceeds partition size."},
      {"overlap", {{0, 99, 90}, {99, 199, 90}}, {}, "Partition overlap."},
      {"unused entry with an End", {{0, 99, 90}, {kNone, 500, 0}}, {}, "Partition Start address exceeds end address."},
      {"mark offset 63",
       kTwo,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
       "Invalid setting for \"Bad Block Marker Offset\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Partitions(c.parts);
    for (const auto& e : c.extra) Config().settings[e.first] = e.second;
    Raised r;
    Iecc(&r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, c.text);
    // The extra settings are taken out again, or the marker offset of one case would leak into
    // whatever is built next.
    for (const auto& e : c.extra) Config().settings.erase(e.first);
    Stop();
  }
  // End = m_dev_blocks - 1 and offset 62 pass.
  Partitions({{0, 1023, 1000}});
  Config().settings["Special BB Mark Valid"] = 1;
  Config().settings["Bad Block Marker Offset"] = 62;
  BBMgr_MPF_IECC* m = Iecc();
  // Offset 62 is the last usable one because entry 63 holds the END code that closes the table; a
  // mark at 63 would overwrite it.
  EXPECT_EQ(m->GetSpecialBBmark()[62], BBMARK_CODE_LOW_AND);
  EXPECT_EQ(m->GetSpecialBBmark()[63], BBMARK_CODE_END);
}

TEST_F(IeccTest, MissingSettingNamesIt) {
  Partitions(kTwo);
  // Partition 7 is not used by kTwo, yet its End must be present: the settings of unused entries
  // are read too.
  Config().settings.erase("QMP Partition 7 End");
  Raised r;
  Iecc(&r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 7 End");
}

// The job holds the data blocks of the used partitions only. A used entry
// with End -1 passes the reading unchecked; its selection stops at the
// device's last block, and the scan then meets the assertion.
TEST_F(IeccTest, JobMapHoldsTheDataBlocks) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<u32> selected;
  };
  std::vector<u32> two = Range(0, 90);
  const std::vector<u32> second = Range(100, 900);
  two.insert(two.end(), second.begin(), second.end());
  std::vector<u32> past = Range(0, 90);
  const std::vector<u32> top = Range(1000, 24);
  past.insert(past.end(), top.begin(), top.end());
  // In the third case 1000 + 100 runs past the device, so only the 24 blocks 1000 to 1023 are
  // selected. In the last, 1000 + 0xFFFFFF00 wraps in 32 bits to 744, below Start, and the
  // selection must still be the same 24 blocks.
  const std::vector<Case> cases = {
      {"two partitions", kTwo, two},
      {"Length 0", {{0, 99, 90}, {100, 199, 0}}, Range(0, 90)},
      {"End -1 past the device", {{0, 99, 90}, {1000, kNone, 100}}, past},
      {"End -1, Length wrapping", {{0, 99, 90}, {1000, kNone, 0xFFFFFF00u}}, past},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Partitions(c.parts);
    Iecc();
    EXPECT_EQ(Selected(), c.selected);
    for (const FlagCall& f : FlagCalls()) {
      // Apply entries are skipped because the checks below concern the single-block calls; the
      // applies are counted after the loop, where one per build is expected.
      if (f.apply) continue;
      EXPECT_EQ(f.map, BLOCK_MAP_PROGRAM);
      ASSERT_LT(f.block, kBlocks);
    }
    EXPECT_EQ(ApplyCalls(), 1u);
    Stop();
  }
  Partitions({{0, 99, 90}, {1000, kNone, 100}});
  BBMgr_MPF_IECC* m = Iecc();
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  // Building the manager succeeds with this entry; the error comes only from the power-up series,
  // with code 32 rather than the 553 of a refused setting.
  Raised r = Catch([&] { PowerUpSeries(m, none); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: endPart<m_dev_blocks");
}

// Blocks outside the partitions translate to themselves; inside, the data
// skip the socket's bad blocks of the partition.
TEST_F(IeccTest, MapsAndListing) {
  // Socket 3's blocks are 1023 and 1022, given in falling order and outside both partitions. They
  // count as 0 bad in the listing, map to themselves, and are logged in rising order.
  const std::vector<u32> bad[4] = {{}, {95}, {3, 4, 100}, {0x3FF, 1022}};
  int result = -1;
  BBMgr_MPF_IECC* m = Mapped(bad, &result);
  EXPECT_EQ(result, 0);
  struct Case {
    u32 logical;
    u32 phys[4];
  };
  // Socket 2's bad block 100 lies above partition 1's End but is stepped
  // over by its walk too: logical 99 (no data) goes to 102.
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 0}},         {2, {2, 2, 2, 2}},         {3, {3, 3, 5, 3}},
      {89, {89, 89, 91, 89}},    {95, {95, 96, 97, 95}},    {99, {99, 100, 102, 99}},
      {100, {100, 100, 101, 100}}, {999, {999, 999, 1000, 999}}, {1019, {1019, 1019, 1020, 1019}},
      {1020, {1020, 1020, 1020, 1020}}, {1022, {1022, 1022, 1022, 1022}}, {1023, {1023, 1023, 1023, 1023}},
  };
  for (const Case& c : cases) {
    const Placed p = Translate(m, c.logical);
    ASSERT_FALSE(p.error.raised) << c.logical;
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], c.phys[s]) << c.logical << " socket " << s;
  }
  // The device's block count is the first number that is out of range; it raises 552, not the 553
  // used for settings.
  const Placed past = Translate(m, kBlocks);
  EXPECT_EQ(past.error.code, 552u);
  EXPECT_EQ(past.error.file, kFile);
  EXPECT_EQ(past.error.text, "Wrong Block # Passed In");

  // The log numbers sockets from the other end: number n stands for bad[4 - n]. So "2" shows the
  // blocks 3, 4 and 100 of bad[2], and "3" the block 95 of bad[1].
  const std::vector<std::string> want = {
      "Skt P StartB EndB Size BB",
      "  1 0    0   99   90    0",
      "  1 1  100 1019  900    0",
      "Skt P StartB EndB Size BB",
      "  2 0    0   99   90    2",
      "  2 1  100 1019  900    1",
      "Skt P StartB EndB Size BB",
      "  3 0    0   99   90    1",
      "  3 1  100 1019  900    0",
      "Skt P StartB EndB Size BB",
      "  4 0    0   99   90    0",
      "  4 1  100 1019  900    0",
      "SKT:1, Blocks mapped 1022 --> 1022",
      "SKT:1, Blocks mapped 1023 --> 1023",
      "SKT:2, Blocks mapped 3 --> 5",
      "SKT:2, Blocks mapped 4 --> 6",
      "SKT:2, Blocks mapped 100 --> 101",
      "SKT:3, Blocks mapped 95 --> 96",
  };
  EXPECT_EQ(LinesFrom(want[0]), want);
  EXPECT_TRUE(Fails().empty());
}

// A socket with more bad blocks in a partition than its spares fails alone;
// the maps are still built. When that leaves the host no socket, the scan's
// result is 1.
TEST_F(IeccTest, ShortPartitionFailsTheSocket) {
  // Partition 1 has 10 blocks for 8 of data, so two bad blocks are the most it can absorb. Socket
  // 1 has three and socket 2 exactly two.
  const std::vector<Part> parts = {{10, 19, 8}, {20, 1023, 900}};
  const std::vector<u32> bad[4] = {{}, {12, 13, 19}, {12, 13}, {}};
  int result = -1;
  BBMgr_MPF_IECC* m = Mapped(bad, &result, parts);
  EXPECT_EQ(result, 0);
  // DUT3 in the message is socket index 1, matching mask 0x02 below, by the same reversed
  // numbering as in the listing.
  EXPECT_TRUE(Logged("Not enough blocks in partition 0 on DUT3 \n"));
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(Translate(m, 17).phys[2], 19u);  // exactly Size - Length bad: passes
  // The eighth good block from 10 on, stepping over 12, 13 and 19, is 20, which already lies in
  // the next partition. The map is filled regardless, and only the fail report marks the socket.
  EXPECT_EQ(Translate(m, 17).phys[1], 20u);
  EXPECT_EQ(Translate(m, 5).phys[1], 5u);
  Stop();

  // With the short socket as the only one in the job, its failure leaves none. The mask is put
  // back to all four sockets at the end.
  Config().job_sockets = 0x02;
  m = Mapped(bad, &result, parts);
  EXPECT_EQ(result, 1);
  Config().job_sockets = 0x0F;
}

TEST_F(IeccTest, MarkTable) {
  const u16 L = BBMARK_CODE_LOW_AND, W = BBMARK_CODE_WORD_AND, H = BBMARK_CODE_HIGH_AND;
  struct Case {
    const char* name;
    Geometry g;
    std::map<std::string, u32> marks;
    std::map<u32, u16> codes;  // the others SKIP, 63 END
  };
  // The default offset is 0, but 5 for 8-bit pages of 512, and both 0 and 5 for 16-bit pages of
  // 256 words. A valid special offset is added to these and does not replace them. On 16-bit parts
  // the masks setting picks low (1) or high (2) for all marks, but only when the valid flag is
  // set; otherwise the word code stays.
  const std::vector<Case> cases = {
      {"8-bit 2048", Geometry::ThisBuild(), {}, {{0, L}}},
      {"8-bit 512", Geometry::With(1024, 32, 512, 16, 8, 20), {}, {{5, L}}},
      {"8-bit valid 6", Geometry::ThisBuild(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 6}},
       {{0, L}, {6, L}}},
      {"16-bit", Geometry::Wide16(), {}, {{0, W}}},
      {"16-bit 256 words, masks without valid", Geometry::With(1024, 32, 256, 8, 16, 20),
       {{"Bad Block Mark Masks", 1}}, {{0, W}, {5, W}}},
      {"16-bit valid 3 masks 2", Geometry::Wide16(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}},
       {{0, H}, {3, H}}},
      {"16-bit 256 words valid 7 masks 1", Geometry::With(1024, 32, 256, 8, 16, 20),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 1}},
       {{0, L}, {5, L}, {7, L}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Partitions(kTwo);
    for (const auto& e : c.marks) Config().settings[e.first] = e.second;
    BBMgr_MPF_IECC* m = Iecc(nullptr, c.g);
    std::vector<u16> want(64, BBMARK_CODE_SKIP);
    want[63] = BBMARK_CODE_END;
    for (const auto& e : c.codes) want[e.first] = e.second;
    const u16* t = m->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    // All 64 entries are compared, so a stray mark at an unlisted offset fails as well as a
    // missing one.
    EXPECT_EQ(std::vector<u16>(t, t + 64), want);
    for (const auto& e : c.marks) Config().settings.erase(e.first);
    Stop();
  }
}

// A second Initialize keeps the maps and the mark table.
TEST_F(IeccTest, SecondInitializeKeepsTheTables) {
  Partitions(kTwo);
  BBMgr_MPF_IECC* m = Iecc();
  const u16* table = m->GetSpecialBBmark();
  const u32 allocs = host().AllocCalls();
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_FALSE(r.raised);
  // An unchanged allocation count together with the same table pointer shows the buffers were
  // reused, not released and requested again.
  EXPECT_EQ(host().AllocCalls(), allocs);
  EXPECT_EQ(m->GetSpecialBBmark(), table);
}

// Four maps and the mark table: each refusal raises 553 and leaves nothing.
TEST_F(IeccTest, RefusedHostMemory) {
  Partitions(kTwo);
  // The 5 is the number of host allocations made by the scheme, so adding or merging a buffer
  // there changes this figure.
  EXPECT_EQ(RefusedAllocations(kIecc, Geometry(), "Malloc is not successful.", kFile), 5u);
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
