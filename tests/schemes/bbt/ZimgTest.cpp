// BBM ZIMG (0x4B) on the rig: the table pages with their spare code and
// signature, where the tables go, the two block heads, the settings and
// geometries refused, data reaching a table block, the read-back of
// hand-made engine buffers (with the debug level's map edits), a 16-bit bus
// and refused host memory.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_BBM_ZIMG.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/SgBbtRig.h"
#include "tests/schemes/bbt/ZimgOracle.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_BBM_ZIMG) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kZimg = 0x4B;
const char kFile[] = "..\\BBMgr_BBM_ZIMG";
using zimgtest::HeadOf;
using zimgtest::HeadPage;
using zimgtest::TablePageOf;

// Three partitions of 100 blocks, 90 data blocks each; heads in partitions
// 2 (100..102) and 3 (200..202).
const bbt0test::Partitions kParts = {{0, 99, 90}, {100, 199, 90}, {200, 299, 90}};

class ZimgTest : public SgRig {
 protected:
  // The partitions (the rest unused, no Attribute settings) and the ZIMG
  // settings given; the host restarts with them.
  void UseParts(const bbt0test::Partitions& parts, const std::map<std::string, u32>& extra = {}) {
    for (const char* name : {"ZIMG: SwVersion", "ZIMG: TotalBlocks", "ZIMG: BlockHeadStartPartition",
                             "Debug Messages in Eventlog"})
      Config().settings.erase(name);
    for (const auto& kv : bbt0test::PartitionSettings(parts)) Config().settings[kv.first] = kv.second;
    for (const auto& kv : extra) Config().settings[kv.first] = kv.second;
    Stop();
  }
  BBMgr_BBM_ZIMG* Powered(const std::vector<u32> (&bad)[4], int want = 0) {
    BadBlockMgr* m = Make(kZimg);
    EXPECT_EQ(PowerUpSeries(m, bad), want);
    return static_cast<BBMgr_BBM_ZIMG*>(m);
  }
  // Page (blk, page) as PageDataGet hands it to socket s (empty: no data).
  std::vector<u8> PageOf(BadBlockMgr* m, u32 blk, u32 page, u32 s) {
    Window w(Geometry(), blk, 1);
    Delivered d = PageData(m, w, blk, page);
    const u8* p = d.mode == BadBlockMgr::DATA_MODE_PER_SOCKET ? d.data[s] : d.data[0];
    if (p == nullptr) return {};
    return std::vector<u8>(p, p + kPageBytes);
  }
};

// ---- pages ----

TEST_F(ZimgTest, TablePagesCarryTheBitmapCodeAndSignature) {
  UseParts(kParts);
  SetActive(0x7);
  BBMgr_BBM_ZIMG* m = Powered({{5}, {}, {}, {}});
  const std::vector<u8> main0 = PageOf(m, 1023, 0, 0);
  ASSERT_EQ(main0.size(), kPageBytes);
  EXPECT_EQ(main0[1], 0xF3) << "block 5";
  // Chunk 0 of the spare: code, AFM, parities, FF, signature, version, FF.
  const std::vector<u8> want_tail = {0x41, 0x46, 0x4D, main0[2054], 0xFF, 0x42, 0x62,
                                     0x74, 0x30,       0x01,        0xFF, 0xFF, 0xFF};
  EXPECT_EQ(bbt0test::Bytes(main0, 2051, 13), want_tail);
  EXPECT_TRUE(bbt0test::AllAre(main0, 2048 + 16 + 7, 2048 + 32, 0xFF)) << "chunk 1 from byte 7";
  EXPECT_EQ(main0, TablePageOf({5}, false));
  EXPECT_EQ(PageOf(m, 1022, 0, 0), TablePageOf({5}, true));
  EXPECT_EQ(PageOf(m, 1023, 0, 1), TablePageOf({}, false));
  EXPECT_TRUE(PageOf(m, 1023, 0, 3).empty()) << "an inactive socket gets no table page";
  Window w(Geometry(), 1023, 1);
  EXPECT_EQ(PageOf(m, 1023, 1, 0), w.Page(1023, 1)) << "pages above the table page carry the image";
  EXPECT_EQ(PageOf(m, 99, 0, 0), Window(Geometry(), 99, 1).Page(99, 0));
}

