// "L5000 Multiple Partition style" on the scheme rig: the table page of each
// socket and its parity, the fixed signature page (pair-swapped once on a
// 16-bit bus), the table block among the top four, the four-in-a-row check,
// and the tables and geometries it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_L5000_MPF_BBT.h"
#include "tests/schemes/bbt/L5000Oracle.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_L5000_MPF_BBT) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kL5000 = 0x75;
using qmptest::kNone;

using qmptest::Part;

using l5000oracle::SignaturePage;
using l5000oracle::TablePage;

class L5000Test : public qmptest::QmpTest {
 protected:
  // The partitions under the SMP names, the rest -1 / -1 / 0.
  void Smp(const std::vector<qmptest::Part>& parts) { Partitions(parts, {"SMP"}); }
  BBMgr_L5000_MPF_BBT* Make(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    Config().map_blocks = std::max(g.blocks, kBlocks);
    return MakeAs<BBMgr_L5000_MPF_BBT>(kL5000, g, raised);
  }
  static std::vector<u8> Page(const u8* p) { return std::vector<u8>(p, p + 2112); }
};

TEST_F(L5000Test, TablePagesFollowEachSocketsList) {
  Smp({{0, 99, 90}, {100, 999, 880}});
  BBMgr_L5000_MPF_BBT* m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{5, 256, 1023}, {}, {7, 300}, {}}), 0);
  const std::vector<u8> t0 = Page(m->m_pTablePage[0].get());
  EXPECT_EQ(t0[11], 0x3F);
  EXPECT_EQ(t0[520], 0x3F);
  EXPECT_EQ(t0[2068], 0x3F);
  EXPECT_EQ(std::vector<u8>(t0.begin() + 2084, t0.begin() + 2088),
            (std::vector<u8>{0xBB, 0xBB, 0xAC, 0xAC}));
  EXPECT_EQ(t0, TablePage({5, 256, 1023}));
  EXPECT_EQ(Page(m->m_pTablePage[1].get()), TablePage({}));
  EXPECT_EQ(Page(m->m_pTablePage[2].get()), TablePage({7, 300}));

  // The table block: the last block, or the one below when it is bad.
  EXPECT_EQ(Translate(m, 1023).phys[0], 1022u);
  EXPECT_EQ(Translate(m, 1023).phys[1], 1023u);

  Window w(Geometry::ThisBuild(), 1022, 2);
  Delivered d = PageData(m, w, 1023, 0);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Page(d.data[s]), SignaturePage());
  d = PageData(m, w, 1023, 1);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], m->m_pTablePage[s].get());
  for (auto bp : std::vector<std::pair<u32, u32>>{{1023, 2}, {1022, 0}, {1022, 1}}) {
    d = PageData(m, w, bp.first, bp.second);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(d.data[0], w.At(bp.first, bp.second));
  }
}

// The stored constants of the signature page and of the erased table page
// are the code of an all-FF unit and of the erased tail.
TEST_F(L5000Test, StoredParitiesAgreeWithTheCode) {
  const std::vector<u8> erased = TablePage({});
  for (u32 k = 0; k < 4; ++k)
    EXPECT_EQ(std::vector<u8>(erased.begin() + 519 * k + 512, erased.begin() + 519 * k + 519),
              (std::vector<u8>{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}))
        << k;
  EXPECT_EQ(std::vector<u8>(erased.begin() + 2105, erased.end()),
            (std::vector<u8>{0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90}));

  // Before the first scan the table page is erased with the marker and the
  // stored tail parity.
  Smp({{0, 99, 90}});
  BBMgr_L5000_MPF_BBT* m = Make();
  std::vector<u8> fresh(2112, 0xFF);
  const u8 tail[] = {0xBB, 0xBB, 0xAC, 0xAC};
  std::copy(tail, tail + 4, fresh.begin() + 2084);
  const u8 parity[] = {0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90};
  std::copy(parity, parity + 7, fresh.begin() + 2105);
  EXPECT_EQ(Page(m->m_pTablePage[3].get()), fresh);
}

TEST_F(L5000Test, SignaturePageIsSwappedOnceOnA16BitBus) {
  Smp({{0, 99, 90}});
  BBMgr_L5000_MPF_BBT* m = Make(nullptr, Geometry::Wide16());
  std::vector<u8> swapped = SignaturePage();
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  EXPECT_EQ(Page(m->m_pSignaturePage.get()), swapped);
  m->Initialize();
  EXPECT_EQ(Page(m->m_pSignaturePage.get()), swapped);
  ASSERT_EQ(PowerUpSeries(m, {{5}, {}, {}, {}}), 0);
  std::vector<u8> table = TablePage({5});
  for (size_t i = 0; i + 1 < table.size(); i += 2) std::swap(table[i], table[i + 1]);
  EXPECT_EQ(Page(m->m_pTablePage[0].get()), table);
}

