// The FlashFX 3.3 and Tera bad-block header schemes on the rig: the header
// bytes with their slots and CRC, the header blocks and replacements at the
// edges of the reserved area, the spare tag and codes of the Tera and
// BCM5892 header pages, and the settings they refuse.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ecc/crc.h"
#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_Datalight_FlashFX_Tera.h"
#include "schemes/reserved/BBMgr_Datalight_v33.h"
#include "schemes/reserved/BBMgr_Datalight_v33_BCM5892.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reserved/FfxOracle.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgrDatalight_v33) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgrDatalight_v33_BCM5892) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Datalight_FlashFX_Tera) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kV33 = 0xCE, kBcm = 0xD0, kTera = 0x107;

class HeaderRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 8192;
  }
  BadBlockMgr* MakeId(u32 id, const std::vector<std::pair<const char*, u32>>& settings,
                      const Geometry& g = Geometry::ThisBuild(), Raised* r = nullptr) {
    Set("Bad block handling type", id);
    for (const auto& st : settings) Set(st.first, st.second);
    return MakeCaught(id, g, r);
  }
  // Page page of logical blk as delivered for socket s (the shared buffer
  // for a shared page), over an image whose pages of blk are 0x5A.
  std::vector<u8> Delivered_(BadBlockMgr* m, const Geometry& g, u32 blk, u32 page, int s) {
    Window w(g, blk, 1);
    for (u32 p = 0; p < g.pages; ++p) w.Fill(blk, p, 0x5A);
    const Delivered d = PageData(m, w, blk, page);
    const u8* p = d.data[d.mode == BadBlockMgr::DATA_MODE_PER_SOCKET ? s : 0];
    return std::vector<u8>(p, p + m->m_page_sz_bytes);
  }
  size_t Lines(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l == line;
    return n;
  }
};

// The header as the target reads it: B = 1024, R reserved slots, 64 pages of
// 2048 bytes, the other header block next, the slots given, the CRC over the
// L bytes with its field zero.
std::vector<u8> Header(u32 r, u32 serial, u32 next, const std::map<u32, u32>& slots) {
  const u32 len = 48 + 4 * r;
  std::vector<u8> h(len, 0xFF);
  const auto le32 = [&](u32 at, u32 v) {
    for (u32 i = 0; i < 4; ++i) h[at + i] = (u8)(v >> (8 * i));
  };
  const char sig[] = "dBBM5.00";
  for (u32 i = 0; i < 8; ++i) h[i] = (u8)sig[i];
  le32(8, serial);
  le32(12, 12);
  le32(16, 0x000B0040);
  le32(20, r);
  le32(24, 1024 - r);
  le32(28, r);
  le32(32, 1);
  le32(36, next);
  le32(40, 0);
  le32(44, 0);
  for (const auto& sl : slots) le32(44 + 4 * sl.first, sl.second);
  le32(44, ecc::Crc32(h.data(), len));
  return h;
}

// The header's main area over an image page of 0x5A.
std::vector<u8> HeaderPage(const std::vector<u8>& header) {
  std::vector<u8> p(2048 + 64, 0x5A);
  std::fill(p.begin(), p.begin() + 2048, 0xFF);
  std::copy(header.begin(), header.end(), p.begin());
  return p;
}

// 3.3: the header goes to the lower of the two top good blocks and names
// the upper; a bad block below the reserved area takes the next good block
// below them, one inside stands for itself; the serial number is in the
// header and its CRC.
TEST_F(HeaderRig, V33HeaderSlotsAndReplacements) {
  BadBlockMgr* m = MakeId(kV33, {{"Serial Number", 0x12345678}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_blk_bad_max, 24u);
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 1022));
  for (u32 b : {1000u, 1021u, 1023u}) EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b));
  EXPECT_EQ(Lines("Please note the blocks from #1000 to #1023 of data file will be truncated as "
                  "this is bad block reserved area!\n"),
            1u);
  const std::vector<u32> bad[4] = {{}, {100}, {1023}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  const std::vector<u8> want[3] = {
      Header(26, 0x12345678, 1023, {{1, 0x100003FF}, {2, 0x100003FE}}),
      Header(26, 0x12345678, 1023, {{1, 0x100003FF}, {2, 0x100003FE}, {3, 100}}),
      Header(26, 0x12345678, 1022, {{1, 1023}, {2, 0x100003FE}, {3, 0x100003FD}}),
  };
  for (int s = 0; s < 3; ++s)
    EXPECT_EQ(Delivered_(m, Geometry::ThisBuild(), 1022, 0, s), HeaderPage(want[s])) << s;
  const std::vector<u8> image(2048 + 64, 0x5A);
  EXPECT_EQ(Delivered_(m, Geometry::ThisBuild(), 1022, 1, 0), image);
  const Placed h = Translate(m, 1022);
  EXPECT_EQ(std::vector<u32>(h.phys, h.phys + 4), (std::vector<u32>{1022, 1022, 1021, 1022}));
  const Placed p = Translate(m, 100);
  EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{100, 1021, 100, 100}));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// A socket without a first or second header block in the reserved area, or
