// The six renamed QMP copies on the scheme rig: their mark tables, setting
// names, wording, refusals, job-map calls and destructor lines, each against
// what "Qualcomm Multiple Partition style" (0x1A) does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_HarmanMPF.h"
#include "schemes/partition/BBMgr_HarmanMPF_V2.h"
#include "schemes/partition/BBMgr_HumaxHDRMPF.h"
#include "schemes/partition/BBMgr_InfinionMPF.h"
#include "schemes/partition/BBMgr_Marvell.h"
#include "schemes/partition/BBMgr_MarvellMPF.h"
#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

// Runs each renamed manager through the same checks and compares it with expected tables, texts
// and the job-map calls of the plain QMP scheme. kCopies holds what differs between them, and most
// tests loop over it: write the partitions, construct through Mpf, check, then Stop before the
// next manager. The settings in m_cfg outlive a Stop, so a test that adds an optional setting or a
// forced failure takes it away again. HarmanV2Test, at the end, covers the page counts that only
// kHarmanV2 is tested for.
static_assert(sizeof(BBMgr_Skip_MPF_OMAP) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Marvell) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(MarvellMPF) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_InfinionMPF) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_HarmanMPF) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_HumaxHDRMPF) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_HarmanMPF_V2) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kOmap = 0xD9, kMarvell = 0x69, kMarvellMpf = 0x11B, kInfinion = 0x88, kHarman = 0xBE,
              kHumax = 0x9A, kHarmanV2 = 0xDD;

struct Copy {
  u32 id;
  const char* file;
  const char* dtor;
  // Socket 0 is printed as 4 in each text, but some managers write "SKT 4" and others "DUT4", so
  // the wording has to be kept per manager.
  const char* wording;  // with socket 0 short in partition 0
};
const std::vector<Copy> kCopies = {
    {kOmap, "..\\BBMgr_Skip_MPF_OMAP", "BBMgr_Skip_MPF_OMAP: dtor\n",
     "Not enough blocks in partition 0 on SKT 4 \n"},
    {kMarvell, "..\\BBMgr_Marvell", "BBMgr_Marvell: dtor\n",
     "Not enough blocks in partition 0 on DUT4 \n"},
    {kMarvellMpf, "..\\BBMgr_MarvellMPF", "MarvellMPF: dtor\n",
     "Not enough blocks in partition 0 on SKT 4 \n"},
    {kInfinion, "..\\BBMgr_InfinionMPF", "BBMgr_InfinionMPF: dtor\n",
     "Not enough blocks in partition 0 on DUT4 \n"},
    {kHarman, "..\\BBMgr_HarmanMPF", "BBMgr_HarmanMPF: dtor\n",
     "Not enough blocks in partition 0 on DUT4 \n"},
    {kHumax, "..\\BBMgr_HumaxHDRMPF", "BBMgr_HumaxHDRMPF: dtor\n",
     "Not enough blocks in partition 0 on SKT 4 \n"},
    {kHarmanV2, "..\\BBMgr_HarmanMPF_V2", "BBMgr_HarmanMPF_V2: dtor\n",
     "Not enough blocks in partition 0 on DUT4 \n"},
};
// Prefixes of the partition settings. OwnSettingNames shows kInfinion reading IMP and kMarvellMpf
// reading MMP names; writing a table under all three lets one Parts call serve every copy.
const std::vector<const char*> kFamilies = {"QMP", "MMP", "IMP"};

class QmpCopyTest : public QmpTest {
 protected:
  void SetUp() override {
    QmpTest::SetUp();
    Config().map_blocks = 4096;
  }
  void Parts(const std::vector<Part>& parts) { Partitions(parts, kFamilies); }
};

struct MarkCase {
  const char* name;
  u32 id;
  Geometry g;
  // Length of the table with its end code, which sits at entries - 1. With marks at 0, 52 and 53
  // the end is entry 54, so the length is 55.
  u32 entries;
  std::map<u32, u16> codes;  // entries that are neither SKIP nor the end
  bool valid_offset_3;       // "Special BB Mark Valid" 1, offset 3
};

