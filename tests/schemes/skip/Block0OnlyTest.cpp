// Block 0 only (0xD1) on the rig: its trace lines, the program-map edit its
// Initialize makes on the host, its block counts and what is left after
// DeleteObj.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

const u32 kBlock0Only = 0xD1;

// "*******StdNand was built at HH:MM:SS*******************\n": the line's form
// with any time of day.
bool IsBuildTimeLine(const std::string& line) {
  const std::string head = "*******StdNand was built at ", tail = "*******************\n";
  if (line.size() != head.size() + 8 + tail.size()) return false;
  if (line.compare(0, head.size(), head) != 0 || line.compare(head.size() + 8, tail.size(), tail) != 0)
    return false;
  const std::string t = line.substr(head.size(), 8);
  for (size_t i = 0; i < t.size(); ++i)
    if (i == 2 || i == 5 ? t[i] != ':' : !std::isdigit((unsigned char)t[i])) return false;
  return true;
}

TEST_F(BbmTest, Block0OnlyTracesItsConstructionAndTheBuildTime) {
  sim::ClearDebugLines();
  BadBlockMgr* m = Make(kBlock0Only);
  const std::vector<std::string> lines = sim::DebugLines();
  size_t construct = lines.size(), built = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "BBMgr_Block0OnlyType: construct\n") construct = i;
    if (IsBuildTimeLine(lines[i])) built = i;
  }
  ASSERT_LT(construct, lines.size());
  ASSERT_LT(built, lines.size());
  EXPECT_LT(construct, built);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_TRUE(sim::DebugContains("BBMgr_Block0OnlyType: dtor\n"));
  EXPECT_TRUE(sim::DebugContains("BBMgr_Skip: dtor\n"));
}

struct MapCase {
  const char* name;
  u32 blocks;  // device blocks; the host's maps have 1024
  u32 sets;    // BlockFlagSet calls the one apply closes
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class Block0OnlyMapTest : public BbmTest, public ::testing::WithParamInterface<MapCase> {};

// Block 0 is selected and blocks 1 to blocks - 2 left out of the program
// map, in one series closed by one apply. The last block keeps what the host
// gave it, selected or not, and so does every block past the device; the
// erase map is not touched.
TEST_P(Block0OnlyMapTest, SelectsBlockZeroAndDeselectsAllButTheLast) {
  const MapCase& c = GetParam();
  for (bool last_selected : {true, false}) {
    SCOPED_TRACE(last_selected ? "last block selected" : "last block deselected");
    const Geometry g = Geometry::With(c.blocks, 64, 2048, 64, 8, 20);
    BadBlockMgr* m = Construct(kBlock0Only, g);
    for (u32 b = 0; b < host().MapBlocks(); ++b) {
      host().BlockSelect(BLOCK_MAP_PROGRAM, b, b != 0);  // the host leaves block 0 out
      host().BlockSelect(BLOCK_MAP_ERASE, b, b % 3 != 0);
    }
    if (c.blocks >= 2) host().BlockSelect(BLOCK_MAP_PROGRAM, c.blocks - 1, last_selected);
    const u32 sets_before = host().BlockFlagSets();
    const size_t applies_before = host().Applies().size();
    m->Initialize();

    EXPECT_EQ(host().BlockFlagSets() - sets_before, c.sets);
    ASSERT_EQ(host().Applies().size(), applies_before + 1);
    EXPECT_EQ(host().Applies().back(), c.sets);
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 0));
    for (u32 b = 1; b + 1 < c.blocks; ++b) {
      ASSERT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << "block " << b;
    }
    if (c.blocks >= 2) {
      EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, c.blocks - 1), last_selected);
    }
    for (u32 b = c.blocks; b < host().MapBlocks(); ++b) {
      ASSERT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << "block " << b << " past the device";
    }
    for (u32 b = 0; b < host().MapBlocks(); ++b) {
      ASSERT_EQ(host().BlockSelected(BLOCK_MAP_ERASE, b), b % 3 != 0) << "erase map block " << b;
    }
    Stop();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Block0OnlyMapTest,
    ::testing::Values(MapCase{"ThisBuild", 1024, 1023}, MapCase{"Small", 64, 63},
                      MapCase{"TwoBlocks", 2, 1}, MapCase{"OneBlock", 1, 1}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

struct CountCase {
  u32 dev_blocks;
  u32 img_blocks;
  u32 want;
};

class Block0OnlyCountTest : public BbmTest, public ::testing::WithParamInterface<CountCase> {};

// The count is the image on the device, not reduced by the allowed bad
// blocks.
TEST_P(Block0OnlyCountTest, CountsTheImageUpToTheDevice) {
  const CountCase& c = GetParam();
  Geometry g = Geometry::With(c.dev_blocks, 64, 2048, 64, 8, 20);
  g.img_blocks = c.img_blocks;
  BadBlockMgr* m = Make(kBlock0Only, g);
  EXPECT_EQ(m->NumBlocksProgGet(), c.want);
  EXPECT_EQ(m->NumBlocksReadGet(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Counts, Block0OnlyCountTest,
                         ::testing::Values(CountCase{1024, 1024, 1024}, CountCase{1024, 32, 32},
                                           CountCase{1024, 2000, 1024}, CountCase{64, 64, 64}));

// The skip is BBMgr_Skip's: with one bad block the last logical block runs
// past the device, and the error is 40 without text.
TEST_F(BbmTest, Block0OnlyTranslatesByThePlainSkip) {
  BadBlockMgr* m = Make(kBlock0Only);
  Report(m, {{0x4, 20}});
  Placed p = Translate(m, 1022);
  EXPECT_FALSE(p.error.raised);
  EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{1022, 1022, 1023, 1022}));
  p = Translate(m, 1023);
  EXPECT_TRUE(p.error.raised);
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, "..\\BBMgr_Skip");
  EXPECT_EQ(p.error.text, "");
}

}  // namespace
}  // namespace bbmtest
