// The Voicemate2 twins on the rig: the management page byte by byte, the
// region map with its piles and clamps, the per-socket address tables, the
// second language-count variant, and the refusals with the memory they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "platform/endian.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/skip/Voicemate2Oracle.h"

namespace bbmtest {
namespace {

const u32 kVm2 = 0x33;
const u32 kVm21 = 0x41;
const u32 kA = 2048 * 64;            // block address unit of Large2K
const u32 kBs = 64 * (2048 + 64);    // image bytes of one block

class Voicemate2Rig : public BbmTest {
 protected:
  // The host's image covers the 2048-block device.
  void SetUp() override {
    BbmTest::SetUp();
    Config().device_size = 2048ull * kBs;
  }
  // The management page socket s is handed for page 0 of logical block blk.
  std::vector<u8> MgmtPage(BadBlockMgr* m, u32 blk, u32 s) {
    Window w(Geometry::Large2K(), blk, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m->PageDataGet(blk, 0, mode, data, w.impi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (data[s] == nullptr) return {};
    return std::vector<u8>(data[s], data[s] + 2112);
  }
  // What socket s gets for page p of logical blk: null = sits out.
  const u8* Data(BadBlockMgr* m, Window& w, u32 blk, u32 p, u32 s,
                 BadBlockMgr::DATA_MODE_E* mode_out = nullptr) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m->PageDataGet(blk, p, mode, data, w.impi);
    if (mode_out) *mode_out = mode;
    return mode == BadBlockMgr::DATA_MODE_PER_SOCKET ? data[s] : data[0];
  }
};

// The test's own management page of BBMgr_Voicemate2 for a socket without
// bad blocks on 2048 blocks.
std::vector<u8> CleanPage() { return voicemate2oracle::ManagementPage({}, {}, kA); }

TEST_F(Voicemate2Rig, ManagementPageWithoutBadBlocks) {
  BadBlockMgr* m = Construct(kVm2, Geometry::Large2K());
  const Raised e = Catch([&] { m->Initialize(); });
  ASSERT_FALSE(e.raised) << e.code << " " << e.text << " " << e.line;
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  const std::vector<u8> want = CleanPage();
  // Spot values of the oracle itself, as the target documents them.
  EXPECT_EQ(ld_be32(&want[10]), 0x00020000u);
  EXPECT_EQ(ld_be32(&want[14]), 0x00820000u);
  EXPECT_EQ(ld_be32(&want[10 + 4 * 17]), 0x00A40000u);
  EXPECT_EQ(ld_be32(&want[10 + 4 * 25]), 0x10000000u);
  for (u32 s = 0; s < 4; ++s)
    for (u32 blk : {0u, 65u}) EXPECT_EQ(MgmtPage(m, blk, s), want) << "socket " << s << " block " << blk;
  // Every other page of those blocks is the image's.
  Window w(Geometry::Large2K(), 65, 1);
  EXPECT_EQ(Data(m, w, 65, 1, 2), w.At(65, 1));
}

// The translation of a socket, checked against the test's own region map.
TEST_F(Voicemate2Rig, TranslationIdentityAndPile) {
  BadBlockMgr* m = Make(kVm2, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  for (u32 l = 0; l < 2048; ++l) {
    const Placed p = Translate(m, l);
    ASSERT_FALSE(p.error.raised) << l;
    const u32 want = l >= 82 && l <= 192 ? 192 : l;
    for (u32 s = 0; s < 4; ++s) ASSERT_EQ(p.phys[s], want) << "logical " << l;
  }
  // Logical 82..191 sit out everywhere; 192 owns the block.
  Window w(Geometry::Large2K(), 82, 111);
  for (u32 l : {82u, 150u, 191u}) {
    BadBlockMgr::DATA_MODE_E mode;
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Data(m, w, l, 3, s, &mode), nullptr) << l;
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  }
  EXPECT_EQ(Data(m, w, 192, 3, 0), w.At(192, 3));
  // They sit out by their data alone: the program map still selects them.
  for (u32 l = 82; l <= 191; ++l) EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, l)) << l;
}

TEST_F(Voicemate2Rig, BadBlock66MovesTheManagementRuns) {
  BadBlockMgr* m = Make(kVm2, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{}, {66}, {}, {}}), 0);
  for (u32 l = 65; l <= 81; ++l) {
    const Placed p = Translate(m, l);
    EXPECT_EQ(p.phys[1], l + 2) << l;
    EXPECT_EQ(p.phys[0], l) << l;
  }
  const std::vector<u8> page = MgmtPage(m, 0, 1);
  ASSERT_FALSE(page.empty());
  const u32 want[15] = {67, 69, 69, 71, 71, 73, 73, 75, 75, 77, 77, 79, 79, 81, 81};
  for (u32 k = 0; k < 14; ++k) EXPECT_EQ(ld_be32(&page[10 + 4 * (k + 2)]), want[k] * kA) << k;
  EXPECT_EQ(ld_be32(&page[10 + 4 * 16]), 81 * kA);
  EXPECT_EQ(ld_be32(&page[10 + 4 * 17]), 84 * kA);
  EXPECT_EQ(ld_be32(&page[10 + 4 * 18]), 84 * kA);
  EXPECT_EQ(ld_be32(&page[256]), 0x00840000u);
  EXPECT_EQ(ld_be32(&page[260]), 0xFFFFFFFFu);
  std::vector<u8> codeless(page.begin(), page.begin() + 128);
  std::fill(codeless.begin() + 124, codeless.end(), 0xFF);
  EXPECT_EQ(ld_be32(&page[124]), ecc::Voicemate2Code(codeless.data(), 128));
  EXPECT_EQ(MgmtPage(m, 0, 0), CleanPage());
}

