// Whole jobs of the "MTK WCT/SE2/CS5 Style V310" scheme (0xE8) on the
// bench's small device, the test's IM fixture in front of the pattern
// image, four sockets with their own bad blocks (none; 4; 8 and 41; 63),
// each marked fully and with 00 00 at page 0 bytes 512..513: erase, program
// and verify of fresh devices, then the same devices again (found by the
// re-mark block), and a job with one fresh device among programmed ones.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/mediatek/MtkV310Oracle.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;
using mtkoracle::ImBuilder;
using mtkoracle::kBad;

constexpr u32 kBlocks = 22;  // the job's logical blocks: the fixture ends at 21

class V310Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    UseSmallJobDevice();
    Set("Bad block handling type", 0xE8);
    Set("bad block detection", 2);
    // The sector layout puts main bytes where the engine looks for the
    // image's own factory mark.
    Set("Check BB Marker In DataFile", 0);
    for (sim::SocketConfig& sc : cfg.sockets) sc.factory_bad.clear();
    for (int s = 0; s < 4; ++s)
      for (u32 b : kBad[s]) MarkFully(s, b);
    MakeImage(24);
    ImBuilder().WriteInto(cfg.host.image);
  }
  // The bad blocks' 00 00 at page 0 bytes 512..513, where the scheme's
  // check looks.
  void MarkCheckBytes() {
    for (int s = 0; s < 4; ++s)
      for (u32 b : kBad[s]) prog().Device(s)->Poke(Row(b, 0), 512, {0x00, 0x00});
  }

  ::testing::AssertionResult HoldsPlacement(int s) {
    return HoldsLayout(s, mtkoracle::FixtureLayout<Layout>(s, Pages(), PageBytes(),
                                                            [this](u32 b, u32 p) { return ImagePage(b, p); }));
  }
};

TEST_F(V310Job, FreshDevicesThenTheSameDevicesAgain) {
  StartJob();
  MarkCheckBytes();
  const sim::OpResult up = PowerUp();
  ASSERT_TRUE(up.ok()) << up.Describe();
  // Fresh devices: the scheme leaves the scan to the engine.
  EXPECT_EQ(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(s), kBad[s]) << s;
  EraseProgramVerify(kBlocks);
  EXPECT_TRUE(FailReports().empty());
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(HoldsPlacement(s)) << "socket " << s;
  // The figures the target reads.
  const Bytes fs2 = DevicePage(2, 51, 0);
  EXPECT_EQ(Bytes(fs2.begin() + 2, fs2.begin() + 4), (Bytes{0x02, 0x00}));
  EXPECT_EQ(Bytes(fs2.begin() + 50, fs2.begin() + 52), (Bytes{0x03, 0x00}));
  const Bytes remark3 = DevicePage(3, 62, 0);
  EXPECT_EQ(Bytes(remark3.begin() + 512, remark3.begin() + 514), (Bytes{0x34, 0x12}));

  // The same devices: every socket finds its re-mark block, the engine
  // takes the scheme's marks, in which that block is good.
  const sim::OpResult again = PowerUp();
  ASSERT_TRUE(again.ok()) << again.Describe();
  EXPECT_EQ(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(s), kBad[s]) << s;
  EraseProgramVerify(kBlocks);
  EXPECT_TRUE(FailReports().empty());
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(HoldsPlacement(s)) << "socket " << s;
}

// A fresh device in socket 1 among programmed ones: the programmed sockets
// are refused, the fresh one is programmed.
TEST_F(V310Job, AFreshDeviceAmongProgrammedOnes) {
  StartJob();
  MarkCheckBytes();
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(kBlocks);
  KeptDevices kept = KeepDevices();
  Stop();  // every pool and host block given back
  kept[1].clear();
  StartJobOn(kept);
  MarkCheckBytes();
  const sim::OpResult up = PowerUp();
  ASSERT_TRUE(up.ok()) << up.Describe();
  EXPECT_EQ(Logged("BYTE 13 will to disable re-program ones\n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::PROGRAM, 0xD, 0, 1}}));
  EXPECT_EQ(Listed(1), kBad[1]);
  EraseProgramVerify(kBlocks);
  EXPECT_TRUE(HoldsPlacement(1));
}

}  // namespace
}  // namespace enginetest
