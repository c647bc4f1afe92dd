// "Qualcomm Multiple Partition v2.1" (0x73, aliases 0x10A and 0x125) and
// "NComputing L300 0.4" (0xB6) on the scheme rig: the counted table and its
// refusals, the data offset, the job map, the per-socket maps and the
// NComputing rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_NC_L300_04.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace {

// Writes a partition table into the settings, builds a scheme from it and checks what the
// simulated host recorded. Table stores the counts and entries and stops a running host, then V21
// constructs and initialises the scheme under the chosen id. Refused tables are judged by the
// raised code, text and file, accepted ones by the deselected blocks. The map tests go on with a
// power-up that is given a bad block list per socket, then translate image blocks and read the
// log.
static_assert(sizeof(BBMgr_QualcommMPF_21) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_NC_L300_04) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kV21 = 0x73, kNc = 0xB6;
constexpr u32 kNone = 0xFFFFFFFFu;
constexpr u32 kBlockWords = (2048 + 64) * 64;  // this build's block in bus words
const char kFileName[] = "..\\BBMgr_QualcommMPF_21";

struct Part {
  u32 start, end, length;
};

class QmpV21Test : public qmptest::QmpTest {
 protected:
  // N partitions numbered from 0, data offset d (bus words).
  void Table(const std::vector<Part>& parts, u32 d = 0) {
    // Entries of an earlier, longer table stay in the settings, so this count alone keeps them out
    // of the next run.
    m_cfg.settings["QMP Max Partitions"] = (u32)parts.size();
    m_cfg.settings["QMP Data Offset"] = d;
    for (u32 i = 0; i < parts.size(); ++i) {
      const std::string base = "QMP Partition " + std::to_string(i) + " ";
      m_cfg.settings[base + "Start"] = parts[i].start;
      m_cfg.settings[base + "End"] = parts[i].end;
      m_cfg.settings[base + "Length"] = parts[i].length;
    }
    if (m_host) Stop();
  }
  // Also used for 0xB6 and the alias 0x125, so the classes behind these ids have to share
  // QmpV21Body.
  qmp::QmpV21Body* V21(Raised* raised = nullptr, u32 id = kV21) {
    return qmptest::QmpTest::MakeAs<qmp::QmpV21Body>(id, Geometry::ThisBuild(), raised);
  }
  std::vector<u32> Deselected() {
    std::vector<u32> v;
    for (u32 b = 0; b < kBlocks; ++b)
      if (!host().BlockSelected(BLOCK_MAP_PROGRAM, b)) v.push_back(b);
    return v;
  }
  // Both ends are included, so Range(90, 99) gives ten blocks, and first above last gives none.
  static std::vector<u32> Range(u32 first, u32 last) {
    std::vector<u32> v;
    for (u32 b = first; b <= last; ++b) v.push_back(b);
    return v;
  }
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> v;
    for (const std::string& l : EventLog())
      if (l.rfind(prefix, 0) == 0) v.push_back(l);
    return v;
  }
};

TEST_F(QmpV21Test, CountedTableReadsItsEntriesFromZero) {
  Table({{0, 99, 90}, {100, 199, 90}, {200, 1023, 800}});
  V21();
  // The blanks around " Partition " keep the count setting "QMP Max Partitions" out of the list,
  // so three entries of Start, End and Length make exactly nine reads.
  std::vector<std::string> reads;
  for (const sim::SettingQuery& q : host().SettingQueries())
    if (q.name.find(" Partition ") != std::string::npos) reads.push_back(q.name);
  ASSERT_EQ(reads.size(), 9u);
  EXPECT_EQ(reads.front(), "QMP Partition 0 Start");
  EXPECT_EQ(reads.back(), "QMP Partition 2 Length");
}

struct RefusalCase {
  const char* name;
  std::map<std::string, u32> settings;  // over {0, 99, 90}, N = 1, D = 0
  const char* text;
  // True demands that the refusal comes before any block flag call; false leaves the number of
  // such calls unchecked.
  bool nothing_deselected;
};