// whose replacements would pass the header's last slot, fails alone.
TEST_F(HeaderRig, V33RefusesSocketsTheReserveCannotServe) {
  BadBlockMgr* m = MakeId(kV33, {});
  ASSERT_NE(m, nullptr);
  std::vector<u32> bad[4];
  for (u32 b = 1001; b < 1024; ++b) bad[0].push_back(b);
  bad[1].push_back(1000);
  for (u32 b = 1002; b < 1024; ++b) bad[1].push_back(b);
  for (u32 b = 0; b < 21; ++b) bad[2].push_back(100 + b);
  bad[2].push_back(998);
  bad[2].push_back(999);
  const Raised r = Catch([&] { EXPECT_EQ(PowerUpSeries(m, bad), 0); });
  EXPECT_FALSE(r.raised) << r.text;
  ASSERT_EQ(Fails().size(), 3u);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(Fails()[s].mask, 1 << s);
  EXPECT_EQ(Lines("FAILED to found m_HeaderPhyBlockNext at dut0"), 1u);
  EXPECT_EQ(Lines("FAILED to found m_HeaderPhyBlock at dut1"), 1u);
  EXPECT_EQ(Lines("FAILED to found replacement of block 999 at dut2"), 1u);
  // Socket 2's 998 took the last slot's block, 1000.
  EXPECT_EQ(Translate(m, 998).phys[2], 1000u);
  EXPECT_EQ(Delete(m), 0u);
}

