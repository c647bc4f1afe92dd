// The GBBM2 partition-control pages: the header and block-map pages each
// socket's PCB blocks carry, their spare areas, the byte exchange of 16-bit
// devices and the placement on 512- and 1024-word pages. Whole jobs on two
// test devices, then the build cases driven directly on the rig. The
// expected pages are written here from the on-flash format; only the
// 3-byte codes come from the codec itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/free_functions.h"
#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "sim/Host.h"
#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

namespace {

using namespace gbbm2test;

Bytes LargeSpare(u32 spare_bytes) {
  Bytes s = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  s.resize(spare_bytes, 0xFF);
  return s;
}

using Socket = TestSocket;

const std::map<std::string, u32> kTestSettings = {{kUnlocked, 100}, {kRbaStart, 236},
                                                  {kRbaBlocks, 20}, {kUbaStart, 2},
                                                  {kOsStart, 0},    {kOsBlocks, 0}};


}  // namespace

// =================== whole jobs ===================

namespace enginetest {
namespace {

class Gbbm2PagesJob : public JobTest {
 protected:
  void Use(const bbmtest::Geometry& g) {
    if (g.main_words == 512) {
      // A small-page part: one column and two row address cycles, no
      // second read command.
      rec.params.ale_style = 0;
      rec.parms.bus_flags &= ~BUSF_LARGE_PAGE;
    }
    UseGeometry(g);
    Set("Bad block handling type", kGbbm2);
    for (const auto& s : kTestSettings) Set(s.first, s.second);
    for (int d = 0; d < 4; ++d)
      for (u32 b : kTestBad[d]) MarkFully(d, b);
    // With mark offset 0 the page address at spare byte 0 of a 512-byte
    // header page reads as a factory mark to the engine's image check.
    if (g.main_words == 512) Set("Check BB Marker In DataFile", 0);
  }
  // Erase, program the whole image (237 logical blocks), verify.
  void WholeJob() {
    MakeImage();
    PoweredJob();
    EXPECT_TRUE(FailReports().empty());
    EraseProgramVerify(237);
    EXPECT_TRUE(FailReports().empty());
  }
  // The user blocks in place from block 2, with their replacements; nothing
  // on the bad blocks, the blocks below the UBA and the unused RBA blocks.
  Layout UserLayout(const Socket& s, int d) {
    Layout l;
    for (u32 b = 0; b < 256; ++b) l[b] = Nothing();
    for (u32 lb = 0; lb < 234; ++lb) l[s.r.Place(lb, 2)] = Img(lb);
    for (u32 b : kTestBad[d]) l[b] = Nothing();
    return l;
  }
  // Every page of the three PCB blocks on a 512 + 16-byte device.
  Layout SmallLayout(int d) {
    const Socket s(kTestBad[d]);
    Layout l = UserLayout(s, d);
    std::map<u32, Bytes> upcb1, upcb2, lpcb;
    const Bytes h0 = HeaderMain("ULOCKPCH", s.r.upcb2, 512);
    const Bytes h2 = HeaderMain("LOCKPCHD", s.r.lpcb, 512);
    const Bytes m3 = MapMain(s.unlocked, 512);
    const Bytes m4 = MapMain(s.locked, 512);
    for (u32 p = 0; p < 32; ++p) {
      upcb2[p] = Ff(528);
      if (p < 2) {
        upcb1[p] = Cat(h0, SmallSpare(h0, 236 * 32));
        lpcb[p] = Cat(h2, SmallSpare(h2, 255 * 32));
      } else if (p < 4) {
        upcb1[p] = Ff(528);
        lpcb[p] = ImagePage(236, p);
      } else {
        upcb1[p] = Cat(m3, SmallSpare(m3, 236 * 32 + 2));
        lpcb[p] = Cat(m4, SmallSpare(m4, -1));
      }
    }
    l[s.r.upcb1] = Pages(upcb1);
    l[s.r.upcb2] = Pages(upcb2);
    l[s.r.lpcb] = Pages(lpcb);
    return l;
  }
  // Every page of the three PCB blocks on a 1024-word device; exchanged
  // unless the byte-order option is set.
  Layout WideLayout(int d, bool exchange) {
    const Socket s(kTestBad[d]);
    Layout l = UserLayout(s, d);
    auto page = [&](const Bytes& main) {
      const Bytes v = Cat(main, LargeSpare(64));
      return exchange ? Exchanged(v) : v;
    };
    const Bytes p0 = page(HeaderMain("ULOCKPCH", s.r.upcb2, 2048));
    const Bytes p2 = page(HeaderMain("LOCKPCHD", s.r.lpcb, 2048));
    const Bytes p3 = page(MapMain(s.unlocked, 2048));
    const Bytes p4 = page(MapMain(s.locked, 2048));
    auto sector = [](const Bytes& p) { return Slice(p, 0, 512); };
    auto spare = [](const Bytes& p) { return Slice(p, 2048, 16); };
    auto header = [](const Bytes& p) {
      Bytes h = Ff(512);
      std::copy(p.begin(), p.begin() + 4, h.begin());
      return h;
    };
    auto map_page = [&](const Bytes& p) {
      Bytes v = Cat(Cat(sector(p), sector(p)), Cat(header(p), header(p)));
      for (int i = 0; i < 4; ++i) v = Cat(v, spare(p));
      return v;
    };
    Bytes lpcb0 = ImagePage(236, 0);
    for (u32 k = 0; k < 2; ++k) {
      std::copy(p2.begin(), p2.begin() + 512, lpcb0.begin() + 512 * k);
      std::copy(p2.begin() + 2048, p2.begin() + 2064, lpcb0.begin() + 2048 + 16 * k);
    }
    std::map<u32, Bytes> upcb1, upcb2, lpcb;
    for (u32 p = 0; p < 16; ++p) upcb1[p] = upcb2[p] = lpcb[p] = Ff(2112);
    upcb1[0] = Cat(Cat(Cat(sector(p0), sector(p0)), Ff(1024)),
                   Cat(Cat(spare(p0), spare(p0)), Ff(32)));
    upcb1[1] = map_page(p3);
    lpcb[0] = lpcb0;
    lpcb[1] = map_page(p4);
    l[s.r.upcb1] = Pages(upcb1);
    l[s.r.upcb2] = Pages(upcb2);
    l[s.r.lpcb] = Pages(lpcb);
    return l;
  }
  // Device word w of a page (high byte first on the bus).
  u16 Word(int d, u32 block, u32 page, u32 w) {
    const Bytes p = DevicePage(d, block, page);
    return (u16)(p[2 * w] << 8 | p[2 * w + 1]);
  }
  ::testing::AssertionResult ReadsUserBlocks(int d) {
    return ReadsBack(d, 0, 234, [&](u32 l, u32 p) { return ImagePage(l, p); });
  }
};

TEST_F(Gbbm2PagesJob, WritesEachSocketsPcbPagesOn512BytePages) {
  Use(kSmall);
  WholeJob();
  // The block-map bytes of the sockets with bad blocks, spelled out once.
  const struct {
    int d;
    u32 block, page, at;  // at 512: the page's spare
    Bytes head;
  } spelled[] = {
      {0, 236, 0, 0, {'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H', 0x01, 0x00, 0xED, 0x00}},
      {0, 236, 0, 512, {0x80, 0x1D, 0x00, 0xFE, 0xFF, 0xFF}},
      {1, 237, 0, 0, {'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H', 0x01, 0x00, 0xEE, 0x00}},
      {1, 237, 0, 512, {0x80, 0x1D, 0x00}},
      {1, 255, 4, 0, {0xFE, 0xFC, 0x01, 0x00, 0x03, 0x00, 0x12, 0x00, 0xFF}},
      {2, 255, 4, 0,
       {0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 0x12, 0x00, 0x11, 0x00, 0x11, 0x00, 0x63, 0x00, 0x10,
        0x00, 0xFF}},
      {2, 236, 4, 0,
       {0xFE, 0xFC, 0x01, 0x00, 0x64, 0x00, 0x02, 0x00, 0x96, 0x00, 0x03, 0x00, 0xFF}},
      {3, 254, 0, 0, {'L', 'O', 'C', 'K', 'P', 'C', 'H', 'D', 0x01, 0x00, 0xFE, 0x00}},
      {3, 254, 4, 0, {0xFE, 0xFC, 0x01, 0x00, 0x01, 0x00, 0x11, 0x00, 0xFF}},
  };
  for (const auto& s : spelled)
    EXPECT_EQ(Slice(DevicePage(s.d, s.block, s.page), s.at, s.head.size()), s.head)
        << "DUT " << s.d + 1 << " block " << s.block << " page " << s.page << " byte " << s.at;
  const std::pair<u32, u32> moved[] = {{3, 254}, {15, 253}, {97, 252}, {98, 238}, {148, 239}};
  for (const auto& lp : moved)
    EXPECT_TRUE(Holds(2, lp.first, lp.second));
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, SmallLayout(d)));
    EXPECT_TRUE(ReadsUserBlocks(d));
  }
}

