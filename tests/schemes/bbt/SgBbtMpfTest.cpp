// The SG table scheme with partitions, 0xF4, on the rig: the partition
// settings and their refusals, the job map, the per-partition skip maps with
// a partition short of blocks, the tables over the partitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_Skip_SG_BBT_MPF.h"
#include "tests/schemes/bbt/SgBbtRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_SG_BBT_MPF) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kMpf = 0xF4;
const char* const kMpfFile = "..\\BBMgr_Skip_SG_BBT_MPF";

using Part = SgPart;
using SgMpfTest = SgRig;

TEST_F(SgMpfTest, SkipsWithinEachPartition) {
  Use({{0, 99, 90}});
  BadBlockMgr* m = Make(kMpf, Geometry());
  std::vector<u32> bad[4] = {{10, 11, 50}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const u32 expect[][2] = {{9, 9}, {10, 12}, {11, 13}, {47, 49}, {48, 51}, {87, 90}};
  for (const auto& e : expect) {
    EXPECT_EQ(Translate(m, e[0]).phys[0], e[1]) << e[0];
    EXPECT_EQ(Translate(m, e[0]).phys[1], e[0]) << e[0];
  }
  EXPECT_EQ(Translate(m, 100).phys[0], 0xFFFFFFFFu);
  EXPECT_EQ(Translate(m, 1023).phys[0], 1023u);
  EXPECT_EQ(Translate(m, 1022).phys[0], 1022u);
  EXPECT_TRUE(Fails().empty());
}

TEST_F(SgMpfTest, PartitionShortOfBlocksFailsItsSocket) {
  Use({{0, 99, 90}});
  BadBlockMgr* m = Make(kMpf, Geometry());
  std::vector<u32> bad[4];
  for (u32 b = 10; b < 21; ++b) bad[0].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Logged("Not enough blocks in partition 0 on DUT4 \n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, 6);
  EXPECT_EQ(f[0].mask, 0x01);
  EXPECT_EQ(f[0].addr, 0u);
  EXPECT_EQ(f[0].value, 1);
}

TEST_F(SgMpfTest, SelectsOnlyDataAndTableBlocks) {
  Use({{0, 99, 80}, {200, 299, 50}});
  Make(kMpf, Geometry());
  const std::vector<bool> map = ProgramMap();
  for (u32 b = 0; b < kBlocks; ++b) {
    const bool want = b < 80 || (b >= 200 && b < 250) || b >= 1022;
    EXPECT_EQ(map[b], want) << b;
  }
  EXPECT_TRUE(FlagCalls().back().apply);
  EXPECT_TRUE(Logged("ECC config for BBT 0 \n"));
}

// Both partition schemes: 0xF4 takes any order without shared blocks, 0x110
// only ascending tables without holes.
TEST_F(SgMpfTest, RefusesBrokenPartitionTables) {
  struct Case {
    const char* name;
    u32 id;
    std::vector<Part> parts;
    const char* text;
  };
  const u32 kV2 = 0x110;
  const Part unused = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const Case cases[] = {
      {"End < Start", kMpf, {{100, 99, 0}}, "Partition Start address exceeds end address."},
      {"Length > Size", kMpf, {{0, 99, 101}}, "Partition length exceeds partition size."},
      {"overlap", kMpf, {{0, 99, 50}, {200, 299, 50}, {90, 150, 10}}, "Partition overlap."},
      {"data on the tables", kMpf, {{900, 1022, 123}}, "Partition data overlap the BB-table blocks."},
      {"End above the device", kMpf, {{0, 1025, 10}}, "Partition End Address exceeds device size."},
      {"V2 End < Start", kV2, {{100, 99, 0}}, "Partition Start address exceeds end address."},
      {"V2 Length > Size", kV2, {{0, 99, 101}}, "Partition length exceeds partition size."},
      {"V2 hole", kV2, {{0, 99, 50}, unused, {200, 299, 50}}, "Partition overlap."},
      {"V2 descending", kV2, {{200, 299, 50}, {0, 99, 50}}, "Partition overlap."},
      {"V2 touching", kV2, {{0, 99, 50}, {99, 199, 50}}, "Partition overlap."},
      {"V2 first unused", kV2, {unused, {0, 99, 50}}, "Partition overlap."},
      {"V2 data on the tables", kV2, {{0, 99, 50}, {900, 1023, 123}}, "Partition data overlap the BB-table blocks."},
      {"V2 End above the device", kV2, {{0, 1025, 10}}, "Partition End Address exceeds device size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.parts);
    Raised r;
    BadBlockMgr* m = MakeCaught(c.id, Geometry(), &r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, c.id == kMpf ? kMpfFile : "..\\BBMgr_Skip_SG_BBT_MPF_V2");
    if (c.id == kV2) {
      for (const FlagCall& f : FlagCalls()) {
        EXPECT_TRUE(f.apply) << "no map edit before the refusal";
      }
    }
    EXPECT_EQ(Delete(m), 0u);
  }
}

TEST_F(SgMpfTest, HolesAndAnyOrderPass) {
  Use({{500, 599, 50}, {0xFFFFFFFFu, 0, 0}, {0, 99, 80}});
  BadBlockMgr* m = Make(kMpf, Geometry());
  std::vector<u32> bad[4] = {{3}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 3).phys[0], 4u);
  EXPECT_EQ(Translate(m, 500).phys[0], 500u);
}

TEST_F(SgMpfTest, EndAtTheDeviceStopsThePowerUp) {
  Use({{0, 1024, 10}});
  Raised r;
  BadBlockMgr* m = MakeCaught(kMpf, Geometry(), nullptr);
  std::vector<u32> bad[4];
  r = Catch([&] { PowerUpSeries(m, bad); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: endPart<m_dev_blocks");
}

TEST_F(SgMpfTest, AttributeIsRequired) {
  Use({{0, 99, 80}});
  Config().settings.erase("QMP Partition 3 Attribute");
  Stop();
  Raised r;
  MakeCaught(kMpf, Geometry(), &r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 3 Attribute");
}

TEST_F(SgMpfTest, TablesOverThePartitions) {
  Use({{0, 99, 80}});
  BadBlockMgr* m = Make(kMpf, Geometry());
  std::vector<u32> bad[4] = {{}, {5, 1023}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 1023).phys[1], 1022u);
  EXPECT_EQ(Translate(m, 1022).phys[1], 1021u);
  Window w(Geometry(), 0, 1);
  const Delivered d = PageData(m, w, 1023, 1);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(d.data[1][1], 0xF3);
  EXPECT_EQ(d.data[1][255], 0x3F);
  EXPECT_EQ(d.data[0][1], 0xFF);
}

TEST_F(SgMpfTest, PartitionDataOnATableBlockFailsTheSocket) {
  // 23 bad blocks leave 99 good blocks below the tables: data block 999 of
  // socket 1 lands on 1022, its BBT1.
  Use({{0, 99, 80}, {900, 1023, 100}});
  BadBlockMgr* m = Make(kMpf, Geometry::With(1024, 64, 2048, 64, 8, 40));
  std::vector<u32> bad[4];
  for (u32 b = 900; b < 923; ++b) bad[1].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 999).phys[1], 1022u);
  size_t lines = 0;
  for (const std::string& l : EventLog()) lines += l == "Image data and BB-table share block 1022 on SKT 3 \n";
  EXPECT_EQ(lines, 1u);
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x02);
}

TEST_F(SgMpfTest, RefusedMapsRaiseAndLeakNothing) {
  Use({{0, 99, 80}});
  Config().alloc_fail_at = 2;
  Stop();
  Raised r;
  BadBlockMgr* m = MakeCaught(kMpf, Geometry(), &r);
  EXPECT_EQ(r.text, "Allocation of SG BBT buffers Failed.");
  EXPECT_EQ(Delete(m), 0u);
}

}  // namespace
}  // namespace bbmtest
