// The "Samsung PocketMory Filesystem" scheme (0x6F) in a whole job on this
// build's device, four sockets with different factory bad blocks, one bank:
// the program map, the image where each socket's map puts it, the context
// page of each socket, verify, and the read-back from every socket.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "sim/Host.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reservoir/PocketmoryOracle.h"

namespace enginetest {
namespace {

using namespace pocketmorytest;

// The blocks the job selects: each pad's edges, the TOC, the pairs, the
// replaced and replacing blocks, the context and reserve areas, area 7's
// last image block and End 7.
const std::set<u32> kSelected = {0,   1,   2,   5,   6,   9,   10,  11,  13,  14,  15,  16,
                                 17,  18,  19,  20,  21,  23,  24,  100, 323, 324, 399, 400,
                                 401, 407, 408, 409, 447, 448, 600, 946, 947, 948, 1022, 1023};
// Of them, what the scheme leaves out of the program map.
const std::set<u32> kLeftOut = {1, 6, 9, 11, 13, 20, 21, 23, 324, 399, 401, 407, 948, 1022};

// The blocks the image fills: the areas' Lengths.
bool Covered(u32 b) {
  for (const Area& a : OneBank())
    if (b >= a.start && b < a.start + a.length) return true;
  return false;
}

class PocketmoryJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kPocketMory);
    for (const auto& s : Settings(OneBank())) Set(s.first, s.second);
    cfg.host.window_blocks = 64;
    for (int d = 0; d < 4; ++d)
      for (u32 b : kBad[d]) MarkFully(d, b);
    SelectMaps(kSelected, kSelected);
  }
  // A pattern in the main area of the selected blocks the Lengths cover,
  // 0xFF everywhere else.
  void AreaImage() {
    const u32 page_bytes = PageBytes();
    std::vector<u8>& img = cfg.host.image;
    img.assign((size_t)948 * Pages() * page_bytes, 0xFF);
    for (u32 b : kSelected) {
      if (!Covered(b)) continue;
      for (u32 p = 0; p < Pages(); ++p) {
        u8* page = &img[(size_t)Row(b, p) * page_bytes];
        for (u32 i = 0; i < 2048; ++i) page[i] = (u8)(i * 7 + b * 13 + p * 29 + (i >> 8));
      }
    }
  }
  bool Programs(u32 l) const { return kSelected.count(l) != 0 && kLeftOut.count(l) == 0; }

  // Where each socket's map puts a logical block.
  u32 Place(int d, u32 l) const {
    auto it = kMoved[d].find(l);
    return it == kMoved[d].end() ? l : it->second;
  }
  std::vector<u8> ContextPageOf(int d) const { return ContextPage(kRecord[d]); }

  // What socket d must hold: the image of every programmed block where its
  // map puts it (the context page on page 0 of block 400), nothing on the
  // left-out and bad blocks, nothing where the image is erased.
  Layout Expected(int d) {
    Layout l;
    for (u32 b : kLeftOut) l[b] = Nothing();
    for (u32 b : kBad[d]) l[b] = Nothing();
    for (u32 b : kSelected)
      if (Programs(b) && !Covered(b)) l[Place(d, b)] = Nothing();
    for (u32 b : kSelected) {
      if (!Programs(b) || !Covered(b)) continue;
      if (b == 400) {
        std::map<u32, std::vector<u8>> pages = {{0, ContextPageOf(d)}};
        for (u32 p = 1; p < Pages(); ++p) pages[p] = ImagePage(400, p);
        l[Place(d, b)] = Pages(pages);
      } else {
        l[Place(d, b)] = Img(b);
      }
    }
    return l;
  }

  const std::vector<u32> kBad[4] = {{}, {10}, {14, 100}, {1, 600}};
  const std::map<u32, u32> kMoved[4] = {
      {},
      {{10, 11}},
      {{14, 16}, {15, 17}, {16, 18}, {17, 19}, {18, 20}, {19, 21}, {100, 408}},
      {{600, 408}}};
  Record kRecord[4] = {Record{}, Record{}, Record{}, Record{}};
};

