// Scheme 0x122 (skip with the MTK8636 mark rule): the plain skip layout, a
// block bad on a socket whose main byte 1024 or 1025 of page 0 or 1 reads
// 0x00, found by the engine's page-check scan. On the rig for the scan
// answers and the geometry refusals; a whole job for what the scan finds
// and where the data goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/mediatek/BBMgr_Skip_MTK8636.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace mtk8636test {
namespace {

using bbmtest::BbmTest;
using bbmtest::Geometry;
using bbmtest::Raised;

static_assert(sizeof(BBMgr_Skip_MTK8636) <= LM_Phapi::kPsHeapSize, "the scheme fits the pool");

constexpr u32 kMtk8636 = 0x122;
const char* const kFile = "..\\BBMgr_Skip_MTK8636.cpp";
constexpr u32 kWords = 2048 + 64;  // bus words of a page of this build's device

class Mtk8636Rig : public BbmTest {};

// The scan asks two pages per block and compares only the low bytes of
// words 1024 and 1025 with 0x00.
TEST_F(Mtk8636Rig, AsksPagesZeroAndOneForTwoMiddleBytes) {
  sim::ClearDebugLines();
  BadBlockMgr* m = Make(kMtk8636);
  EXPECT_TRUE(sim::DebugContains("BBMARKPOS1 = 0x1024\n"));
  EXPECT_TRUE(sim::DebugContains("BBMARKPOS2 = 0x1025\n"));
  EXPECT_EQ(m->BB_QueryStyle(), 1);
  EXPECT_EQ(m->BB_MarkGetNumPages(5), 2);
  for (int idx : {0, 1}) {
    std::vector<u16> values(kWords, 0x5A5A), masks(kWords, 0x1234);
    int page = -1;
    EXPECT_EQ(m->BB_MarkQueryPage(idx, 5, page, values.data(), masks.data()), 1);
    EXPECT_EQ(page, idx);
    for (u32 k = 0; k < kWords; ++k) {
      const bool mark = k == 1024 || k == 1025;
      EXPECT_EQ(masks[k], mark ? 0xFF00 : 0xFFFF) << "word " << k;
      if (mark) {
        EXPECT_EQ(values[k], 0u) << "word " << k;
      }
    }
  }
}

// A clear status bit at either word makes the block bad on that socket,
// for the active sockets only; the engine counts nothing; the information
// replaces the engine's and a new scan starts cleared.
TEST_F(Mtk8636Rig, ClearStatusBitsMarkActiveSocketsOnlyAndANewScanClears) {
  BadBlockMgr* m = Make(kMtk8636);
  SetActive(0x7);
  ASSERT_EQ(m->BB_InitialHandleBBMark(), 1);
  std::vector<u16> status(kWords, 0xFFFF);
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(0, 2, status.data()), 0);  // erased: good
  status[1024] = 0xFFFB;                                             // socket 2 reads 0x00
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(1, 7, status.data()), 0);
  status[1024] = 0xFFFF;
  status[1025] = 0xFFF6;  // sockets 0 and 3; 3 is not active
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(0, 9, status.data()), 0);
  status[1025] = 0xFFFF;
  status[1023] = status[1026] = 0x0000;  // neighbours do not count
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(0, 11, status.data()), 0);
  EXPECT_EQ(m->BB_MarkAnalyzePageResult(0, 1024, status.data()), 0);  // past the device

  std::vector<u8> info(1024, 0xEE);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  std::vector<u8> want(1024, 0);
  want[7] = 0x4;
  want[9] = 0x1;
  EXPECT_EQ(info, want);

  ASSERT_EQ(m->BB_InitialHandleBBMark(), 1);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(info, std::vector<u8>(1024, 0));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// Only byte-wide 2048 + 64 devices: the width first, then the page.
struct GeometryCase {
  const char* name;
  Geometry g;
  const char* text;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class Mtk8636Geometry : public Mtk8636Rig, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Mtk8636Geometry, RefusesOtherDevicesAndFreesAll) {
  const GeometryCase& c = GetParam();
  Raised r;
  BadBlockMgr* m = MakeCaught(kMtk8636, c.g, &r);
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Mtk8636Geometry,
    ::testing::Values(
        GeometryCase{"Wide16", Geometry::Wide16(), "Current only support 8 bit device."},
        GeometryCase{"Wide16With2048Words", Geometry::With(1024, 64, 2048, 64, 16, 20),
                     "Current only support 8 bit device."},
        GeometryCase{"Page4096", Geometry::With(1024, 64, 4096, 224, 8, 20),
                     "Current only support 2048+64 8bit."},
        GeometryCase{"Spare128", Geometry::With(1024, 64, 2048, 128, 8, 20),
                     "Current only support 2048+64 8bit."}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace mtk8636test

namespace enginetest {
namespace {

class Mtk8636Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    UseSmallJobDevice();
    Set("Bad block handling type", mtk8636test::kMtk8636);
    Set("bad block detection", 1);
    for (sim::SocketConfig& sc : cfg.sockets) sc.factory_bad.clear();
  }
};

// The rule finds the middle byte on socket 2 (DUT 3) and ignores the
// factory mark of socket 1's block 3, which its erase then clears; an
// inactive socket with the same byte gets no bit; a scan after the byte is
// gone lists nothing. (Programmed image data can itself carry 0x00 there,
// so the scans run before the job.)
TEST_F(Mtk8636Job, TheMiddleByteMakesABlockBadAndTheFactoryMarkDoesNot) {
  MarkFully(1, 3);
  ClearMarksOnErase(1);
  cfg.host.job_sockets = 0x7;
  NarrowMaps(0, 10);
  MakeImage(14);
  StartJob();
  // A scan with the byte gone lists nothing, then the byte is back.
  for (int d : {2, 3}) prog().Device(d)->Poke(Row(7, 1), 1025, {0x00});
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_EQ(Listed(2), (std::vector<u32>{7}));
  prog().Device(2)->Poke(Row(7, 1), 1025, {0xFF});
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_TRUE(Listed(2).empty());
  prog().Device(2)->Poke(Row(7, 1), 1025, {0x00});
  const sim::OpResult up = PowerUp();
  ASSERT_TRUE(up.ok()) << up.Describe();
  EXPECT_TRUE(Listed(0).empty());
  EXPECT_TRUE(Listed(1).empty());
  EXPECT_EQ(Listed(2), (std::vector<u32>{7}));
  EXPECT_TRUE(Listed(3).empty());
  EraseProgramVerify(10);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    Layout l;
    const std::vector<u32> bad = d == 2 ? std::vector<u32>{7} : std::vector<u32>{};
    for (u32 i = 0; i < 10; ++i) l[kit::KthGood(bad, i)] = Img(i);
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  EXPECT_TRUE(Holds(2, 9, 10));
  EXPECT_TRUE(Holds(1, 3, 3));
}

}  // namespace
}  // namespace enginetest