TEST_F(QmpCopyTest, MarkTablesByMemberAndGeometry) {
  const u16 L = BBMARK_CODE_LOW_AND, W = BBMARK_CODE_WORD_AND;
  const Geometry small = Geometry::With(1024, 32, 512, 16, 8, 20);
  const Geometry k4 = Geometry::With(1024, 64, 4096, 128, 8, 20);
  const Geometry k4w = Geometry::With(1024, 64, 4096, 224, 8, 20);
  const Geometry wide = Geometry::Wide16();
  const Geometry big = Geometry::ThisBuild();
  // In 16-bit geometry an entry stands for a word, so the MarvellMPF mark at byte 90 becomes entry
  // 45 and its end moves from 224 to 112. The Marvell, MarvellMPF and Infinion 8-bit rows set
  // offset 3 yet expect no code there: these tables are fixed, while OMAP and Harman add the
  // offset to theirs.
  const std::vector<MarkCase> cases = {
      {"OMAP 512", kOmap, small, 16, {{0, L}, {5, L}}, false},
      {"OMAP 2048", kOmap, big, 64, {{0, L}}, false},
      {"OMAP 4096 + 128", kOmap, k4, 224, {{0, L}}, false},
      {"OMAP 4096 + 224, offset 3", kOmap, k4w, 224, {{0, L}, {3, L}}, true},
      {"Harman 4096 + 224", kHarman, k4w, 64, {{0, L}}, false},
      {"Harman V2 4096 + 224", kHarmanV2, k4w, 64, {{0, L}}, false},
      {"Harman 512, offset 3", kHarman, small, 64, {{0, L}, {5, L}, {3, L}}, true},
      {"Humax 4096 + 224", kHumax, k4w, 224, {{0, L}}, false},
      {"Humax 16-bit", kHumax, wide, 64, {{0, W}}, false},
      {"Marvell 8-bit", kMarvell, big, 7, {{0, L}, {5, L}}, true},
      {"Marvell 16-bit", kMarvell, wide, 7, {{0, W}, {5, W}}, false},
      {"MarvellMPF 8-bit", kMarvellMpf, big, 225, {{0, L}, {90, L}}, true},
      {"MarvellMPF 16-bit", kMarvellMpf, wide, 113, {{0, W}, {45, W}}, false},
      {"Infinion 8-bit", kInfinion, big, 55, {{0, L}, {52, L}, {53, L}}, true},
      {"Infinion 16-bit", kInfinion, wide, 29, {{0, W}, {26, W}, {27, W}}, false},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Parts({{0, 1023, 1000}});
    if (c.valid_offset_3) {
      m_cfg.settings["Special BB Mark Valid"] = 1;
      m_cfg.settings["Bad Block Marker Offset"] = 3;
    }
    Body* m = Mpf(nullptr, c.g, c.id);
    // Fill with SKIP first, then place the end and the marks, so that a stray mark anywhere in the
    // table shows up as a difference.
    std::vector<u16> want(c.entries, BBMARK_CODE_SKIP);
    want[c.entries - 1] = BBMARK_CODE_END;
    for (const auto& e : c.codes) want[e.first] = e.second;
    EXPECT_TRUE(m->HasSpecialBBmark());
    EXPECT_EQ(Table(m, c.entries), want);
    // Mpf reads m_cfg afresh for the next case, which may expect a table without offset 3.
    m_cfg.settings.erase("Special BB Mark Valid");
    m_cfg.settings.erase("Bad Block Marker Offset");
    Stop();
  }
}

// The marks at entries 52 and 53 would lie past the 16 spare bytes of the 512-byte geometry; there
// the manager reports no special table, and with this build's larger page it does.
TEST_F(QmpCopyTest, InfinionOffersItsTableOnlyAbove512Words) {
  Parts({{0, 1023, 1000}});
  EXPECT_FALSE(
      Mpf(nullptr, Geometry::With(1024, 32, 512, 16, 8, 20), kInfinion)->HasSpecialBBmark());
  Stop();
  EXPECT_TRUE(Mpf(nullptr, Geometry::ThisBuild(), kInfinion)->HasSpecialBBmark());
}