struct PlaceCase {
  const char* name;
  std::vector<u32> bad;
  u32 main, mirror;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class ZimgPlaceTest : public ZimgTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ZimgPlaceTest, TablesInTheTwoHighestGoodBlocks) {
  const PlaceCase& c = GetParam();
  UseParts(kParts);
  BBMgr_BBM_ZIMG* m = Powered({c.bad, {}, {}, {}});
  EXPECT_TRUE(Fails().empty());
  u32 phys[4];
  EXPECT_EQ(m->GetPreProgBlock(0, phys), 1023u);
  EXPECT_EQ(phys[0], c.main);
  EXPECT_EQ(phys[1], 1023u);
  EXPECT_EQ(m->GetPreProgBlock(1, phys), 1022u);
  EXPECT_EQ(phys[0], c.mirror);
  EXPECT_TRUE(Logged("BBMgr_BBM_ZIMG- PreProgram (BB-table) Block # 1022 "));
  const Raised r = Catch([&] { m->GetPreProgBlock(2, phys); });
  EXPECT_EQ(r.text, "GetPreProgBlock =>Paremeter Out of range");
}

INSTANTIATE_TEST_SUITE_P(Cases, ZimgPlaceTest,
                         ::testing::Values(PlaceCase{"NoBadBlock", {}, 1023, 1022},
                                           PlaceCase{"LastBad", {1023}, 1022, 1021},
                                           PlaceCase{"TwoBelowLastBad", {1021, 1022}, 1023, 1020}),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

// With socket 1 alone in the job its failure leaves no socket: the
// power-up's answer is 1.
TEST_F(ZimgTest, ThreeBadTopBlocksFailTheSocket) {
  for (u8 sockets : {0xF, 0x2}) {
    SCOPED_TRACE(sockets);
    Config().job_sockets = sockets;
    UseParts(kParts);
    Powered({{}, {1020, 1021, 1023}, {}, {}}, sockets == 0x2 ? 1 : 0);
    EXPECT_TRUE(Logged("Dut 1 BB in the BBT area exceed 2, cause BBT to block 1019\n"));
    const std::vector<FailCall> f = Fails();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].op, 3);
    EXPECT_EQ(f[0].mask, 0x02);
    EXPECT_EQ(f[0].addr, 1023u);
    EXPECT_EQ(f[0].value, 1019);
  }
}