TEST_F(QmpV21Test, RefusalsNameTheSchemesFileAlsoForAnAlias) {
  // The limits are tried from just outside: the last valid End is 1023, so 1024 is refused. In the
  // last case 24 blocks from 1000 fit exactly, but an offset of one block moves them to
  // 1001..1024, one past the device.
  const std::vector<RefusalCase> cases = {
      {"N = 0", {{"QMP Max Partitions", 0}}, "Image Error: Number of Partitions set to 0.", true},
      {"N past the device",
       {{"QMP Max Partitions", 1025}},
       "Parameter out of range: QMP Max Partitions",
       true},
      {"D of the whole device",
       {{"QMP Data Offset", 1024 * kBlockWords}},
       "Parameter out of range: QMP Data Offset",
       true},
      {"D of a block and a half",
       {{"QMP Data Offset", kBlockWords * 3 / 2}},
       "This algorithm only supports data beginning at a block offset.",
       true},
      {"End at the device size",
       {{"QMP Partition 0 End", 1024}},
       "Partition End Address exceeds device size.",
       false},
      {"data past the device behind D",
       {{"QMP Partition 0 Start", 1000},
        {"QMP Partition 0 End", 1023},
        {"QMP Partition 0 Length", 24},
        {"QMP Data Offset", kBlockWords}},
       "Partition length exceeds device size.",
       false},
  };
  for (u32 id : {kV21, 0x125u}) {
    for (const RefusalCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " id " + std::to_string(id));
      // Table rewrites all five settings that a case may override, so nothing carries over from
      // the case before. The overrides must therefore follow it.
      Table({{0, 99, 90}});
      for (const auto& s : c.settings) m_cfg.settings[s.first] = s.second;
      Raised r;
      V21(&r, id);
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(r.file, kFileName);
      if (c.nothing_deselected) {
        EXPECT_EQ(host().BlockFlagSets(), 0u);
      }
      EXPECT_TRUE(host().Applies().empty());
      Stop();
    }
  }
  // A count that is absent is told apart from a count of 0: it raises the missing parameter text,
  // not the image error.
  m_cfg.settings.erase("QMP Max Partitions");
  Raised r;
  V21(&r);
  EXPECT_EQ(r.text, "Missing parameter: QMP Max Partitions");
}

TEST_F(QmpV21Test, JobMapKeepsOnlyTheDataRanges) {
  Table({{0, 99, 90}, {100, 1023, 900}});
  V21();
  // Data fills a partition from its Start for Length blocks: 0..89 and 100..999 stay, so the
  // spares 90..99 and 1000..1023 leave the job.
  std::vector<u32> want = Range(90, 99);
  for (u32 b : Range(1000, 1023)) want.push_back(b);
  EXPECT_EQ(Deselected(), want);
  EXPECT_EQ(host().Applies().size(), 1u);
  Stop();

  // An unused entry with a Length keeps nothing.
  Table({{10, 99, 80}, {100, 1023, 900}, {kNone, kNone, 5}});
  V21();
  want = Range(0, 9);
  for (u32 b : Range(90, 99)) want.push_back(b);
  for (u32 b : Range(1000, 1023)) want.push_back(b);
  EXPECT_EQ(Deselected(), want);
  Stop();

  Table({{0, 99, 90}, {100, 1023, 900}}, 2 * kBlockWords);  // D = 2
  V21();
  // The offset shifts both data ranges by two blocks, to 2..91 and 102..1001. What lies before,
  // between and behind them is deselected.
  want = {0, 1};
  for (u32 b : Range(92, 101)) want.push_back(b);
  for (u32 b : Range(1002, 1023)) want.push_back(b);
  EXPECT_EQ(Deselected(), want);
}

// Socket s is reported as DUT 4 - s and has the bit 1 << s in a fail mask, so socket 0 is DUT4 and
// socket 2 is DUT2 with 0x04.
struct MapCase {
  const char* name;
  u32 id;
  std::vector<Part> parts;
  u32 d_blocks;
  // Physical block numbers, not moved by d_blocks: with an offset of 1, image block 13 belongs at
  // physical 12, finds 12 and 13 bad and lands on 14.
  std::vector<u32> bad[4];
  std::map<u32, std::vector<u32>> want;  // image block -> physical on sockets 0..3
  std::vector<std::string> lines;        // "Not enough" and "Block#7" lines
  int result;                            // BadBlocksReadNotify
};

