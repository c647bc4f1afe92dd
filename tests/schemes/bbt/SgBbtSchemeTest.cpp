// The SG table scheme 0xE3 on the rig: refused geometries, work spaces,
// settings and host memory; the job map; the table pages of both copies with
// their spare codes; the table blocks past a bad last block; the skip layout
// and a socket whose image would reach its own table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_Skip_SG_BBT.h"
#include "tests/schemes/bbt/SgBbtRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_SG_BBT) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kSg = 0xE3;
const char* const kSgFile = "..\\BBMgr_Skip_SG_BBT";

class SgBbtTest : public SgRig {
 protected:
  void SetUp() override {
    SgRig::SetUp();
    Config().settings["Hardware ECC"] = 0;
  }
  BBMgr_SG_BBT* MakeSg(const Geometry& g = Geometry()) {
    return static_cast<BBMgr_SG_BBT*>(Make(kSg, g));
  }
};

std::vector<u8> Bytes(const std::vector<u8>& v, size_t at, size_t n) {
  return std::vector<u8>(v.begin() + at, v.begin() + at + n);
}
bool AllAre(const std::vector<u8>& v, size_t from, size_t to, u8 value) {
  return std::all_of(v.begin() + from, v.begin() + to, [&](u8 b) { return b == value; });
}

// ---- refusals ----