// Clamped tails sit out on the sockets where they were clamped; the device
// end raises nothing.
TEST_F(Voicemate2Rig, ClampsAtRegionEnds) {
  BadBlockMgr* m = Make(kVm2, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{10, 20, 30}, {}, {2043}, {}}), 0);
  Window w(Geometry::Large2K(), 60, 5);
  for (u32 l = 61; l <= 64; ++l) {
    const Placed p = Translate(m, l);
    EXPECT_EQ(p.phys[0], 64u) << l;
    EXPECT_EQ(p.phys[1], l);
    EXPECT_EQ(Data(m, w, l, 0, 0) == nullptr, l != 61) << l;
    EXPECT_EQ(Data(m, w, l, 0, 1), w.At(l, 0));
  }
  EXPECT_EQ(Translate(m, 60).phys[0], 63u);
  const Placed last = Translate(m, 2047);
  EXPECT_FALSE(last.error.raised);
  EXPECT_EQ(last.phys[2], 2047u);
  EXPECT_EQ(Translate(m, 2046).phys[2], 2047u);
  Window end(Geometry::Large2K(), 2046, 2);
  EXPECT_NE(Data(m, end, 2046, 0, 2), nullptr);
  EXPECT_EQ(Data(m, end, 2047, 0, 2), nullptr);
  EXPECT_EQ(Data(m, end, 2047, 0, 0), end.At(2047, 0));
}

// The address table of image block 79 and its code block 80.
TEST_F(Voicemate2Rig, ManagementAddressTableFollowsTheTriple) {
  std::vector<u8>& img = Config().image;
  img.assign((size_t)81 * kBs, 0x5A);
  u8* b79 = &img[(size_t)79 * kBs];
  std::fill(b79, b79 + 2 * (size_t)kBs, 0xFF);
  st_be32(b79, 0x00A00010);
  st_be32(b79 + 8, 0xFFFFFFFFu);
  st_be32(b79 + 12, 3000 * kA);  // past the device: kept
  st_be32(b79 + kBs + 12, 0x11223344);
  BadBlockMgr* m = Make(kVm2, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{}, {66}, {}, {}}), 0);
  Window w(Geometry::Large2K(), 79, 2);
  auto code4 = [](u32 v) {
    u8 b[4];
    st_be32(b, v);
    return ecc::Voicemate2Code(b, 4);
  };
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    const u8* t = Data(m, w, 79, 0, s);
    const u8* c = Data(m, w, 80, 0, s);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(c, nullptr);
    const u32 moved = s == 1 ? 0x00A60010u : 0x00A20010u;
    EXPECT_EQ(ld_be32(t), moved);
    EXPECT_EQ(ld_be32(c), code4(moved));
    EXPECT_EQ(ld_be32(t + 4), 0xFFFFFFFFu);
    EXPECT_EQ(ld_be32(t + 12), 3000 * kA);
    EXPECT_EQ(ld_be32(c + 12), 0x11223344u);
    EXPECT_EQ(ld_be32(c + 4), 0xFFFFFFFFu);
    // Later pages of the copies are the image's.
    const u8* t5 = Data(m, w, 79, 5, s);
    EXPECT_EQ(std::vector<u8>(t5, t5 + 2112), std::vector<u8>(2112, 0xFF));
  }
}

