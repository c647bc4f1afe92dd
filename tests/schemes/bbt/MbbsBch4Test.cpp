// "Multi bad block scheme multi partition style" with the BCH-4 table (0xF9)
// on the scheme rig: its refusals, the fresh table pages (decoded by the
// test from their format, codes checked against the library), the read-back
// from hand-made table pages and its version count, the in-place groups, the
// required-good blocks, the table blocks and a left-out mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_MBBS_MPF_BCH4.h"
#include "tests/schemes/bbt/MbbsBch4Oracle.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_MBBS_MPF_BCH4) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kBch4 = 0xF9;

struct Part {
  u32 start, length, size;
};

using mbbsoracle::PhysicalPage;

// What the engine's table walk hands over: one 16-bit value per bus word.
std::vector<u16> Words(const std::vector<u8>& page) {
  return std::vector<u16>(page.begin(), page.end());
}

class MbbsBch4Test : public BbmTest {
 protected:
  void Partitions(const std::vector<Part>& parts) {
    for (auto it = m_cfg.settings.begin(); it != m_cfg.settings.end();)
      it = it->first.rfind("ALG_MBBS: Partition", 0) == 0 ? m_cfg.settings.erase(it)
                                                           : std::next(it);
    for (u32 i = 0; i < parts.size(); ++i) {
      const std::string base = "ALG_MBBS: Partition " + std::to_string(i) + " ";
      m_cfg.settings[base + "Start"] = parts[i].start;
      m_cfg.settings[base + "Length"] = parts[i].length;
      m_cfg.settings[base + "Size"] = parts[i].size;
    }
    if (m_host) Stop();
  }
  BBMgr_MBBS_MPF_BCH4* Make(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    Config().map_blocks = std::max(g.blocks, kBlocks);
    return static_cast<BBMgr_MBBS_MPF_BCH4*>(MakeCaught(kBch4, g, raised));
  }
  // The table page socket s gets for page 0 of logical block blk.
  std::vector<u8> TablePage(BadBlockMgr* m, u32 blk, u32 s) {
    Window w(Geometry::ThisBuild(), 1022, 2);
    Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (d.data[s] == nullptr) return {};
    return std::vector<u8>(d.data[s], d.data[s] + kPageBytes);
  }
  // Hands the engine's first table page (one per socket; empty: erased) to
  // the scheme; its answer.
  int TableRead(BBMgr_MBBS_MPF_BCH4* m, const std::vector<std::vector<u8>>& pages) {
    m->BB_InitialHandleBBMark();
    std::vector<std::vector<u16>> words;
    u16* data[4];
    for (u32 s = 0; s < 4; ++s) {
      words.push_back(Words(pages[s].empty() ? std::vector<u8>(kPageBytes, 0xFF) : pages[s]));
      data[s] = words[s].data();
    }
    return m->BB_TableAnalyzeResult(0, data);
  }
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> v;
    for (const std::string& l : EventLog())
      if (l.rfind(prefix, 0) == 0) v.push_back(l);
    return v;
  }
};

TEST_F(MbbsBch4Test, Refusals) {
  struct Case {
    std::map<std::string, u32> settings;
    std::vector<Part> parts;
    Geometry g;
    std::string text;
  };
  const Geometry dev = Geometry::ThisBuild();
  const std::vector<Part> two = {{0, 6, 9}, {9, 900, 1000}};
  const std::vector<Case> cases = {
      {{}, two, Geometry::With(1024, 32, 512, 16, 8, 20), "This BBM only support large page device."},
      {{}, two, Geometry::With(8193, 64, 2048, 64, 8, 20), "BBTable format is wrong."},
      {{}, {{0, 4, 9}, {9, 900, 1000}}, dev, "U-Boot Size must be multiple of Blocks Group."},
      {{{"BB-Table reserved block number", 1}}, two, dev,
       "BB-Table location or reserved block number error."},
      {{{"BB-Table location", 1024}}, two, dev, "BB-Table location or reserved block number error."},
      {{{"BB-Table location", 2}, {"BB-Table reserved block number", 4}}, two, dev,
       "BB-Table location or reserved block number error."},
      {{{"ALG_MBBS: BBS 0 partition", 16}}, two, dev,
       "Parameter out of range: ALG_MBBS: BBS 0 partition"},
      {{{"ALG_MBBS: BBS 0 partition", 2}}, two, dev, "Missing parameter: ALG_MBBS: Partition 2 Start"},
      {{{"MBBS BCH4: Blocks Group for U-Boot", 0}}, two, dev,
       "Parameter out of range: MBBS BCH4: Blocks Group for U-Boot"},
      {{}, {{0, 6, 9}, {9, 1001, 1000}}, dev, "Partition size too small for data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Partitions(c.parts);
    for (const auto& s : c.settings) m_cfg.settings[s.first] = s.second;
    Raised r;
    Make(&r, c.g);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kMbbsMpfBch4File);
    for (const auto& s : c.settings) m_cfg.settings.erase(s.first);
    Stop();
  }
  // A partition after an absent one.
  Partitions({{0, 6, 9}});
  m_cfg.settings["ALG_MBBS: Partition 2 Start"] = 20;
  m_cfg.settings["ALG_MBBS: Partition 2 Length"] = 5;
  m_cfg.settings["ALG_MBBS: Partition 2 Size"] = 5;
  Raised r;
  Make(&r);
  EXPECT_EQ(r.text, "Partition overlap.");
}

