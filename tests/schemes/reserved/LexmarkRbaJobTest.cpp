// Whole jobs of the Lexmark RBA scheme on four sockets with the bench's
// fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4
// blocks 1 and 1023): replacements from the top down, each socket's table in
// block 0, and the engine's image-mark check stopping the default job.
#include <gtest/gtest.h>

#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;

class LexJob : public JobTest {
 protected:
  void PresetPowerUp() {
    Set("Bad block handling type", 0xDE);
    Set("Lex: Manufactory ID", 0xEC);
    Set("Lex: Device ID", 0xDA);
    Set("Lex: Number of Reserved blocks", 24);
    NarrowMaps(0, kUsed);
    MakeImage(kUsed);
    UseMarkedPreset();
    PoweredJob();
  }
};

TEST_F(LexJob, MovesBadBlocksAndWritesEachSocketsTable) {
  Set("Check BB Marker In DataFile", 0);
  PresetPowerUp();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(kUsed);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u8> entries[4] = {{},
                                      {0xFF, 0x03, 0x03, 0x00},
                                      {0xFF, 0x03, 0x05, 0x00, 0xFE, 0x03, 0x11, 0x00},
                                      {0xFF, 0x03, 0x01, 0x00, 0xFE, 0x03, 0xFF, 0x03}};
  const struct {
    u32 logical, phys;
  } moved[4][2] = {{{2, 2}, {2, 2}},
                   {{3, 1023}, {3, 1023}},
                   {{5, 1023}, {17, 1022}},
                   {{1, 1022}, {1, 1022}}};
  const std::vector<u8> fields = {0xEC, 0xDA, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                                  0x00, 0x00, 0x00, 0x08};
  for (int d = 0; d < 4; ++d) {
    for (const auto& mv : moved[d]) EXPECT_TRUE(Holds(d, mv.logical, mv.phys)) << mv.logical;
    const std::vector<u8> p0 = DevicePage(d, 0, 0);
    EXPECT_EQ(std::vector<u8>(p0.begin() + 68, p0.begin() + 80), fields) << d;
    EXPECT_EQ(p0[2048], 0x00);
    const std::vector<u8> p63 = DevicePage(d, 0, 63);
    std::vector<u8> want = ImagePage(0, 63);
    std::copy(entries[d].begin(), entries[d].end(), want.begin() + 1024);
    EXPECT_EQ(std::vector<u8>(p63.begin(), p63.begin() + 2048),
              std::vector<u8>(want.begin(), want.begin() + 2048))
        << d;
    EXPECT_TRUE(ReadsBack(d, 1, kUsed - 1, [&](u32 b, u32 p) { return ImagePage(b, p); }));
  }
}

// A second job with "bad block detection" 2 on the devices the first job
// left: the lists come from the tables in block 0, not from the factory
// marks (a mark added to block 40 of DUT1 is not listed).
TEST_F(LexJob, ReadBackTakesTheListsFromTheTables) {
  Set("Check BB Marker In DataFile", 0);
  Set("bad block detection", 0);
  NarrowMaps(0, kUsed);
  MakeImage(kUsed);
  // The list window after the entries reads back as empty slots.
  const u64 window = (u64)Row(0, 63) * PageBytes() + 1024;
  for (u32 i = 0; i < 256; ++i) cfg.host.image[window + i] = 0xFF;
  Set("Bad block handling type", 0xDE);
  Set("Lex: Manufactory ID", 0xEC);
  Set("Lex: Device ID", 0xDA);
  Set("Lex: Number of Reserved blocks", 24);
  UseMarkedPreset();
  PoweredJob();
  EraseProgramVerify(kUsed);
  const KeptDevices kept = KeepDevices();
  Stop();
  Set("bad block detection", 2);
  MarkFully(0, 40);
  StartJobOn(kept);
  const sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Listed(0), (std::vector<u32>{}));
  EXPECT_EQ(Listed(1), (std::vector<u32>{3}));
  EXPECT_EQ(Listed(2), (std::vector<u32>{5, 17}));
  EXPECT_EQ(Listed(3), (std::vector<u32>{1, 1023}));
}

// Fresh devices hold no table: with "bad block detection" 2 no block is
// listed, whatever the factory marks say.
TEST_F(LexJob, FreshDevicesListNothing) {
  Set("bad block detection", 2);
  PresetPowerUp();
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(s), (std::vector<u32>{})) << s;
}

// With the engine's default image-mark check, the header page's spare byte 0
// (00, the factory-mark byte) stops the first program.
TEST_F(LexJob, DefaultImageMarkCheckStopsTheProgram) {
  PresetPowerUp();
  ASSERT_TRUE(Erase().ok());
  const sim::OpResult r = Program(0, kUsed);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(Logged("Datafile has invalid bad block mark: blk=0, page=0\n"), 1u);
}

}  // namespace
}  // namespace enginetest