struct ErrorCase {
  const char* name;
  u32 id;
  Geometry g;
  u32 offset;        // with "Special BB Mark Valid" 1
  const char* text;  // nullptr: accepted
};

// The largest accepted offset is two below the table length, because the last entry is the end
// code: 62 for the 64 entries of kHarman, 14 for the 16 entries of kOmap on 512-byte pages. One
// more would fall on the end code and is refused.
TEST_F(QmpCopyTest, MarkOffsetsAndPageSizes) {
  const char* kOffset = "Invalid setting for \"Bad Block Marker Offset\"";
  const Geometry small = Geometry::With(1024, 32, 512, 16, 8, 20);
  const Geometry k1 = Geometry::With(1024, 64, 1024, 32, 8, 20);
  std::vector<ErrorCase> cases = {
      {"Harman 62", kHarman, Geometry::ThisBuild(), 62, nullptr},
      {"Harman 63", kHarman, Geometry::ThisBuild(), 63, kOffset},
      {"OMAP 512, 14", kOmap, small, 14, nullptr},
      {"OMAP 512, 15", kOmap, small, 15, kOffset},
  };
  // 1024-byte pages, a size the mark table test leaves out, must be accepted by every copy.
  for (const Copy& c : kCopies) cases.push_back({"1024-byte pages", c.id, k1, 0, nullptr});
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " id " + std::to_string(c.id));
    Parts({{0, 1023, 1000}});
    m_cfg.settings["Special BB Mark Valid"] = 1;
    m_cfg.settings["Bad Block Marker Offset"] = c.offset;
    Raised r;
    Mpf(&r, c.g, c.id);
    // "none" stands for no error on both sides, so an unexpected refusal prints its text in the
    // failure message.
    EXPECT_EQ(r.raised ? r.text : "none", c.text ? c.text : "none");
    Stop();
  }
}

TEST_F(QmpCopyTest, RefusedTableMemoryIsAnErrorForEveryCopy) {
  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.file);
    Parts({{0, 1023, 1000}});
    // A trial run that succeeds, only to learn the number of the allocation to refuse. The count
    // must be read before Stop, while the host that made the calls still exists.
    Delete(Mpf(nullptr, Geometry::ThisBuild(), c.id));
    const u32 table = host().AllocCalls();  // the table is the last one
    Stop();
    Config().alloc_fail_at = table;
    Raised r;
    Body* m = Mpf(&r, Geometry::ThisBuild(), c.id);
    EXPECT_EQ(r.text, "Malloc is not successful.");
    EXPECT_EQ(r.file, c.file);
    // The constructed manager remains after the failed Initialize: it must hold a null table and
    // still be deletable.
    EXPECT_EQ(m->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(Delete(m), 0u);
    // The next copy's trial run needs all its allocations to succeed.
    Config().alloc_fail_at = 0;
    Stop();
  }
}

TEST_F(QmpCopyTest, OwnSettingNames) {
  Partitions({{0, 99, 90}}, {"IMP"});
  Mpf(nullptr, Geometry::ThisBuild(), kInfinion);
  std::vector<std::string> partition_reads;
  for (const sim::SettingQuery& q : host().SettingQueries())
    if (q.name.find(" Partition ") != std::string::npos) partition_reads.push_back(q.name);
  // 16 partitions with Start, End and Length each make 48 reads, although only partition 1 is in
  // use.
  ASSERT_EQ(partition_reads.size(), 48u);
  EXPECT_EQ(partition_reads.front(), "IMP Partition 1 Start");
  EXPECT_EQ(partition_reads.back(), "IMP Partition 16 Length");
  Stop();

  Partitions({{0, 99, 90}}, {"IMP"});
  // Partition 3 is unused here, yet its absent End is still an error.
  m_cfg.settings.erase(Name(3, "End", "IMP"));
  Raised r;
  Mpf(&r, Geometry::ThisBuild(), kInfinion);
  EXPECT_EQ(r.text, "Missing parameter: IMP Partition 3 End");
  EXPECT_EQ(r.file, "..\\BBMgr_InfinionMPF");
  Stop();

  Partitions({{0, 99, 90}}, {"MMP"});
  m_cfg.settings.erase(Name(7, "Length", "MMP"));
  Mpf(&r, Geometry::ThisBuild(), kMarvellMpf);
  EXPECT_EQ(r.text, "Missing parameter: MMP Partition 7 Length");
  EXPECT_EQ(r.file, "..\\BBMgr_MarvellMPF");
  // The queries are those since the last Stop, so this loop covers kMarvellMpf: none of its
  // setting names may begin with QMP.
  for (const sim::SettingQuery& q : host().SettingQueries())
    EXPECT_NE(q.name.rfind("QMP", 0), 0u) << q.name;
}

