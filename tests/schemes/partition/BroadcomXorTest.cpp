// "BroadCom XOR Remapping" on the scheme rig: the window offset of each
// device size, the target's view of a device block, the partitions walked in
// that view and stored in the device's numbering, and the geometries and
// tables it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "schemes/partition/BBMgr_BH200_Broadcom.h"
#include "sim/Rtos.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

constexpr u32 kBrcm = 0x56;
constexpr u64 k128K = 128 * 1024;

class BroadcomXorTest : public QmpTest {
 protected:
  BBMgr_BH200_Broadcom* Make(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    Config().map_blocks = std::max(g.blocks, kBlocks);  // the job maps cover the device
    return MakeAs<BBMgr_BH200_Broadcom>(kBrcm, g, raised);
  }
};

TEST_F(BroadcomXorTest, WindowOffsetFollowsTheDeviceSize) {
  const std::vector<std::pair<u32, u32>> cases = {
      {1024, 0x18000000u}, {1025, 0x10000000u}, {2048, 0x10000000u},
      {2049, 0},           {8192, 0},           {32768, 0}};  // 32768 blocks: 4 GiB
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(brcm::StartOffset(brcm::DeviceBytes(k128K, c.first)), c.second);
  }
  EXPECT_EQ(brcm::BlockBytes(2048, 64), k128K);

  // The scheme computes its offset from its geometry and traces it.
  Partitions({{0, 31, 32}});
  sim::ClearDebugLines();
  BBMgr_BH200_Broadcom* m = Make();
  EXPECT_EQ(m->m_dwStartOffset, 0x18000000u);
  const std::vector<std::string> lines = sim::DebugLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n"),
            1);
}

TEST_F(BroadcomXorTest, ViewReversesTheRegionsBelow512MiB) {
  // 128 MiB: the 32 regions of 32 blocks in reverse order.
  for (u32 b = 0; b < 1024; ++b) {
    ASSERT_EQ(brcm::ViewOf(b, k128K, 0x18000000u), b ^ 0x3E0u) << b;
    ASSERT_EQ(brcm::DeviceOf(b ^ 0x3E0u, k128K, 0x18000000u), b) << b;
  }
  // 256 MiB: 64 regions.
  EXPECT_EQ(brcm::ViewOf(0, k128K, 0x10000000u), 2016u);
  EXPECT_EQ(brcm::ViewOf(2047, k128K, 0x10000000u), 31u);
  // 4 GiB: the 128 regions below 512 MiB, and the same bits flipped above;
  // the block numbers past 2^32 bytes do not wrap.
  for (u32 b : {0u, 4095u, 4096u, 32767u}) {
    EXPECT_EQ(brcm::ViewOf(b, k128K, 0), b ^ 0xFE0u) << b;
    EXPECT_EQ(brcm::DeviceOf(b ^ 0xFE0u, k128K, 0), b) << b;
  }
}

TEST_F(BroadcomXorTest, PartitionsAreWalkedInTheTargetsView) {
  Partitions({{0, 31, 32}, {32, 63, 32}});
  BBMgr_BH200_Broadcom* m = Make();
  // Device block 0 lies at view 992, outside both partitions: nothing moves.
  ASSERT_EQ(PowerUpSeries(m, {{}, {0}, {}, {}}), 0);
  for (u32 j = 0; j < 32; ++j) {
    const Placed p = Translate(m, j);
    for (u32 s = 0; s < 2; ++s) EXPECT_EQ(p.phys[s], 992 + j) << s << " " << j;
  }
  EXPECT_EQ(Translate(m, 32).phys[0], 960u);
  EXPECT_EQ(Translate(m, 32).phys[1], 960u);
  EXPECT_EQ(Translate(m, 64).phys[0], kNone);
  Stop();

  // Device block 1000 is view 8.
  Partitions({{0, 31, 31}});
  m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{1000}, {}, {}, {}}), 0);
  EXPECT_EQ(m->m_pdwRemappedBad[0][0], 8u);
  for (u32 j = 0; j < 31; ++j) EXPECT_EQ(Translate(m, j).phys[0], j < 8 ? 992 + j : 993 + j) << j;
  EXPECT_TRUE(Fails().empty());
}