// Dynamic tables: words whose block keeps its place keep value and code.
TEST_F(Voicemate2Rig, DynamicTablesMoveOnlyMovedBlocks) {
  const u32 r0 = 524;
  std::vector<u8>& img = Config().image;
  img.assign((size_t)(r0 + 4) * kBs, 0xFF);
  u8* t0 = &img[(size_t)r0 * kBs];
  u8* c0 = &img[(size_t)(r0 + 2) * kBs];
  st_be32(t0 + 0, 20 * kA + 5);    // moves on socket 3 (bad 9)
  st_be32(t0 + 4, 5 * kA);         // keeps its place everywhere
  st_be32(t0 + 8, 0xFFFFFFFFu);
  st_be32(t0 + 12, 5000 * kA);     // past the device
  st_be32(c0 + 0, 0x01010101);
  st_be32(c0 + 4, 0x02020202);
  st_be32(c0 + 12, 0x03030303);
  BadBlockMgr* m = Make(kVm2, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {9}}), 0);
  Window w(Geometry::Large2K(), r0, 4);
  const u8* t3 = Data(m, w, r0, 0, 3);
  const u8* c3 = Data(m, w, r0 + 2, 0, 3);
  const u8* t1 = Data(m, w, r0, 0, 1);
  const u8* c1 = Data(m, w, r0 + 2, 0, 1);
  u8 b[4];
  st_be32(b, 21 * kA + 5);
  EXPECT_EQ(ld_be32(t3), 21 * kA + 5);
  EXPECT_EQ(ld_be32(c3), ecc::Voicemate2Code(b, 4));
  EXPECT_EQ(ld_be32(t1), 20 * kA + 5);
  EXPECT_EQ(ld_be32(c1), 0x01010101u);
  for (const u8* t : {t1, t3}) {
    EXPECT_EQ(ld_be32(t + 4), 5 * kA);
    EXPECT_EQ(ld_be32(t + 8), 0xFFFFFFFFu);
    EXPECT_EQ(ld_be32(t + 12), 5000 * kA);
  }
  for (const u8* c : {c1, c3}) {
    EXPECT_EQ(ld_be32(c + 4), 0x02020202u);
    EXPECT_EQ(ld_be32(c + 12), 0x03030303u);
  }
}

// A second power-up with other bad blocks starts from fresh copies.
TEST_F(Voicemate2Rig, SecondScanPatchesFreshCopies) {
  std::vector<u8>& img = Config().image;
  img.assign((size_t)81 * kBs, 0xFF);
  st_be32(&img[(size_t)79 * kBs], 0x00A00010);
  BadBlockMgr* m = Make(kVm2, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{}, {66}, {}, {}}), 0);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {66}, {}}), 0);
  Window w(Geometry::Large2K(), 79, 2);
  EXPECT_EQ(ld_be32(Data(m, w, 79, 0, 1)), 0x00A20010u);
  EXPECT_EQ(ld_be32(Data(m, w, 79, 0, 2)), 0x00A60010u);
  EXPECT_EQ(MgmtPage(m, 0, 1), CleanPage());
  EXPECT_EQ(ld_be32(&MgmtPage(m, 0, 2)[256]), 0x00840000u);
}

