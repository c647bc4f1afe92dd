// The two QMP subclasses on the scheme rig: "QMP with Special BB Mark"
// (0xDB) and its page-check answers for a mark in the main area, and "QMP
// with BRCM ECC" (0xE7) with its trace lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_QMPBRCMECC.h"
#include "schemes/partition/BBMgr_QMPwithSpecialBBM.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

static_assert(sizeof(BBMgr_QMP_spBBM) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_QMP_BRCM_ECC) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kSpBbm = 0xDB, kBrcm = 0xE7;

class SpecialMarkTest : public QmpTest {
 protected:
  BBMgr_QMP_spBBM* Sp(const Geometry& g = Geometry::ThisBuild()) {
    Partitions({{0, g.blocks - 1, g.blocks - 4}});
    return static_cast<BBMgr_QMP_spBBM*>(Mpf(nullptr, g, kSpBbm));
  }
  struct Query {
    int page = -1;
    std::vector<u16> values, masks;
  };
  static Query Ask(BBMgr_QMP_spBBM* m, int idx, u32 words) {
    Query q;
    q.values.assign(words, 0x1234);
    q.masks.assign(words, 0x1234);
    EXPECT_EQ(m->BB_MarkQueryPage(idx, 7, q.page, q.values.data(), q.masks.data()), 1);
    return q;
  }
};

TEST_F(SpecialMarkTest, DefaultsCompareMainByteZeroOfPagesZeroAndOne) {
  sim::ClearDebugLines();
  BBMgr_QMP_spBBM* m = Sp();
  EXPECT_TRUE(sim::DebugContains("BBMgr_QMP_spBBM construct\n"));
  EXPECT_TRUE(sim::DebugContains("BBMgr_QMP_spBBM Initialize()\n"));
  EXPECT_EQ(m->BB_QueryStyle(), 1);
  EXPECT_EQ(m->BB_MarkGetNumPages(3), 2);
  std::vector<u16> masks(2112, 0xFFFF);
  masks[0] = 0xFF00;
  for (int idx : {0, 1}) {
    Query q = Ask(m, idx, 2112);
    EXPECT_EQ(q.page, idx);
    EXPECT_EQ(std::vector<u16>(q.values.begin(), q.values.begin() + 2048),
              std::vector<u16>(2048, 0xFFFF));
    EXPECT_EQ(std::vector<u16>(q.masks.begin(), q.masks.begin() + 2048),
              std::vector<u16>(masks.begin(), masks.begin() + 2048));
    EXPECT_EQ(q.masks[2048], 0x1234);  // the spare part is the engine's
  }
  const std::vector<std::string> log = EventLog();
  ASSERT_GE(log.size(), 4u);
  std::vector<std::string> tail(log.end() - 4, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"If use the BBM specified BBM detection, then:\n",
                                            "BB location in Main Area: #0(byte or word, depends on "
                                            "device, 0 based), takes #1 bytes\n",
                                            "In page #0 to #1, (0 based) of each block\n",
                                            std::string(46, '-') + "\n"}));
}

TEST_F(SpecialMarkTest, SettingsOutsideTheirRangeKeepTheDefaults) {
  Set("BBM location Pages", 0);
  Set("BBM location Page within Block", kPages);
  BBMgr_QMP_spBBM* m = Sp();
  EXPECT_EQ(m->BB_MarkGetNumPages(0), 0);
  EXPECT_EQ(m->m_usBBMPage, 0u);
  Stop();

  m_cfg.settings.erase("BBM location Pages");
  m_cfg.settings.erase("BBM location Page within Block");
  Set("BBM location in Main Area", 10);
  Set("BBM bytes in Main Area", 3);
  m = Sp(Geometry::Wide16());
  std::vector<u16> masks(1024, 0xFFFF);
  masks[10] = 0x0000;
  masks[11] = 0xFF00;
  Query q = Ask(m, 1, 1024 + 32);
  EXPECT_EQ(q.page, 1);
  EXPECT_EQ(std::vector<u16>(q.masks.begin(), q.masks.begin() + 1024), masks);
  u16 status[1056] = {};
  status[11] = 0x08;
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(1, 4, status), 0x08);
}

TEST_F(SpecialMarkTest, ResultsCollectPerBlockAndEachScanStartsClear) {
  BBMgr_QMP_spBBM* m = Sp();
  std::vector<u8> info(kBlocks, 0xEE);
  EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
  u16 status[2112] = {};
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(0, 9, status), 0);
  status[0] = 0x04;
  status[1] = 0x02;                                            // not a mark byte
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(1, 9, status), 0x04);  // high byte 0: every page is read
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  for (u32 b = 0; b < kBlocks; ++b) ASSERT_EQ(info[b], b == 9 ? 0x04 : 0x00) << b;

  EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(info[9], 0x00);
  EXPECT_EQ(m->BB_GetBadBlockInfo(nullptr), 0);
}

TEST_F(SpecialMarkTest, TheQmpPartKeepsItsRulesUnderTheSubclassesFiles) {
  Partitions({{0, 1024, 1000}});
  Raised r;
  Mpf(&r, Geometry::ThisBuild(), kSpBbm);
  EXPECT_EQ(r.text, "Partition End Address exceeds device size.");
  EXPECT_EQ(r.file, "..\\BBMgr_QMPwithSpecialBBM");
  Stop();
  Partitions({{0, 1024, 1000}});
  Mpf(&r, Geometry::ThisBuild(), kBrcm);
  EXPECT_EQ(r.file, "..\\BBMgr_QMPBRCMECC");
}

TEST_F(SpecialMarkTest, TraceLinesDownTheClassTree) {
  const std::vector<std::string> qmp = {"BBMgr_QualcommMPF: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                        "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"};
  for (u32 id : {kSpBbm, kBrcm}) {
    SCOPED_TRACE(id);
    sim::ClearDebugLines();
    Partitions({{0, 99, 90}});
    Body* m = Mpf(nullptr, Geometry::ThisBuild(), id);
    if (id == kBrcm) {
      EXPECT_TRUE(sim::DebugContains("BBMgr_QMP_BRCM_ECC construct\n"));
      EXPECT_TRUE(sim::DebugContains("BBMgr_QMP_BRCM_ECC Initialize()\n"));
    }
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    std::vector<std::string> want = qmp;
    want.insert(want.begin(),
                id == kSpBbm ? "BBMgr_QMP_spBBM Destruct()\n" : "BBMgr_QMP_BRCM_ECC Destruct()\n");
    EXPECT_EQ(sim::DebugLines(), want);
    Stop();
  }
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
