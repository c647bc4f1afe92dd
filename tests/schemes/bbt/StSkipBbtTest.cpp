// ST Skip Bad Blocks (0x11D) on the rig: the table blocks and their pages,
// the signature pages, the top-block failure, image data reaching a table
// block, the geometry refusal and the read-back with mixed devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_ST_SKIP_BBT.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_ST_SKIP_BBT) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Bytes;

const u32 kSt = 0x11D;
const u32 kL1 = 1024 - 20, kL2 = kL1 + 1;

class StTest : public BbmTest {
 protected:
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  BadBlockMgr* Powered(const std::vector<u32>& bad0) {
    BadBlockMgr* m = Make(kSt);
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    return m;
  }
  std::vector<u8> Page(BadBlockMgr* m, u32 blk, u32 page) {
    Window w(Geometry(), kL1, 2);
    Delivered got = PageData(m, w, blk, page);
    if (got.data[0] == nullptr) return {};
    return std::vector<u8>(got.data[0], got.data[0] + 2112);
  }
};

struct PlaceCase {
  const char* name;
  std::vector<u32> bad;
  u32 main, mirror;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class StPlaceTest : public StTest, public ::testing::WithParamInterface<PlaceCase> {};

// The table page is the bitmap in the library's BCH layout.
TEST_P(StPlaceTest, TablesInTheTwoHighestGoodBlocks) {
  const PlaceCase& c = GetParam();
  BadBlockMgr* m = Powered(c.bad);
  EXPECT_EQ(Translate(m, kL2).phys[0], c.main);
  EXPECT_EQ(Translate(m, kL1).phys[0], c.mirror);
  EXPECT_EQ(Translate(m, kL2).phys[1], 1023u);
  std::vector<u8> want(2112, 0xFF);
  for (u32 b : c.bad) want[b / 4] &= (u8) ~(3u << (2 * (b % 4)));
  ASSERT_TRUE(ecc::StPageCode(want.data(), want.size(), 2048));
  EXPECT_EQ(Page(m, kL2, 0), want);
  EXPECT_TRUE(Page(m, kL2, 1).empty()) << "pages between stay unprogrammed";
}

INSTANTIATE_TEST_SUITE_P(Cases, StPlaceTest,
                         ::testing::Values(PlaceCase{"NoBadBlock", {}, 1023, 1022},
                                           PlaceCase{"LastBad", {7, 1023}, 1022, 1021},
                                           PlaceCase{"TwoBelowLastBad", {1021, 1022}, 1023, 1020}),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

TEST_F(StTest, SignaturePages) {
  BadBlockMgr* m = Powered({});
  for (u32 blk : {kL2, kL1}) {
    SCOPED_TRACE(blk);
    const std::vector<u8> page = Page(m, blk, 63);
    ASSERT_EQ(page.size(), 2112u);
    std::vector<u8> want(2112, 0xFF);
    const std::vector<u8> sig = blk == kL2 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
    std::copy(sig.begin(), sig.end(), want.begin());
    want[4] = 0x01;
    std::fill(want.begin() + 8, want.begin() + 16, 0x10);
    std::fill(want.begin() + 16, want.begin() + 20, 0x20);
    const std::string text = "STMicroelectronics U-Boot (stm24_0120)";
    std::copy(text.begin(), text.end(), want.begin() + 20);
    want[58] = 0x00;
    const std::vector<u8> a = {0x00, 0x72, 0xDB, 0x19, 0x57, 0xC4, 0x5A, 0xEA, 0x2C, 0x4A, 0x2D, 0x64, 0xF0, 0x28, 0xFA, 0xB5,
                               0x1E, 0x24, 0x90, 0xB6, 0x57, 0x51, 0xF8, 0xDF, 0x42, 0x90, 0x1A, 0xBB, 0x5D, 0x55, 0xAB, 0x59};
    const std::vector<u8> b = {0x71, 0xDF, 0x01, 0x22, 0xB0, 0xE5, 0x80, 0x95, 0x65, 0x7B, 0x4A, 0x5A, 0xA8, 0x9D, 0x02, 0x53,
                               0xDD, 0x5A, 0xAF, 0x70, 0xC3, 0xA5, 0x35, 0x3D, 0x76, 0x12, 0x17, 0x07, 0x28, 0x04, 0xCD, 0x05};
    const std::vector<u8> c = {0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2, 0x8E, 0x2A, 0x3E, 0xE1, 0xBA,
                               0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65, 0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x30};
    const std::vector<u8>& first = blk == kL2 ? a : b;
    std::copy(first.begin(), first.end(), want.begin() + 1024);
    std::copy(c.begin(), c.end(), want.begin() + 2080);
    EXPECT_EQ(page, want);
  }
}

TEST_F(StTest, ThreeBadTopBlocksFailTheSocket) {
  Powered({1020, 1021, 1023});
  EXPECT_TRUE(Logged("Can't find the block for bad block table in the last 4 blocks on SKT 4. \n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, 6);
  EXPECT_EQ(f[0].mask, 0x01);
}

// 19 bad blocks below: logical 1003 reaches 1022, the mirror's block.
TEST_F(StTest, ImageDataOnATableBlockFailsTheSocket) {
  std::vector<u32> bad;
  for (u32 b = 1; b < 20; ++b) bad.push_back(b);
  Powered(bad);
  EXPECT_TRUE(Logged("Image data and BB-table share block 1022 on SKT 4 \n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x01);
}

TEST_F(StTest, OtherGeometriesRefused) {
  Raised r;
  MakeCaught(kSt, Geometry::With(1024, 32, 512, 16, 8, 20), &r);
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "ST BB-table needs 2048+64 byte pages and at most 8192 blocks");
}

class StReadTest : public StTest {
 protected:
  // The eight pages: socket s's table (page 0) and signature (page 63) of
  // the top block.
  int Walk(BadBlockMgr* m, const std::vector<std::vector<u8>>& table, const std::vector<std::vector<u8>>& sig,
           std::vector<u8>& info) {
    m->BB_InitialHandleBBMark();
    for (int i = 0; i < 8; ++i) {
      int blk = 0, page = 0;
      EXPECT_EQ(m->BB_TableQueryPage(i, blk, page), 1);
      EXPECT_EQ(blk, (int)m->m_dev_blocks - 1 - i / 2);
      EXPECT_EQ(page, i % 2 ? 63 : 0);
      std::vector<std::vector<u16>> v(4);
      u16* data[4];
      for (u32 s = 0; s < 4; ++s) {
        const std::vector<u8>* p = nullptr;
        if (i == 0 && s < table.size() && !table[s].empty()) p = &table[s];
        if (i == 1 && s < sig.size() && !sig[s].empty()) p = &sig[s];
        v[s] = p ? std::vector<u16>(p->begin(), p->end()) : std::vector<u16>(2112, 0xFF);
        data[s] = v[s].data();
      }
      EXPECT_EQ(m->BB_TableAnalyzeResult(i, data), 1);
    }
    info.assign(m->m_dev_blocks, 0xEE);
    return m->BB_GetBadBlockInfo(info.data());
  }
  static std::set<u32> BadOn(const std::vector<u8>& info, u32 s) {
    std::set<u32> v;
    for (u32 b = 0; b < info.size(); ++b)
      if (info[b] != 0xEE && (info[b] & (1u << s))) v.insert(b);
    return v;
  }
};

// Worn pairs count as bad; table byte 1024 and up lie behind the first
// kilobyte's parity.
TEST_F(StReadTest, TablesReadBackAndMixedDevicesFail) {
  SetActive(0x3);
  Config().map_blocks = 8192;
  BadBlockMgr* m = Make(kSt, Geometry::With(8192, 64, 2048, 64, 8, 20));
  std::vector<u8> t0(2112, 0xFF), t1(2112, 0xFF);
  t0[1] = 0xF3;         // block 5
  t0[2] = 0x9F;         // blocks 10 (01) and 11 (10)
  t0[1024 + 32] = 0xFC;  // block 4096
  std::vector<u8> sig(2112, 0xFF);
  const std::vector<u8> head = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  std::copy(head.begin(), head.end(), sig.begin());
  std::vector<u8> info;
  EXPECT_EQ(Walk(m, {t0, t1}, {sig, sig}, info), 1);
  EXPECT_EQ(BadOn(info, 0), (std::set<u32>{5, 10, 11, 4096}));
  EXPECT_TRUE(BadOn(info, 1).empty());
  EXPECT_TRUE(Fails().empty());

  EXPECT_EQ(Walk(m, {t0, t1}, {sig, {}}, info), 0) << "socket 1 is new";
  EXPECT_TRUE(Logged("BYTE 1 will to disable re-program ones\n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, 3);
  EXPECT_EQ(f[0].mask, 0x01);
}

// A 16-bit bus: the written pages are pair-swapped, and the read-back
// takes the engine's words (one value per word, the device's first byte
// high) without swapping back, so its own signature is not recognised: the
// device counts as new and the factory marks decide.
TEST_F(StReadTest, SixteenBitPagesAreNotFoundAgain) {
  SetActive(0x1);
  Geometry g = Geometry::Wide16();
  BadBlockMgr* m = Make(kSt, g);
  const std::vector<u32> bad[4] = {{5, 9}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(g, kL1, 2);
  const Delivered t = PageData(m, w, kL2, 0), sg = PageData(m, w, kL2, 63);
  auto values = [](const u8* p) {
    std::vector<u16> v;
    for (u32 i = 0; i < 2112; i += 2) v.push_back((u16)(p[i] << 8 | p[i + 1]));
    return v;
  };
  std::vector<u16> tv = values(t.data[0]), sv = values(sg.data[0]), ff(1056, 0xFFFF);
  m->BB_InitialHandleBBMark();
  for (int i = 0; i < 8; ++i) {
    u16* data[4] = {i == 0 ? tv.data() : i == 1 ? sv.data() : ff.data(), ff.data(), ff.data(), ff.data()};
    m->BB_TableAnalyzeResult(i, data);
  }
  std::vector<u8> info(1024, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_EQ(sg.data[0][0], 0x62) << "the signature as the device holds it";
}

}  // namespace
}  // namespace bbmtest
