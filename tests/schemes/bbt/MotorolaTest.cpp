// Motorola NAND (0xAE) on the rig: replacements from the reserve, the five
// table blocks on the five highest good blocks, the job-map edits of the
// scan, the table and map pages with their unit codes and markers on 8- and
// 16-bit buses, the blocks above the tables of a short image, and the
// errors of Initialize and the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_Motorola_NAND.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Motorola_NAND) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kMoto = 0xAE;
const char* const kMarkers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};

// A served table page: the main bytes, the spare FF with the Hamming code of
// each 512-byte unit at spare 40 + 3u (16-bit bus: the code bytes' pairs
// swapped), and on page 0 spare byte 1 = 00 and the marker in the last four
// bytes.
std::vector<u8> TablePage(const Geometry& g, const std::vector<u8>& main, const char* marker) {
  const u32 m = g.main_words * g.WordBytes();
  std::vector<u8> page(g.PageBytes(), 0xFF);
  std::copy(main.begin(), main.end(), page.begin());
  for (u32 u = 0; u < m / 512; ++u)
    EXPECT_TRUE(ecc::MotorolaCode512(&page[512 * u], &page[m + 40 + 3 * u], g.WordBytes()));
  if (g.bus_width == 16)
    for (u32 i = 0; i + 1 < 3 * (m / 512); i += 2) std::swap(page[m + 40 + i], page[m + 41 + i]);
  if (marker != nullptr) {
    page[m + 1] = 0x00;
    std::copy(marker, marker + 4, page.end() - 4);
  }
  return page;
}

class MotoTest : public BbmTest {
 protected:
  BadBlockMgr* Powered(const Geometry& g, const std::vector<u32> (&bad)[4]) {
    BadBlockMgr* m = Make(kMoto, g);
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    return m;
  }
  // Socket s's page of (blk, page), or empty when the scheme gave none.
  std::vector<u8> Served(BadBlockMgr* m, const Geometry& g, u32 blk, u32 page, u32 s) {
    Window w(g, blk, 1);
    Delivered got = PageData(m, w, blk, page);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (got.data[s] == nullptr) return {};
    return std::vector<u8>(got.data[s], got.data[s] + g.PageBytes());
  }
  Raised MakeError(const Geometry& g) {
    Raised r;
    MakeCaught(kMoto, g, &r);
    return r;
  }
};

// Socket 0: bad 10 and 999 (the reserve's first block); socket 1: bad 1021
// among the top blocks; socket 3: two blocks below the reserve.
TEST_F(MotoTest, ReplacementsAndTableBlocks) {
  const std::vector<u32> bad[4] = {{10, 999}, {1021}, {}, {5, 17}};
  BadBlockMgr* m = Powered(Geometry(), bad);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1004u);

  const struct {
    u32 logical;
    u32 phys[4];
  } cases[] = {
      {10, {1000, 10, 10, 10}},  // 999 is bad on socket 0: the next good block
      {5, {5, 5, 5, 999}},
      {17, {17, 17, 17, 1000}},
      {998, {998, 998, 998, 998}},
      {999, {1023, 1023, 1023, 1023}},  // NFI
      {1000, {1022, 1022, 1022, 1022}},  // BBT0
      {1001, {1021, 1020, 1021, 1021}},  // BBT1
      {1002, {1020, 1019, 1020, 1020}},  // BBM0
      {1003, {1019, 1018, 1019, 1019}},  // BBM1
  };
  for (const auto& c : cases) {
    const Placed p = Translate(m, c.logical);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], c.phys[s]) << c.logical << " socket " << s;
  }
  // The list entry of a replaced block holds its replacement; 999 has none.
  EXPECT_EQ(m->m_bad_list_p[0][0].aux, 1000u);
  EXPECT_EQ(m->m_bad_list_p[0][1].aux, BBMgr_Motorola_NAND::kNone);

  sim::Host& h = host();
  for (u32 b = 999; b < 1004; ++b) EXPECT_TRUE(h.BlockFlagGet(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b = 1004; b < 1024; ++b) {
    EXPECT_TRUE(h.BlockFlagGet(BLOCK_MAP_ERASE, b)) << b;
    EXPECT_FALSE(h.BlockFlagGet(BLOCK_MAP_PROGRAM, b)) << b;
  }
  ASSERT_FALSE(FlagCalls().empty());
  EXPECT_TRUE(FlagCalls().back().apply);
}