// Partition 4's last data block reaches the mirror table below two bad top
// blocks.
TEST_F(ZimgTest, DataOnATableBlockFailsTheSocket) {
  bbt0test::Partitions parts = kParts;
  parts.push_back({1000, 1021, 20});
  UseParts(parts);
  Powered({{1005, 1022, 1023}, {}, {}, {}});
  EXPECT_TRUE(Logged("Image data and BB-table share block 1020 on SKT 4 \n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, 6);
  EXPECT_EQ(f[0].mask, 0x01);
}

// Partition 2 = 100..199 with bad block 104 on socket 1: logical 103..105
// lie at 103, 105, 106.
TEST_F(ZimgTest, HeadsListThePartitionsBlocks) {
  struct Case {
    u32 total;
    std::vector<u32> socket0, socket1;
  };
  const Case cases[] = {{3, {3, 4, 5}, {3, 5, 6}}, {0, {}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    UseParts(kParts, {{"ZIMG: TotalBlocks", c.total}, {"ZIMG: SwVersion", 0x0102}});
    BBMgr_BBM_ZIMG* m = Powered({{}, {104}, {}, {}});
    for (u32 s : {0u, 1u}) {
      const std::vector<u8> head = HeadOf(0x0102, s == 0 ? c.socket0 : c.socket1);
      for (u32 blk : {100u, 102u, 200u, 202u})
        for (u32 p : {0u, 1u, 63u}) EXPECT_EQ(PageOf(m, blk, p, s), HeadPage(head, p)) << s << " " << blk << " " << p;
    }
    EXPECT_EQ(PageOf(m, 103, 0, 0), Window(Geometry(), 103, 1).Page(103, 0)) << "above the head blocks";
  }
}

// ---- refusals ----

TEST_F(ZimgTest, SettingsAndGeometriesRefused) {
  struct Case {
    const char* name;
    bbt0test::Partitions parts;
    std::map<std::string, u32> extra;
    Geometry g;
    u32 code;
    const char* text;
  };
  const char* const head = "Parameter out of range: ZIMG: BlockHeadStartPartition";
  const char* const total = "Parameter out of range: ZIMG: TotalBlocks";
  const char* const geometry = "ZIMG needs 2048+64 byte pages, 64 pages per block and at most 8192 blocks";
  const Case cases[] = {
      {"entries past the head", kParts, {{"ZIMG: TotalBlocks", 32767}}, Geometry(), 553, total},
      {"entries past the device", kParts, {{"ZIMG: TotalBlocks", 1024 - 103 + 1}}, Geometry(), 553, total},
      {"entries up to the device", kParts, {{"ZIMG: TotalBlocks", 1024 - 103}}, Geometry(), 0, ""},
      {"head partition 0", kParts, {{"ZIMG: BlockHeadStartPartition", 0}}, Geometry(), 553, head},
      {"head partition 16", kParts, {{"ZIMG: BlockHeadStartPartition", 16}}, Geometry(), 553, head},
      {"next partition unused", kParts, {{"ZIMG: BlockHeadStartPartition", 3}}, Geometry(), 553, head},
      {"head partition unused", kParts, {{"ZIMG: BlockHeadStartPartition", 5}}, Geometry(), 553, head},
      {"head partition too short", {{0, 99, 90}, {100, 199, 2}, {200, 299, 90}}, {}, Geometry(), 553, head},
      {"data reach the tables", {{0, 99, 90}, {100, 199, 90}, {200, 1023, 823}}, {}, Geometry(), 553,
       "Partition data overlap the BB-table blocks."},
      {"small pages", kParts, {}, Geometry::With(1024, 32, 512, 16, 8, 20), 552, geometry},
      {"32 pages per block", kParts, {}, Geometry::With(1024, 32, 2048, 64, 8, 20), 552, geometry},
      {"8193 blocks", kParts, {}, Geometry::With(8193, 64, 2048, 64, 8, 20), 552, geometry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().map_blocks = c.g.blocks;
    UseParts(c.parts, c.extra);
    Raised r;
    BadBlockMgr* m = MakeCaught(kZimg, c.g, &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    if (c.code != 0) {
      EXPECT_EQ(r.file, kFile);
    }
    EXPECT_EQ(Delete(m), 0u);
  }
  Config().map_blocks = 0;
  UseParts(kParts);
  Config().settings.erase("QMP Partition 1 Start");
  Stop();
  Raised r;
  MakeCaught(kZimg, Geometry(), &r);
  EXPECT_EQ(r.text, "Missing parameter: QMP Partition 1 Start");
}

TEST_F(ZimgTest, RefusedHostMemoryLeavesNothing) {
  UseParts(kParts);
  EXPECT_EQ(RefusedAllocations(kZimg, Geometry(), "Allocation of ZIMG buffers Failed.", kFile), 25u);
  // The checksum's work buffer, taken at each power-up.
  Config().alloc_fail_at = 26;
  Stop();
  BadBlockMgr* m = Make(kZimg);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  const Raised r = Catch([&] { PowerUpSeries(m, bad); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Error while malloc for tmp_buff: no memory\n");
  EXPECT_EQ(Delete(m), 0u);
}

// ---- the read-back ----

class ZimgReadTest : public ZimgTest {
 protected:
  void SetUp() override {
    ZimgTest::SetUp();
    UseParts(kParts);
  }
  // A table page read back: these bitmap bytes, signature and version.
  static std::vector<u8> Table(const std::vector<std::pair<u32, u8>>& bytes, bool mirror, u8 version = 1) {
    std::vector<u8> p(kPageBytes, 0xFF);
    for (const auto& b : bytes) p[b.first] = b.second;
    const std::vector<u8>& sig = mirror ? bbt0test::kMirrorSig : bbt0test::kMainSig;
    std::copy(sig.begin(), sig.end(), p.begin() + 2048 + 8);
    p[2048 + 12] = version;
    return p;
  }
};

TEST_F(ZimgReadTest, TablesNameTheBadBlocksAndMixedDevicesFail) {
  SetActive(0x7);
  BadBlockMgr* m = Make(kZimg);
  m->NewDevicesNotify();
  EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
  int blk = 0, page = 0;
  EXPECT_EQ(m->BB_TableQueryPage(1, blk, page), 1);
  EXPECT_EQ(blk, 1022);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(m->BB_TableQueryPage(2, blk, page), 0);
  // Socket 0: a main table with block 5, the worn pairs of 10 (01) and 11
  // (10), and a field past the device; its mirror is not read. Socket 1: a
  // version-2 page is no table, the mirror is taken. Socket 2: none.
  EXPECT_EQ(Analyze(m, 0, {Table({{1, 0xF3}, {2, 0x9F}, {256, 0x00}}, false), Table({{0, 0xFC}}, false, 2)}), 1);
  EXPECT_EQ(Analyze(m, 1, {Table({{2, 0xCF}}, true), Table({{1, 0x3F}}, true)}), 1);
  std::vector<u8> info(1024, 0xEE);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(BadOn(info, 0), (std::set<u32>{5, 10, 11}));
  EXPECT_EQ(BadOn(info, 1), (std::set<u32>{7}));
  EXPECT_TRUE(BadOn(info, 2).empty());
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed 1"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, 6);
  EXPECT_EQ(f[0].mask, 0x04);
  EXPECT_EQ(f[0].addr, 0x4242u);
  EXPECT_EQ(f[0].value, 1);
}

TEST_F(ZimgReadTest, NoTableOnAnySocketLeavesTheMarks) {
  BadBlockMgr* m = Make(kZimg);
  m->NewDevicesNotify();
  m->BB_InitialHandleBBMark();
  EXPECT_EQ(Analyze(m, 0, {}), 1);
  EXPECT_EQ(Analyze(m, 1, {}), 1);
  std::vector<u8> info(1024, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_TRUE(Fails().empty());
}

// A table that lists its own block: the debug level decides the job maps.
TEST_F(ZimgReadTest, OwnBlockListedByTheTable) {
  struct Case {
    u32 debug;
    std::vector<std::string> lines;
    bool edited, on;
  };
  const Case cases[] = {
      {0, {}, false, false},
      {1, {"BBmark found: s:4 b:1023 i:0, Disabling Erase & Program for BBTABLE block."}, true, false},
      {2,
       {"BB-Signature found in device: 4  block: 1023  index: 0",
        "BBmark found: s:4 b:1023 i:0, Enabling Erase & Program for BBTABLE block."},
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    UseParts(kParts, {{"Debug Messages in Eventlog", c.debug}});
    SetActive(0x1);
    BadBlockMgr* m = Make(kZimg);
    m->NewDevicesNotify();
    m->BB_InitialHandleBBMark();
    const size_t calls = FlagCalls().size();
    EXPECT_EQ(Analyze(m, 0, {Table({{1, 0xF3}, {255, 0x3F}}, false)}), 0);
    std::vector<FlagCall> after(FlagCalls().begin() + (long)calls, FlagCalls().end());
    for (const std::string& line : c.lines) EXPECT_TRUE(Logged(line)) << line;
    if (c.edited) {
      ASSERT_EQ(after.size(), 3u);
      EXPECT_EQ(after[0].map, BLOCK_MAP_ERASE);
      EXPECT_EQ(after[1].map, BLOCK_MAP_PROGRAM);
      for (u32 k = 0; k < 2; ++k) {
        EXPECT_EQ(after[k].block, 1023u);
        EXPECT_EQ(after[k].on, c.on);
      }
      EXPECT_TRUE(after[2].apply);
    } else {
      EXPECT_TRUE(after.empty());
    }
    std::vector<u8> info(1024, 0);
    EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(BadOn(info, 0), (std::set<u32>{5})) << "the table block itself is not listed";
  }
}

// A 16-bit bus: the page is written as it is, and the read-back swaps the
// engine's words (the device's first byte high) into pairs, so the
// signature is not found again: the device counts as new and the factory
// marks decide.
TEST_F(ZimgReadTest, SixteenBitTableIsNotFoundAgain) {
  SetActive(0x1);
  Geometry g = Geometry::Wide16();
  BadBlockMgr* m = Make(kZimg, g);
  const std::vector<u32> bad[4] = {{5}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(g, 1023, 1);
  const Delivered t = PageData(m, w, 1023, 0);
  ASSERT_NE(t.data[0], nullptr);
  EXPECT_EQ(bbt0test::Bytes(std::vector<u8>(t.data[0], t.data[0] + kPageBytes), 2056, 5),
            (std::vector<u8>{0x42, 0x62, 0x74, 0x30, 0x01}));
  std::vector<u16> tv, ff(1056, 0xFFFF);
  for (u32 i = 0; i < kPageBytes; i += 2) tv.push_back((u16)(t.data[0][i] << 8 | t.data[0][i + 1]));
  m->BB_InitialHandleBBMark();
  u16* data[4] = {tv.data(), ff.data(), ff.data(), ff.data()};
  EXPECT_EQ(m->BB_TableAnalyzeResult(0, data), 1);
  std::vector<u8> info(1024, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
}

}  // namespace
}  // namespace bbmtest
