// Whole jobs of the first-generation i.MX NFC schemes on the bench's small
// description with the marked preset: 0x10E's generated main and mirror
// programmed first into two of the top four good blocks, pages 1.. left
// alone, read back by a second job; 0xAD's table on the image's own table
// page in the top good block of the last partition, the socket short of
// room there, and the blocks left out of an in-place table partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/NandFault.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/ImxHammingOracle.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SmallLayout.h"

namespace enginetest {
namespace {

using bbt0test::AllAre;
using bbt0test::Bytes;

class FirstProgrammed : public sim::NandFault {
 public:
  void OnProgram(const sim::NandOp& op, sim::FaultVerdict&) override {
    if (blocks.empty() || blocks.back() != op.block) blocks.push_back(op.block);
  }
  std::vector<u32> blocks;
};

class ImxHammingJob : public JobTest {
 protected:
  void Setup(u32 id, const bbt0test::Partitions& parts) {
    Set("Bad block handling type", id);
    Set("bad block detection", 2);
    for (const auto& s : bbt0test::PartitionSettings(parts)) Set(s.first, s.second);
    UseSmallJobDevice();
    // The engine's own block layout of the small device too, so that the
    // pre-programmed table block gets its image page.
    rec.sects = SmallDeviceSectors();
    UseMarkedPreset();
    MakeImage();
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  // Image blocks [start, start + count) at the skip positions from start.
  static void Skipped(Layout& l, u32 start, u32 count, const std::set<u32>& bad) {
    u32 phys = start;
    for (u32 img = start; img < start + count; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
  }
};

// ---- 0x10E ----

const bbt0test::Partitions kGenParts = {{0, 29, 27}, {30, 59, 28}};

u32 Bbt(int d, int i) { return d == 3 ? 62u - (u32)i : 63u - (u32)i; }

TEST_F(ImxHammingJob, GeneratedTablesFirstInTheTopGoodBlocks) {
  Setup(0x10E, kGenParts);
  StartJob();
  std::vector<std::shared_ptr<FirstProgrammed>> order;
  for (int d = 0; d < 4; ++d) {
    order.push_back(std::make_shared<FirstProgrammed>());
    prog().Device(d)->AddFault(order.back());
  }
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  EXPECT_TRUE(Logged("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 63 "));
  EXPECT_TRUE(Logged("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 62 "));
  const std::vector<u8> ff(PageBytes(), 0xFF);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    ASSERT_GE(order[d]->blocks.size(), 2u);
    EXPECT_EQ(order[d]->blocks[0], Bbt(d, 0));
    EXPECT_EQ(order[d]->blocks[1], Bbt(d, 1));
    Layout l;
    Skipped(l, 0, 27, Factory(d));
    Skipped(l, 30, 28, Factory(d));
    for (int i = 0; i < 2; ++i) {
      const std::vector<u8> page = DevicePage(d, Bbt(d, i), 0);
      EXPECT_EQ(page, imxtest::HammingPage(ff, 512, i == 0 ? imxtest::kMain : imxtest::kMirror, Factory(d), false));
      EXPECT_EQ(bbt0test::Decode(page, 0, 16), Factory(d));
      l[Bbt(d, i)] = Pages({{0, page}});
      for (u32 p = 1; p < Pages(); ++p) EXPECT_FALSE(Programmed(d, Bbt(d, i), p)) << "page " << p;
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    const std::vector<u8> main = DevicePage(d, Bbt(d, 0), 0), mirror = DevicePage(d, Bbt(d, 1), 0);
    auto want = [&](u32 lb, u32 p) {
      if (lb >= 62) return p != 0 ? ff : lb == 63 ? main : mirror;
      return ImagePage(lb, p);
    };
    EXPECT_TRUE(ReadsBack(d, 0, 27, want));
    EXPECT_TRUE(ReadsBack(d, 30, 28, want));
    EXPECT_TRUE(ReadsBack(d, 62, 2, want));
  }
}

// DUT2's mirror changed to name block 42 too (the walk stops at the
// mirrors, read before the main tables): the second job takes the tables
// and skips 42 in partition 2.
TEST_F(ImxHammingJob, GeneratedTablesAreTakenByTheNextJob) {
  Setup(0x10E, kGenParts);
  PoweredJob();
  EraseProgramVerify(64);
  const KeptDevices k = KeepDevices();
  Stop();
  StartJobOn(k);
  prog().Device(1)->Poke(Row(62, 0), 10, {0xCF});
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Listed(1), (std::vector<u32>{3, 42}));
  EraseProgramVerify(64);
  Layout l;
  Skipped(l, 0, 27, {3, 42});
  Skipped(l, 30, 28, {3, 42});
  EXPECT_EQ(l[43].img_block, 42u);
  EXPECT_TRUE(HoldsLayout(1, l));
  EXPECT_EQ(bbt0test::Decode(DevicePage(1, 63, 0), 0, 16), (std::set<u32>{3, 42}));
}

// ---- 0xAD ----

class ImxImageTableJob : public ImxHammingJob {
 protected:
  void Setup(const bbt0test::Partitions& parts) {
    ImxHammingJob::Setup(0xAD, parts);
    const u64 at = (u64)Row(63, 0) * PageBytes();
    std::copy(imxtest::kMain.begin(), imxtest::kMain.end(), cfg.host.image.begin() + (long)at);
  }
};

// Length = Size: DUT4's bad block 63 leaves no room; the others carry the
// table page on the image's page at 63.
TEST_F(ImxImageTableJob, TableOnTheImagePageAtTheTopGoodBlock) {
  Setup({{0, 29, 27}, {30, 63, 34}});
  PoweredJob();
  EXPECT_TRUE(Logged("Not enough blocks in partition 1 on DUT1 \n"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x08, 0, 1}}));
  EraseProgramVerify(64);
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u8> page = DevicePage(d, 63, 0);
    EXPECT_EQ(page, imxtest::HammingPage(ImagePage(63, 0), 512, imxtest::kMain, Factory(d), false));
    EXPECT_EQ(Bytes(page, 523, PageBytes() - 523), Bytes(ImagePage(63, 0), 523, PageBytes() - 523));
    Layout l;
    Skipped(l, 0, 27, Factory(d));
    Straight(l, 30, 33, 30);
    std::map<u32, std::vector<u8>> top;
    top[0] = page;
    for (u32 p = 1; p < Pages(); ++p) top[p] = ImagePage(63, p);
    l[63] = Pages(top);
    EXPECT_TRUE(HoldsLayout(d, l));
  }
}

// Length 30: logical 63 is not in the job, so no table is written; DUT1's
// bad block 40 in the in-place partition gets no data.
TEST_F(ImxImageTableJob, InPlaceBadBlockGetsNoData) {
  Setup({{0, 29, 27}, {30, 63, 30}});
  MarkFully(0, 40);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EXPECT_TRUE(Logged("BB-table partition block 40 left out on DUT4"));
  EraseProgramVerify(64);
  EXPECT_TRUE(KeepsFullMark(0, 40));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    Layout l;
    std::set<u32> bad = Factory(d);
    if (d == 0) bad.insert(40);
    Skipped(l, 0, 27, bad);
    for (u32 b = 30; b < 60; ++b) l[b] = bad.count(b) ? Nothing() : Img(b);
    for (u32 b = 60; b < 64; ++b) l[b] = Nothing();
    EXPECT_TRUE(HoldsLayout(d, l));
  }
}

}  // namespace
}  // namespace enginetest