TEST_F(SgBbtTest, RefusesPagesOtherThan2048Words) {
  const Raised r = Catch([&] { Construct(kSg, Geometry::With(1024, 64, 1024, 32, 8, 20)); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Not supported NAND GEOMETRY ");
  EXPECT_EQ(r.file, kSgFile);
  EXPECT_EQ(PoolLive(), 0);
}

TEST_F(SgBbtTest, WorkSpaceMustHoldSixteenPages) {
  struct Case {
    u8 width;
    u32 size;
    bool passes;
  };
  for (const Case& c : {Case{8, 0x83FF, false}, Case{8, 0x8400, true}, Case{16, 0x107FF, false},
                        Case{16, 0x10800, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " bits, " + std::to_string(c.size));
    Config().workspace_size = c.size;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kSg, Geometry::With(1024, 64, 2048, 64, c.width, 20), &r);
    EXPECT_EQ(r.raised, !c.passes);
    if (!c.passes) {
      EXPECT_EQ(r.code, 545u);
      EXPECT_EQ(r.text, "Work Space not large enough, check Database !!!");
      EXPECT_EQ(r.file, kSgFile);
    }
    EXPECT_EQ(Delete(m), 0u);
  }
}

TEST_F(SgBbtTest, HardwareEccIsRequiredAndPosted) {
  BadBlockMgr* m = MakeSg();
  EXPECT_TRUE(Logged("ECC config for BBT 0 \n"));
  EXPECT_EQ(Delete(m), 0u);
  Config().settings.erase("Hardware ECC");
  Stop();
  Raised r;
  MakeCaught(kSg, Geometry(), &r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: Hardware ECC");
  EXPECT_EQ(r.file, kSgFile);
}

TEST_F(SgBbtTest, RefusedMapsRaiseAndLeakNothing) {
  for (u32 at = 1; at <= 4; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    Config().alloc_fail_at = at;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kSg, Geometry(), &r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Allocation of SG BBT buffers Failed.");
    EXPECT_EQ(r.file, kSgFile);
    EXPECT_EQ(Delete(m), 0u);
  }
}

// ---- the job map ----

TEST_F(SgBbtTest, LeavesOutTheUnmappedBlocksThenSelectsTheTables) {
  MakeSg();
  std::vector<FlagCall> program;
  for (const FlagCall& c : FlagCalls())
    if (c.apply || c.map == BLOCK_MAP_PROGRAM) program.push_back(c);
  ASSERT_EQ(program.size(), 18u + 2 + 1);
  for (u32 i = 0; i < 18; ++i) {
    EXPECT_EQ(program[i].block, 1004 + i);
    EXPECT_FALSE(program[i].on);
    EXPECT_FALSE(program[i].apply);
  }
  EXPECT_EQ(program[18].block, 1023u);
  EXPECT_TRUE(program[18].on);
  EXPECT_EQ(program[19].block, 1022u);
  EXPECT_TRUE(program[19].on);
  EXPECT_TRUE(program[20].apply);
}

// ---- table pages ----

struct TableCase {
  const char* name;
  std::vector<u32> bad;             // socket 1's bad blocks; socket 0 has none
  u32 hw_ecc;
  u32 bbt0, bbt1;                   // physical table blocks of socket 1
  std::vector<std::pair<u32, u8>> bitmap;  // bytes of socket 1's bitmap other than FF
};

TEST_F(SgBbtTest, TablePagesOfBothCopies) {
  const TableCase cases[] = {
      {"no bad blocks", {}, 0, 1023, 1022, {}},
      {"3, 5 and 17", {3, 5, 17}, 0, 1023, 1022, {{0, 0x3F}, {1, 0xF3}, {4, 0xF3}}},
      {"hardware ECC", {3, 5, 17}, 1, 1023, 1022, {{0, 0x3F}, {1, 0xF3}, {4, 0xF3}}},
      {"last block bad", {1023}, 0, 1022, 1021, {{255, 0x3F}}},
      {"top two and one below bad", {1023, 1021, 1020}, 0, 1022, 1019, {{255, 0x30}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    Config().settings["Hardware ECC"] = c.hw_ecc;
    Stop();
    BBMgr_SG_BBT* m = MakeSg();
    std::vector<u32> bad[4] = {{}, c.bad, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);

    const Placed top = Translate(m, 1023), next = Translate(m, 1022);
    EXPECT_EQ(top.phys[0], 1023u);
    EXPECT_EQ(next.phys[0], 1022u);
    EXPECT_EQ(top.phys[1], c.bbt0);
    EXPECT_EQ(next.phys[1], c.bbt1);

    for (u32 s : {0u, 1u}) {
      const u32 count = s == 0 ? 0 : (u32)c.bad.size();
      std::vector<u8> copies[2][2];
      for (u32 copy = 0; copy < 2; ++copy)
        for (u32 p = 0; p < 2; ++p) copies[copy][p] = TablePage(m, 1023 - copy, p, s);
      for (u32 copy = 0; copy < 2; ++copy) {
        const std::vector<u8>& h = copies[copy][0];
        std::vector<u8> head = {0x42, 0x42, 0x54, 0, 0, 0, 0, 0, (u8)copy, 0, 0, 0, 0, 0x02, 0, 0,
                                (u8)count, 0, 0, 0};
        head.insert(head.end(), 11, 0x00);
        EXPECT_EQ(Bytes(h, 0, 31), head) << "socket " << s << " copy " << copy;
        EXPECT_TRUE(AllAre(h, 31, 2048, 0xFF));
        std::vector<u8> bitmap(2048, 0xFF);
        if (s == 1) {
          for (const auto& b : c.bitmap) bitmap[b.first] = b.second;
        }
        EXPECT_EQ(Bytes(copies[copy][1], 0, 2048), bitmap) << "socket " << s << " copy " << copy;
        for (u32 p = 0; p < 2; ++p) {
          const std::vector<u8>& page = copies[copy][p];
          EXPECT_TRUE(AllAre(page, 2064, kPageBytes, 0xFF));
          if (c.hw_ecc != 0) {
            EXPECT_TRUE(AllAre(page, 2048, 2064, 0xFF));
            continue;
          }
          // The codec's most-significant-first pair, stored low byte first.
          u8 codes[16];
          ecc::SgBbtCode(page.data(), codes, 2048);
          for (u32 k = 0; k < 8; ++k) {
            EXPECT_EQ(page[2048 + 2 * k], codes[2 * k + 1]) << "unit " << k;
            EXPECT_EQ(page[2048 + 2 * k + 1], codes[2 * k]) << "unit " << k;
          }
        }
      }
      // The copies differ only at header byte 8 and in the header's codes.
      EXPECT_EQ(copies[0][1], copies[1][1]);
      std::vector<u8> h0 = copies[0][0], h1 = copies[1][0];
      h1[8] = 0;
      EXPECT_EQ(Bytes(h0, 0, 2048), Bytes(h1, 0, 2048));
      if (c.hw_ecc == 0) {
        EXPECT_NE(Bytes(copies[0][0], 2048, 16), Bytes(copies[1][0], 2048, 16));
      }
    }
  }
}

TEST_F(SgBbtTest, TableBlocksGiveTheImageFromPage2) {
  BBMgr_SG_BBT* m = MakeSg();
  std::vector<u32> bad[4];
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry(), 1022, 2);
  for (u32 blk : {1022u, 1023u}) {
    const Delivered d = PageData(m, w, blk, 2);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    EXPECT_EQ(d.data[0], w.At(blk, 2));
  }
  const Delivered d = PageData(m, w, 1023, 0);
  EXPECT_NE(d.data[0], d.data[1]);
}

// ---- the layout ----

TEST_F(SgBbtTest, SkipLayoutWithUnmappedGap) {
  BBMgr_SG_BBT* m = MakeSg();
  std::vector<u32> bad[4] = {{}, {3, 5, 17}, {}, {0x3FF}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const u32 expect[][3] = {{2, 2, 2}, {3, 4, 3}, {4, 6, 4}, {15, 18, 15}, {1003, 1006, 1003}};
  for (const auto& e : expect) {
    const Placed p = Translate(m, e[0]);
    EXPECT_EQ(p.phys[0], e[2]) << e[0];
    EXPECT_EQ(p.phys[1], e[1]) << e[0];
    EXPECT_EQ(p.phys[3], e[2]) << e[0];
  }
  for (u32 l : {1004u, 1021u}) EXPECT_EQ(Translate(m, l).phys[0], 0xFFFFFFFFu) << l;
  EXPECT_EQ(Translate(m, 1023).phys[3], 1022u);
  EXPECT_EQ(Translate(m, 1022).phys[3], 1021u);
  EXPECT_TRUE(Fails().empty());
  EXPECT_TRUE(Translate(m, 1024).error.raised);
}

TEST_F(SgBbtTest, ImageReachingATableBlockFailsTheSocketAlone) {
  BBMgr_SG_BBT* m = MakeSg();
  // 19 bad blocks low on socket 2: logical 1003 lands on 1022, its BBT1.
  std::vector<u32> bad[4];
  for (u32 b = 100; b < 119; ++b) bad[2].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 1003).phys[2], 1022u);
  EXPECT_TRUE(Logged("Image data and BB-table share block 1022 on SKT 2 \n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, 6);
  EXPECT_EQ(f[0].mask, 0x04);
  EXPECT_EQ(f[0].addr, 0u);
  EXPECT_EQ(f[0].value, 1);

  // With 18 the image ends on 1021, below both tables.
  Stop();
  m = MakeSg();
  bad[2].pop_back();
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
}

TEST_F(SgBbtTest, NoSocketLeftEndsTheScan) {
  Config().job_sockets = 0x04;
  BBMgr_SG_BBT* m = MakeSg();
  std::vector<u32> bad[4];
  for (u32 b = 100; b < 119; ++b) bad[2].push_back(b);
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
}

}  // namespace
}  // namespace bbmtest
