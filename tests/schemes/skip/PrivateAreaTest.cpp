// Skip within the private area (0x6B) on the rig: the setting's bound and
// its refusals, the block counts, the skip from block 0 and what is left
// after DeleteObj.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

const u32 kPra = 0x6B;
const char* const kArea = "Blocks of Private Area";
const char* const kFile = "..\\BBMgr_Skip_PrivateArea";

struct AreaCase {
  const char* name;
  Geometry g;
  std::map<std::string, u32> settings;
  const char* refusal;  // the 553 text, or null when the value is taken
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class PrivateAreaSettingTest : public BbmTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(PrivateAreaSettingTest, TakesTheAreaOrRaises553) {
  const AreaCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  sim::ClearDebugLines();
  BadBlockMgr* m = Construct(kPra, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_TRUE(sim::DebugContains("BBMgr_Skip_PRA::Initialize ()\n"));
  if (c.refusal == nullptr) {
    EXPECT_FALSE(r.raised) << r.code << " " << r.text;
    const u32 n = c.settings.at(kArea);
    EXPECT_TRUE(sim::DebugContains("Blocks of Private Area=#" + std::to_string(n) + "\n"));
    EXPECT_EQ(m->NumBlocksProgGet(), std::min(n, c.g.img_blocks));
  } else {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, c.refusal);
    EXPECT_EQ(m->NumBlocksProgGet(), 0u) << "a refused area programs nothing";
  }
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_TRUE(sim::DebugContains("BBMgr_Skip_PRA: dtor\n"));
}

const char* const kOver = "the value of 'Blocks of Private Area' is over range!";
const char* const kMissing = "Missed Special Feature 'Blocks of Private Area'";
const char* const kSmallPage = "Only Large page devices supportted by this BBM now";

INSTANTIATE_TEST_SUITE_P(
    Settings, PrivateAreaSettingTest,
    ::testing::Values(
        // 1024 blocks, 20 allowed bad blocks: at most 1004.
        AreaCase{"Largest", Geometry::ThisBuild(), {{kArea, 1004}}, nullptr},
        AreaCase{"OneTooMany", Geometry::ThisBuild(), {{kArea, 1005}}, kOver},
        AreaCase{"AllOnes", Geometry::ThisBuild(), {{kArea, 0xFFFFFFFFu}}, kOver},
        AreaCase{"Empty", Geometry::ThisBuild(), {{kArea, 0}}, nullptr},
        AreaCase{"Missing", Geometry::ThisBuild(), {}, kMissing},
        // The large-page test counts spare bus words, not bytes: a 16-bit
        // device with 32 spare words (64 bytes) is refused, one with 64 taken.
        AreaCase{"SmallPage", Geometry::With(1024, 32, 512, 16, 8, 20), {{kArea, 5}}, kSmallPage},
        AreaCase{"Wide16With32SpareWords", Geometry::Wide16(), {{kArea, 5}}, kSmallPage},
        AreaCase{"Wide16With64SpareWords", Geometry::With(1024, 64, 2048, 64, 16, 20),
                 {{kArea, 5}}, nullptr},
        AreaCase{"SmallPageAndMissing", Geometry::With(1024, 32, 512, 16, 8, 20), {}, kSmallPage},
        // A device that allows as many bad blocks as it has: only 0 fits.
        AreaCase{"NoRoomEmpty", Geometry::With(16, 8, 2048, 64, 8, 20), {{kArea, 0}}, nullptr},
        AreaCase{"NoRoomOne", Geometry::With(16, 8, 2048, 64, 8, 20), {{kArea, 1}}, kOver}),
    [](const ::testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

struct CountCase {
  u32 area;
  u32 img_blocks;
  u32 want;
};

class PrivateAreaCountTest : public BbmTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PrivateAreaCountTest, ProgramsAndReadsTheSmallerOfAreaAndImage) {
  const CountCase& c = GetParam();
  Config().settings[kArea] = c.area;
  Geometry g;
  g.img_blocks = c.img_blocks;
  BadBlockMgr* m = Make(kPra, g);
  EXPECT_EQ(m->NumBlocksProgGet(), c.want);
  EXPECT_EQ(m->NumBlocksReadGet(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Counts, PrivateAreaCountTest,
                         ::testing::Values(CountCase{100, 300, 100}, CountCase{100, 50, 50},
                                           CountCase{100, 100, 100}, CountCase{0, 300, 0},
                                           CountCase{1004, 1024, 1004}));

// Socket 0 lists blocks 2 and 3: its logical 2 goes to phys 4; the other
// sockets keep the plain order. A translation past the device raises 40 in
// the scheme's name on any socket, the inactive ones too.
TEST_F(BbmTest, PrivateAreaSkipsFromBlockZeroAndRaises40PastTheDevice) {
  Config().settings[kArea] = 1004;
  BadBlockMgr* m = Make(kPra);
  Report(m, {{0x1, 2}, {0x1, 3}});
  const std::vector<std::vector<u32>> want = {
      {0, 0, 0, 0}, {1, 1, 1, 1}, {4, 2, 2, 2}, {5, 3, 3, 3}, {6, 4, 4, 4}, {1023, 1021, 1021, 1021}};
  const u32 logicals[] = {0, 1, 2, 3, 4, 1021};
  for (size_t i = 0; i < want.size(); ++i) {
    Placed p = Translate(m, logicals[i]);
    EXPECT_FALSE(p.error.raised) << "logical " << logicals[i];
    EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), want[i]) << "logical " << logicals[i];
  }
  SetActive(0xE);  // socket 0 is out of the job: it is still checked
  Placed p = Translate(m, 1022);
  EXPECT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, kFile);
  EXPECT_EQ(p.error.text, "");
}

}  // namespace
}  // namespace bbmtest
