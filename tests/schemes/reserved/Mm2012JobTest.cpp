// Whole jobs of the mixed MM2012 scheme (0x11F) on four sockets, layout L:
// the boot-loader copies, the RAW window and the RSC partition moved past
// each socket's bad blocks, each socket's information page, and what a read
// gives back. The host selects only the blocks of the partitions, so that
// no moved window lands on a data block of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reserved/Mm2012Layout.h"

namespace enginetest {
namespace {

using mm2012test::Le;

const u32 kImageBlocks = 242;  // logical blocks 0..241

class Mm2012Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x11F);
    for (const auto& kv : mm2012test::LayoutL()) Set(kv.first, kv.second);
  }

  // Factory marks per socket, the host's selection of the partitions'
  // blocks, the image and a power-up.
  void PowerUpWith(const std::vector<u32> (&bad)[4]) {
    for (sim::SocketConfig& s : cfg.sockets) s.factory_bad.clear();
    for (int d = 0; d < 4; ++d)
      for (u32 b : bad[d]) MarkFully(d, b);
    std::set<u32> program, erase;
    for (u32 b = 0; b < Blocks(); ++b) erase.insert(b);
    for (u32 b = 0; b <= 12; ++b) program.insert(b);
    for (u32 b = 100; b <= 124; ++b) program.insert(b);
    for (u32 b = 200; b <= 205; ++b) program.insert(b);
    program.insert(240);
    program.insert(241);
    SelectMaps(program, erase);
    MakeImage(kImageBlocks);
    PoweredJob();
  }

  // The information page of a socket whose RAW window starts at raw and
  // whose RSC start lies at rsc.
  std::vector<u8> InfoPage(u32 raw, u32 rsc) {
    std::vector<u8> want(PageBytes(), 0xFF);
    auto put = [&](size_t at, const std::vector<u8>& v) {
      std::copy(v.begin(), v.end(), want.begin() + at);
    };
    put(0, Le({200, 64, 0x20000, 0x12345678}));
    put(100, Le({240, 0, 64, 0x20000, 1, 1}));
    put(400, Le({raw, raw + 2, 280, 1023, 1}));
    put(420, Le({0x123456, 130, 5, 4096, rsc, 0, 192, 393216}));
    put(2044, {0x34, 0x12, 0x55, 0xAA});
    return want;
  }

  ::testing::AssertionResult Erased(int d, u32 blk, u32 first_page, u32 end_page) {
    for (u32 p = first_page; p < end_page; ++p)
      if (prog().Device(d)->ProgramsOf(Row(blk, p)) != 0)
        return ::testing::AssertionFailure() << "DUT " << d + 1 << " block " << blk << " page " << p;
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Mm2012Job, LaysOutLayoutLPerSocketAndReadsItBack) {
  const std::vector<u32> bad[4] = {{}, {2}, {11, 13}, {100, 101, 102}};
  PowerUpWith(bad);
  EXPECT_TRUE(FailReports().empty());
  BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
  EXPECT_EQ(m->NumBlocksProgGet(), 1008u);
  EXPECT_TRUE(m->BBMDisturbBlankCheck());
  EraseProgramVerify(kImageBlocks);
  EXPECT_TRUE(FailReports().empty());

  const u32 raw[4] = {10, 10, 14, 10};
  const u32 rsc[4] = {100, 100, 100, 103};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u8> info = InfoPage(raw[d], rsc[d]);
    // Block 0: only the last page, the information page.
    EXPECT_TRUE(Erased(d, 0, 0, Pages() - 1));
    EXPECT_EQ(DevicePage(d, 0, Pages() - 1), info);
    // The copies: the header at page 0, the block's image one page later.
    for (u32 blk = 1; blk <= 3; ++blk) {
      if (d == 1 && blk == 2) {
        EXPECT_TRUE(Untouched(d, 2));
        continue;
      }
      const std::vector<u8> page = DevicePage(d, blk, 0);
      std::vector<u8> head = Le({0xA1ACED00, 0, 3, blk});
      EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 16), head) << "block " << blk;
      EXPECT_EQ(std::vector<u8>(page.begin() + 80, page.begin() + 512), std::vector<u8>(432, 0));
      EXPECT_EQ(std::vector<u8>(page.begin() + 512, page.end()),
                std::vector<u8>(PageBytes() - 512, 0xFF));
      for (u32 p = 1; p < Pages(); ++p)
        ASSERT_EQ(DevicePage(d, blk, p), ImagePage(blk, p - 1)) << "block " << blk << " page " << p;
    }
    // RAW: the information page at page 0 of the window, the rest erased
    // in its first block; logical 11 and 12 follow it.
    EXPECT_EQ(DevicePage(d, raw[d], 0), info);
    EXPECT_TRUE(Erased(d, raw[d], 1, Pages()));
    EXPECT_TRUE(Holds(d, 11, raw[d] + 1));
    EXPECT_TRUE(Holds(d, 12, raw[d] + 2));
    // The RSC partition.
    for (u32 l = 100; l <= 124; ++l) ASSERT_TRUE(Holds(d, l, l - 100 + rsc[d]));
    for (u32 l : {4u, 9u, 200u, 205u, 240u, 241u}) EXPECT_TRUE(Holds(d, l, l));

    // Round trip.
    auto image = [&](u32 l, u32 p) { return ImagePage(l, p); };
    EXPECT_TRUE(ReadsBack(d, 4, 6, image));
    EXPECT_TRUE(ReadsBack(d, 11, 2, image));
    EXPECT_TRUE(ReadsBack(d, 100, 25, image));
    EXPECT_TRUE(ReadsBack(d, 10, 1, [&](u32, u32 p) {
      return p == 0 ? info : std::vector<u8>(PageBytes(), 0xFF);
    }));
  }
  // Index 1's bad copy block has no physical block.
  u32 phys[4] = {0, 0, 0, 0};
  m->BlockNumTranslate(2, phys);
  EXPECT_EQ(phys[1], 0xFFFFFFFFu);
}

// A socket refused by the limit with its RAW window running into the RSC
// partition (at 20): refused, not a job error; the others are programmed.
TEST_F(Mm2012Job, ASocketRefusedByTheLimitLeavesTheOthersProgrammed) {
  Set(mm2012test::Name(5, "StartBlk"), 20);
  std::vector<u32> many = {11, 14, 17};
  for (u32 b = 300; b < 314; ++b) many.push_back(b);
  for (sim::SocketConfig& s : cfg.sockets) s.factory_bad.clear();
  for (u32 b : many) MarkFully(1, b);
  NarrowMaps(0, 13);
  MakeImage(13);
  PoweredJob();
  EXPECT_EQ(Logged("Found too many bad blocks: 17, on DUT3, max allowed is 16 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::READ, 0x02, 0, 1}}));
  EraseProgramVerify(13);
  EXPECT_EQ(FailedMask(), 0x02);
  for (int d : {0, 2, 3}) {
    EXPECT_TRUE(Holds(d, 11, 11)) << d;
    EXPECT_EQ(DevicePage(d, 10, 0), DevicePage(d, 0, Pages() - 1)) << d;
  }
}

}  // namespace
}  // namespace enginetest
