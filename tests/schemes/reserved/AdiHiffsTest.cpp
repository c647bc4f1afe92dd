// The ADI HiFFS scheme (0xA3) on the rig: its settings and refusals, the
// job maps, the boot maps, the map blocks and the replacements counted down
// from the device end, and the map pages with their spare codes, on one and
// on two pages per copy, on an 8-bit and a 16-bit bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_HiFFS_ADI.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"

namespace bbmtest {
namespace {

// Builds the scheme through the rig, powers it up with chosen bad blocks per socket, and compares
// its translations and delivered pages with values worked out here. AdiRig makes the manager and
// reads results back. Slots lays out the expected table and MapPage wraps it into a full page with
// checksum and spare codes, so a page test is one comparison of bytes. Each test follows the same
// order: settings, creation, PowerUpSeries with the bad lists, then translation or page requests,
// then Delete. The tests that create several managers call Stop between them.
static_assert(sizeof(BBMgr_ADI_HiFFS) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kAdi = 0xA3;
const char kFile[] = "..\\BBMgr_HiFFS_ADI.cpp";
// Serves two purposes: the filler for page slots past the end of the table, and the translation
// result expected where a logical block has no physical one.
const u32 kFF = 0xFFFFFFFFu;

void Le32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}
u32 Le32(const u8* p) {
  return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

// The expected map page in natural byte order: the sector of the 120 slots
// given, then the spare codes of the library over the expected bytes.
std::vector<u8> MapPage(const Geometry& g, const std::vector<u32>& slots, u32 seq, u32 page,
                        u32 sum = 0) {
  // Bytes that nothing below writes stay 0xFF, including the main area past the first 512 bytes
  // and spare byte 13.
  std::vector<u8> v(g.PageBytes(), 0xFF);
  const u8 magic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
  std::copy(magic, magic + 4, v.begin());
  Le32(v, 4, seq);
  Le32(v, 8, page);
  for (u32 k = 0; k < 120; ++k) Le32(v, 12 + 4 * k, slots[k]);
  // The 120 slots fill bytes 12 to 491, so these 16 zero bytes sit between the last slot and the
  // checksum at 508.
  std::fill(v.begin() + 492, v.begin() + 508, 0);
  u32 total = 0;
  // Adds the 127 little-endian words before the checksum; the u32 total wraps modulo 2^32.
  for (size_t i = 0; i < 508; i += 4) total += Le32(&v[i]);
  // A nonzero sum pins the checksum to a literal, so a mistake shared by this helper and the
  // scheme would still show. Zero skips that check.
  if (sum != 0) {
    EXPECT_EQ(total, sum);
  }
  // The checksum must be stored before the code is computed, because it lies within the first 512
  // bytes.
  Le32(v, 508, total);
  u8* spare = &v[g.main_words * g.WordBytes()];
  ecc::AdiCode512(v.data(), spare + 8, g.WordBytes());
  u8 check[3];
  ecc::HiffsSpareCode(spare + 2, check);
  spare[11] = check[0];
  spare[12] = check[1];
  spare[14] = check[2];
  return v;
}

// Slots of a table of entries values: the area's free value, then kFF.
std::vector<u32> Slots(u32 entries, const std::vector<std::pair<u32, u32>>& set, u32 from = 0) {
  // Slot k stands for physical block (first block of the area + k). With 22 entries on 1024 blocks
  // the area starts at 1002, so slot 21 is block 1023.
  std::vector<u32> t(entries, 0x00FFFFFFu);
  for (const auto& s : set) t[s.first] = s.second;
  std::vector<u32> v(120, kFF);
  // from selects the page: with 202 entries and from = 120, slots 120 to 201 fill the first 82
  // positions and the other 38 keep kFF.
  for (u32 j = 0; j < 120 && from + j < entries; ++j) v[j] = t[from + j];
  return v;
}

class AdiRig : public BbmTest {
 protected:
  // The settings go in before the manager is created. The defaults give two map blocks; version 3
  // gives three.
  BadBlockMgr* MakeAdi(const Geometry& g = Geometry::ThisBuild(), Raised* r = nullptr,
                       u32 version = 0, u32 boot = 4) {
    Set("Bad block handling type", kAdi);
    Set("HiFFS Version", version);
    Set("BootCode SizeBlock", boot);
    return MakeCaught(kAdi, g, r);
  }
  std::vector<u32> Phys(BadBlockMgr* m, u32 logical) {
    const Placed p = Translate(m, logical);
    EXPECT_FALSE(p.error.raised) << logical;
    return std::vector<u32>(p.phys, p.phys + 4);
  }
  std::vector<u8> Got(const Delivered& d, int s, const Geometry& g) {
    // A missing buffer becomes an empty vector, so the comparison fails instead of reading through
    // null. For a page shared by all sockets, callers pass s = 0.
    if (d.data[s] == nullptr) return {};
    return std::vector<u8>(d.data[s], d.data[s] + g.PageBytes());
  }
};

TEST_F(AdiRig, JobMaps) {
  BadBlockMgr* m = MakeAdi();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1004u);
  const std::vector<FlagCall>& c = FlagCalls();
  // Ten calls: four that deselect the spare boot blocks 4 to 7, one apply, four that select the
  // two map blocks, and a second apply.
  ASSERT_EQ(c.size(), 10u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i].map, BLOCK_MAP_PROGRAM);
    EXPECT_EQ(c[i].block, 4 + i);
    EXPECT_FALSE(c[i].on);
  }
  EXPECT_TRUE(c[4].apply);
  // The map blocks are selected for erase as well as program, block by block with program first;
  // the checks below depend on that order.
  const struct {
    BLOCK_MAP_E map;
    u32 block;
  } sel[] = {{BLOCK_MAP_PROGRAM, 1002}, {BLOCK_MAP_ERASE, 1002}, {BLOCK_MAP_PROGRAM, 1003},
             {BLOCK_MAP_ERASE, 1003}};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(c[5 + i].map, sel[i].map);
    EXPECT_EQ(c[5 + i].block, sel[i].block);
    EXPECT_TRUE(c[5 + i].on);
    EXPECT_FALSE(c[5 + i].apply);
  }
  EXPECT_TRUE(c[9].apply);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(kit::TraceCount("BBMgr_ADI_HiFFS: dtor\n"), 1u);
  Stop();

  // Three map blocks: an area of X + 3.
  m = MakeAdi(Geometry::ThisBuild(), nullptr, 3, 4);
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, none), 0);
  for (u32 b : {1001u, 1002u, 1003u}) EXPECT_EQ(Phys(m, b), std::vector<u32>(4, b));
  // With 23 entries the area starts at 1024 - 23 = 1001, so block 1003 is the third copy and
  // carries sequence number 2.
  Window w(Geometry::ThisBuild(), 1001, 3);
  const Delivered d = PageData(m, w, 1003, 0);
  EXPECT_EQ(Got(d, 0, Geometry::ThisBuild()),
            MapPage(Geometry::ThisBuild(),
                    Slots(23, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}}), 2, 0));
  EXPECT_EQ(Delete(m), 0u);
}

