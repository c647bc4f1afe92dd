// Whole jobs of MPF MECC (0xEA) and the i.MX35 member (0xDC) on the bench's
// small description with the marked preset: the main table block programmed
// first, each socket's tables decoded from its device with the member's
// placement, the unit codes, the listing, verify and the read-back; then a
// second job on the same devices that takes its bad blocks from the tables,
// and one whose table page was erased on a socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/NandFault.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

using bbt0test::AllAre;
using bbt0test::Bytes;

class ProgramOrder : public sim::NandFault {
 public:
  void OnProgram(const sim::NandOp& op, sim::FaultVerdict&) override { blocks.push_back(op.block); }
  std::vector<u32> blocks;
};

using Kept = std::vector<std::map<u32, std::vector<u8>>>;

struct MemberCase {
  const char* name;
  u32 id;
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name; }

class NfcTableJob : public JobTest, public ::testing::WithParamInterface<MemberCase> {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", GetParam().id);
    Set("bad block detection", 2);
    for (const auto& s : bbt0test::PartitionSettings({{0, 29, 27}, {30, 59, 28}, {60, 63, 2}})) Set(s.first, s.second);
    UseSmallJobDevice();
    UseMarkedPreset();
    MakeImage();
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  Kept Keep() {
    Kept k(4);
    for (int d = 0; d < 4; ++d)
      for (u32 row = 0; row < Blocks() * Pages(); ++row)
        if (prog().Device(d)->Programmed(row)) k[d][row] = prog().Device(d)->ReadPage(row);
    return k;
  }
  void StartOn(const Kept& k) {
    StartJob();
    for (int d = 0; d < 4; ++d)
      for (const auto& p : k[d]) prog().Device(d)->Poke(p.first, 0, p.second);
  }
  static u32 MainBlock(int d) { return d == 3 ? 62 : 63; }
  std::set<u32> Factory(int d) {
    const std::vector<u32> b = MarkedBlocks(d);
    return std::set<u32>(b.begin(), b.end());
  }
  // The blocks a table page names, read with the member's placement (the
  // small device's bitmap is 16 bytes, all in unit 0).
  std::set<u32> TableOf(const std::vector<u8>& page) {
    EXPECT_TRUE(AllAre(page, 16, 512, 0xFF));
    return bbt0test::Decode(page, 0, 16);
  }
  // Data at the skip positions, table blocks in place with the image's
  // pages 1..7 and the device's table pages.
  Layout Expected(int d, const std::set<u32>& bad) {
    Layout l;
    u32 phys = 0;
    for (u32 img = 0; img < 27; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    phys = 30;
    for (u32 img = 30; img < 58; ++img, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(img);
    }
    std::map<u32, std::vector<u8>> main, mirror;
    for (u32 p = 1; p < Pages(); ++p) {
      main[p] = ImagePage(63, p);
      mirror[p] = ImagePage(62, p);
    }
    main[0] = DevicePage(d, MainBlock(d), 0);
    l[MainBlock(d)] = Pages(main);
    if (d != 3) {
      mirror[0] = DevicePage(d, 62, 0);
      l[62] = Pages(mirror);
    }
    return l;
  }
  // Unit-0 codes (page bytes 519 ..) the member writes on each DUT's main
  // and mirror table.
  std::vector<u8> Unit0Code(int d, bool mirror) {
    if (GetParam().id == 0xEA)
      return d == 1 ? std::vector<u8>{0xFF, 0xFE, 0xFF, 0xFE} : std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF};
    static const std::vector<u8> kCodes[4][2] = {
        {{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}, {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
        {{0x75, 0xEB, 0xBB, 0x73, 0x7E, 0xC0, 0x84, 0x28, 0x09}, {0x75, 0xBC, 0x91, 0x19, 0xBB, 0x83, 0x0D, 0x04, 0xD7}},
        {{0x72, 0xBC, 0xFD, 0xD7, 0xD2, 0x69, 0x46, 0xF9, 0xEC}, {0x72, 0xEB, 0xD7, 0xBD, 0x17, 0x2A, 0xCF, 0xD5, 0x32}},
        {{0x03, 0xB1, 0x5F, 0xAB, 0x31, 0x03, 0xC3, 0x70, 0x0F}, {}}};
    return kCodes[d][mirror];
  }
};

TEST_P(NfcTableJob, FreshDevicesGetTablesFirstAndReadBack) {
  StartJob();
  std::vector<std::shared_ptr<ProgramOrder>> order;
  for (int d = 0; d < 4; ++d) {
    order.push_back(std::make_shared<ProgramOrder>());
    prog().Device(d)->AddFault(order.back());
  }
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  EXPECT_TRUE(Logged("PreProgram (BB-table) Block # 63 "));
  EXPECT_TRUE(Logged("SKT:1, Blocks mapped 63 --> 62"));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    ASSERT_FALSE(order[d]->blocks.empty());
    EXPECT_EQ(order[d]->blocks.front(), MainBlock(d)) << "the main table block first";
    EXPECT_TRUE(HoldsLayout(d, Expected(d, Factory(d))));
    std::vector<std::vector<u8>> tables = {DevicePage(d, MainBlock(d), 0)};
    if (d != 3) tables.push_back(DevicePage(d, 62, 0));
    for (size_t t = 0; t < tables.size(); ++t) {
      const std::vector<u8>& page = tables[t];
      SCOPED_TRACE(t == 0 ? "main" : "mirror");
      EXPECT_EQ(TableOf(page), Factory(d));
      std::vector<u8> marker = t == 0 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
      marker.insert(marker.end(), {0x01, 0xFF, 0xFF});
      EXPECT_EQ(Bytes(page, 512, 7), marker);
      const std::vector<u8> code = Unit0Code(d, t == 1);
      EXPECT_EQ(Bytes(page, 519, code.size()), code);
      // Units 1 .. 3 are all FF, their codes included.
      EXPECT_TRUE(AllAre(page, 519 + code.size(), 2112, 0xFF));
    }
    const std::vector<u8> main = tables[0], mirror = tables.back();
    auto want = [&](u32 lb, u32 p) {
      if (p == 0 && lb == 63) return main;
      if (p == 0 && lb == 62) return mirror;
      return ImagePage(d == 3 && lb == 62 ? 63 : lb, p);
    };
    EXPECT_TRUE(ReadsBack(d, 0, 27, want));
    EXPECT_TRUE(ReadsBack(d, 30, 28, want));
    EXPECT_TRUE(ReadsBack(d, 62, 2, want));
  }
}

// DUT2's main table changed to name block 42 too: the second job skips it in
// partition 2 and writes {3, 42} into the new tables.
TEST_P(NfcTableJob, ReprogrammedDevicesTakeTheirTables) {
  PoweredJob();
  EraseProgramVerify(64);
  const Kept k = Keep();
  Stop();
  StartOn(k);
  prog().Device(1)->Poke(Row(63, 0), 10, {0xCF});
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());
  EXPECT_EQ(Listed(1), (std::vector<u32>{3, 42}));
  EraseProgramVerify(64);
  Layout l = Expected(1, {3, 42});
  EXPECT_EQ(l[43].img_block, 42u);
  EXPECT_TRUE(HoldsLayout(1, l));
  EXPECT_EQ(TableOf(DevicePage(1, 63, 0)), (std::set<u32>{3, 42}));
  EXPECT_EQ(TableOf(DevicePage(1, 62, 0)), (std::set<u32>{3, 42}));
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Expected(d, Factory(d)))) << "DUT " << d + 1;
}

TEST_P(NfcTableJob, FreshDeviceAmongReprogrammedOnesFails) {
  PoweredJob();
  EraseProgramVerify(64);
  const Kept k = Keep();
  Stop();
  StartOn(k);
  prog().Device(3)->Poke(Row(62, 0), 0, std::vector<u8>(PageBytes(), 0xFF));
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed 3"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x08, 0x4242, 1}}));
}

INSTANTIATE_TEST_SUITE_P(Members, NfcTableJob,
                         ::testing::Values(MemberCase{"Mecc", 0xEA}, MemberCase{"Imx35", 0xDC}),
                         [](const ::testing::TestParamInfo<MemberCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