TEST_F(QmpV21Test, MapCases) {
  const u32 N = kNone;
  // Ten blocks with a Length of 8 leave two spares, so a third bad block fails the socket, while
  // the map still runs over the whole partition (19 goes to 21). The result is 1 only where all
  // four sockets fail. For 0xB6 the first partition is not shifted: bad block 3 is left unmapped
  // on its socket, and so is block 9, the partition's last, on all of them.
  const std::vector<MapCase> cases = {
      {"two bad inside",
       kV21,
       {{10, 19, 8}},
       0,
       {{12, 13}, {}, {}, {}},
       {{10, {10, 10, 10, 10}}, {12, {14, 12, 12, 12}}, {19, {21, 19, 19, 19}}, {9, {N, N, N, N}}},
       {},
       0},
      {"a third bad block",
       kV21,
       {{10, 19, 8}},
       0,
       {{12, 13, 15}, {}, {}, {}},
       {{12, {14, 12, 12, 12}}},
       {"Not enough blocks in partition 0 on DUT4 \n"},
       0},
      {"Length above Size fails every socket",
       kV21,
       {{10, 19, 11}},
       0,
       {{}, {}, {}, {}},
       {},
       {"Not enough blocks in partition 0 on DUT4 \n",
        "Not enough blocks in partition 0 on DUT3 \n",
        "Not enough blocks in partition 0 on DUT2 \n",
        "Not enough blocks in partition 0 on DUT1 \n"},
       1},
      {"data offset of one block",
       kV21,
       {{10, 19, 8}},
       1,
       {{12, 13}, {}, {}, {}},
       {{10, {N, N, N, N}}, {11, {10, 10, 10, 10}}, {13, {14, 12, 12, 12}}, {20, {21, 19, 19, 19}}},
       {},
       0},
      {"NComputing first partition in place",
       kNc,
       {{0, 9, 10}, {10, 19, 8}},
       0,
       {{}, {3}, {}, {}},
       {{0, {0, 0, 0, 0}},
        {3, {3, N, 3, 3}},
        {8, {8, 8, 8, 8}},
        {9, {N, N, N, N}},
        {10, {10, 10, 10, 10}}},
       {},
       0},
      {"NComputing block 7, twice",
       kNc,
       {{0, 9, 10}, {10, 19, 8}, {20, 29, 8}},
       0,
       {{}, {}, {7}, {}},
       {{7, {7, 7, N, 7}}},
       {"Block#7 is bad on DUT2 \n", "Block#7 is bad on DUT2 \n"},
       0},
      {"NComputing Length above Size",
       kNc,
       {{0, 9, 10}, {10, 19, 11}},
       0,
       {{}, {}, {}, {}},
       {},
       {"Not enough blocks in partition 1 on DUT4 \n",
        "Not enough blocks in partition 1 on DUT3 \n",
        "Not enough blocks in partition 1 on DUT2 \n",
        "Not enough blocks in partition 1 on DUT1 \n"},
       1},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting is in bus words, so the case's block count is scaled here.
    Table(c.parts, c.d_blocks * kBlockWords);
    qmp::QmpV21Body* m = V21(nullptr, c.id);
    EXPECT_EQ(PowerUpSeries(m, c.bad), c.result);
    std::vector<std::string> lines;
    for (const std::string& l : EventLog())
      if (l.rfind("Not enough", 0) == 0 || l.rfind("Block#7", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, c.lines);
    for (const auto& w : c.want)
      for (int s = 0; s < 4; ++s)
        EXPECT_EQ(Translate(m, w.first).phys[s], w.second[s]) << w.first << " socket " << s;
    // Only the block 7 case has two lines that begin with B. Both of its fail calls must name
    // socket 2 alone.
    if (c.lines.size() == 2 && c.lines[0][0] == 'B') {
      ASSERT_EQ(Fails().size(), 2u);
      for (const FailCall& f : Fails()) EXPECT_EQ(f.mask, 0x04);
    }
    Stop();
  }
}

TEST_F(QmpV21Test, NComputingMarksTheWordAtThePosition) {
  for (u32 id : {kV21, kNc}) {
    SCOPED_TRACE(id);
    Set("BB Mark position", 2);
    Table({{0, 99, 90}});
    // Construct leaves Initialize to the test, which can then run it twice on one object.
    auto* m = static_cast<qmp::QmpV21Body*>(Construct(id, Geometry::Wide16()));
    ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);
    std::vector<u16> want(64, BBMARK_CODE_SKIP);
    want[63] = BBMARK_CODE_END;
    want[0] = BBMARK_CODE_WORD_AND;
    // On this 16-bit geometry the setting 2 marks word 1 for 0x73, as a position in bytes would,
    // but word 2 itself for 0xB6.
    want[id == kNc ? 2 : 1] = BBMARK_CODE_WORD_AND;
    EXPECT_EQ(std::vector<u16>(m->GetSpecialBBmark(), m->GetSpecialBBmark() + 64), want);
    u16* table = m->GetSpecialBBmark();
    ASSERT_FALSE(Catch([&] { m->Initialize(); }).raised);  // a second one keeps the table
    EXPECT_EQ(m->GetSpecialBBmark(), table);
    Stop();
  }
}

TEST_F(QmpV21Test, RefusedMemoryAndDestroyLines) {
  Table({{0, 99, 90}});
  qmp::QmpV21Body* m = V21();
  // The count is taken from a 0x73 run and used below for 0xB6, so it holds only while both make
  // the same number of allocations.
  const u32 total = host().AllocCalls();  // the lists, four maps, the table
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{"BBMgr_QualcommMPF_21: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                      "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
  Stop();
  // The table is the last allocation and the four maps come just before it, so total - 4 refuses
  // the first map and total refuses the table.
  for (u32 at : {total - 4, total}) {
    SCOPED_TRACE(at);
    Config().alloc_fail_at = at;
    Raised r;
    m = V21(&r, kNc);
    EXPECT_EQ(r.text, "Malloc is not successful.");
    EXPECT_EQ(r.file, "..\\BBMgr_NC_L300_04");
    sim::ClearDebugLines();
    // The object outlives the failed Initialize. Deleting it has to free what was allocated up to
    // the refusal, or the pool count below is not 0.
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(sim::DebugLines().front(), "BBMgr_NC_L300_04: dtor\n");
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