// The preset: boot maps, replacements, and the map pages of both copies.
TEST_F(AdiRig, PresetMapsAndPages) {
  const Geometry g = Geometry::ThisBuild();
  BadBlockMgr* m = MakeAdi();
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 1023}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  // Within the boot area, logical blocks take the good blocks in order, so one bad block shifts
  // those after it: with 3 bad on socket 1, logical 3 goes to 4 and 6 goes to 7. Logical 7 is
  // expected as kFF on all four sockets.
  const u32 boot[4][8] = {{0, 1, 2, 3, 4, 5, 6, kFF},
                          {0, 1, 2, 4, 5, 6, 7, kFF},
                          {0, 1, 2, 3, 4, 6, 7, kFF},
                          {0, 2, 3, 4, 5, 6, 7, kFF}};
  for (u32 i = 0; i < 8; ++i)
    EXPECT_EQ(Phys(m, i), (std::vector<u32>{boot[0][i], boot[1][i], boot[2][i], boot[3][i]}))
        << i;
  EXPECT_EQ(Phys(m, 17), (std::vector<u32>{17, 17, 1023, 17}));
  EXPECT_EQ(Phys(m, 1002), std::vector<u32>(4, 1002));
  EXPECT_EQ(Phys(m, 1003), std::vector<u32>(4, 1003));

  const std::vector<std::pair<u32, u32>> maps = {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}};
  std::vector<std::pair<u32, u32>> with17 = maps;
  with17.push_back({21, 17});
  // Only socket 2 needs a replacement outside the boot area: 17 moves to 1023, slot 21. Socket 3
  // has 1023 bad but replaces nothing from the area, so its slot 21 keeps the free value.
  const std::vector<std::pair<u32, u32>> set[4] = {maps, maps, with17, maps};
  // For socket 0: 0x5DB3C70E + 2 * 0x00FFFFFC + 20 * 0x00FFFFFF + 98 * 0xFFFFFFFF wraps to
  // 0x73B3C690, and copy 1 adds 1 for its sequence number. On socket 2, slot 21 holds 17 instead
  // of 0x00FFFFFF, giving 0x72B3C6A2.
  const u32 sums[4][2] = {{0x73B3C690, 0x73B3C691}, {0, 0}, {0x72B3C6A2, 0x72B3C6A3}, {0, 0}};
  Window w(g, 1002, 2);
  for (u32 copy = 0; copy < 2; ++copy) {
    const Delivered d = PageData(m, w, 1002 + copy, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(Got(d, s, g), MapPage(g, Slots(22, set[s]), copy, 0, sums[s][copy]))
          << "copy " << copy << " socket " << s;
    for (u32 p : {1u, 63u}) {
      const Delivered ff = PageData(m, w, 1002 + copy, p);
      EXPECT_EQ(ff.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
      EXPECT_EQ(Got(ff, 0, g), std::vector<u8>(g.PageBytes(), 0xFF));
    }
  }
  // Block 1004 would be copy 2 of a scheme with two copies, which trips the assertion on the copy
  // index.
  Window past(g, 1004, 1);
  const Raised r = Catch([&] { PageData(m, past, 1004, 0); });
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.text, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
  EXPECT_EQ(Delete(m), 0u);
}

// Bad blocks in the boot area beyond its spare blocks fail the socket.
TEST_F(AdiRig, BootAreaCheck) {
  BadBlockMgr* m = MakeAdi();
  // Socket 0 has five bad blocks among 0 to 7, one more than the four spares. Socket 1 has exactly
  // four and still fits, its logical 3 landing on 7.
  const std::vector<u32> bad[4] = {{1, 2, 3, 4, 5}, {1, 2, 3, 4}, {}, {}};
  // The series still returns 0 when a socket fails; the failure shows in the log and in the fail
  // mask, and the other sockets carry on.
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       std::string("There are too many bad blocks in boot partition on the "
                                   "device need:4 blocks of padding on DUT4 \n")),
            1);
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x1);
  EXPECT_EQ(Phys(m, 3)[1], 7u);
  EXPECT_EQ(Delete(m), 0u);
}