TEST_F(QmpCopyTest, ShortPartitionWording) {
  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.file);
    // Ten blocks for nine of data leave room for one bad block. Blocks 3 and 4 leave socket 0 only
    // eight good ones, so it fails alone, and the power-up still returns 0 because the other three
    // go on.
    Parts({{0, 9, 9}});
    Body* m = Mpf(nullptr, Geometry::ThisBuild(), c.id);
    EXPECT_EQ(PowerUpSeries(m, {{3, 4}, {}, {}, {}}), 0);
    std::vector<std::string> lines;
    for (const std::string& l : EventLog())
      if (l.rfind("Not enough", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, std::vector<std::string>{c.wording});
    ASSERT_EQ(Fails().size(), 1u);
    EXPECT_EQ(Fails()[0].mask, 0x01);
    Stop();
  }
}

TEST_F(QmpCopyTest, JobMapCallsAreThoseOfQmp) {
  // Data fills 5..94 and 100..999, which leaves blocks before the first partition and a rest at
  // the end of both, so the compared calls cover more than one run.
  Parts({{5, 99, 90}, {100, 1023, 900}});
  Mpf();
  // A copy, not a reference, since the calls of the plain scheme must survive the Stop in the
  // loop.
  const std::vector<FlagCall> qmp = FlagCalls();
  ASSERT_EQ(ApplyCalls(), 16u);
  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.file);
    Stop();
    Mpf(nullptr, Geometry::ThisBuild(), c.id);
    ASSERT_EQ(FlagCalls().size(), qmp.size());
    for (size_t i = 0; i < qmp.size(); ++i) {
      EXPECT_EQ(FlagCalls()[i].apply, qmp[i].apply) << i;
      EXPECT_EQ(FlagCalls()[i].block, qmp[i].block) << i;
    }
  }
}

TEST_F(QmpCopyTest, DestructorLines) {
  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.file);
    Parts({{0, 99, 90}});
    Body* m = Mpf(nullptr, Geometry::ThisBuild(), c.id);
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    std::vector<std::string> got;
    // Other debug lines may come with the deletion; only the destructor chain is compared, from
    // the manager's own class down to the base.
    for (const std::string& l : sim::DebugLines())
      if (l.find("dtor") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{c.dtor, "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n",
                                             "BadBlockMgr: dtor\n"}));
    Stop();
  }
}

// ---- the Harman V2 valid-page count ----

