// The SG table scheme with partitions and BCH pages, 0x110, on the rig: host
// memory and work space refusals (its partition refusals are tested with
// 0xF4's); the job map of an ascending table; the table pages in the BCH layout and their repeats; the read-back
// of hand-made engine buffers (the header and bitmap test, worn pairs, the
// table blocks' own marks, the second kilobyte's place, BBT1 behind a
// missing BBT0, mixed devices).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_Skip_SG_BBT_MPF_V2.h"
#include "tests/schemes/bbt/SgBbtRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_SG_BBT_MPF_V2) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kV2 = 0x110;
const char* const kV2File = "..\\BBMgr_Skip_SG_BBT_MPF_V2";

using Part = SgPart;

std::vector<u8> Bytes(const std::vector<u8>& v, size_t at, size_t n) {
  return std::vector<u8>(v.begin() + at, v.begin() + at + n);
}
std::vector<u8> Code32(const std::vector<u8>& v, size_t at) {
  std::vector<u8> out(32);
  ecc::SgCode32(v.data() + at, out.data());
  return out;
}

class SgV2Test : public SgRig {
 protected:
  BBMgr_Skip_SG_BBT_MPF_V2* MakeV2(const Geometry& g = Geometry()) {
    if (Config().map_blocks != g.blocks) {
      Config().map_blocks = g.blocks;
      Stop();
    }
    return static_cast<BBMgr_Skip_SG_BBT_MPF_V2*>(Make(kV2, g));
  }
  std::vector<u8> Info(BadBlockMgr* m) {
    std::vector<u8> info(m->m_dev_blocks, 0xEE);
    EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
    return info;
  }
  static std::vector<u8> Header() {
    std::vector<u8> h(2112, 0xFF);
    const u8 head[4] = {0x42, 0x42, 0x54, 0x00};
    std::copy(head, head + 4, h.begin());
    return h;
  }
  // A bitmap page in the BCH layout with these page bytes.
  static std::vector<u8> Bitmap(const std::vector<std::pair<u32, u8>>& bytes) {
    std::vector<u8> p(2112, 0xFF);
    for (const auto& b : bytes) p[b.first] = b.second;
    return p;
  }
};

// ---- refusals ----

TEST_F(SgV2Test, RefusedMemoryAndWorkSpace) {
  struct Case {
    const char* name;
    u32 alloc_fail_at;
    u32 workspace;
    u32 code;
    const char* text;
  };
  const Case cases[] = {
      {"bad-block info", 1, 0x8400, 553, "Allocation of SG BBT buffers Failed."},
      {"read page", 2, 0x8400, 553, "Allocation of SG BBT buffers Failed."},
      {"first map", 3, 0x8400, 545, "No engoht memory for m_dwBlockMap\n"},
      {"last map", 6, 0x8400, 545, "No engoht memory for m_dwBlockMap\n"},
      {"work space", 0, 0x83FF, 545, "Work Space not large enough, check Database !!!"},
      {"enough", 0, 0x8400, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use({{0, 99, 80}});
    Config().alloc_fail_at = c.alloc_fail_at;
    Config().workspace_size = c.workspace;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kV2, Geometry(), &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    if (c.code != 0) {
      EXPECT_EQ(r.file, kV2File);
    }
    EXPECT_EQ(Delete(m), 0u);
  }
}

// ---- the job map ----

TEST_F(SgV2Test, LeavesOutEverythingButDataAndTables) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::pair<u32, u32>> data;  // [first, end) selected
  };
  std::vector<Part> sixteen;
  std::vector<std::pair<u32, u32>> sixteen_data;
  for (u32 n = 0; n < 16; ++n) {
    sixteen.push_back({60 * n + 3, 60 * n + 59, 50});
    sixteen_data.push_back({60 * n + 3, 60 * n + 53});
  }
  const Case cases[] = {
      {"two", {{0, 99, 80}, {200, 299, 50}}, {{0, 80}, {200, 250}}},
      {"data up to the tables", {{10, 1021, 1012}}, {{10, 1022}}},
      {"sixteen", sixteen, sixteen_data},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.parts);
    MakeV2();
    const std::vector<bool> map = ProgramMap();
    for (u32 b = 0; b < kBlocks; ++b) {
      bool want = b >= 1022;
      for (const auto& d : c.data) want = want || (b >= d.first && b < d.second);
      EXPECT_EQ(map[b], want) << b;
    }
    for (const FlagCall& f : FlagCalls()) {
      if (f.apply) continue;
      EXPECT_LT(f.block, kBlocks);
      // Only the two table blocks are ever selected.
      if (f.on) {
        EXPECT_GE(f.block, 1022u);
      }
    }
    EXPECT_TRUE(FlagCalls().back().apply);
  }
}