TEST_F(BroadcomXorTest, RemappedListIsSortedAndCountedInTheView) {
  Partitions({{0, 31, 30}, {32, 63, 30}});
  BBMgr_BH200_Broadcom* m = Make();
  // Device 1023, 961 and 1001 are views 31, 33 and 9; partition 1 has one
  // bad block of its two spares, partition 2 one.
  ASSERT_EQ(PowerUpSeries(m, {{1001, 961, 1023}, {}, {}, {}}), 0);
  EXPECT_EQ(std::vector<u32>(m->m_pdwRemappedBad[0].get(), m->m_pdwRemappedBad[0].get() + 3),
            (std::vector<u32>{9, 31, 33}));
  EXPECT_EQ(m->m_dwBadBlocksInPartition[0][0], 2u);
  EXPECT_EQ(m->m_dwBadBlocksInPartition[0][1], 1u);
  EXPECT_EQ(Translate(m, 9).phys[0], 1002u);
  EXPECT_EQ(Translate(m, 32).phys[0], 960u);
  EXPECT_EQ(Translate(m, 33).phys[0], 962u);
  Stop();

  // Short of good blocks in the view: the DUT wording.
  Partitions({{0, 31, 31}});
  m = Make();
  EXPECT_EQ(PowerUpSeries(m, {{1000, 1001}, {}, {}, {}}), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Not enough blocks in partition 0 on DUT4 \n"), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x01);
}

TEST_F(BroadcomXorTest, RefusedGeometriesAndTables) {
  struct Case {
    Geometry g;
    std::vector<Part> parts;
    u32 code;
    std::string text;
  };
  const std::vector<Case> cases = {
      // 1 GiB: the window ends at block 4096.
      {Geometry::With(8192, 64, 2048, 64, 8, 160),
       {{0, 4095, 4000}, {4096, 8191, 4000}},
       553,
       "Partition start beyond the 512 MiB window: QMP Partition 2 Start"},
      // 96 KiB blocks.
      {Geometry::With(1024, 48, 2048, 64, 8, 20),
       {{0, 31, 30}},
       552,
       "BroadCom XOR Remapping needs a power-of-two block size of at most 4 MiB"},
      // 8 MiB blocks.
      {Geometry::With(64, 1024, 8192, 256, 8, 4),
       {{0, 31, 30}},
       552,
       "BroadCom XOR Remapping needs a power-of-two block size of at most 4 MiB"},
      // 64 MiB: the view holds blocks 512..1023; 1025 blocks: view 0 is
      // device block 2016.
      {Geometry::With(512, 64, 2048, 64, 8, 10),
       {{0, 31, 30}},
       553,
       "Partition outside the device in the target's view: QMP Partition 1"},
      {Geometry::With(1025, 64, 2048, 64, 8, 20),
       {{1000, 1023, 20}, {1024, 1024, 1}},
       553,
       "Partition outside the device in the target's view: QMP Partition 1"},
      {Geometry::ThisBuild(), {{0, 31, 30}, {20, 63, 30}}, 553, "Partition overlap."},
      {Geometry::ThisBuild(), {}, 553, "No used partition: QMP Partition 1 Start is -1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Partitions(c.parts);
    Raised r;
    Make(&r, c.g);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kBh200BroadcomFile);
    EXPECT_TRUE(FlagCalls().empty());
    Stop();
  }
  // The window's last block may start a partition.
  Partitions({{0, 4094, 4000}, {4095, 8191, 4000}});
  Make(nullptr, Geometry::With(8192, 64, 2048, 64, 8, 160));
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