// A bit that reads flipped in the unlocked map of one socket fails that
// socket alone in verify.
TEST_F(Gbbm2PagesJob, VerifyFailsOnlyTheSocketWhosePcbPageDiffers) {
  Use(kSmall);
  WholeJob();
  prog().Device(2)->AddFault(std::make_shared<sim::ReadFlip>(Row(236, 4), 10, 0x01));
  Verify(0, 237);
  EXPECT_EQ(FailedMask(), 0x04);
  const std::vector<FailReport> fails = FailReports();
  ASSERT_FALSE(fails.empty());
  for (const FailReport& f : fails) {
    EXPECT_EQ(f.op, (u32)AlgorithmTypes::VERIFY);
    EXPECT_EQ(f.mask, 0x04);
  }
}

class Gbbm2WideJob : public Gbbm2PagesJob, public ::testing::WithParamInterface<bool> {};

// On 1024-word pages each PCB page is put together from sectors; the table
// bytes reach the device exchanged unless the byte-order option is set.
TEST_P(Gbbm2WideJob, ComposesThePcbPagesOf1024WordPages) {
  const bool keep_order = GetParam();
  Use(kWide);
  cfg.host.option_byte_order = keep_order ? 1 : 0;
  WholeJob();
  // As the target reads socket index 0's UPCB#1.
  EXPECT_EQ(Word(0, 236, 0, 0), keep_order ? 0x554C : 0x4C55);
  EXPECT_EQ(Word(0, 236, 0, 4), keep_order ? 0x0100 : 0x0001);
  EXPECT_EQ(Word(0, 236, 0, 5), keep_order ? 0xED00 : 0x00ED);
  EXPECT_EQ(Word(0, 236, 0, 1024 + 2), keep_order ? 0xFFFE : 0xFEFF);
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, WideLayout(d, !keep_order)));
    EXPECT_TRUE(ReadsUserBlocks(d));
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, Gbbm2WideJob, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "OptionSet" : "OptionClear");
                         });

}  // namespace
}  // namespace enginetest