// Socket 0 of the case above: the table pages and the map pages, page by
// page; the other sockets carry their own lists.
TEST_F(MotoTest, TableAndMapPages) {
  const Geometry g;
  const std::vector<u32> bad[4] = {{10, 999}, {}, {}, {}};
  BadBlockMgr* m = Powered(g, bad);

  std::vector<u8> bbt(2048, 0xFF);
  bbt[2] = 0xCF;    // block 10
  bbt[249] = 0x3F;  // block 999
  std::vector<u8> bbm(2048, 0xFF);
  bbm[20] = 0x01;  // block 10: reserve index 1, low byte first
  bbm[21] = 0x00;
  const std::vector<u8> ff(2048, 0xFF);
  const std::vector<u8> blank(g.PageBytes(), 0xFF);

  for (u32 t = 0; t < 5; ++t) {
    SCOPED_TRACE(kMarkers[t]);
    const bool map = t >= 3;
    const u32 blk = 999 + t;
    EXPECT_EQ(Served(m, g, blk, 0, 0), TablePage(g, map ? bbm : bbt, kMarkers[t]));
    EXPECT_EQ(Served(m, g, blk, 0, 1), TablePage(g, ff, kMarkers[t])) << "socket 1's own table";
    // One table page, two map pages; the pages after them are blank.
    EXPECT_EQ(Served(m, g, blk, 1, 0), map ? TablePage(g, ff, nullptr) : blank);
    EXPECT_EQ(Served(m, g, blk, 2, 0), blank);
    EXPECT_EQ(Served(m, g, blk, 63, 0), blank);
  }
  // A second serve of page 0 after another table's gives the same bytes.
  EXPECT_EQ(Served(m, g, 1000, 0, 0), TablePage(g, bbt, "bB0t"));

  // Image blocks come from the image, one buffer for all.
  Window w(g, 10, 1);
  Delivered got = PageData(m, w, 10, 3);
  EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(got.data[0], w.At(10, 3));
}

// 16 bits, 1024 + 32 words: block 5 clears bits 10 and 11 of bus word 0,
// a map entry is one bus word high byte first, and the codes of units 0, 1
// and 2, 3 sit pair-swapped.
TEST_F(MotoTest, SixteenBitPages) {
  const Geometry g = Geometry::Wide16();
  const std::vector<u32> bad[4] = {{5, 10}, {}, {}, {}};
  BadBlockMgr* m = Powered(g, bad);
  std::vector<u8> bbt(2048, 0xFF);
  bbt[0] = 0xF3;  // word 0 = F3FF: block 5, bits 10 and 11
  bbt[3] = 0xCF;  // word 1 = FFCF: block 10, bits 4 and 5
  std::vector<u8> bbm(2048, 0xFF);
  bbm[10] = 0x00;  // block 5: index 0
  bbm[11] = 0x00;
  bbm[20] = 0x00;  // block 10: index 1
  bbm[21] = 0x01;
  EXPECT_EQ(Served(m, g, 1000, 0, 0), TablePage(g, bbt, "bB0t"));
  EXPECT_EQ(Served(m, g, 1002, 0, 0), TablePage(g, bbm, "bB0m"));

  // The swap written out for unit 0 and 1.
  const std::vector<u8> page = Served(m, g, 1000, 0, 0);
  u8 c0[3], c1[3];
  ecc::MotorolaCode512(&page[0], c0, 2);
  ecc::MotorolaCode512(&page[512], c1, 2);
  const std::vector<u8> want = {c0[1], c0[0], c1[0], c0[2], c1[2], c1[1]};
  EXPECT_EQ(std::vector<u8>(page.begin() + 2048 + 40, page.begin() + 2048 + 46), want);
}

// A short image: the tables sit right below the image's end, the blocks
// above them leave the program map and translate to themselves.
TEST_F(MotoTest, ShortImageLeavesTheBlocksAboveTheTables) {
  Geometry g;
  g.img_blocks = 1000;
  const std::vector<u32> bad[4] = {{}, {990}, {}, {}};
  BadBlockMgr* m = Powered(g, bad);
  EXPECT_EQ(m->NumBlocksProgGet(), 1000u);
  sim::Host& h = host();
  for (u32 b = 975; b < 980; ++b) EXPECT_TRUE(h.BlockFlagGet(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b = 980; b < 1000; ++b) EXPECT_FALSE(h.BlockFlagGet(BLOCK_MAP_PROGRAM, b)) << b;
  const Placed p = Translate(m, 990);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], 990u) << s;
  EXPECT_EQ(Translate(m, 975).phys[0], 1023u);  // NFI
  EXPECT_EQ(Translate(m, 979).phys[0], 1019u);  // BBM1
}