TEST_F(PocketmoryJob, ProgramsEachSocketsLayoutWithItsContextPage) {
  kRecord[2].count = kRecord[2].eff = 1;
  kRecord[2].table = {100};
  kRecord[2].groups = {{1, 0xF7}};
  kRecord[3].count = kRecord[3].eff = 1;
  kRecord[3].table = {600};
  kRecord[3].groups = {{9, 0xEF}};

  AreaImage();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  for (u32 b : kSelected)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), Programs(b)) << "block " << b;
  EraseProgramVerify(1024);
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, Expected(d))) << "DUT " << d + 1;
    // Area 7's last image block is programmed; the reserve's erased image
    // pages are not.
    EXPECT_TRUE(Programmed(d, 947, 0)) << "DUT " << d + 1;
    EXPECT_TRUE(Untouched(d, 409)) << "DUT " << d + 1;
    EXPECT_TRUE(Untouched(d, 447)) << "DUT " << d + 1;
  }
  EXPECT_TRUE(Untouched(0, 408));
  EXPECT_TRUE(Untouched(1, 408));

  // Socket 0's context page byte by byte.
  const std::vector<u8> page = DevicePage(0, 400, 0);
  ASSERT_EQ(page.size(), 2112u);
  const std::vector<u8> head = {0, 0, 0, 0, 0xC0, 0x01, 0xC1, 0x01};
  EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 8), head);
  EXPECT_EQ(page[22], 0xC9);
  EXPECT_EQ(page[23], 0x01);
  for (u32 i = 24; i < 134; ++i) ASSERT_EQ(page[i], 0xFF) << "byte " << i;
  const std::vector<u8> mid = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<u8>(page.begin() + 134, page.begin() + 152), mid);
  for (u32 i = 152; i < 1752; ++i) ASSERT_EQ(page[i], 0x00) << "byte " << i;
  for (u32 i = 1752; i < 2008; ++i) ASSERT_EQ(page[i], 0xFF) << "byte " << i;
  for (u32 i = 2008; i < 2048; ++i) ASSERT_EQ(page[i], 0x00) << "byte " << i;
  const std::vector<u8> spare_head = {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<u8>(page.begin() + 2048, page.begin() + 2064), spare_head);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(std::vector<u8>(page.begin() + 2064 + 8 * k, page.begin() + 2071 + 8 * k),
              Code(page.data() + 512 * k))
        << "sector " << k;
    EXPECT_EQ(page[2071 + 8 * k], 0x00) << "sector " << k;
  }
  EXPECT_EQ(page[2048 + 55], 0x00);
  EXPECT_EQ(std::vector<u8>(page.begin() + 2096, page.begin() + 2104),
            std::vector<u8>(page.begin() + 2104, page.begin() + 2112));
  // The replaced blocks' records.
  const std::vector<u8> p2 = DevicePage(2, 400, 0), p3 = DevicePage(3, 400, 0);
  EXPECT_EQ(std::vector<u8>(p2.begin() + 144, p2.begin() + 154),
            (std::vector<u8>{1, 0, 0, 0, 0, 0, 1, 0, 0x64, 0x00}));
  EXPECT_EQ(p2[1753], 0xF7);
  EXPECT_EQ(std::vector<u8>(p3.begin() + 152, p3.begin() + 154), (std::vector<u8>{0x58, 0x02}));
  EXPECT_EQ(p3[1761], 0xEF);

  // Read back, a run of programmed blocks at a time: the image, page 0 of
  // block 400 as the socket's context page, and logical 408 on sockets 2
  // and 3 as the block replaced into it.
  for (int d = 0; d < 4; ++d) {
    auto want = [&](u32 l, u32 p) -> std::vector<u8> {
      if (l == 400 && p == 0) return ContextPageOf(d);
      if (l == 408 && d == 2) return ImagePage(100, p);
      if (l == 408 && d == 3) return ImagePage(600, p);
      return ImagePage(l, p);
    };
    for (auto it = kSelected.begin(); it != kSelected.end(); ++it) {
      if (!Programs(*it)) continue;
      u32 count = 1;
      while (Programs(*it + count) && kSelected.count(*it + count) != 0) ++count;
      EXPECT_TRUE(ReadsBack(d, *it, count, want)) << "DUT " << d + 1;
      std::advance(it, count - 1);
    }
  }
}

}  // namespace
}  // namespace enginetest
