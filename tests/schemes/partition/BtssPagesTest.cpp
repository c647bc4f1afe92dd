// "Skip MPF BTSS" on the scheme rig: the list and status pages each socket
// gets in image block 0 (CRC-16 and BCH-8 parity checked against oracles and
// the library), the program map of block 0 and the data ranges, and the
// geometries, work spaces and tables it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "schemes/partition/BBMgr_Skip_MPF_BTSS.h"
#include "tests/schemes/partition/BootPagesOracle.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

constexpr u32 kBtss = 0xED;

using bootoracle::Crc;
using bootoracle::ListPage;
using bootoracle::StatusPage;

class BtssPagesTest : public QmpTest {
 protected:
  void Attributes() {
    for (u32 n = 1; n <= 16; ++n) m_cfg.settings[Name(n, "Attribute")] = n == 2 ? 7 : 0;
    if (m_host) Stop();
  }
  BBMgr_MPF_BTTS* Make(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    Config().map_blocks = std::max(g.blocks, kBlocks);  // the job maps cover the device
    return MakeAs<BBMgr_MPF_BTTS>(kBtss, g, raised);
  }
  std::vector<bool> Selected() {
    std::vector<bool> v;
    for (u32 b = 0; b < kBlocks; ++b) v.push_back(host().BlockSelected(BLOCK_MAP_PROGRAM, b));
    return v;
  }
};

TEST_F(BtssPagesTest, CrcOracleMatchesTheKnownValues) {
  const char* digits = "123456789";
  EXPECT_EQ(Crc(reinterpret_cast<const u8*>(digits), 9), 0x2771);
  const u8 empty[] = {0xBA, 0xDD, 0xB1, 0x0C, 0, 0};
  EXPECT_EQ(Crc(empty, 6), 0xF734);
}

TEST_F(BtssPagesTest, EachSocketGetsItsListAndStatusPages) {
  Partitions({{0, 99, 90}, {100, 1023, 900}});
  Attributes();
  BBMgr_MPF_BTTS* m = Make();
  EXPECT_EQ(m->m_dwPartitionAttribute[1], 7u);
  ASSERT_EQ(PowerUpSeries(m, {{}, {7, 300}, {3}, {}}), 0);
  Window w(Geometry::ThisBuild(), 0, 2);
  const std::vector<std::vector<u32>> lists = {{}, {7, 300}, {3}, {}};

  std::vector<u8> want = ListPage({});
  EXPECT_EQ(std::vector<u8>(want.begin(), want.begin() + 8),
            (std::vector<u8>{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7}));
  want = ListPage({7, 300});
  EXPECT_EQ(std::vector<u8>(want.begin(), want.begin() + 12),
            (std::vector<u8>{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x07, 0x01, 0x2C, 0xCC,
                             0xA9}));

  for (u32 page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    Delivered d = PageData(m, w, 0, page);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (u32 s = 0; s < 4; ++s) {
      SCOPED_TRACE(s);
      ASSERT_NE(d.data[s], nullptr);
      const std::vector<u8> got(d.data[s], d.data[s] + kPageBytes);
      EXPECT_EQ(got, page < 3 ? ListPage(lists[s]) : StatusPage((u32)lists[s].size()));
      for (u32 at : {0u, 1u, 2u, 3u, 17u, 31u, 45u, 59u, 60u, 61u, 62u, 63u})
        EXPECT_EQ(got[2048 + at], 0xFF) << at;
    }
  }
  const std::vector<u8> status = StatusPage(2);
  EXPECT_EQ(std::vector<u8>(status.begin(), status.begin() + 16),
            (std::vector<u8>{0x53, 0x54, 0x41, 0x54, 0, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));

  for (auto bp : std::vector<std::pair<u32, u32>>{{0, 4}, {0, 63}, {1, 0}, {1, 3}}) {
    Delivered d = PageData(m, w, bp.first, bp.second);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(d.data[0], w.At(bp.first, bp.second));
  }

  // A later scan rebuilds the pages from the new lists.
  ASSERT_EQ(PowerUpSeries(m, {{9}, {}, {}, {}}), 0);
  Delivered d = PageData(m, w, 0, 1);
  EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + kPageBytes), ListPage({9}));
  EXPECT_EQ(std::vector<u8>(d.data[1], d.data[1] + kPageBytes), ListPage({}));
}

TEST_F(BtssPagesTest, ProgramMapHoldsBlock0AndTheDataRanges) {
  Partitions({{10, 99, 50}, {100, 1023, 924}});
  Attributes();
  Make();
  std::vector<bool> want(kBlocks, false);
  want[0] = true;
  for (u32 b = 10; b < 60; ++b) want[b] = true;
  for (u32 b = 100; b < 1024; ++b) want[b] = true;
  EXPECT_EQ(Selected(), want);
  Stop();

  // No used partition: block 0 alone.
  Partitions({});
  Attributes();
  BBMgr_MPF_BTTS* m = Make();
  want.assign(kBlocks, false);
  want[0] = true;
  EXPECT_EQ(Selected(), want);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(m, 0).phys[0], kNone);
}

TEST_F(BtssPagesTest, RefusedGeometriesWorkSpacesAndTables) {
  struct Case {
    std::vector<Part> parts;
    Geometry g;
    u32 workspace;
    u32 code;
    std::string text;
  };
  const Geometry dev = Geometry::ThisBuild();
  const std::string geometry =
      "Skip MPF BTSS needs 2048+64 byte pages, at most 65536 blocks and at most 1020 bad blocks";
  const std::vector<Case> cases = {
      {{{0, 99, 90}}, dev, 0x41FF, 545, "Work Space not large enough, check Database !!!"},
      {{{0, 99, 90}}, dev, 0x4200, 0, ""},
      {{{1000, 1023, 24}}, dev, 16u << 20, 0, ""},
      {{{1000, 1023, 25}}, dev, 16u << 20, 553, "Partition Length is invalid value."},
      {{{10, 5, 0}}, dev, 16u << 20, 553, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, dev, 16u << 20, 553, "Partition length exceeds partition size."},
      {{{0, 9, 10}, {5, 20, 10}}, dev, 16u << 20, 553, "Partition overlap."},
      {{{kNone, kNone, 0}, {0, 9, 5}}, dev, 16u << 20, 553, "Partition overlap."},
      {{{0, 99, 90}}, Geometry::With(1024, 32, 512, 16, 8, 20), 16u << 20, 552, geometry},
      {{{0, 99, 90}}, Geometry::Large4K(), 16u << 20, 552, geometry},
      {{{0, 99, 90}}, Geometry::With(1024, 64, 2048, 64, 8, 1021), 16u << 20, 552, geometry},
      {{{0, 99, 90}}, Geometry::With(65537, 64, 2048, 64, 8, 20), 16u << 20, 552, geometry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.empty() ? "passes" : c.text);
    Config().workspace_size = c.workspace;
    Partitions(c.parts);
    Attributes();
    Raised r;
    Make(&r, c.g);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    if (c.code != 0) {
      EXPECT_EQ(r.file, kSkipMpfBtssFile);
    }
    // The table checks run before the map is touched.
    if (c.code == 553 || c.code == 552) {
      EXPECT_TRUE(FlagCalls().empty());
    }
    Stop();
  }

  // All 64 settings are required.
  Partitions({{0, 99, 90}});
  Attributes();
  m_cfg.settings.erase(Name(9, "Attribute"));
  Raised r;
  Make(&r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 9 Attribute");
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