// ---- table pages ----

TEST_F(SgV2Test, TablePagesInTheBchLayout) {
  Use({{0, 99, 80}});
  BBMgr_Skip_SG_BBT_MPF_V2* m = MakeV2();
  std::vector<u32> bad[4] = {{}, {5, 1023}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 1023).phys[1], 1022u);
  EXPECT_EQ(Translate(m, 1022).phys[1], 1021u);
  for (u32 s : {0u, 1u}) {
    for (u32 copy = 0; copy < 2; ++copy) {
      SCOPED_TRACE("socket " + std::to_string(s) + " copy " + std::to_string(copy));
      const u32 blk = 1023 - copy;
      const std::vector<u8> h = TablePage(m, blk, 0, s), bm = TablePage(m, blk, 1, s);
      std::vector<u8> head = {0x42, 0x42, 0x54, 0, 0, 0, 0, 0, (u8)copy, 0, 0, 0, 0, 0x02, 0, 0,
                              (u8)(s == 1 ? 2 : 0), 0, 0, 0};
      head.resize(64, 0x00);
      head.resize(1024, 0xFF);
      EXPECT_EQ(Bytes(h, 0, 1024), head);
      std::vector<u8> bits(1024, 0xFF);
      if (s == 1) {
        bits[1] = 0xF3;
        bits[255] = 0x3F;
      }
      EXPECT_EQ(Bytes(bm, 0, 1024), bits);
      for (const std::vector<u8>* p : {&h, &bm}) {
        EXPECT_EQ(Bytes(*p, 1024, 32), Code32(*p, 0));
        EXPECT_EQ(Bytes(*p, 1056, 1024), std::vector<u8>(1024, 0xFF));
        EXPECT_EQ(Bytes(*p, 2080, 32), Code32(*p, 1056));
      }
      EXPECT_EQ(TablePage(m, blk, 2, s), h);
      EXPECT_EQ(TablePage(m, blk, 3, s), bm);
    }
  }
  // Page 4 on comes from the image.
  Window w(Geometry(), 1023, 1);
  const Delivered d = PageData(m, w, 1023, 4);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
}