// ---- BBMgr_Voicemate2_1 ----

TEST_F(Voicemate2Rig, LanguageCountErrors) {
  struct Case {
    bool set;
    u32 value;
    const char* text;
  } cases[] = {
      {true, 3, "Parameter out of range: Voicemate2 - language cnt "},
      {true, 6, "Parameter out of range: Voicemate2 - language cnt "},
      {false, 0, "Missing parameter: Voicemate2 - language cnt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Config().settings.erase("Voicemate2 - language cnt");
    Stop();
    if (c.set) Set("Voicemate2 - language cnt", c.value);
    BadBlockMgr* m = Construct(kVm21, Geometry::Large2K());
    const Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, "..\\BBMgr_Voicemate2_1_27");
    EXPECT_EQ(Delete(m), 0u);
  }
}

TEST_F(Voicemate2Rig, FourLanguagesLayout) {
  Set("Voicemate2 - language cnt", 4);
  Config().workspace_size = 21u << 20;
  BadBlockMgr* m = Make(kVm21, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{}, {450}, {}, {}}), 0);
  // Regions at 456, 854, 1252, 1650: their first blocks are the first pairs.
  for (u32 r : {456u, 854u, 1252u, 1650u}) EXPECT_EQ(Translate(m, r).phys[0], r);
  EXPECT_EQ(Translate(m, 449).phys[1], 449u);
  EXPECT_EQ(Translate(m, 450).phys[1], 451u);
  EXPECT_EQ(Translate(m, 455).phys[1], 455u);  // clamped at R0 - 1
  // One row per difference: single, pairs, quads, pile, fixed entries.
  const Placed single = Translate(m, 65), pair0 = Translate(m, 66), q1 = Translate(m, 80),
               q2 = Translate(m, 87), pile = Translate(m, 100);
  EXPECT_EQ(single.phys[0], 65u);
  EXPECT_EQ(pair0.phys[0], 66u);
  EXPECT_EQ(q1.phys[0], 80u);
  EXPECT_EQ(q2.phys[0], 87u);
  EXPECT_EQ(pile.phys[0], 128u);
  const std::vector<u8> page = MgmtPage(m, 0, 0);
  ASSERT_FALSE(page.empty());
  const u32 want[27] = {1,  65, 65, 66, 68, 68, 70, 70, 72, 72, 74,  74,  76, 76,
                        78, 78, 80, 80, 84, 84, 88, 88, 129, 129, 385, 385, 449};
  for (u32 k = 0; k < 27; ++k) EXPECT_EQ(ld_be32(&page[10 + 4 * k]), want[k] * kA) << k;
  EXPECT_EQ(ld_be32(&page[118]), 0xFFFFFFFFu);
  for (u32 m4 = 0; m4 < 4; ++m4) {
    const u32 r = 456 + 398 * m4;
    const u32 dyn[6] = {r, r + 2, r + 68, r + 68, r + 69, r + 398};
    for (u32 k = 0; k < 6; ++k) EXPECT_EQ(ld_be32(&page[128 + 4 * (6 * m4 + k)]), dyn[k] * kA);
  }
  EXPECT_EQ(ld_be32(&page[128 + 4 * 24]), 0xFFFFFFFFu);
  // Per-socket pages: 80, 81, 84, 85 and the dynamic copies.
  Window w(Geometry::Large2K(), 80, 6);
  BadBlockMgr::DATA_MODE_E mode;
  for (u32 l : {80u, 81u, 84u, 85u}) {
    EXPECT_NE(Data(m, w, l, 0, 0, &mode), w.At(l, 0)) << l;
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  }
  EXPECT_EQ(Data(m, w, 82, 0, 0, &mode), w.At(82, 0));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
}

