// A whole job of the TI X-Loader layout on four sockets: the bench's fully
// marked preset plus block 200 on DUT1, default partitions, program map
// 0..60, 165..170 and 200. The partitions skip their bad blocks, the pad
// blocks stay out, the file-system area's bad block moves into the
// reserved area, and the socket whose partition 1 overflows is refused.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reserved/FfxOracle.h"

namespace enginetest {
namespace {

const u32 kMap = 0x7FFFFFFF, kBadRba = 0x7FFFFFFE;

// Header bytes 0..31 of copy 0: 859 file-system blocks, 20 of them reserved.
std::vector<u8> TiHeader() {
  return {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0x47, 0x03, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00,
          0x47, 0x03, 0x00, 0x80, 0x00, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x14, 0x80, 0x14, 0x80, 0xFF, 0xFF};
}

class TiJob : public JobTest {
 protected:
  Content MapBlock(const std::vector<u8>& page) {
    std::map<u32, std::vector<u8>> pages;
    pages[0] = page;
    for (u32 p = 1; p < Pages(); ++p) pages[p] = std::vector<u8>(PageBytes(), 0xFF);
    return Pages(pages);
  }
};

TEST_F(TiJob, PartitionsPadsAndFileSystemMap) {
  Set("Bad block handling type", 0x8D);
  std::set<u32> program;
  for (u32 b = 0; b <= 60; ++b) program.insert(b);
  for (u32 b = 165; b <= 170; ++b) program.insert(b);
  program.insert(200);
  SelectMaps(program, program);
  MakeImage(201);
  UseMarkedPreset();
  MarkFully(0, 200);
  PoweredJob();

  EXPECT_EQ(Logged("1st ptn, start at blk #0, total #52 blks\n"), 1u);
  EXPECT_EQ(Logged("2nd ptn, start at blk #53, total #56 blks\n"), 1u);
  EXPECT_EQ(Logged("FFX ptn, start at blk #165\n"), 1u);
  for (u32 b : {52u, 109u, 164u}) EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b : {51u, 53u, 60u, 165u, 200u, 1004u, 1005u})
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  EXPECT_EQ(Logged("There are too many bad blocks in Image 1 on the device need:2 blocks of "
                   "padding on DUT2 \n"),
            1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::READ, 0x04, 0, 1}}));

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  const std::vector<std::pair<u32, u32>> windows = {{0, 61}, {165, 6}, {200, 1}, {1004, 2}};
  for (const auto& w : windows) {
    r = Program(w.first, w.second);
    ASSERT_TRUE(r.ok()) << "program " << w.first << ": " << r.Describe();
  }
  for (const auto& w : windows) {
    r = Verify(w.first, w.second);
    ASSERT_TRUE(r.ok()) << "verify " << w.first << ": " << r.Describe();
  }
  EXPECT_EQ(FailedMask(), 0x04);

  const struct {
    int dut;
    u32 bad1;                      // partition 1's bad block, or 0
    std::map<u32, u32> entries;    // map-table entries besides the free ones
    u32 copy0;                     // physical block of copy 0
    u32 block200;                  // where image block 200 lands
  } want[] = {
      {0, 0, {{0, kMap}, {1, kMap}, {2, 0x00000023}}, 1022, 1021},
      {1, 3, {{0, kMap}, {1, kMap}}, 1022, 200},
      {3, 1, {{0, kBadRba}, {1, kMap}, {2, kMap}}, 1021, 200},
  };
  for (const auto& w : want) {
    Layout l;
    if (w.bad1 == 0) {
      Straight(l, 0, 52, 0);
      l[52] = Nothing();
    } else {
      Straight(l, 0, w.bad1, 0);
      l[w.bad1] = Nothing();
      Straight(l, w.bad1 + 1, 52 - w.bad1, w.bad1);
    }
    Straight(l, 53, 8, 53);
    Straight(l, 165, 6, 165);
    l[w.block200] = Img(200);
    if (w.block200 != 200) l[200] = Nothing();
    for (int copy = 0; copy < 2; ++copy)
      l[w.copy0 + copy] = MapBlock(ffxtest::Page(TiHeader(), copy, w.entries));
    EXPECT_TRUE(HoldsLayout(w.dut, l)) << "DUT " << w.dut + 1;
    const auto image = [&](u32 b, u32 p) { return ImagePage(b, p); };
    EXPECT_TRUE(ReadsBack(w.dut, 0, 52, image));
    EXPECT_TRUE(ReadsBack(w.dut, 53, 8, image));
    EXPECT_TRUE(ReadsBack(w.dut, 165, 6, image));
  }
  for (u32 b : {0u, 4u, 1021u, 1022u, 1023u}) EXPECT_TRUE(Untouched(2, b)) << b;
}

}  // namespace
}  // namespace enginetest
