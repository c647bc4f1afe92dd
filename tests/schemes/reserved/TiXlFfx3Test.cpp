// The TI X-Loader layout on the rig: the partitions' mapping past bad
// blocks, the sockets their bad blocks refuse, the file-system area's
// walk-order map page, and the settings and allocations Initialize refuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_TI_XL_FFX3.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_TI_XL_FFX3) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kTi = 0x8D;

class TiRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 8192;
  }
  BadBlockMgr* MakeTi(const std::vector<std::pair<const char*, u32>>& settings = {},
                      Raised* r = nullptr) {
    Set("Bad block handling type", kTi);
    for (const auto& st : settings) Set(st.first, st.second);
    return MakeCaught(kTi, Geometry::ThisBuild(), r);
  }
  // Map-table entry k of socket s's copy 0 (page bytes 32 + 4k, little-endian).
  u32 Entry(BadBlockMgr* m, int s, u32 k) {
    Window w(Geometry::ThisBuild(), 0, 1);
    const Delivered d = PageData(m, w, 1004, 0);
    const u8* e = d.data[s] + 32 + 4 * k;
    return (u32)e[0] | (u32)e[1] << 8 | (u32)e[2] << 16 | (u32)e[3] << 24;
  }
  size_t Lines(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

// Each partition takes its blocks from its own start upward past the listed
// ones (a bad block at 53 belongs to partition 2, one in partition 1's pad
// is still passed over by partition 2); pad blocks translate to 0; a bad
// block below the file system gets no map entry, one inside it does.
TEST_F(TiRig, PartitionsSkipTheirBadBlocks) {
  BadBlockMgr* m = MakeTi();
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{10, 53}, {52, 60}, {100, 300}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  const struct {
    u32 logical;
    u32 phys[4];
  } want[] = {
      {9, {9, 9, 9, 9}},         {10, {11, 10, 10, 10}},     {51, {52, 51, 51, 51}},
      {52, {0, 0, 0, 0}},        {53, {54, 53, 53, 53}},     {59, {60, 59, 59, 59}},
      {60, {61, 61, 60, 60}},    {99, {100, 100, 99, 99}},  {108, {109, 109, 109, 108}},
      {109, {0, 0, 0, 0}},       {164, {0, 0, 0, 0}},        {165, {165, 165, 165, 165}},
      {300, {300, 300, 1021, 300}}, {1004, {1022, 1022, 1022, 1022}},
  };
  for (const auto& w : want) {
    const Placed p = Translate(m, w.logical);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], w.phys[s]) << w.logical << " socket " << s;
  }
  for (int s : {0, 1}) EXPECT_EQ(Entry(m, s, 2), 0xFFFFFFFFu) << s;
  // 300 - 165 = 135 (four one bits): bit 31 set for odd parity.
  EXPECT_EQ(Entry(m, 2, 2), 0x80000087u);
  EXPECT_EQ(Delete(m), 0u);
}

// Bad blocks beyond a partition's pad blocks, or in front of partition 1,
// fail that socket alone with its line (DUT numbers as the host shows them).
TEST_F(TiRig, RefusesSocketsWhosePartitionsOverflow) {
  BadBlockMgr* m = MakeTi({{"TI Parition: 1st Image Start Block", 2},
                           {"TI Partition: 1st Image Code Size (blocks)", 50},
                           {"TI Partition: 2nd Image Code Size (blocks)", 100}});
  ASSERT_NE(m, nullptr);
  // One pad block for partition 1, twelve for partition 2.
  // (A bad block 0 would already fail its socket in the base checks.)
  std::vector<u32> bad[4] = {{1}, {10, 20}, {}, {}};
  for (u32 b = 0; b < 13; ++b) bad[2].push_back(53 + 4 * b);
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  ASSERT_EQ(Fails().size(), 3u);
  EXPECT_EQ(Fails()[0].mask, 0x1);
  EXPECT_EQ(Fails()[1].mask, 0x2);
  EXPECT_EQ(Fails()[2].mask, 0x4);
  EXPECT_EQ(Lines("Bad block 1 in front of Image 1 on DUT4 \n"), 1u);
  EXPECT_EQ(Lines("There are too many bad blocks in Image 1 on the device need:2 blocks of "
                  "padding on DUT3 \n"),
            1u);
  EXPECT_EQ(Lines("There are too many bad blocks in Image 2 on the device need:13 blocks of "
                  "padding on DUT2 \n"),
            1u);
  EXPECT_EQ(Translate(m, 2).phys[3], 2u);
  EXPECT_EQ(Delete(m), 0u);
}

struct RefusalCase {
  const char* name;
  std::vector<std::pair<const char*, u32>> settings;
  u32 alloc_fail_at;
  const char* text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class TiRefusals : public TiRig, public ::testing::WithParamInterface<RefusalCase> {};

// Settings that let the partitions overlap or leave no file-system area, and
// a refused map, stop Initialize with 553; the pool and host stay clean.
TEST_P(TiRefusals, RaiseInInitialize) {
  const RefusalCase& c = GetParam();
  Config().alloc_fail_at = c.alloc_fail_at;
  Raised r;
  BadBlockMgr* m = MakeTi(c.settings, &r);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, "..\\BBMgr_TI_XL_FFX3.cpp");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ti, TiRefusals,
    ::testing::Values(
        RefusalCase{"Order", {{"TI Partition: 2nd Image Start Block", 165}}, 0,
                    "Image 1 followed by 2 then File System"},
        RefusalCase{"Image1TooLarge", {{"TI Partition: 1st Image Code Size (blocks)", 54}}, 0,
                    "Parameter out of range: TI Partition: 1st Image Code Size (blocks)"},
        RefusalCase{"Image2TooLarge", {{"TI Partition: 2nd Image Code Size (blocks)", 113}}, 0,
                    "Parameter out of range: TI Partition: 2nd Image Code Size (blocks)"},
        RefusalCase{"FsAtTheMapBlocks", {{"TI Partition: FS Image Start Block", 1004}}, 0,
                    "Parameter out of range: TI Partition: FS Image Start Block"},
        RefusalCase{"MapRefused", {}, 2, "Malloc is not successful."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace bbmtest