TEST_F(MbbsBch4Test, FreshTablesInTheTopGoodBlocks) {
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  BBMgr_MBBS_MPF_BCH4* m = Make();
  EXPECT_EQ(m->BB_QueryStyle(), 2);
  EXPECT_NE(TableRead(m, {{}, {}, {}, {}}), 0);  // nothing found: the engine reads on
  std::vector<u8> info(kBlocks, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  ASSERT_EQ(PowerUpSeries(m, {{1023}, {5}, {}, {100, 700}}), 0);
  EXPECT_TRUE(Fails().empty());
  const std::vector<std::vector<u32>> bad = {{1023}, {5}, {}, {100, 700}};
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const u32 main = s == 0 ? 1022 : 1023;
    EXPECT_EQ(Translate(m, 1023).phys[s], main);
    EXPECT_EQ(Translate(m, 1022).phys[s], main - 1);
    EXPECT_EQ(TablePage(m, 1023, s), PhysicalPage(bad[s], false, 0xFF));
    EXPECT_EQ(TablePage(m, 1022, s), PhysicalPage(bad[s], true, 0xFF));
  }
  EXPECT_EQ(TablePage(m, 1023, 1)[1], 0xF3);
  // The other pages of the table blocks are not programmed.
  Window w(Geometry::ThisBuild(), 1022, 2);
  Delivered d = PageData(m, w, 1023, 1);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], nullptr);
}

TEST_F(MbbsBch4Test, TablesReadBackKeepTheirBodiesAndCountTheVersion) {
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  BBMgr_MBBS_MPF_BCH4* m = Make();
  // Tables with version 5; socket 1's marks block 9 worn (01).
  std::vector<std::vector<u8>> pages;
  for (u32 s = 0; s < 4; ++s) pages.push_back(PhysicalPage({s + 20}, s == 3, 5));
  std::vector<u8> worn(2048, 0xFF);
  worn[9 >> 2] = (u8)(0xFF & ~(0x02u << 2));  // pair of block 9 = 01
  pages[1] = PhysicalPage({}, false, 5, &worn);
  EXPECT_EQ(TableRead(m, pages), 0);
  std::vector<u8> info(kBlocks, 0);
  ASSERT_NE(m->BB_GetBadBlockInfo(info.data()), 0);
  for (u32 b = 0; b < kBlocks; ++b) {
    u8 want = 0;
    if (b == 20) want |= 1;
    if (b == 9) want |= 2;
    if (b == 22) want |= 4;
    if (b == 23) want |= 8;
    ASSERT_EQ(info[b], want) << b;
  }
  ASSERT_EQ(PowerUpSeries(m, {{20}, {9}, {22}, {23}}), 0);
  for (u32 s = 0; s < 4; ++s) {
    const std::vector<u8> got = TablePage(m, 1023, s);
    std::vector<u8> want = pages[s];
    std::memcpy(want.data() + 2104, "Bbt0", 4);
    want[2108] = 6;
    EXPECT_EQ(got, want) << s;
  }
  Stop();

  // The init version overrides the count.
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  m_cfg.settings["MBBS BCH4: BB-Table Init Version"] = 1;
  m = Make();
  EXPECT_EQ(TableRead(m, {PhysicalPage({}, false, 5), PhysicalPage({}, false, 5),
                          PhysicalPage({}, false, 5), PhysicalPage({}, false, 5)}),
            0);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  for (u32 blk : {1022u, 1023u}) EXPECT_EQ(TablePage(m, blk, 2)[2108], 1) << blk;
}