// 16 bits, 1000 blocks of 512 + 32 words: 2D / M rounds down to one map
// page, but the entries take two. The last block below the reserve (974)
// has its entry on page 1 at byte 924.
TEST_F(MotoTest, MapBufferHoldsEveryEntry) {
  const Geometry g = Geometry::With(1000, 64, 512, 32, 16, 20);
  const std::vector<u32> bad[4] = {{974}, {}, {}, {}};
  BadBlockMgr* m = Powered(g, bad);
  auto* moto = static_cast<BBMgr_Motorola_NAND*>(m);
  EXPECT_EQ(moto->m_dwBbmPages, 2u);
  EXPECT_EQ(Translate(m, 974).phys[0], 975u);
  std::vector<u8> bbm(1024, 0xFF);
  bbm[924] = 0x00;
  bbm[925] = 0x00;
  EXPECT_EQ(Served(m, g, 978, 1, 0), TablePage(g, bbm, nullptr));
  EXPECT_EQ(Served(m, g, 978, 2, 0), std::vector<u8>(g.PageBytes(), 0xFF));
}

TEST_F(MotoTest, ReplacementPastTheDeviceRaises) {
  BadBlockMgr* m = Make(kMoto);
  auto* moto = static_cast<BBMgr_Motorola_NAND*>(m);
  EXPECT_EQ(moto->FindReplacement(10, 24, 0), 1023u);
  const Raised r = Catch([&] { moto->FindReplacement(10, 25, 0); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: replacement<m_dev_blocks");
  EXPECT_EQ(r.file, kMotorolaNandFile);
}

struct ErrorCase {
  const char* name;
  Geometry g;
  std::vector<std::pair<std::string, u32>> settings;
  u32 code;
  const char* text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

Geometry Image(u32 blocks) {
  Geometry g;
  g.img_blocks = blocks;
  return g;
}

class MotoErrorTest : public MotoTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MotoErrorTest, InitializeRefuses) {
  const ErrorCase& c = GetParam();
  for (const auto& s : c.settings) Set(s.first, s.second);
  const Raised r = MakeError(c.g);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, kMotorolaNandFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotoErrorTest,
    ::testing::Values(
        ErrorCase{"ImageAboveDevice", Image(1025), {}, 553, "Image blks exceed device blks"},
        ErrorCase{"ImageBelowTheTables", Image(24), {}, 552, "Image too small for Motorola NAND tables"},
        ErrorCase{"SmallPageSpare", Geometry::With(1024, 32, 512, 16, 8, 20), {}, 552,
                  "Spare area too small for Motorola NAND tables"},
        ErrorCase{"Bus32", Geometry::With(1024, 64, 512, 16, 32, 20), {}, 553,
                  "device data width specified niether 16 nor 8!?"},
        ErrorCase{"MarkOffset63", Geometry(), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
                  553, "Invalid setting for \"Bad Block Marker Offset\""}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

TEST_F(MotoTest, LargeDeviceRaisesAtTheScan) {
  Config().map_blocks = 8193;
  BadBlockMgr* m = Make(kMoto, Geometry::With(8193, 2, 2048, 64, 8, 20));
  const std::vector<u32> bad[4];
  const Raised r = Catch([&] { PowerUpSeries(m, bad); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "BBM table is larger than one block");
}

// Each host allocation of Initialize refused in turn: the blank page, per
// socket the map and the table buffer, then the mark table.
TEST_F(MotoTest, EveryRefusedAllocationRaisesAndLeavesNothing) {
  std::vector<std::string> texts = {"Unable to allocate Blank Page memory"};
  for (int s = 0; s < 4; ++s) {
    texts.push_back("Unable to allocate BBM table memory");
    texts.push_back("Unable to allocate BBT table memory");
  }
  texts.push_back("Unable to allocate BB mark table memory");
  for (u32 n = 1; n <= texts.size() + 1; ++n) {
    SCOPED_TRACE(n);
    Config().alloc_fail_at = n;
    Stop();
    const int pool_before = PoolLive();
    BadBlockMgr* m = Construct(kMoto, Geometry());
    const Raised r = Catch([&] { m->Initialize(); });
    if (n > texts.size()) {
      EXPECT_FALSE(r.raised);
    } else {
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, texts[n - 1]);
      EXPECT_EQ(r.file, kMotorolaNandFile);
    }
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), pool_before);
  }
  Config().alloc_fail_at = 0;
  Stop();
}

// The mark table: spare byte 0 checked, the optional mark at its offset,
// the end code last.
TEST_F(MotoTest, MarkTable) {
  Set("Special BB Mark Valid", 1);
  Set("Bad Block Marker Offset", 62);
  BadBlockMgr* m = Make(kMoto);
  ASSERT_TRUE(m->HasSpecialBBmark());
  const u16* t = m->GetSpecialBBmark();
  std::vector<u16> want(64, 0);
  want[0] = want[62] = 3;
  want[63] = 15;
  EXPECT_EQ(std::vector<u16>(t, t + 64), want);
}

}  // namespace
}  // namespace bbmtest