// The second kilobyte of a page is moved past the first one's parity.
TEST_F(SgV2Test, SecondKilobyteFollowsTheFirstParity) {
  Use({{0, 99, 80}});
  const Geometry g = Geometry::With(6144, 64, 2048, 64, 8, 20);
  BBMgr_Skip_SG_BBT_MPF_V2* m = MakeV2(g);
  std::vector<u32> bad[4] = {{4400, 6000}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(g, 0, 1);
  const Delivered d = PageData(m, w, 6143, 1);
  ASSERT_NE(d.data[0], nullptr);
  const std::vector<u8> p(d.data[0], d.data[0] + kPageBytes);
  // Table byte 1100 (blocks 4400..4403) at page byte 1132, table byte 1500
  // at 1532.
  EXPECT_EQ(p[1132], 0xFC);
  EXPECT_EQ(p[1532], 0xFC);
  EXPECT_EQ(p[1100], 0xFF);
  EXPECT_EQ(Bytes(p, 2080, 32), Code32(p, 1056));
}

// ---- read-back ----

TEST_F(SgV2Test, ReadsTheBitmapBehindAValidHeader) {
  struct Case {
    const char* name;
    u32 blocks;
    int header_idx;  // 0: BBT0 (block dev - 1), 2: BBT1 (dev - 2)
    std::vector<std::pair<u32, u8>> bitmap;
    std::set<u32> bad;
  };
  const Case cases[] = {
      {"cleared pair", 1024, 0, {{1, 0xF3}}, {5}},
      {"worn pairs", 1024, 0, {{1, 0x9F}}, {6, 7}},
      {"BBT0 lists 1023 and 1022", 1024, 0, {{255, 0x0F}}, {1022}},
      {"BBT1 lists 1023 and 1022", 1024, 2, {{255, 0x0F}}, {1023}},
      {"second kilobyte, parity unread", 6144, 0, {{1132, 0xFC}, {1040, 0x00}}, {4400}},
      {"own block, then past the device", 1030, 0, {{257, 0x00}}, {1028}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use({{0, 99, 80}});
    BadBlockMgr* m = MakeV2(Geometry::With(c.blocks, 64, 2048, 64, 8, 20));
    EXPECT_EQ(m->BB_QueryStyle(), 2);
    EXPECT_EQ(m->BB_TableGetNumPages(), 4);
    ASSERT_EQ(m->BB_InitialHandleBBMark(), 1);
    const std::vector<u8> header = Header(), bitmap = Bitmap(c.bitmap);
    for (int idx = 0; idx < 4; ++idx) {
      int blk = -1, page = -1;
      ASSERT_EQ(m->BB_TableQueryPage(idx, blk, page), 1);
      EXPECT_EQ(blk, (int)(c.blocks - 1 - idx / 2));
      EXPECT_EQ(page, idx & 1);
      std::vector<u8> mine;
      if (idx == c.header_idx) mine = header;
      if (idx == c.header_idx + 1) mine = bitmap;
      EXPECT_EQ(Analyze(m, idx, {{}, mine, {}, {}}), 1);
    }
    int blk = 0, page = 0;
    EXPECT_EQ(m->BB_TableQueryPage(4, blk, page), 0);
    EXPECT_EQ(Analyze(m, 4, {}), 0);
    SetActive(0x2);
    const std::vector<u8> info = Info(m);
    EXPECT_EQ(BadOn(info, 1), c.bad);
    for (u32 s : {0u, 2u, 3u}) EXPECT_TRUE(BadOn(info, s).empty());
    EXPECT_TRUE(Fails().empty());
    SetActive(0xF);
  }
}

// A header without its NUL, or a bitmap without a header, names nothing;
// BBT0 found hides BBT1.
TEST_F(SgV2Test, HeaderDecidesWhichCopyIsRead) {
  Use({{0, 99, 80}});
  BadBlockMgr* m = MakeV2();
  m->BB_InitialHandleBBMark();
  std::vector<u8> no_nul = Header();
  no_nul[3] = 0x20;
  const std::vector<u8> b5 = Bitmap({{1, 0xF3}}), b9 = Bitmap({{2, 0xF3}});
  // Socket 0: BBT0 valid (block 5), BBT1 too (block 9): only BBT0 counts.
  // Socket 1: BBT0's header broken, BBT1 valid (block 9).
  // Socket 2: a bitmap without any header.
  EXPECT_EQ(Analyze(m, 0, {Header(), no_nul, {}, {}}), 1);
  EXPECT_EQ(Analyze(m, 1, {b5, b5, b5, {}}), 1);
  EXPECT_EQ(Analyze(m, 2, {Header(), Header(), {}, {}}), 1);
  EXPECT_EQ(Analyze(m, 3, {b9, b9, b9, {}}), 1);
  SetActive(0x3);
  const std::vector<u8> info = Info(m);
  EXPECT_EQ(BadOn(info, 0), (std::set<u32>{5}));
  EXPECT_EQ(BadOn(info, 1), (std::set<u32>{9}));
  EXPECT_TRUE(BadOn(info, 2).empty());
}

TEST_F(SgV2Test, FreshDevicesAmongReprogrammedOnesFail) {
  Use({{0, 99, 80}});
  BadBlockMgr* m = MakeV2();
  m->NewDevicesNotify();
  m->BB_InitialHandleBBMark();
  EXPECT_EQ(Analyze(m, 0, {Header(), Header(), {}, {}}), 1);
  EXPECT_EQ(Analyze(m, 1, {Bitmap({{1, 0xF3}}), Bitmap({{2, 0x3F}}), {}, {}}), 1);
  EXPECT_EQ(Analyze(m, 2, {}), 1);
  EXPECT_EQ(Analyze(m, 3, {}), 1);
  std::vector<u8> info(1024, 0xEE);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed 1"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].op, 6);
  EXPECT_EQ(f[0].mask, 0x04);
  EXPECT_EQ(f[0].addr, 0x4242u);
  EXPECT_EQ(f[0].value, 1);
  EXPECT_EQ(f[1].mask, 0x08);
  EXPECT_EQ(f[1].addr, 0x4242u);
  for (u32 b = 0; b < 1024; ++b) {
    const u8 want = b == 5 ? 0x01 : b == 11 ? 0x02 : 0x00;
    EXPECT_EQ(info[b], want) << b;
  }
}

TEST_F(SgV2Test, NoTableAnywhereLeavesTheMarks) {
  Use({{0, 99, 80}});
  BadBlockMgr* m = MakeV2();
  m->BB_InitialHandleBBMark();
  for (int idx = 0; idx < 4; ++idx) EXPECT_EQ(Analyze(m, idx, {}), 1);
  std::vector<u8> info(1024, 0xEE);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(nullptr), 0);
  EXPECT_TRUE(Fails().empty());
  SetActive(0);
  EXPECT_EQ(Analyze(m, 0, {}), 0);
}

}  // namespace
}  // namespace bbmtest
