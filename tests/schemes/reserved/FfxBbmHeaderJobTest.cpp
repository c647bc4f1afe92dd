// A whole job of the FlashFX 3.3 header scheme on four sockets with the
// bench's fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and
// 17, DUT4 blocks 1 and 1023): bad blocks moved into the reserved area from
// the top, each socket's header in its header block, and a read-back.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ecc/crc.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;

// Header bytes of this build's device (R = 26) with the other header block
// next and the given slots; CRC over the 152 bytes with its field zero.
std::vector<u8> Header(u32 next, const std::map<u32, u32>& slots) {
  std::vector<u8> h = {0x64, 0x42, 0x42, 0x4D, 0x35, 0x2E, 0x30, 0x30, 0x00, 0x00, 0x00,
                       0x00, 0x0C, 0x00, 0x00, 0x00, 0x40, 0x00, 0x0B, 0x00, 0x1A, 0x00,
                       0x00, 0x00, 0xE6, 0x03, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x01,
                       0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  h.resize(152, 0xFF);
  const auto le32 = [&](u32 at, u32 v) {
    for (u32 i = 0; i < 4; ++i) h[at + i] = (u8)(v >> (8 * i));
  };
  le32(36, next);
  le32(44, 0);
  for (const auto& sl : slots) le32(44 + 4 * sl.first, sl.second);
  le32(44, ecc::Crc32(h.data(), h.size()));
  return h;
}

class HeaderJob : public JobTest {};

TEST_F(HeaderJob, V33MovesBadBlocksAndWritesEachSocketsHeader) {
  Set("Bad block handling type", 0xCE);
  NarrowMaps(0, kUsed);
  MakeImage(kUsed);
  UseMarkedPreset();
  PoweredJob();
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1022));
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1023));
  EXPECT_EQ(Logged("Please note the blocks from #1000 to #1023 of data file will be truncated as "
                   "this is bad block reserved area!\n"),
            1u);
  EXPECT_TRUE(FailReports().empty());
  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  for (u32 first : {0u, 1022u}) {
    r = Program(first, first == 0 ? kUsed : 1);
    ASSERT_TRUE(r.ok()) << "program " << first << ": " << r.Describe();
  }
  for (u32 first : {0u, 1022u}) {
    r = Verify(first, first == 0 ? kUsed : 1);
    ASSERT_TRUE(r.ok()) << "verify " << first << ": " << r.Describe();
  }
  EXPECT_TRUE(FailReports().empty());

  const struct {
    u32 header;                // physical header block
    u32 next;                  // the block the header names
    std::map<u32, u32> slots;  // besides the free ones
    std::map<u32, u32> moved;  // image block -> replacement
  } want[4] = {
      {1022, 1023, {{1, 0x100003FF}, {2, 0x100003FE}}, {}},
      {1022, 1023, {{1, 0x100003FF}, {2, 0x100003FE}, {3, 3}}, {{3, 1021}}},
      {1022, 1023, {{1, 0x100003FF}, {2, 0x100003FE}, {3, 5}, {4, 17}}, {{5, 1021}, {17, 1020}}},
      {1021, 1022, {{1, 1023}, {2, 0x100003FE}, {3, 0x100003FD}, {4, 1}}, {{1, 1020}}},
  };
  for (int d = 0; d < 4; ++d) {
    Layout l;
    Straight(l, 0, kUsed, 0);
    for (const auto& mv : want[d].moved) {
      l[mv.first] = Nothing();
      l[mv.second] = Img(mv.first);
    }
    std::vector<u8> page0 = ImagePage(1022, 0);
    std::fill(page0.begin(), page0.begin() + 2048, 0xFF);
    const std::vector<u8> h = Header(want[d].next, want[d].slots);
    std::copy(h.begin(), h.end(), page0.begin());
    std::map<u32, std::vector<u8>> pages = {{0, page0}};
    for (u32 p = 1; p < Pages(); ++p) pages[p] = ImagePage(1022, p);
    l[want[d].header] = Pages(pages);
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 b, u32 p) { return ImagePage(b, p); }));
  }
}

}  // namespace
}  // namespace enginetest
