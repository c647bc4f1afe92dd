// "QMP v21 En with BB Limitation" (0x12A) on the scheme rig: the optional
// "BBL Partition N ..." table, its data length (Size - maximum) and its
// refusals, the 17 applies, the limit that ends the scan, the mark table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

// Builds manager 0x12A on a 64-block device from a table of partitions, each with a cap on its bad
// blocks, and checks what it selects, translates, logs and refuses. Bbl puts the table into the
// settings and stops a running host; Make then constructs the manager from those settings, so Bbl
// has to come first. Tests that need bad blocks hand them over per socket through PowerUpSeries
// afterwards.
static_assert(sizeof(BBMgr_QMP_v21_En_with_BB_Limitation) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kBbl = 0x12A;
const char kFileName[] = "..\\BBMgr_QMP_v21_En_with_BB_Limitation";

struct BblPart {
  // The maximum comes off the size of the range: {0, 19, 2} spans 20 blocks, so 18 of them, 0..17,
  // take data and 18 and 19 stay free for blocks pushed up by bad ones.
  u32 start, end, maximum;
};

class BblTest : public QmpTest {
 protected:
  void Bbl(const std::vector<BblPart>& parts) {
    for (u32 i = 0; i < parts.size(); ++i) {
      // Setting names count partitions from 1, the vector from 0.
      const std::string base = "BBL Partition " + std::to_string(i + 1) + " ";
      m_cfg.settings[base + "Start"] = parts[i].start;
      m_cfg.settings[base + "End"] = parts[i].end;
      m_cfg.settings[base + "Maximum Num of BB Allowed"] = parts[i].maximum;
    }
    if (m_host) Stop();
  }
  Body* Make(Raised* raised = nullptr) { return Mpf(raised, Geometry::Small(), kBbl); }
};

TEST_F(BblTest, DataLengthIsSizeLessTheMaximum) {
  Bbl({{0, 19, 2}, {20, 39, 2}, {40, 63, 4}});
  Body* m = Make();
  for (u32 b = 0; b < 64; ++b) {
    const bool data = b <= 17 || (b >= 20 && b <= 37) || (b >= 40 && b <= 59);
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), data) << b;
  }
  EXPECT_EQ(ApplyCalls(), 17u);
  std::vector<u16> want(64, BBMARK_CODE_SKIP);
  want[0] = BBMARK_CODE_LOW_AND;
  want[63] = BBMARK_CODE_END;
  EXPECT_EQ(Table(m, 64), want);

  // As many bad blocks as the maximum: the last data block lands on End.
  EXPECT_EQ(PowerUpSeries(m, {{}, {3, 5}, {}, {}}), 0);
  // Logical 17 moves past bad blocks 3 and 5, so it lands on 17 + 2 = 19.
  EXPECT_EQ(Translate(m, 17).phys[1], 19u);
  EXPECT_TRUE(Fails().empty());
}

TEST_F(BblTest, OverTheMaximumEndsTheScan) {
  Bbl({{0, 19, 2}, {20, 39, 2}, {40, 63, 4}});
  Body* m = Make();
  // A third bad block in 0..19 exceeds the maximum of 2 and raises out of the power-up. Socket
  // index 1 is printed as DUT3 (4 - 1) and reported with mask 1 << 1 = 0x02, while parts[0] is
  // printed as area 1.
  Raised r = Catch([&] { PowerUpSeries(m, {{}, {3, 5, 7}, {}, {}}); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(
      r.text,
      "the Actual numbers of BB are greater than max number of BB allowed in the BB Partition.");
  EXPECT_EQ(r.file, kFileName);
  std::vector<std::string> lines;
  for (const std::string& l : EventLog())
    if (l.rfind("Actual", 0) == 0 || l.rfind("Not enough", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines, std::vector<std::string>{"Actual numbers of BB are over max number of BB "
                                            "allowed in the Special Area  1 on DUT3 \n"});
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].op, 6);
}

struct RefusalCase {
  const char* name;
  std::vector<BblPart> parts;
  std::vector<std::string> erase;  // settings taken away
  const char* text;
};

TEST_F(BblTest, TableRefusals) {
  // The bounds are missed by one: a maximum of 21 for the 20 blocks of 0..19, and End 64 where the
  // last block is 63. A used partition behind an unused one gets the overlap text, not one of its
  // own.
  const std::vector<RefusalCase> cases = {
      {"no BBL setting", {}, {}, "No used partition: BBL Partition 1 Start is -1."},
      {"End absent",
       {{0, 19, 2}},
       {"BBL Partition 1 End"},
       "Missing parameter: BBL Partition 1 End"},
      {"maximum absent",
       {{0, 19, 2}, {20, 39, 2}},
       {"BBL Partition 2 Maximum Num of BB Allowed"},
       "Missing parameter: BBL Partition 2 Maximum Num of BB Allowed"},
      {"maximum above Size",
       {{0, 19, 21}},
       {},
       "Parameter out of range: BBL Partition 1 Maximum Num of BB Allowed"},
      {"End below Start", {{10, 9, 0}}, {}, "Partition Start address exceeds end address."},
      {"overlap", {{0, 19, 2}, {15, 39, 2}}, {}, "Partition overlap."},
      {"used after unused",
       {{0, 19, 2}, {kNone, kNone, kNone}, {40, 63, 4}},
       {},
       "Partition overlap."},
      {"End past the device", {{0, 64, 2}}, {}, "Partition End Address exceeds device size."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings outlive Stop, so without this the partitions of the case before would still be
    // read.
    m_cfg.settings.clear();
    Bbl(c.parts);
    for (const std::string& e : c.erase) m_cfg.settings.erase(e);
    Raised r;
    Make(&r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kFileName);
    // No flag call at all: the table is refused before the job map is touched.
    EXPECT_EQ(host().BlockFlagSets(), 0u);
    Stop();
  }
}

TEST_F(BblTest, DestroyLines) {
  Bbl({{0, 63, 4}});
  Body* m = Make();
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{"BBMgr_QMP_v21_En_with_BB_Limitation: dtor\n",
                                      "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n",
                                      "BadBlockMgr: dtor\n"}));
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
