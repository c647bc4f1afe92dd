// Whole jobs of the RBA map-page schemes on four sockets with the bench's
// fully marked preset (DUT2 block 3, DUT3 blocks 5 and 17, DUT4 block 1 and
// the last block): erase, program and verify of the user blocks 0..19 and
// the table blocks, what each device holds, and what a read gives back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reserved/RbaOracle.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;  // user blocks the jobs program

class RbaJob : public JobTest {
 protected:
  // A device of more than 65536 pages takes three row address cycles.
  void UseLarge(const bbmtest::Geometry& g) {
    rec.params.ale_style = 3;
    UseGeometry(g);
  }
  // The preset, the maps narrowed to the user blocks, the pattern over
  // them and a power-up that must pass.
  void PresetPowerUp(u32 id) {
    Set("Bad block handling type", id);
    NarrowMaps(0, kUsed);
    MakeImage(kUsed);
    UseMarkedPreset();
    PoweredJob();
  }
  // Erase, then program and verify the user blocks and each table block,
  // one window each; every operation must pass.
  void EraseProgramVerify(const std::vector<u32>& tables) {
    sim::OpResult r = Erase();
    ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
    std::vector<std::pair<u32, u32>> windows = {{0, kUsed}};
    for (u32 t : tables)
      if (t >= kUsed) windows.push_back({t, 1});
    for (const auto& w : windows) {
      r = Program(w.first, w.second);
      ASSERT_TRUE(r.ok()) << "program " << w.first << ": " << r.Describe();
    }
    for (const auto& w : windows) {
      r = Verify(w.first, w.second);
      ASSERT_TRUE(r.ok()) << "verify " << w.first << ": " << r.Describe();
    }
  }
  // The user blocks at their places on dut, the moved ones at their
  // replacements (their bad blocks untouched), and each table copy.
  Layout Expected(const std::map<u32, u32>& moved, const std::map<u32, Content>& tables) {
    Layout l;
    Straight(l, 0, kUsed, 0);
    for (const auto& m : moved) {
      l[m.first] = Nothing();
      l[m.second] = Img(m.first);
    }
    for (const auto& t : tables) l[t.first] = t.second;
    return l;
  }
  // A table copy: page 0 the map page, every other page rest(page).
  Content Table(const std::vector<u8>& map_page, const std::function<std::vector<u8>(u32)>& rest) {
    std::map<u32, std::vector<u8>> pages;
    pages[0] = map_page;
    for (u32 p = 1; p < Pages(); ++p) pages[p] = rest(p);
    return Pages(pages);
  }
};

// LGE25 on 2048 blocks: the relocations into the reserve from the top, both
// copies with the socket's map page and the filler page; the user window
// reads back as the image.
TEST_F(RbaJob, Lge25RelocatesFromTheTopAndWritesBothCopies) {
  UseLarge(bbmtest::Geometry::Large2K());
  PresetPowerUp(0x113);
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify({1976, 1977});
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u8> filler = rbatest::BchPage({}, false);
  const std::map<u32, u32> moved[4] = {{}, {{3, 2047}}, {{5, 2047}, {17, 2046}}, {{1, 2046}}};
  for (int d = 0; d < 4; ++d) {
    const Content table =
        Table(rbatest::PresetBchPage(d, 2047, false), [&](u32) { return filler; });
    EXPECT_TRUE(HoldsLayout(d, Expected(moved[d], {{1976, table}, {1983, table}})));
    for (u32 b = 1977; b < 1983; ++b) EXPECT_TRUE(Untouched(d, b)) << "DUT " << d + 1 << " " << b;
    EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 l, u32 p) { return ImagePage(l, p); }));
  }
}

// LGE22 on 4096 blocks: the copies at 3952 and 3967.
TEST_F(RbaJob, Lge22WritesItsCopiesAtItsOwnNumbers) {
  UseLarge(bbmtest::Geometry::Large4K());
  PresetPowerUp(0x118);
  EraseProgramVerify({3952, 3953});
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u8> filler = rbatest::BchPage({}, false, 4096, 128);
  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> page = rbatest::PresetBchPage(d, 4095, false, 4096, 128);
    for (u32 copy : {3952u, 3967u}) {
      EXPECT_EQ(DevicePage(d, copy, 0), page) << "DUT " << d + 1 << " block " << copy;
      EXPECT_EQ(DevicePage(d, copy, 1), filler) << "DUT " << d + 1 << " block " << copy;
    }
    EXPECT_TRUE(Untouched(d, 3953)) << "DUT " << d + 1;
  }
  EXPECT_TRUE(Holds(1, 3, 4095));
  EXPECT_TRUE(Holds(3, 1, 4094));
}