// =================== build cases on the rig ===================

namespace bbmtest {
namespace {

class Gbbm2Build : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    for (const auto& s : kTestSettings) Set(s.first, s.second);
    Set("Bad block handling type", kGbbm2);
  }
  BBMgr_GBBM2* MakeGbbm2(const Geometry& g) {
    BBMgr_GBBM2* m = dynamic_cast<BBMgr_GBBM2*>(Make(kGbbm2, g));
    EXPECT_NE(m, nullptr);
    return m;
  }
  static Bytes Main(BBMgr_GBBM2* m, u32 sb, u32 d) {
    return Bytes(m->m_pcb_page_p[sb][d], m->m_pcb_page_p[sb][d] + m->m_mainarea_sz_bytes);
  }
  static Bytes Whole(BBMgr_GBBM2* m, u32 sb, u32 d) {
    return Bytes(m->m_pcb_page_p[sb][d], m->m_pcb_page_p[sb][d] + m->m_pcb_page_bytes);
  }
};

// 127 unlocked bad blocks fill the unlocked map's 512 bytes exactly; 128
// fail that socket alone, whose maps then stay 0xFF.
TEST_F(Gbbm2Build, FillsTheMapWith127EntriesAndFailsTheSocketWith128) {
  Set(kRbaStart, 874);
  Set(kRbaBlocks, 150);
  Set(kUbaStart, 0);
  BBMgr_GBBM2* m = MakeGbbm2(Geometry::With(1024, 32, 512, 16, 8, 20));
  EXPECT_EQ(m->m_blk_bad_max, 147u);
  std::vector<u32> bad[4];
  std::vector<std::pair<u32, u32>> entries;
  for (u32 i = 0; i < 127; ++i) {
    bad[0].push_back(200 + i);
    entries.push_back({200 + i, 2 + i});
  }
  bad[1] = bad[0];
  bad[1].push_back(327);
  bad[2] = {5};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);

  const Bytes map = Main(m, reservoir::PCB_PAGE_UNLOCKED_MAP, 0);
  EXPECT_EQ(map, MapMain(entries, 512));
  // The last entry (326 -> offset 128) ends the sector.
  EXPECT_EQ(Slice(map, 508, 4), (Bytes{0x46, 0x01, 0x80, 0x00}));
  EXPECT_EQ(Whole(m, reservoir::PCB_PAGE_UNLOCKED_MAP, 0),
            Cat(map, SmallSpare(map, 874 * 32 + 2)));

  EXPECT_TRUE(
      FailedAlone(EventLog(), Fails(), "Map table is too small for 128 blocks on DUT2 \n", 0x02));
  EXPECT_EQ(Whole(m, reservoir::PCB_PAGE_UNLOCKED_MAP, 1), Ff(528));
  EXPECT_EQ(Whole(m, reservoir::PCB_PAGE_LOCKED_MAP, 1), Ff(528));
  EXPECT_EQ(Main(m, reservoir::PCB_PAGE_LOCKED_MAP, 2), MapMain({{5, 148}}, 512));
}

