// Whole jobs of Generic MPF NFC IMX28 BBT (0x119) on the bench's small
// description with the marked preset and DBBT creation: the boot area in
// place with each socket's DBBT pages, the skip-mapped partition behind it,
// verify against the scheme's pages, and a second job that takes the bad
// blocks from the DBBT lists (and fails a fresh device among them).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/Imx28Pages.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SmallLayout.h"

namespace enginetest {
namespace {

using bbt0test::Bytes;
using imx28test::Le32;

class Imx28Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x119);
    Set("bad block detection", 2);
    Set("iMX DBBT Create?", 1);
    for (const auto& s : bbt0test::PartitionSettings({{0, 3, 4}, {4, 7, 4}, {8, 63, 50}})) Set(s.first, s.second);
    UseSmallJobDevice();
    rec.sects = SmallDeviceSectors();
    UseMarkedPreset();
    MakeImage();
    const std::vector<u8> fcb = imx28test::FcbPage(), dbbt = imx28test::Imx28DbbtImagePage();
    std::copy(fcb.begin(), fcb.end(), cfg.host.image.begin());
    std::copy(dbbt.begin(), dbbt.end(), cfg.host.image.begin() + (long)Row(4, 0) * 2112);
  }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Boot area in place (the DBBT blocks' pages 0 and 4 as the device holds
  // them, checked separately), partition 3 skip-mapped up to its End.
  Layout Expected(int d, const std::set<u32>& bad) {
    Layout l;
    for (u32 b = 0; b < 8; ++b) {
      if (bad.count(b)) {
        l[b] = Nothing();
        continue;
      }
      if (b < 4) {
        l[b] = Img(b);
        continue;
      }
      std::map<u32, std::vector<u8>> pages;
      for (u32 p = 0; p < Pages(); ++p) pages[p] = p == 0 || p == 4 ? DevicePage(d, b, p) : ImagePage(b, p);
      l[b] = Pages(pages);
    }
    u32 phys = 8;
    for (u32 img = 8; img < 64; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      if (phys < 64) l[phys] = Img(img);
    }
    return l;
  }
  // The socket's header and list pages name its bad blocks.
  void ExpectDbbt(int d, const std::set<u32>& bad) {
    const std::vector<u32> list(bad.begin(), bad.end());
    for (u32 b = 4; b < 8; ++b) {
      if (bad.count(b)) continue;
      SCOPED_TRACE("block " + std::to_string(b));
      const std::vector<u8> head = DevicePage(d, b, 0), page = DevicePage(d, b, 4);
      EXPECT_EQ(Bytes(head, 14, 4), (std::vector<u8>{0x44, 0x42, 0x42, 0x54}));
      EXPECT_EQ(Bytes(head, 22, 4), Le32((u32)list.size()));
      EXPECT_EQ(Bytes(page, 14, 4), Le32((u32)list.size()));
      for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(Bytes(page, 18 + 4 * k, 4), Le32(list[k]));
    }
  }
};

TEST_F(Imx28Job, BootAreaInPlaceWithEachSocketsDbbt) {
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Expected(d, Factory(d))));
    ExpectDbbt(d, Factory(d));
  }
  EXPECT_TRUE(Untouched(1, 3)) << "DUT2's bad block 3";
  EXPECT_FALSE(Untouched(0, 3));
}

// DUT3's DBBT (read from its block 6: block 5 is bad there) changed to list
// block 30 too: the next job skips it; a fresh device in DUT1 fails.
TEST_F(Imx28Job, NextJobTakesTheDbbtLists) {
  PoweredJob();
  EraseProgramVerify(64);
  KeptDevices k = KeepDevices();
  Stop();
  k[0].clear();  // DUT1: a fresh device
  StartJobOn(k);
  prog().Device(2)->Poke(Row(4, 0), 22, {3});
  prog().Device(2)->Poke(Row(6, 4), 14, {3});
  prog().Device(2)->Poke(Row(6, 4), 26, {30, 0, 0, 0});
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed  skt:4 badDUT:1 2"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x01, 0x4242, 1}}));
  EXPECT_EQ(Listed(2), (std::vector<u32>{5, 17, 30}));
  EraseProgramVerify(64);
  const Layout l = Expected(2, {5, 17, 30});
  EXPECT_EQ(l.at(31).img_block, 29u);
  EXPECT_TRUE(HoldsLayout(2, l));
  ExpectDbbt(2, {5, 17, 30});
}

// The chip-ID page in page 0 of logical block 40, which partition 3 maps
// to 41 on DUT3 (bad block 17) and leaves in place elsewhere.
TEST_F(Imx28Job, ChipIdPageOnEveryActiveSocket) {
  Set("ChipID-Programming", 1);
  Set("ChipID-Sector", 40);
  cfg.host.text_settings["SIGNATURE"] = "CHIP-ID-SIGNATURE-0123456789abcd";
  PoweredJob();
  EXPECT_TRUE(Logged("iMX28 - Enabled CHIP_ID Block: 40"));
  EraseProgramVerify(64);
  const std::string sig = "CHIP-ID-SIGNATURE-0123456789abcd";
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u8> page = DevicePage(d, d == 2 ? 41 : 40, 0);
    EXPECT_EQ(Bytes(page, 0, 10), std::vector<u8>(10, 0xFF));
    EXPECT_EQ(Bytes(page, 10, 32), std::vector<u8>(sig.begin(), sig.end()));
  }
}

}  // namespace
}  // namespace enginetest
