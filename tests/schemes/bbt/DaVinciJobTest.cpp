// Whole jobs of BBMgr_MPF_DaVinci (0x11C) on four sockets with the bench's
// marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks
// 1 and 63): partition 1 in place with each socket's bad block left
// unprogrammed, partition 3 skipped past DUT3's block 17, the event lines,
// verify and the read-back, and an image without its signature.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

using bbt0test::Partitions;

// Partitions 1 and 2 in place, partition 3 skip-mapped with four spares.
const Partitions kParts = {{0, 7, 8}, {8, 15, 8}, {16, 59, 40}};
const u32 kDataBlocks = 56;  // 0 .. 55

class DaVinciJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x11C);
    for (const auto& s : bbt0test::PartitionSettings(kParts)) Set(s.first, s.second);
    Set("Kernel Block #", 50);
    UseSmallJobDevice();
    UseMarkedPreset();
  }
  // The pattern image with the signature in block 1, page 0 (or without).
  void MakeSignedImage(bool signed_image) {
    MakeImage();
    const u8 sig[3] = {0xED, 0xAC, 0xA1};
    for (u32 i = 0; i < 3; ++i)
      cfg.host.image[(size_t)Row(1, 0) * PageBytes() + 1 + i] = signed_image ? sig[i] : 0x00;
    cfg.host.image[(size_t)Row(1, 0) * PageBytes() + 4] = 0x5A;
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Physical block of image block l on dut: partitions 1 and 2 in place,
  // partition 3 past the socket's bad blocks from block 16 on.
  u32 Placed(int dut, u32 l) {
    if (l < 16) return l;
    const std::vector<u32> bad = MarkedBlocks(dut);
    u32 phys = 16;
    for (u32 j = 16;; ++j, ++phys) {
      while (std::find(bad.begin(), bad.end(), phys) != bad.end()) ++phys;
      if (j == l) return phys;
    }
  }
};

TEST_F(DaVinciJob, KeepsPartitionsOneAndTwoInPlaceAndSkipsTheRest) {
  MakeSignedImage(true);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  for (u32 b = 0; b < 64; ++b) EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < kDataBlocks) << b;
  EraseProgramVerify(64);

  for (const char* l : {"Device bad block igored DUT 3 block#: 3", "Device bad block igored DUT 2 block#: 5",
                        "Device bad block igored DUT 1 block#: 1", "SKT:2, Blocks mapped 17 --> 18",
                        "Bad blocking scheme = MPF - Davinci"})
    EXPECT_TRUE(Logged(l)) << l;
  // The in-place blocks keep their number: no mapped line without debug 2.
  for (const char* l : {"SKT:3, Blocks mapped 3 --> Not used", "SKT:1, Blocks mapped 1 --> Not used"})
    EXPECT_FALSE(Logged(l)) << l;

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> bad = MarkedBlocks(d);
    Layout want;
    for (u32 b = 0; b < 64; ++b) want[b] = Nothing();
    for (u32 l = 0; l < kDataBlocks; ++l) {
      const u32 p = Placed(d, l);
      const bool in_place_bad = l < 16 && std::find(bad.begin(), bad.end(), l) != bad.end();
      if (!in_place_bad) want[p] = Img(l);
    }
    EXPECT_TRUE(HoldsLayout(d, want));
    // What the bench expects, written out for DUT3.
    if (d == 2) {
      EXPECT_TRUE(Untouched(2, 5));
      EXPECT_TRUE(Holds(2, 16, 16));
      EXPECT_TRUE(Holds(2, 17, 18));
      EXPECT_TRUE(Holds(2, 55, 56));
      EXPECT_TRUE(Untouched(2, 17));
    }

    // The read-back of every data block but the socket's in-place bad ones.
    auto image = [&](u32 l, u32 p) { return ImagePage(l, p); };
    u32 first = 0;
    for (u32 l = 0; l <= kDataBlocks; ++l) {
      const bool skip = l == kDataBlocks || (l < 16 && std::find(bad.begin(), bad.end(), l) != bad.end());
      if (!skip) continue;
      if (l > first) {
        EXPECT_TRUE(ReadsBack(d, first, l - first, image)) << first << ".." << l - 1;
      }
      first = l + 1;
    }
  }
}

// Without the signature the job stops at block 1, page 0: block 0 is
// programmed, block 1 and everything after it are not.
TEST_F(DaVinciJob, ImageWithoutSignatureStopsTheJob) {
  MakeSignedImage(false);
  PoweredJob();
  ASSERT_TRUE(Erase().ok());
  const sim::OpResult r = Program(0, kDataBlocks);
  ASSERT_TRUE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.error.code, 552u);
  EXPECT_EQ(r.error.text, "Signature missing in image.");
  EXPECT_EQ(r.error.file, "..\\BBMgr_MPF_DaVinci");
  EXPECT_TRUE(Logged("Image does not have proper Signature-  0  0  0 5A!"));
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(Holds(d, 0, 0)) << "DUT " << d + 1;
    for (u32 b = 1; b < 64; ++b) EXPECT_TRUE(Untouched(d, b)) << "DUT " << d + 1 << " block " << b;
  }
}

// The scheme answers the table style but names no table page: with "bad
// block detection" 2 the engine falls back to the factory marks, with 1 it
// fails every socket.
TEST_F(DaVinciJob, DetectionTwoReadsTheFactoryMarksAndOneFailsEverySocket) {
  for (u32 detection : {2u, 1u}) {
    SCOPED_TRACE("bad block detection " + std::to_string(detection));
    Set("bad block detection", detection);
    MakeSignedImage(true);
    StartJob();
    const sim::OpResult r = PowerUp();
    if (detection == 2) {
      ASSERT_TRUE(r.ok()) << r.Describe();
      EXPECT_TRUE(FailReports().empty());
      for (int d = 0; d < 4; ++d) EXPECT_EQ(Listed(d), MarkedBlocks(d)) << "DUT " << d + 1;
    } else {
      u8 failed = 0;
      for (const FailReport& f : FailReports()) {
        EXPECT_EQ(f.op, 7u);
        failed |= f.mask;
      }
      EXPECT_EQ(failed, 0x0F);
    }
    Stop();
  }
}

}  // namespace
}  // namespace enginetest