TEST_F(L5000Test, SocketChecks) {
  struct Case {
    std::vector<u32> bad;
    std::vector<std::string> lines;
    size_t fails;
    u32 table;
  };
  const std::string straight = "There are 4 bad blocks straight on SKT 4 \n";
  const std::string none = "There is no block for the bad block table on SKT 4. \n";
  const std::vector<Case> cases = {
      {{10, 11, 12, 13}, {straight}, 1, 1023},
      {{10, 11, 12, 14}, {}, 0, 1023},
      {{1023}, {}, 0, 1022},
      {{1021, 1023}, {}, 0, 1022},
      {{1022, 1023}, {}, 0, 1021},
      {{1021, 1022, 1023}, {}, 0, 1020},
      // Four in a row at the top: both reports.
      {{1020, 1021, 1022, 1023}, {straight, none}, 2, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bad));
    Smp({{0, 99, 90}, {100, 999, 880}});
    BBMgr_L5000_MPF_BBT* m = Make();
    ASSERT_EQ(PowerUpSeries(m, {c.bad, {}, {}, {}}), 0);
    std::vector<std::string> lines;
    for (const std::string& l : EventLog())
      if (l.rfind("There", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, c.lines);
    ASSERT_EQ(Fails().size(), c.fails);
    for (const FailCall& f : Fails()) {
      EXPECT_EQ(f.op, 6);
      EXPECT_EQ(f.mask, 0x01);
      EXPECT_EQ(f.addr, 0u);
      EXPECT_EQ(f.value, 1);
    }
    if (c.table != kNone) {
      EXPECT_EQ(Translate(m, 1023).phys[0], c.table);
    }
    Stop();
  }
}

// Data that reach the top blocks may meet the table block of a socket
// whose last block is bad: that socket is failed.
TEST_F(L5000Test, DataOnTheTableBlockFailTheSocket) {
  Smp({{0, 99, 90}, {100, 1022, 923}});
  BBMgr_L5000_MPF_BBT* m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{1023}, {}, {}, {}}), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Image data and BB-table share block 1022 on SKT 4 \n"),
            1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x01);
}

TEST_F(L5000Test, RefusedTablesAndGeometries) {
  struct Case {
    std::vector<Part> parts;
    Geometry g;
    u32 code;
    std::string text;
  };
  const Geometry dev = Geometry::ThisBuild();
  const std::string geometry = "L5000 BB-table needs 2048+64 byte pages and at most 1024 blocks";
  const std::vector<Case> cases = {
      {{{0, 99, 90}, {100, 1024, 900}}, dev, 553, "Partition End Address exceeds device size."},
      {{{0, 99, 90}, {100, 1023, 900}}, dev, 0, ""},
      {{{0, 99, 90}, {100, 1023, 923}}, dev, 0, ""},
      {{{0, 99, 90}, {100, 1023, 924}}, dev, 553, "Partition data overlap the BB-table block."},
      {{{kNone, kNone, 0}}, dev, 553, "No used partition: SMP Partition 1 Start is -1."},
      {{{0, 99, 90}}, Geometry::With(1024, 32, 512, 16, 8, 20), 552, geometry},
      {{{0, 99, 90}}, Geometry::With(1025, 64, 2048, 64, 8, 20), 552, geometry},
      {{{0, 99, 90}}, Geometry::Large4K(), 552, geometry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.empty() ? "passes" : c.text);
    Smp(c.parts);
    Raised r;
    Make(&r, c.g);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    if (c.code != 0) {
      EXPECT_EQ(r.file, kL5000MpfBbtFile);
      EXPECT_TRUE(FlagCalls().empty());
    }
    Stop();
  }
}

TEST_F(L5000Test, RefusedHostMemoryRaisesAndIsNotLeaked) {
  Smp({{0, 99, 90}});
  // The signature page, four table pages, four maps, the mark table.
  EXPECT_EQ(RefusedAllocations(kL5000, Geometry::ThisBuild(), "Malloc is not successful.",
                               kL5000MpfBbtFile),
            10u);
}

}  // namespace
}  // namespace bbmtest