// Block numbers and replacement offsets past 16 bits keep their low 16 bits.
TEST_F(Gbbm2Build, StoresTheLow16BitsOfLargeNumbers) {
  Config().map_blocks = 140000;
  Set(kUnlocked, 65540);
  Set(kRbaStart, 70000);
  Set(kRbaBlocks, 70000);
  Set(kUbaStart, 0);
  BBMgr_GBBM2* m = MakeGbbm2(Geometry::With(140000, 2, 512, 16, 8, 20));
  const std::vector<u32> bad[4] = {{65537, 65541}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  // 65537 -> 139998 (offset 69998 = 0x1116E), 65541 -> 70002 (offset 2).
  EXPECT_EQ(Main(m, reservoir::PCB_PAGE_LOCKED_MAP, 0), MapMain({{0x0001, 0x116E}}, 512));
  EXPECT_EQ(Main(m, reservoir::PCB_PAGE_UNLOCKED_MAP, 0), MapMain({{0x0005, 0x0002}}, 512));
  EXPECT_EQ(Main(m, reservoir::PCB_PAGE_UNLOCKED_HEADER, 0), HeaderMain("ULOCKPCH", 0x1171, 512));
  EXPECT_EQ(Main(m, reservoir::PCB_PAGE_LOCKED_HEADER, 0), HeaderMain("LOCKPCHD", 0x22DF, 512));
}

// A second power-up builds the maps afresh: a block no longer listed is gone.
TEST_F(Gbbm2Build, RebuildsTheMapsAtEachPowerUp) {
  BBMgr_GBBM2* m = MakeGbbm2(kSmall);
  const std::vector<u32> first[4] = {{}, {}, {5, 17, 99}, {}};
  ASSERT_EQ(PowerUpSeries(m, first), 0);
  EXPECT_EQ(Main(m, reservoir::PCB_PAGE_LOCKED_MAP, 2),
            MapMain({{5, 18}, {17, 17}, {99, 16}}, 512));
  const std::vector<u32> second[4] = {{}, {}, {5, 99}, {}};
  ASSERT_EQ(PowerUpSeries(m, second), 0);
  const Bytes map = Main(m, reservoir::PCB_PAGE_LOCKED_MAP, 2);
  EXPECT_EQ(map, MapMain({{5, 18}, {99, 17}}, 512));
  EXPECT_EQ(Whole(m, reservoir::PCB_PAGE_LOCKED_MAP, 2), Cat(map, SmallSpare(map, -1)));
  const Bytes header = Main(m, reservoir::PCB_PAGE_UNLOCKED_HEADER, 2);
  EXPECT_EQ(header, HeaderMain("ULOCKPCH", 237, 512));
}

// 512 words on a 16-bit bus: the spare stays 0xFF, the whole page is
// exchanged, and the pages go where they go on 512-byte pages.
TEST_F(Gbbm2Build, Builds512WordPagesOfA16BitBus) {
  const Geometry g = Geometry::With(256, 32, 512, 16, 16, 20);
  BBMgr_GBBM2* m = MakeGbbm2(g);
  const std::vector<u32> bad[4] = {{3}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const Bytes h0 = Exchanged(Cat(HeaderMain("ULOCKPCH", 237, 1024), Ff(32)));
  const Bytes m4 = Exchanged(Cat(MapMain({{3, 18}}, 1024), Ff(32)));
  EXPECT_EQ(Whole(m, reservoir::PCB_PAGE_UNLOCKED_HEADER, 0), h0);
  EXPECT_EQ(Whole(m, reservoir::PCB_PAGE_LOCKED_MAP, 0), m4);
  Window w(g, 234, 3);
  const struct {
    u32 blk, page;
    const u8* want;
  } placed[] = {{234, 1, m->m_pcb_page_p[0][0]}, {234, 3, m->m_ff_page_p},
                {234, 31, m->m_pcb_page_p[3][0]}, {235, 0, m->m_ff_page_p},
                {236, 0, m->m_pcb_page_p[2][0]},  {236, 4, m->m_pcb_page_p[4][0]}};
  for (const auto& c : placed) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {};
    m->PageDataGet(c.blk, c.page, mode, data, w.impi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(data[0], c.want) << "block " << c.blk << " page " << c.page;
  }
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {};
  m->PageDataGet(236, 2, mode, data, w.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(data[3], w.At(236, 2));
}

struct RefusalCase {
  const char* name;
  Geometry g;
  const char* text;
  const char* trace;  // the debug line before it, or null
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Gbbm2Refusal : public Gbbm2Build, public ::testing::WithParamInterface<RefusalCase> {};

// A page size without a spare rule, or a spare smaller than its rule
// writes, stops the power-up before any page byte is built.
TEST_P(Gbbm2Refusal, RefusesThePowerUp) {
  const RefusalCase& c = GetParam();
  BBMgr_GBBM2* m = MakeGbbm2(c.g);
  const std::vector<u32> bad[4] = {{5}, {}, {}, {}};
  sim::ClearDebugLines();
  Raised r = Catch([&] { PowerUpSeries(m, bad); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  if (c.trace != nullptr) {
    EXPECT_EQ(kit::TraceCount(c.trace), 1u);
  }
  for (u32 sb = 0; sb < BBMgr_GBBM2::PCB_PAGES; ++sb)
    EXPECT_EQ(Whole(m, sb, 0), Ff(m->m_pcb_page_bytes)) << "special_block " << sb;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gbbm2Refusal,
    ::testing::Values(
        RefusalCase{"Pages256Words", Geometry::With(256, 32, 256, 8, 8, 20), "Under development.",
                    nullptr},
        RefusalCase{"Pages4096Words", Geometry::With(256, 32, 4096, 128, 8, 20),
                    "Not defined spare area.", "m_page_size = 4096\n"},
        RefusalCase{"Words1024With32SpareBytes", Geometry::With(256, 16, 1024, 16, 16, 20),
                    "Not defined spare area.", "m_page_size = 1024\n"},
        RefusalCase{"Words1024OnAn8BitBus", Geometry::With(256, 16, 1024, 64, 8, 20),
                    "Not defined spare area.", "m_page_size = 1024\n"},
        RefusalCase{"Bytes512With8SpareBytes", Geometry::With(256, 32, 512, 8, 8, 20),
                    "Not defined spare area.", "m_page_size = 512\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(Gbbm2Build, RefusesASpecialBlockPast4) {
  BBMgr_GBBM2* m = MakeGbbm2(kSmall);
  u8 page[528];
  sim::ClearDebugLines();
  Raised r = Catch([&] { m->SetSpareAreaValuesLargeDW(page, page + 512, 5); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "Not a special block.");
  EXPECT_EQ(kit::TraceCount("special_block = 5\n"), 1u);
}

// The byte helpers kept for the target tools.
TEST_F(Gbbm2Build, SwapsBytes) {
  BBMgr_GBBM2* m = MakeGbbm2(kSmall);
  EXPECT_EQ(m->SwapEndian(0x11223344u), 0x44332211u);
  u8 buf[5] = {1, 2, 3, 4, 5};
  m->SwapEndianBuff(buf, 5);
  EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{2, 1, 4, 3, 5}));
}

}  // namespace
}  // namespace bbmtest