// Map-area bad blocks: the map blocks move up, and the replacement walk
// stops before it would hand out a map block.
TEST_F(AdiRig, MapAreaBadBlocks) {
  const Geometry g = Geometry::ThisBuild();
  BadBlockMgr* m = MakeAdi();
  std::vector<u32> bad[4];
  // The 18 bad blocks take 1023 down to 1006. The maps have moved to 1004 and 1005, so nothing is
  // left for the bad 1002 and 1003, and yet no socket is failed.
  for (u32 b = 100; b < 118; ++b) bad[1].push_back(b);
  bad[1].push_back(1002);
  bad[1].push_back(1003);
  bad[2] = {1002, 1023};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(Phys(m, 1002), (std::vector<u32>{1002, 1004, 1003, 1002}));
  EXPECT_EQ(Phys(m, 1003), (std::vector<u32>{1003, 1005, 1004, 1003}));
  EXPECT_EQ(Phys(m, 100)[1], 1023u);
  EXPECT_EQ(Phys(m, 117)[1], 1006u);
  // 0x00FFFFF9 stands in the slots of bad blocks and 0x00FFFFFC in those of the map blocks; a
  // replacement's slot holds the number of the block it replaces.
  std::vector<std::pair<u32, u32>> one = {{0, 0x00FFFFF9}, {1, 0x00FFFFF9}, {2, 0x00FFFFFC},
                                          {3, 0x00FFFFFC}};
  for (u32 b = 100; b < 118; ++b) one.push_back({21 - (b - 100), b});
  // Socket 2: 1002 bad, maps at 1003 and 1004; its replacement passes over
  // the bad 1023.
  const std::vector<std::pair<u32, u32>> two = {
      {0, 0x00FFFFF9}, {1, 0x00FFFFFC}, {2, 0x00FFFFFC}, {21, 0x00FFFFF9}, {20, 1002}};
  Window w(g, 1002, 2);
  const Delivered d = PageData(m, w, 1002, 0);
  EXPECT_EQ(Got(d, 1, g), MapPage(g, Slots(22, one), 0, 0));
  EXPECT_EQ(Got(d, 2, g), MapPage(g, Slots(22, two), 0, 0));
  EXPECT_EQ(Delete(m), 0u);
}