TEST_F(Voicemate2Rig, QuadTablesMoveIntoTheirThirdBlocks) {
  Set("Voicemate2 - language cnt", 4);
  Config().workspace_size = 21u << 20;
  std::vector<u8>& img = Config().image;
  img.assign((size_t)86 * kBs, 0xFF);
  st_be32(&img[(size_t)80 * kBs], 10 * kA);
  st_be32(&img[(size_t)84 * kBs], 10 * kA);
  BadBlockMgr* m = Make(kVm21, Geometry::Large2K());
  ASSERT_EQ(PowerUpSeries(m, {{}, {81}, {}, {}}), 0);
  Window w(Geometry::Large2K(), 80, 6);
  // Quad 1 at 80 (82) and quad 2 at 84 (86 on socket 1).
  EXPECT_EQ(ld_be32(Data(m, w, 80, 0, 0)), 82 * kA);
  EXPECT_EQ(ld_be32(Data(m, w, 84, 0, 0)), 86 * kA);
  EXPECT_EQ(ld_be32(Data(m, w, 80, 0, 1)), 84 * kA);
  EXPECT_EQ(ld_be32(Data(m, w, 84, 0, 1)), 88 * kA);
  u8 b[4];
  st_be32(b, 88 * kA);
  EXPECT_EQ(ld_be32(Data(m, w, 85, 0, 1)), ecc::Voicemate2Code(b, 4));
}

// ---- refusals and memory ----

TEST_F(Voicemate2Rig, RefusalsLeaveNothingBehind) {
  struct Case {
    const char* name;
    u32 id;
    Geometry g;
    std::function<void(sim::HostConfig&)> setup;
    u32 code;
    const char* text;
  } cases[] = {
      {"small device 0x33", kVm2, Geometry::ThisBuild(), nullptr, 552,
       "Voicemate2 layout needs a device of at least 2037 blocks"},
      {"small device 0x41", kVm21, Geometry::ThisBuild(), nullptr, 552,
       "Voicemate2 layout needs a device of at least 2041 blocks"},
      {"five languages", kVm21, Geometry::Large2K(),
       [](sim::HostConfig& c) { c.settings["Voicemate2 - language cnt"] = 5; }, 552,
       "Voicemate2 layout needs a device of at least 2439 blocks"},
      {"work space of 99 slots", kVm2, Geometry::Large2K(),
       [](sim::HostConfig& c) { c.workspace_size = 99 * kBs; }, 545,
       "Work Space not large enough, check Database !!!"},
      {"0x41 work space", kVm21, Geometry::Large2K(),
       [](sim::HostConfig& c) { c.workspace_size = 139 * kBs; }, 545,
       "Work Space not large enough, check Database !!!"},
      {"first page allocation", kVm2, Geometry::Large2K(),
       [](sim::HostConfig& c) { c.alloc_fail_at = 1; }, 553, "Allocation of Voicemate2 page Failed."},
      {"last page allocation", kVm2, Geometry::Large2K(),
       [](sim::HostConfig& c) { c.alloc_fail_at = 4; }, 553, "Allocation of Voicemate2 page Failed."},
      {"short image copy", kVm2, Geometry::Large2K(),
       [](sim::HostConfig& c) { c.image_copy_cap = kBs - 1; }, 553, "ImageBufGet Failed"},
      {"list does not fit", kVm2, Geometry::With(2048, 64, 2048, 64, 8, 500), nullptr, 552,
       "Voicemate2 management page too small for the bad-block list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config() = sim::HostConfig();
    Config().device_size = 2048ull * kBs;
    Config().settings["Voicemate2 - language cnt"] = 4;
    Config().workspace_size = 21u << 20;
    if (c.setup) c.setup(Config());
    Stop();
    BadBlockMgr* m = Construct(c.id, c.g);
    const size_t live_before = host().LiveBlocks();
    const Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    if (c.code == 552) {
      EXPECT_EQ(host().LiveBlocks(), live_before);
    }
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
}

TEST_F(Voicemate2Rig, DeleteFreesEverything) {
  for (u32 id : {kVm2, kVm21}) {
    Set("Voicemate2 - language cnt", 4);
    Config().workspace_size = 21u << 20;
    BadBlockMgr* m = Make(id, Geometry::Large2K());
    ASSERT_EQ(PowerUpSeries(m, {{3}, {}, {}, {}}), 0);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
}

}  // namespace
}  // namespace bbmtest
