// A whole job of Multi-Partition w NFC an BBT (0xA0) on the bench's small
// description with the marked preset: the partitions' data at the skip
// positions, each socket's table page in page 0 of the last partition's
// blocks with its code, the factory bad blocks filled with zeros, verify,
// and a read of each socket across the blocks outside the partitions.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

using bbt0test::Bytes;

class LinBbtJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xA0);
    for (const auto& s : bbt0test::PartitionSettings({{0, 19, 18}, {24, 59, 30}, {60, 63, 2}})) Set(s.first, s.second);
    UseSmallJobDevice();
    UseMarkedPreset();
    MakeImage();
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
};

TEST_F(LinBbtJob, TablePagesInTheLastPartitionAndReadsAcrossTheGaps) {
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  static const std::vector<u8> kCodes[4] = {{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB},
                                            {0x75, 0xEB, 0xBB, 0x73, 0x7E, 0xC0, 0x84, 0x28, 0x09},
                                            {0x72, 0xBC, 0xFD, 0xD7, 0xD2, 0x69, 0x46, 0xF9, 0xEC},
                                            {0x03, 0xB1, 0x5F, 0xAB, 0x31, 0x03, 0xC3, 0x70, 0x0F}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> bad = Factory(d);
    Layout l;
    u32 phys = 0;
    for (u32 img = 0; img < 18; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    phys = 24;
    for (u32 img = 24; img < 54; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    std::vector<std::vector<u8>> table;
    for (u32 b : {60u, 61u}) {
      const std::vector<u8> page = DevicePage(d, b, 0);
      EXPECT_EQ(bbt0test::Decode(page, 0, 16), bad);
      EXPECT_EQ(Bytes(page, 512, 7), (std::vector<u8>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
      EXPECT_EQ(Bytes(page, 519, 9), kCodes[d]);
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 0; p < Pages(); ++p) pages[p] = p == 0 ? page : ImagePage(b, p);
      l[b] = Pages(pages);
      table.push_back(page);
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    for (u32 b : bad)
      for (u32 p : {0u, 1u}) EXPECT_EQ(DevicePage(d, b, p), std::vector<u8>(PageBytes(), 0x00)) << b << " page " << p;
    auto want = [&](u32 lb, u32 p) {
      if (lb >= 60 && p == 0) return table[lb - 60];
      if (lb >= 20 && lb < 24) return std::vector<u8>(PageBytes(), 0xFF);
      return ImagePage(lb, p);
    };
    EXPECT_TRUE(ReadsBack(d, 0, 18, want));
    EXPECT_TRUE(ReadsBack(d, 20, 4, want)) << "outside the partitions, at their own numbers";
    EXPECT_TRUE(ReadsBack(d, 24, 30, want));
    EXPECT_TRUE(ReadsBack(d, 60, 2, want));
  }
}

}  // namespace
}  // namespace enginetest