class HarmanV2Test : public QmpCopyTest {
 protected:
  // Six partitions; partition 5 {40, 49, length5}, partition 6 full.
  void Six(u32 length5, u32 count5, u32 count6 = 320) {
    // Partition 6 has 5 data blocks, so the default count6 of 5 x 64 = 320 pages covers them
    // exactly and nothing in it is skipped.
    Partitions({{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}, {40, 49, length5}, {50, 59, 5}});
    m_cfg.settings["QMP Partition 5 validpagecnt"] = count5;
    m_cfg.settings["QMP Partition 6 validpagecnt"] = count6;
  }
  // The pages of blk the scheme gives null on every socket.
  std::vector<u32> Skipped(Body* m, u32 blk) {
    Window w(Geometry::ThisBuild(), blk, 1);
    std::vector<u32> v;
    for (u32 p = 0; p < kPages; ++p) {
      // Starts as the other mode, so the check below proves that PageDataGet sets it.
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
      u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
      m->PageDataGet(blk, p, mode, data, w.impi);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
      if (data[0] == nullptr) {
        for (int s = 1; s < 4; ++s) EXPECT_EQ(data[s], nullptr) << p;
        v.push_back(p);
      } else {
        EXPECT_EQ(data[0], w.At(blk, p)) << p;
      }
      // Reading back is not cut short: PageDataGetRead must give the image address even for a page
      // that programming skips.
      u8* read = nullptr;
      m->PageDataGetRead(blk, p, read, w.impi);
      EXPECT_EQ(read, w.At(blk, p)) << "read, page " << p;
    }
    return v;
  }
};

TEST_F(HarmanV2Test, TheLastDataBlockKeepsPagesUpToTheCount) {
  // Partition 5 has data in 40..42, and the two full blocks take 128 of the 140 pages. In block 42
  // pages 0..12 keep their data, page 12 included, and 13..63 are null.
  Six(3, 140);  // r = 140 - 2 x 64 = 12
  Body* m = Mpf(nullptr, Geometry::ThisBuild(), kHarmanV2);
  std::vector<u32> want;
  for (u32 p = 13; p < kPages; ++p) want.push_back(p);
  EXPECT_EQ(Skipped(m, 42), want);
  EXPECT_TRUE(Skipped(m, 40).empty());
  EXPECT_TRUE(Skipped(m, 41).empty());
  EXPECT_TRUE(Skipped(m, 54).empty());  // partition 6's count covers its data
  Stop();

  // 100 - 128 wraps in 32 bits to 4294967268, and no page number is above that.
  Six(3, 100);  // below the full blocks: wraps, nothing skipped
  EXPECT_TRUE(Skipped(Mpf(nullptr, Geometry::ThisBuild(), kHarmanV2), 42).empty());
}

TEST_F(HarmanV2Test, APartitionWithoutDataSkipsNothingBeforeIt) {
  // With length 0, start + length - 1 is 40, the last data block of partition 4. The count is -63
  // as a signed number, and -63 - (0 - 1) x 64 = 1, so a manager that took block 40 for partition
  // 5's last would skip its pages 2..63.
  Partitions({{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 40, 11}, {41, 49, 0}, {50, 59, 5}});
  m_cfg.settings["QMP Partition 5 validpagecnt"] = 0xFFFFFFC1u;  // r would be 1 in block 40
  m_cfg.settings["QMP Partition 6 validpagecnt"] = 320;
  EXPECT_TRUE(Skipped(Mpf(nullptr, Geometry::ThisBuild(), kHarmanV2), 40).empty());
}

TEST_F(HarmanV2Test, CountsAreReadForUsedPartitionsFiveAndUpOnly) {
  Partitions({{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}});
  Mpf(nullptr, Geometry::ThisBuild(), kHarmanV2);
  for (const sim::SettingQuery& q : host().SettingQueries())
    EXPECT_EQ(q.name.find("validpagecnt"), std::string::npos) << q.name;
  Stop();

  Partitions(
      {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}, {40, 49, 8}, {50, 59, 8}, {60, 69, 8}});
  // Partitions 5 and 6 get full counts, 8 x 64 = 512, so that the missing count of partition 7 is
  // the first thing to be refused.
  m_cfg.settings["QMP Partition 5 validpagecnt"] = 512;
  m_cfg.settings["QMP Partition 6 validpagecnt"] = 512;
  Raised r;
  Mpf(&r, Geometry::ThisBuild(), kHarmanV2);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 7 validpagecnt");
  EXPECT_EQ(r.file, "..\\BBMgr_HarmanMPF_V2");
  EXPECT_EQ(host().BlockFlagSets(), 0u);  // read before the deselection
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
