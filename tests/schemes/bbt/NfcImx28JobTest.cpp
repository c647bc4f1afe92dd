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
#include "tests/schemes/bbt/Imx28Oracle.h"
#include "tests/schemes/kit/Imx28Pages.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SmallLayout.h"

namespace enginetest {
namespace {

using bbt0test::Bytes;

class Imx28Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x119);
    Set("bad block detection", 2);
    Set("iMX DBBT Create?", 1);
    for (const auto& s : bbt0test::PartitionSettings(imx28test::JobParts())) Set(s.first, s.second);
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
  Layout Expected(int d, const std::set<u32>& bad) {
    return imx28test::Expected<Layout>(
        bad, Pages(), [&](u32 b, u32 p) { return DevicePage(d, b, p); }, [&](u32 b, u32 p) { return ImagePage(b, p); });
  }
  void ExpectDbbt(int d, const std::set<u32>& bad) {
    EXPECT_TRUE(imx28test::DbbtHolds(bad, [&](u32 b, u32 p) { return DevicePage(d, b, p); }));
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