TEST_F(MbbsBch4Test, ASetWithTablesOnSomeSocketsOnlyScansTheMarks) {
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  BBMgr_MBBS_MPF_BCH4* m = Make();
  const std::vector<u8> t0 = PhysicalPage({30}, false, 7), t1 = PhysicalPage({31}, true, 7);
  EXPECT_NE(TableRead(m, {t0, t1, {}, {}}), 0);
  std::vector<u8> info(kBlocks, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  // The marks scan finds other blocks; the tables read keep their bodies.
  ASSERT_EQ(PowerUpSeries(m, {{40}, {41}, {42}, {}}), 0);
  std::vector<u8> want = t0;
  want[2108] = 8;
  EXPECT_EQ(TablePage(m, 1023, 0), want);
  want = t1;
  std::memcpy(want.data() + 2104, "Bbt0", 4);
  want[2108] = 8;
  EXPECT_EQ(TablePage(m, 1023, 1), want);
  EXPECT_EQ(TablePage(m, 1023, 2), PhysicalPage({42}, false, 0xFF));
  EXPECT_EQ(TablePage(m, 1023, 3), PhysicalPage({}, false, 0xFF));

  // The engine's reads: page 0 of the location and below, as many as reserved.
  EXPECT_EQ(m->BB_TableGetNumPages(), 4);
  for (int i = 0; i < 4; ++i) {
    int blk = -1, page = -1;
    EXPECT_EQ(m->BB_TableQueryPage(i, blk, page), 1);
    EXPECT_EQ(blk, 1023 - i);
    EXPECT_EQ(page, 0);
  }
}

TEST_F(MbbsBch4Test, InPlaceGroupsNeedAGoodBlockAndEndAtTheirPartition) {
  Partitions({{0, 6, 6}, {9, 900, 1000}});
  BBMgr_MBBS_MPF_BCH4* m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{3, 4, 5}, {}, {}, {}}), 0);
  EXPECT_EQ(Lines("Not enough"), std::vector<std::string>{"Not enough blocks in partition 0 on SKT 4 \n"});
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 6);
  EXPECT_EQ(Fails()[0].mask, 0x01);
  EXPECT_EQ(Fails()[0].addr, 0u);
  EXPECT_EQ(Fails()[0].value, 1);
  Stop();

  // Size 8 with groups of 3: the last group is blocks 6 and 7.
  Partitions({{0, 6, 8}, {10, 900, 1000}});
  m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{1, 7}, {}, {}, {}}), 0);
  EXPECT_TRUE(Fails().empty());
  const std::vector<u32> want = {0, 0xFFFFFFFFu, 2, 3, 4, 5, 6, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (u32 l = 0; l < want.size(); ++l) EXPECT_EQ(Translate(m, l).phys[0], want[l]) << l;
}

TEST_F(MbbsBch4Test, RequiredGoodBlockFailsTheSocket) {
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  m_cfg.settings["Good Block 0 number"] = 7;
  m_cfg.settings["Good Block 1 number"] = 50;
  BBMgr_MBBS_MPF_BCH4* m = Make();
  const std::vector<std::string> log = EventLog();
  const auto start = std::find(log.begin(), log.end(), "Good block information start");
  const auto end = std::find(log.begin(), log.end(), "Good block information end");
  ASSERT_NE(start, log.end());
  ASSERT_NE(end, log.end());
  EXPECT_EQ(std::vector<std::string>(start + 1, end),
            (std::vector<std::string>{"0. block 7 must be good", "1. block 50 must be good"}));
  ASSERT_EQ(PowerUpSeries(m, {{}, {7, 50}, {}, {}}), 0);
  EXPECT_EQ(Lines("Dut "), std::vector<std::string>{"Dut 1 found bad block at 7"});
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x02);
  EXPECT_EQ(Fails()[0].value, 0xFF);
}

TEST_F(MbbsBch4Test, OneGoodTableBlockLeavesTheMirrorOut) {
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  m_cfg.settings["BB-Table reserved block number"] = 2;
  BBMgr_MBBS_MPF_BCH4* m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{1023}, {}, {}, {}}), 0);
  EXPECT_EQ(Lines("BB-table"), std::vector<std::string>{"BB-table mirror left out on SKT 4 \n"});
  EXPECT_EQ(Translate(m, 1023).phys[0], 1022u);
  Window w(Geometry::ThisBuild(), 1022, 2);
  for (u32 page : {0u, 1u, 63u}) {
    Delivered d = PageData(m, w, 1022, page);
    EXPECT_EQ(d.data[0], nullptr) << page;
  }
  EXPECT_EQ(TablePage(m, 1022, 1), PhysicalPage({}, true, 0xFF));
  Stop();

  // Neither of the two: the socket is failed.
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  m_cfg.settings["BB-Table reserved block number"] = 2;
  m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{1022, 1023}, {}, {}, {}}), 0);
  EXPECT_EQ(Lines("Not enough blocks to"),
            std::vector<std::string>{"Not enough blocks to store BBTable on SKT 4 \n"});
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x01);
}

// Data up to block 1021 meet the mirror of a socket whose last block is bad.
TEST_F(MbbsBch4Test, DataOnATableBlockFailTheSocket) {
  Partitions({{0, 6, 9}, {9, 1013, 1013}});
  BBMgr_MBBS_MPF_BCH4* m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{1023}, {}, {}, {}}), 0);
  EXPECT_EQ(Lines("Image data"),
            std::vector<std::string>{"Image data and BB-table share block 1021 on SKT 4 \n"});
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x01);
}

TEST_F(MbbsBch4Test, RefusedHostMemoryRaisesAndIsNotLeaked) {
  Partitions({{0, 6, 9}, {9, 900, 1000}});
  // Four maps, four flag arrays, eight pages, the required-good array.
  EXPECT_EQ(RefusedAllocations(kBch4, Geometry::ThisBuild(), "Malloc is not successful.",
                               kMbbsMpfBch4File),
            17u);
}

}  // namespace
}  // namespace bbmtest