// Tera: 20 per 1024 reserved, the header in the last image block and in the
// highest good block; its pages carry the tag, the two C2 bytes and the
// sector codes from "ECC store from", on 2048- and 512-byte pages.
TEST_F(HeaderRig, TeraHeaderPageSpare) {
  struct Case {
    Geometry g;
    std::vector<u8> tag;  // spare 0..5
    u32 mark;             // the first C2 byte
  };
  const Case cases[] = {
      {Geometry::ThisBuild(), {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 44},
      {Geometry::With(1024, 32, 512, 16, 8, 20), {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 11},
  };
  for (const Case& c : cases) {
    const u32 main = c.g.main_words, spare = c.g.spare_words;
    BadBlockMgr* m = MakeId(kTera, {{"ECC store from", 8}}, c.g);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_blk_bad_max, 20u);
    const std::vector<u32> bad[4] = {};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_EQ(Translate(m, 1023).phys[0], 1023u);
    const std::vector<u8> got = Delivered_(m, c.g, 1023, 0, 0);
    std::vector<u8> want(main + spare, 0x5A);
    std::fill(want.begin(), want.begin() + main, 0xFF);
    const std::vector<u8> h = Header(22, 0, 1022, {{1, 0x100003FF}, {2, 0x100003FE}});
    if (main == 2048) {
      EXPECT_EQ(h.size(), 136u);
      std::copy(h.begin(), h.end(), want.begin());
    }
    std::copy(c.tag.begin(), c.tag.end(), want.begin() + main);
    want[main + c.mark] = want[main + c.mark + 1] = 0xC2;
    // The codes of the sectors as delivered (the main area is compared
    // below on 2048-byte pages).
    for (u32 k = 0; k < main / 512; ++k) {
      const u32 code = ~ecc::SplitCode(got.data() + 512 * k, 512);
      for (u32 i = 0; i < 3; ++i) want[main + 8 + 3 * k + i] = (u8)(code >> (8 * i));
    }
    if (main == 2048) {
      EXPECT_EQ(got, want);
    } else {
      // The 512-byte header has other fields; its spare is what is checked.
      EXPECT_EQ(std::vector<u8>(got.begin() + main, got.end()),
                std::vector<u8>(want.begin() + main, want.end()));
    }
    if (main == 2048) {
      for (u32 b : {1004u, 1022u}) EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
    }
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// Tera on a 16-bit bus: the header bytes, exchanged once when built and
// again with the whole page, reach the buffer in natural order; the tag, the
// codes (over the main area as composed) and the image bytes are exchanged
// once.
TEST_F(HeaderRig, TeraWideBusRecordsTheDoubleExchange) {
  const Geometry g = Geometry::Wide16();
  BadBlockMgr* m = MakeId(kTera, {{"ECC store from", 8}}, g);
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<u8> h = Header(22, 0, 1022, {{1, 0x100003FF}, {2, 0x100003FE}});
  std::vector<u8> composed(2048 + 64, 0x5A);
  std::fill(composed.begin(), composed.begin() + 2048, 0xFF);
  const std::vector<u8> hx = ffxtest::PairExchanged(h, h.size());
  std::copy(hx.begin(), hx.end(), composed.begin());
  const std::vector<u8> tag = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
  std::copy(tag.begin(), tag.end(), composed.begin() + 2048);
  composed[2048 + 44] = composed[2048 + 45] = 0xC2;
  for (u32 k = 0; k < 4; ++k) {
    const u32 code = ~ecc::SplitCode(composed.data() + 512 * k, 512);
    for (u32 i = 0; i < 3; ++i) composed[2048 + 8 + 3 * k + i] = (u8)(code >> (8 * i));
  }
  const std::vector<u8> want = ffxtest::PairExchanged(composed, composed.size());
  const std::vector<u8> got = Delivered_(m, g, 1023, 0, 0);
  EXPECT_EQ(got, want);
  EXPECT_EQ(std::vector<u8>(got.begin(), got.begin() + 8), std::vector<u8>(h.begin(), h.begin() + 8));
  EXPECT_EQ(Delete(m), 0u);
}

// BCM5892 on 2048-byte pages: the tag at spare 1..5, the sector codes from
// 32, the tag's code after them; spare bytes not written are the image's.
TEST_F(HeaderRig, Bcm5892HeaderPageSpare) {
  BadBlockMgr* m = MakeId(kBcm, {});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Lines("ECC result store from #32 byte of spare area, 0 based.\n"), 1u);
  const std::vector<u32> bad[4] = {};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  std::vector<u8> want = HeaderPage(Header(26, 0, 1023, {{1, 0x100003FF}, {2, 0x100003FE}}));
  const std::vector<u8> tag = {0x0F, 0x42, 0x64, 0xD9, 0x12};
  std::copy(tag.begin(), tag.end(), want.begin() + 2048 + 1);
  for (u32 k = 0; k < 4; ++k) {
    const u32 code = ~ecc::SplitCode(want.data() + 512 * k, 512);
    for (u32 i = 0; i < 3; ++i) want[2048 + 32 + 3 * k + i] = (u8)(code >> (8 * i));
  }
  std::vector<u8> block(512, 0xFF);
  std::copy(want.begin() + 2048, want.begin() + 2048 + 32, block.begin());
  const u32 t = ~ecc::SplitCode(block.data(), 512);
  want[2048 + 44] = (u8)t;
  want[2048 + 45] = (u8)((((t >> 8) & 0xFF) >> 4) + (((t >> 16) & 0xFF) << 4));
  EXPECT_EQ(Delivered_(m, Geometry::ThisBuild(), 1022, 0, 0), want);
  EXPECT_EQ(Delete(m), 0u);
}

// "ECC store from" leaves room for the codes and the tag's two bytes: 50 is
// taken on a 2048 + 64 page, 51 is reported; a 512-byte page starts at 8.
TEST_F(HeaderRig, Bcm5892EccStoreFrom) {
  const struct {
    Geometry g;
    int value;  // -1: not set
    const char* line;
    bool warned;
  } cases[] = {
      {Geometry::ThisBuild(), 50, "ECC result store from #50 byte of spare area, 0 based.\n", false},
      {Geometry::ThisBuild(), 51, "ECC result store from #32 byte of spare area, 0 based.\n", true},
      {Geometry::With(1024, 32, 512, 16, 8, 20), -1,
       "ECC result store from #8 byte of spare area, 0 based.\n", false},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<const char*, u32>> settings;
    if (c.value >= 0) settings.push_back({"ECC store from", (u32)c.value});
    BadBlockMgr* m = MakeId(kBcm, settings, c.g);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Lines(c.line), 1u) << c.line;
    EXPECT_EQ(Lines("WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n"),
              c.warned ? 1u : 0u);
    EXPECT_EQ(Delete(m), 0u);
    Stop();
  }
}

// Settings and sizes the header schemes refuse in Initialize; the pool and
// the host stay clean.
TEST_F(HeaderRig, RefusalsInInitialize) {
  const struct {
    u32 id;
    Geometry g;
    std::vector<std::pair<const char*, u32>> settings;
    u32 code;
    const char* text;
  } cases[] = {
      {kTera, Geometry::ThisBuild(), {}, 545, "<<ECC store from>> missed, check Database !!!"},
      {kTera, Geometry::ThisBuild(), {{"ECC store from", 53}}, 553,
       "Parameter out of range: ECC store from"},
      {kTera, Geometry::With(1024, 64, 4096, 128, 8, 20), {{"ECC store from", 8}}, 545, ""},
      {kBcm, Geometry::With(1024, 64, 4096, 128, 8, 20), {}, 553,
       "Page size note supported yet!\n"},
      {kV33, Geometry::ThisBuild(), {{"BB: max allowed", 1023}}, 553,
       "Parameter out of range: BB: max allowed"},
  };
  for (const auto& c : cases) {
    Raised r;
    BadBlockMgr* m = MakeId(c.id, c.settings, c.g, &r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.code, c.code) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