// LGE14: block 0 holds the map page and the filler page, the user blocks
// move into 960.. from the top; a read gives block 0 as programmed and the
// user blocks as the image. The image-mark check is off (the built pages
// hold 00 at page byte 2048).
TEST_F(RbaJob, Lge14WritesBlockZeroAndRelocatesFromTheTop) {
  Set("Check BB Marker In DataFile", 0);
  PresetPowerUp(0x115);
  EraseProgramVerify({0});
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u8> filler = rbatest::UnitPage({});
  const std::map<u32, u32> moved[4] = {{}, {{3, 1023}}, {{5, 1023}, {17, 1022}}, {{1, 1022}}};
  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> page = rbatest::PresetUnitPage(d, 1023);
    const Content block0 = Table(page, [&](u32) { return filler; });
    EXPECT_TRUE(HoldsLayout(d, Expected(moved[d], {{0, block0}})));
    EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 l, u32 p) {
      return l != 0 ? ImagePage(l, p) : p == 0 ? page : filler;
    }));
  }
}

// With the image-mark check on, the built page 0 of block 0 stops the
// first program.
TEST_F(RbaJob, Lge14MapPageStopsTheProgramWhenImageMarksAreChecked) {
  PresetPowerUp(0x115);
  ASSERT_TRUE(Erase().ok());
  const sim::OpResult r = Program(0, kUsed);
  EXPECT_EQ(ErrorOf(r).substr(0, 3), "553");
  EXPECT_EQ(Logged("Datafile has invalid bad block mark: blk=0, page=0\n"), 1u);
}

// BCM: the copies at 960 and 991, page 0 the map page and the other pages
// the image's; the user window reads back as the image.
TEST_F(RbaJob, BcmWritesBothCopiesAndRelocatesFromTheTop) {
  PresetPowerUp(0xC1);
  EraseProgramVerify({960, 991});
  EXPECT_TRUE(FailReports().empty());
  const std::map<u32, u32> moved[4] = {{}, {{3, 1023}}, {{5, 1023}, {17, 1022}}, {{1, 1022}}};
  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> page = rbatest::PresetBchPage(d, 1023, true);
    Layout l = Expected(moved[d], {{960, Table(page, [&](u32 p) { return ImagePage(960, p); })},
                                   {991, Table(page, [&](u32 p) { return ImagePage(991, p); })}});
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(Untouched(d, 961)) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 l, u32 p) { return ImagePage(l, p); }));
  }
}

// BCM with a bad 960 on DUT1: copy 1 goes to 961 there, and image block
// 961 is left out on DUT1 alone instead of landing on the same block; the
// verify passes on every socket. Four pages a block keep the image small.
TEST_F(RbaJob, BcmLeavesOutTheImageBlockThatLandsOnCopyOne) {
  UseGeometry(bbmtest::Geometry::With(1024, 4, 2048, 64, 8, 20));
  Set("Bad block handling type", 0xC1);
  for (sim::SocketConfig& s : cfg.sockets) s.factory_bad.clear();
  MarkFully(0, 960);
  SelectMaps({961}, {960, 961, 991});
  MakeImage(992);
  PoweredJob();
  ASSERT_TRUE(Erase().ok());
  sim::OpResult r = Program(960, 32);
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Verify(960, 32);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u8> moved = rbatest::BchPage(
      rbatest::Cat({rbatest::kSigBe, rbatest::Be32(1), rbatest::Be32(1022)}), true);
  EXPECT_TRUE(HoldsLayout(0, {{960, Nothing()},
                              {961, Table(moved, [&](u32 p) { return ImagePage(960, p); })}}));
  const std::vector<u8> plain = rbatest::PresetBchPage(0, 1023, true);
  for (int d = 1; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, {{960, Table(plain, [&](u32 p) { return ImagePage(960, p); })},
                                {961, Img(961)}}));
  }
}

// Hyundai: DUT4's table block 1023 is bad: the socket is failed at the
// power-up and left unprogrammed; the others carry their map pages at 1022
// and 1023.
TEST_F(RbaJob, HyundaiFailsTheSocketWithABadTableBlockAndServesTheOthers) {
  PresetPowerUp(0xDA);
  EXPECT_EQ(Logged("Not enough blocks for bad block table area 1023 on DUT1 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::READ, 0x08, 0, 1}}));
  EraseProgramVerify({1022, 1023});
  EXPECT_EQ(FailedMask(), 0x08);
  const std::map<u32, u32> moved[3] = {{}, {{3, 1021}}, {{5, 1021}, {17, 1020}}};
  for (int d = 0; d < 3; ++d) {
    const std::vector<u8> page = rbatest::PresetHammingPage(d);
    Layout l = Expected(moved[d], {{1022, Table(page, [&](u32 p) { return ImagePage(1022, p); })},
                                   {1023, Table(page, [&](u32 p) { return ImagePage(1023, p); })}});
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 l, u32 p) { return ImagePage(l, p); }));
  }
  for (u32 b : {0u, 1u, 1021u, 1022u, 1023u}) EXPECT_TRUE(Untouched(3, b)) << b;
}

}  // namespace
}  // namespace enginetest