// X = 200: two pages per copy, the sequence numbers running over both
// copies; page 2 is blank.
TEST_F(AdiRig, TwoPagesPerCopy) {
  const Geometry g = Geometry::With(2048, 64, 2048, 64, 8, 200);
  Config().map_blocks = 2048;
  BadBlockMgr* m = MakeAdi(g);
  ASSERT_NE(m, nullptr);
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, none), 0);
  // The area holds 200 + 2 blocks, so it starts at 1846, and its 202 slots need two pages of 120.
  const u32 start = 2048 - 202;
  const std::vector<std::pair<u32, u32>> maps = {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}};
  Window w(g, start, 2);
  for (u32 copy = 0; copy < 2; ++copy) {
    for (u32 page = 0; page < 2; ++page) {
      const Delivered d = PageData(m, w, start + copy, page);
      // The sequence numbers run 0, 1 for the first copy and 2, 3 for the second, while the page
      // field restarts at 0 in each copy.
      EXPECT_EQ(Got(d, 3, g), MapPage(g, Slots(202, maps, 120 * page), 2 * copy + page, page))
          << copy << " " << page;
    }
    EXPECT_EQ(Got(PageData(m, w, start + copy, 2), 0, g), std::vector<u8>(g.PageBytes(), 0xFF));
  }
  EXPECT_EQ(Delete(m), 0u);
}

// A 16-bit bus with the byte-order option clear: every pair exchanged,
// spare included.
TEST_F(AdiRig, WideBusSwapsPairs) {
  const Geometry g = Geometry::Wide16();
  BadBlockMgr* m = MakeAdi(g);
  ASSERT_NE(m, nullptr);
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, none), 0);
  // The codes are computed over the natural byte order and the pairs exchanged afterwards;
  // swapping first would give other codes.
  std::vector<u8> want = MapPage(g, Slots(22, {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}}), 1, 0);
  for (size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
  Window w(g, 1002, 2);
  EXPECT_EQ(Got(PageData(m, w, 1003, 0), 0, g), want);
  EXPECT_EQ(Delete(m), 0u);
}

TEST_F(AdiRig, Refusals) {
  const struct {
    const char* drop;  // setting left out, or null
    u32 version, boot, img;
    const char* text;
  } cases[] = {
      {"HiFFS Version", 0, 4, 1024, "Missing parameter: HiFFS Version"},
      {"BootCode SizeBlock", 0, 4, 1024, "Missing parameter: BootCode SizeBlock"},
      {nullptr, 997, 4, 1024, "Parameter out of range: HiFFS Version"},
      {nullptr, 0, 8, 1024, "Parameter out of range: BootCode SizeBlock"},
      {nullptr, 0, 4, 29, "Image blks too few for boot area and map blocks"},
  };
  for (const auto& c : cases) {
    // Settings persist between cases, so without the clear a dropped one would still be present
    // from the case before.
    Config().settings.clear();
    Set("Bad block handling type", kAdi);
    if (c.drop == nullptr || std::string(c.drop) != "HiFFS Version") Set("HiFFS Version", c.version);
    if (c.drop == nullptr || std::string(c.drop) != "BootCode SizeBlock")
      Set("BootCode SizeBlock", c.boot);
    Geometry g = Geometry::ThisBuild();
    g.img_blocks = c.img;
    Raised r;
    BadBlockMgr* m = MakeCaught(kAdi, g, &r);
    EXPECT_TRUE(r.raised) << c.text;
    EXPECT_EQ(r.code, 553u) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kFile) << c.text;
    // Creation can raise and still hand back an object, which must be deleted before the pool is
    // checked for leftovers.
    if (m != nullptr) {
      EXPECT_EQ(Delete(m), 0u);
    }
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
  // 0 boot blocks and 30 image blocks are served.
  Geometry g = Geometry::ThisBuild();
  // 30 is the 8 boot blocks plus the 22 of the map area; the refused 29 is one less. The 20
  // replacement blocks come off the image, leaving 10 to program.
  g.img_blocks = 30;
  BadBlockMgr* m = MakeAdi(g, nullptr, 0, 0);
  EXPECT_EQ(m->NumBlocksProgGet(), 10u);
  EXPECT_EQ(Delete(m), 0u);
}

}  // namespace
}  // namespace bbmtest
