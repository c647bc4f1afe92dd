// A whole job of Multiple Partition Uboot (0xB8) on the bench's small
// description: the preset's blocks "U-Boot marked" (page 0 bytes 512, 517
// and 2048 zero), DUT1's block 10 marked at byte 2048 only; DUT4 fails on
// its bad top block, the others get the table pair at 63 and 62 and their
// data at the skip positions, and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

using bbt0test::Bytes;

class UbootJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xB8);
    Set("bad block detection", 2);
    for (const auto& s : bbt0test::PartitionSettings({{0, 29, 27}, {30, 59, 28}})) Set(s.first, s.second);
    UseSmallJobDevice();
    UseMarkedPreset();
    MarkByte(0, 10, 0);
    ClearMarksOnErase(0);
    MakeImage();
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
};

TEST_F(UbootJob, TablePairOnTheTopBlocksAndDataAtTheSkipPositions) {
  StartJob();
  for (int d = 0; d < 4; ++d)
    for (u32 b : MarkedBlocks(d)) {
      prog().Device(d)->Poke(Row(b, 0), 512, {0x00});
      prog().Device(d)->Poke(Row(b, 0), 517, {0x00});
    }
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Logged("Device failed due to bad block in table area: skt:3 blkNum:63"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{7, 0x08, 0, 0}}));
  EraseProgramVerify(64);
  static const std::vector<u8> kCodes[3][2] = {
      {{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}, {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
      {{0x75, 0xEB, 0xBB, 0x73, 0x7E, 0xC0, 0x84, 0x28, 0x09}, {0x75, 0xBC, 0x91, 0x19, 0xBB, 0x83, 0x0D, 0x04, 0xD7}},
      {{0x72, 0xBC, 0xFD, 0xD7, 0xD2, 0x69, 0x46, 0xF9, 0xEC}, {0x72, 0xEB, 0xD7, 0xBD, 0x17, 0x2A, 0xCF, 0xD5, 0x32}}};
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> bad = Factory(d);
    Layout l;
    for (u32 start : {0u, 30u}) {
      u32 phys = start;
      for (u32 img = start; img < start + (start == 0 ? 27u : 28u); ++img, ++phys) {
        while (bad.count(phys)) ++phys;
        l[phys] = Img(img);
      }
    }
    if (d == 0) {
      EXPECT_EQ(l[10].img_block, 10u) << "DUT1's block 10 is good here";
    }
    for (int t = 0; t < 2; ++t) {
      const u32 b = 63 - (u32)t;
      std::vector<u8> want(PageBytes(), 0xFF);
      for (u32 x : bad) want[x / 4] &= (u8) ~(3u << (2 * (x % 4)));
      const std::vector<u8> sig = t == 0 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
      std::copy(sig.begin(), sig.end(), want.begin() + 512);
      want[516] = 0x01;
      std::copy(kCodes[d][t].begin(), kCodes[d][t].end(), want.begin() + 519);
      l[b] = Pages({{0, want}});
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsBack(d, 0, 27, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
    EXPECT_TRUE(ReadsBack(d, 30, 28, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

}  // namespace
}  // namespace enginetest
