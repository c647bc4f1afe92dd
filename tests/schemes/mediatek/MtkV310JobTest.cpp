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
using mtkoracle::Ld32;
using mtkoracle::Le16;
using mtkoracle::Le32;
using mtkoracle::Placement;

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

  // What socket s's device holds for logical block l, page p.
  Bytes Want(int s, u32 l, u32 p) {
    if (l == 0)
      return p == 0 ? mtkoracle::RemarkPage("REMARKED BLOCK", 0x1234, false)
                    : Bytes(PageBytes(), 0xFF);
    Bytes b = ImagePage(l, p);
    bool rebuilt = true;
    if (l == 1 && p == 1) {  // the layout page
      Le32(b, 12, 8), Le32(b, 16, 24), Le32(b, 28, 8), Le32(b, 32, 24);
    } else if (l == 4 && p == 0) {  // CBR
      Le32(b, 64, 3);
    } else if (l == 4 && p == 2) {  // code list
      Le32(b, 20, 2), Le32(b, 24, 3), Le32(b, 28, 6), Le32(b, 52, 56), Le32(b, 56, 95);
    } else if (l == 4 && p == 3) {  // space
      Le32(b, 8, 7), Le32(b, 12, s == 2 ? 10 : 9), Le32(b, 16, 11);
      for (u32 w = 32; w <= 35; ++w) Le32(b, 4 * w, 0xFFFFFFFFu);
      u32 sum = 0;
      for (u32 w = 0; w < 67; ++w) sum += Ld32(b, 4 * w);
      Le32(b, 4 * 67, sum);
    } else if (l == 8 && p == 0) {  // code map of I1
      Le32(b, 0, s == 2 ? 9 : 8), Le32(b, 4, s == 2 ? 10 : 9), Le32(b, 8, 0xFFFFFFFFu);
    } else if (l == 17 && p == 0 && s == 2) {  // the FS table, with the spare of group 1
      Le16(b, 2, 2), Le16(b, 50, 3);
    } else {
      rebuilt = false;
    }
    Bytes out = mtkoracle::SectorLayout(b, mtkoracle::kMain);
    if (rebuilt) mtkoracle::UnitCodes(out, false);
    return out;
  }
  ::testing::AssertionResult HoldsPlacement(int s) {
    Layout layout;
    for (const auto& e : Placement(s)) {
      std::map<u32, Bytes> pages;
      for (u32 p = 0; p < Pages(); ++p) pages[p] = Want(s, e.first, p);
      layout[e.second] = Pages(pages);
    }
    return HoldsLayout(s, layout);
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
