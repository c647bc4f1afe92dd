// Whole jobs of the test member (0x7F00) that reads its own tables back, on
// four sockets of the bench's small description with the marked preset, the
// devices kept from job to job: fresh devices fall back to the factory
// marks, reprogrammed devices take their bad blocks from their tables (worn
// pairs included), a fresh device among reprogrammed ones is failed, also at
// a second power-up of one job.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/NandFault.h"
#include "sim/Rtos.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/BbtTestMember.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

using bbt0test::Bytes;
using bbt0test::Decode;

// The blocks a device programs, in order.
class ProgramOrder : public sim::NandFault {
 public:
  void OnProgram(const sim::NandOp& op, sim::FaultVerdict&) override { blocks.push_back(op.block); }
  std::vector<u32> blocks;
};

// Every programmed page of each device, as a later job finds it.
using Kept = std::vector<std::map<u32, std::vector<u8>>>;

class BbtReadBackJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    bbttest::BBMgr_GMPF_TestMember::Register();
    Set("Bad block handling type", bbttest::kTestMemberId);
    Set("bad block detection", 2);
    for (const auto& s : bbt0test::PartitionSettings({{0, 29, 27}, {30, 59, 28}, {60, 63, 2}})) Set(s.first, s.second);
    UseSmallJobDevice();
    UseMarkedPreset();
    MakeImage();
  }
  Kept Keep() {
    Kept k(4);
    for (int d = 0; d < 4; ++d)
      for (u32 row = 0; row < Blocks() * Pages(); ++row)
        if (prog().Device(d)->Programmed(row)) k[d][row] = prog().Device(d)->ReadPage(row);
    return k;
  }
  // Starts a job on the kept devices; the power-up follows.
  void StartOn(const Kept& k) {
    StartJob();
    for (int d = 0; d < 4; ++d)
      for (const auto& p : k[d]) prog().Device(d)->Poke(p.first, 0, p.second);
  }
  // Job 1 on fresh devices; what they hold afterwards.
  Kept FreshJob() {
    PoweredJob();
    EraseProgramVerify(64);
    Kept k = Keep();
    Stop();
    return k;
  }
  void Erased(int d, u32 block) { prog().Device(d)->Poke(Row(block, 0), 0, std::vector<u8>(PageBytes(), 0xFF)); }
  bool Logged(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  static u32 MainBlock(int d) { return d == 3 ? 62 : 63; }
  // The test member's table page of a socket with these bad blocks.
  std::vector<u8> TablePage(const std::set<u32>& bad, bool mirror) {
    std::vector<u8> page(PageBytes(), 0xFF);
    for (u32 b : bad) page[b / 4] &= (u8) ~(3u << (2 * (b % 4)));
    std::vector<u8> m = mirror ? bbt0test::kMirrorSig : bbt0test::kMainSig;
    m.insert(m.end(), {0x01, 0xFF});
    std::copy(m.begin(), m.end(), page.begin() + 512);
    return page;
  }
  // Data at the skip positions of the socket's bad blocks, the table blocks
  // on top with the image's pages 1..7.
  Layout Expected(int d, const std::set<u32>& bad) {
    Layout l;
    u32 phys = 0;
    for (u32 img = 0; img < 27; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    phys = 30;
    for (u32 img = 30; img < 58; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    std::map<u32, std::vector<u8>> main, mirror;
    for (u32 p = 1; p < Pages(); ++p) {
      main[p] = ImagePage(63, p);
      mirror[p] = ImagePage(62, p);
    }
    main[0] = TablePage(bad, false);
    mirror[0] = TablePage(bad, true);
    l[MainBlock(d)] = Pages(main);
    if (d != 3) l[62] = Pages(mirror);
    return l;
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
};

TEST_F(BbtReadBackJob, FreshDevicesFallBackToTheMarksAndGetTablesFirst) {
  StartJob();
  std::vector<std::shared_ptr<ProgramOrder>> order;
  for (int d = 0; d < 4; ++d) {
    order.push_back(std::make_shared<ProgramOrder>());
    prog().Device(d)->AddFault(order.back());
  }
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"));
  EraseProgramVerify(64);
  EXPECT_TRUE(Logged("PreProgram (BB-table) Block # 63 "));
  for (int d = 0; d < 4; ++d) {
    ASSERT_FALSE(order[d]->blocks.empty());
    EXPECT_EQ(order[d]->blocks.front(), MainBlock(d)) << "DUT " << d + 1 << ": the main table block first";
    EXPECT_TRUE(HoldsLayout(d, Expected(d, Factory(d)))) << "DUT " << d + 1;
    EXPECT_EQ(Decode(DevicePage(d, MainBlock(d), 0), 0, 16), Factory(d));
  }
}

// DUT2's table now also names block 42 (01) and 43 (10): the tables decide,
// so DUT2 skips both in partition 2 and writes them as 00 in its new table.
TEST_F(BbtReadBackJob, ReprogrammedDevicesTakeTheirTables) {
  const Kept k = FreshJob();
  StartOn(k);
  prog().Device(1)->Poke(Row(63, 0), 10, {0x9F});
  sim::ClearDebugLines();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_FALSE(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"));
  EXPECT_TRUE(sim::DebugContains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Listed(1), (std::vector<u32>{3, 42, 43}));
  EraseProgramVerify(64);

  const std::set<u32> dut2 = {3, 42, 43};
  Layout l = Expected(1, dut2);
  EXPECT_EQ(l[41].img_block, 41u);
  EXPECT_EQ(l[44].img_block, 42u);
  EXPECT_EQ(l[59].img_block, 57u);
  EXPECT_TRUE(HoldsLayout(1, l));
  const std::vector<u8> table = DevicePage(1, 63, 0);
  EXPECT_EQ(table[10], 0x0F);
  EXPECT_EQ(Decode(table, 0, 16), dut2);
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Expected(d, Factory(d)))) << "DUT " << d + 1;
  EXPECT_TRUE(ReadsBack(1, 30, 28, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  EXPECT_TRUE(ReadsBack(1, 0, 27, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
}

// DUT4's table erased: a fresh device among reprogrammed ones is failed, and
// the other three are programmed from their tables.
TEST_F(BbtReadBackJob, FreshDeviceAmongReprogrammedOnesFails) {
  const Kept k = FreshJob();
  StartOn(k);
  Erased(3, 62);
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed 3"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x08, 0x4242, 1}}));
  EraseProgramVerify(64);
  EXPECT_EQ(host().StateOf(1), sim::SocketState::Failed) << "Skt1";
  for (int d = 0; d < 3; ++d) EXPECT_TRUE(HoldsLayout(d, Expected(d, Factory(d)))) << "DUT " << d + 1;
}

// Tables found at the first power-up do not count at the second: DUT3's
// erased table page fails it then.
TEST_F(BbtReadBackJob, EachPowerUpLooksAgain) {
  const Kept k = FreshJob();
  StartOn(k);
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  ASSERT_TRUE(PowerDown().ok());
  Erased(2, 63);
  r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed 3"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x04, 0x4242, 1}}));
}

TEST_F(BbtReadBackJob, DetectionOneFailsFreshDevices) {
  Set("bad block detection", 1);
  StartJob();
  PowerUp();
  EXPECT_TRUE(Logged("BB mark style As error met\n"));
  u8 failed = 0;
  for (const FailReport& f : FailReports()) {
    EXPECT_EQ(f.op, 7u);
    failed |= f.mask;
  }
  EXPECT_EQ(failed, 0x0F);
}

}  // namespace
}  // namespace enginetest
