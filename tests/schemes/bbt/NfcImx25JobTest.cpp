// Whole jobs of Generic MPF NFC IMX25 BBT (0xFC) on the bench's small
// description with the marked preset, partitions {0, 27, 25}, {28, 55, 26}
// and the table partition {56, 63, 0}: the four table blocks on each
// socket's four highest good blocks, the table pages with their unit-0 code
// and FF pages after them, the image on logical 60 and 61, no listing and
// no table settings read; then a second job on the same devices that takes
// its bad blocks from the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

using bbt0test::AllAre;
using bbt0test::Bytes;

class Imx25Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xFC);
    Set("bad block detection", 2);
    for (const auto& s : bbt0test::PartitionSettings({{0, 27, 25}, {28, 55, 26}, {56, 63, 0}})) Set(s.first, s.second);
    UseSmallJobDevice();
    UseMarkedPreset();
    MakeImage();
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  // The four highest good blocks, for logical 63 down to 60.
  std::vector<u32> TableBlocks(const std::set<u32>& bad) {
    std::vector<u32> top;
    for (u32 b = 63; top.size() < 4; --b)
      if (!bad.count(b)) top.push_back(b);
    return top;
  }
  Layout Expected(const std::set<u32>& bad) {
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b) l[b] = Nothing();
    u32 phys = 0;
    for (u32 img = 0; img < 25; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    phys = 28;
    for (u32 img = 28; img < 54; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    const std::vector<u32> top = TableBlocks(bad);
    for (u32 k = 0; k < 2; ++k) {
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 1; p < Pages(); ++p) pages[p] = std::vector<u8>(PageBytes(), 0xFF);
      l[top[k]] = Pages(pages);
    }
    l[top[2]] = Img(61);
    l[top[3]] = Img(60);
    return l;
  }
};

TEST_F(Imx25Job, TablesOnTheFourTopGoodBlocks) {
  StartJob();
  sim::ClearDebugLines();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  for (u32 l = 63; l >= 60; --l)
    EXPECT_TRUE(sim::DebugContains("Mapped socket: 1  BB/PP-table " + std::to_string(l) + " blocks to: " +
                                   std::to_string(l - 1) + " \n"))
        << l;
  EraseProgramVerify(64);

  // The unit-0 codes of each DUT's main and mirror table.
  const std::vector<u8> kCodes[4][2] = {
      {{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}, {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
      {{0x75, 0xEB, 0xBB, 0x73, 0x7E, 0xC0, 0x84, 0x28, 0x09}, {0x75, 0xBC, 0x91, 0x19, 0xBB, 0x83, 0x0D, 0x04, 0xD7}},
      {{0x72, 0xBC, 0xFD, 0xD7, 0xD2, 0x69, 0x46, 0xF9, 0xEC}, {0x72, 0xEB, 0xD7, 0xBD, 0x17, 0x2A, 0xCF, 0xD5, 0x32}},
      {{0x03, 0xB1, 0x5F, 0xAB, 0x31, 0x03, 0xC3, 0x70, 0x0F}, {0x03, 0xE6, 0x75, 0xC1, 0xF4, 0x40, 0x4A, 0x5C, 0xD1}}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> bad = Factory(d);
    const std::vector<u32> top = TableBlocks(bad);
    if (d == 3) {
      EXPECT_EQ(top, (std::vector<u32>{62, 61, 60, 59}));
    }
    EXPECT_TRUE(HoldsLayout(d, Expected(bad)));
    for (u32 t = 0; t < 2; ++t) {
      SCOPED_TRACE(t == 0 ? "main" : "mirror");
      const std::vector<u8> page = DevicePage(d, top[t], 0);
      EXPECT_EQ(bbt0test::Decode(page, 0, 16), bad);
      EXPECT_TRUE(AllAre(page, 16, 512, 0xFF));
      std::vector<u8> marker = t == 0 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
      marker.insert(marker.end(), {0x01, 0xFF, 0xFF});
      EXPECT_EQ(Bytes(page, 512, 7), marker);
      EXPECT_EQ(Bytes(page, 519, 9), kCodes[d][t]);
      EXPECT_TRUE(AllAre(page, 528, 2112, 0xFF));
    }
    const auto want = [this](u32 lb, u32 p) { return ImagePage(lb, p); };
    EXPECT_TRUE(ReadsBack(d, 0, 25, want));
    EXPECT_TRUE(ReadsBack(d, 28, 26, want));
    EXPECT_TRUE(ReadsBack(d, 60, 2, want));
  }
  for (const std::string& l : EventLog()) {
    EXPECT_EQ(l.find("SKT:"), std::string::npos) << l;
    EXPECT_EQ(l.find("Skt P"), std::string::npos) << l;
  }
  // The scheme reads neither table setting; the frame reads the debug
  // setting once for itself.
  size_t bbt = 0, debug = 0;
  for (const sim::SettingQuery& q : host().SettingQueries()) {
    bbt += q.name == "BBT Enabled";
    debug += q.name == "Debug Messages in Eventlog";
  }
  EXPECT_EQ(bbt, 0u);
  EXPECT_LE(debug, 1u);
}

// DUT2's main table changed to name block 42 too: the second job skips it in
// partition 2 and writes {3, 42} into the new tables.
TEST_F(Imx25Job, ReprogrammedDevicesTakeTheirTables) {
  PoweredJob();
  EraseProgramVerify(64);
  const KeptDevices k = KeepDevices();
  Stop();
  StartJobOn(k);
  prog().Device(1)->Poke(Row(63, 0), 10, {0xCF});
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Listed(1), (std::vector<u32>{3, 42}));
  EraseProgramVerify(64);
  Layout l = Expected({3, 42});
  EXPECT_EQ(l[43].img_block, 42u);
  EXPECT_TRUE(HoldsLayout(1, l));
  EXPECT_EQ(bbt0test::Decode(DevicePage(1, 63, 0), 0, 16), (std::set<u32>{3, 42}));
  EXPECT_EQ(bbt0test::Decode(DevicePage(1, 62, 0), 0, 16), (std::set<u32>{3, 42}));
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Expected(Factory(d)))) << "DUT " << d + 1;
}

}  // namespace
}  // namespace enginetest
