// Whole jobs of the FlashFX block-map schemes on four sockets with the
// bench's fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and
// 17, DUT4 blocks 1 and 1023): bad blocks moved into the reserved area from
// the top, each socket's two map-page copies, and what a read gives back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reserved/FfxOracle.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;  // image blocks the jobs program
const u32 kMap = 0x7FFFFFFF, kBadRba = 0x7FFFFFFE, kMoved = 0x80000000;

class FfxJob : public JobTest {
 protected:
  void PresetPowerUp(u32 id) {
    Set("Bad block handling type", id);
    NarrowMaps(0, kUsed);
    MakeImage(kUsed);
    UseMarkedPreset();
    PoweredJob();
  }
  // Erase, program and verify of the image blocks and the two map blocks.
  void EraseProgramVerifyAll() {
    sim::OpResult r = Erase();
    ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
    for (u32 first : {0u, 1000u}) {
      r = Program(first, first == 0 ? kUsed : 2);
      ASSERT_TRUE(r.ok()) << "program " << first << ": " << r.Describe();
    }
    for (u32 first : {0u, 1000u}) {
      r = Verify(first, first == 0 ? kUsed : 2);
      ASSERT_TRUE(r.ok()) << "verify " << first << ": " << r.Describe();
    }
  }
  // A map block: page 0 the map page, the other pages 0xFF.
  Content MapBlock(const std::vector<u8>& page) {
    std::map<u32, std::vector<u8>> pages;
    pages[0] = page;
    for (u32 p = 1; p < Pages(); ++p) pages[p] = std::vector<u8>(PageBytes(), 0xFF);
    return Pages(pages);
  }
};

struct SocketWant {
  std::map<u32, u32> entries;  // map-table entries besides the free ones
  u32 copy0;                   // physical block of copy 0
  std::map<u32, u32> moved;    // image block -> replacement
};

const SocketWant kWant[4] = {
    {{{0, kMap}, {1, kMap}}, 1022, {}},
    {{{0, kMap}, {1, kMap}, {2, kMoved + 3}}, 1022, {{3, 1021}}},
    {{{0, kMap}, {1, kMap}, {2, kMoved + 5}, {3, kMoved + 17}}, 1022, {{5, 1021}, {17, 1020}}},
    {{{0, kBadRba}, {1, kMap}, {2, kMap}, {3, kMoved + 1}}, 1021, {{1, 1020}}},
};

// The preset job of a map-page scheme: counts, the selected map blocks,
// every socket's two copies (finish adds the scheme's spare to each
// expected map page) and its replacements, and a read of the image blocks.
class FfxPresetJob : public FfxJob {
 protected:
  // rba_lines: how often the RBA's bad block is posted (the walk-order
  // scheme posts none).
  void Run(u32 id, const std::function<std::vector<u8>(std::vector<u8>)>& finish,
           size_t rba_lines = 1) {
    PresetPowerUp(id);
    BadBlockMgr* m = StdNandPeek::m_bb_mgr_p(eng);
    EXPECT_EQ(m->m_blk_bad_max, 24u);
    EXPECT_EQ(m->NumBlocksProgGet(), 1002u);
    EXPECT_EQ(m->NumBlocksReadGet(), 1000u);
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1000));
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1001));
    EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1002));
    EXPECT_EQ(Logged("Max user data size = 135168000 bytes"), 1u);
    EXPECT_EQ(Logged("RBA area bad blocks - Skt:3 Index:0"), rba_lines);
    EXPECT_TRUE(FailReports().empty());
    EraseProgramVerifyAll();
    EXPECT_TRUE(FailReports().empty());

    for (int d = 0; d < 4; ++d) {
      const SocketWant& w = kWant[d];
      Layout l;
      Straight(l, 0, kUsed, 0);
      for (const auto& mv : w.moved) {
        l[mv.first] = Nothing();
        l[mv.second] = Img(mv.first);
      }
      for (int copy = 0; copy < 2; ++copy)
        l[w.copy0 + copy] = MapBlock(finish(ffxtest::Page(ffxtest::Header(), copy, w.entries)));
      EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
      EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 b, u32 p) { return ImagePage(b, p); }));
    }
    // The literal first bytes of DUT1's copy 0.
    const std::vector<u8> first40 = {
        0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xE8, 0x03, 0x00, 0x80, 0x11, 0x80,
        0x00, 0x00, 0xE8, 0x03, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x18, 0x80,
        0x18, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F};
    const std::vector<u8> page = DevicePage(0, 1022, 0);
    EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 40), first40);
  }
};

// 0x4C: the spare of the map pages stays 0xFF.
TEST_F(FfxPresetJob, V3MovesBadBlocksAndWritesBothCopiesPerSocket) {
  Run(0x4C, [](std::vector<u8> p) { return p; });
}

// 0xD2: the same layout; each map page adds the status byte at spare 7 and
// sector 0's code at spare 8..10 and 12..14.
TEST_F(FfxPresetJob, V41AddsStatusAndTwoCodeCopies) {
  Run(0xD2, [](std::vector<u8> p) { return ffxtest::WithHeaderSpare(p, 2048, 7, 12, 8, 1); });
  EXPECT_EQ(Logged("Two copies of ECC result stored from #12 and #8 of spare area, 0 based."), 1u);
  EXPECT_EQ(Logged("Block Status is stored at #7th byte of spare area, 0 based. will be updated"),
            1u);
}

// 0x8E: the walk-order tables equal those of 0x4C on this preset; spare
// 40..63 of each map page carry the Monahans codes of its four sectors.
TEST_F(FfxPresetJob, MarvellWalkOrderGivesTheSameTablesWithSectorCodes) {
  Run(0x8E, [](std::vector<u8> p) {
    for (u32 k = 0; k < 4; ++k) {
      u8 code[6];
      EXPECT_TRUE(ecc::MonahansCode512(p.data() + 512 * k, code, 1));
      for (u32 i = 0; i < 6; ++i) p[2048 + 40 + 6 * k + i] = code[i];
    }
    return p;
  }, 0);
}

}  // namespace
}  // namespace enginetest
