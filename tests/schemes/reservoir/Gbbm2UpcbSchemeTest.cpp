// The "Samsung GBBM2_UPCB" scheme (0x1C) driven directly on the rig: the
// LPCB location setting, the read range, the image page fetched from
// outside the window, where read-back LPCB pages are stored, the large-page
// placement over image data, and clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reservoir/BBMgr_GBBM2_UPCB.h"
#include "sim/Host.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

static_assert(sizeof(BBMgr_GBBM2_UPCB) <= LM_Phapi::kPsHeapSize, "pool");

namespace bbmtest {
namespace {

using namespace gbbm2test;

constexpr u32 kUpcb = 0x1C;
const char* const kUpcbFile = "..\\BBMgr_GBBM2_UPCB.cpp";
const char* const kLocation = "LPCB location in image file";
const char* const kMovedLine =
    "LPCB read back at its own block: last image block outside the window";
using Bytes = std::vector<u8>;

class Gbbm2UpcbRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    Set(kLocation, 0);
    Set("Bad block handling type", kUpcb);
  }
  BBMgr_GBBM2_UPCB* MakeUpcb() {
    BBMgr_GBBM2_UPCB* m = dynamic_cast<BBMgr_GBBM2_UPCB*>(Make(kUpcb, Geometry::ThisBuild()));
    EXPECT_NE(m, nullptr);
    return m;
  }
  size_t Count(const std::string& line) {
    const auto log = EventLog();
    return (size_t)std::count(log.begin(), log.end(), line);
  }
};

struct LocationCase {
  u32 value;
  const char* line;
  u32 kept;
};
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.value; }

class Gbbm2UpcbLocation : public Gbbm2UpcbRig,
                          public ::testing::WithParamInterface<LocationCase> {};

// Each value posts its line after the unlocked start; 2 and values above
// keep 0. The read range holds the PCB blocks, so no block is selected.
TEST_P(Gbbm2UpcbLocation, PostsItsLineAndKeepsZeroOrOne) {
  const LocationCase& c = GetParam();
  Set(kLocation, c.value);
  BBMgr_GBBM2_UPCB* m = MakeUpcb();
  ASSERT_NE(m, nullptr);
  const std::vector<std::string> want = {"Bad blocking scheme = Samsung GBBM2_UPCB",
                                         "m_usRBAStartNo=1004, m_usRBABlkAmount=20",
                                         "m_usUBAStartNo=0", "m_UnlockedAreaStartBlk=512",
                                         c.line};
  EXPECT_EQ(EventLog(), want);
  EXPECT_EQ(m->m_LPCB_Location, c.kept);
  EXPECT_EQ(m->NumBlocksReadGet(), 1007u);
  EXPECT_EQ(m->NumBlocksProgGet(), 1007u);
  for (const FlagCall& f : FlagCalls()) EXPECT_TRUE(f.apply);
  EXPECT_EQ(Delete(m), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Gbbm2UpcbLocation,
    ::testing::Values(LocationCase{0, "m_LPCB_Location=0, Next block after UPCB#2", 0},
                      LocationCase{1, "m_LPCB_Location=1, Last block of device image", 1},
                      LocationCase{2, "m_LPCB_Location=2, Last block of device image (DLL handle)", 0},
                      LocationCase{7, "Error: m_LPCB_Location = 7 is larger than 2", 0}));

// A missing location raises 553 in the scheme's file; the object made so far
// leaves nothing behind.
TEST_F(Gbbm2UpcbRig, MissingLocationRaisesAndCleansUp) {
  Config().settings.erase(kLocation);
  Stop();
  Raised r;
  BadBlockMgr* m = MakeCaught(kUpcb, Geometry::ThisBuild(), &r);
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Missing parameter: LPCB location in image file");
  EXPECT_EQ(r.file, kUpcbFile);
  const size_t before = kit::TraceCount("BBMgr_GBBM2_UPCB: dtor\n");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(kit::TraceCount("BBMgr_GBBM2_UPCB: dtor\n"), before + 1);
}

// An image page outside the window comes from the host's copy into the
// scheme's own buffer; a short copy, or a page past the image, is 40.
TEST_F(Gbbm2UpcbRig, ExtraPageFetchedOutsideTheWindowAndShortCopyRaises) {
  BBMgr_GBBM2_UPCB* m = MakeUpcb();
  ASSERT_NE(m, nullptr);
  Window w(Geometry::ThisBuild(), 0, 16);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m->PageDataGetExtra(3, 5, mode, data, w.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  for (u8* p : data) EXPECT_EQ(p, w.At(3, 5));
  EXPECT_FALSE(Catch([&] { m->PageDataGetExtra(1023, 0, mode, data, w.impi); }).raised);
  for (u8* p : data) EXPECT_EQ(p, m->m_extra_page_p);

  host().SetImageCopyCap(100);
  const Raised short_copy = Catch([&] { m->PageDataGetExtra(1023, 0, mode, data, w.impi); });
  EXPECT_EQ(short_copy.code, 40u);
  EXPECT_EQ(short_copy.file, kUpcbFile);
  EXPECT_EQ(Catch([&] { m->PageDataGetExtra(1024, 0, mode, data, w.impi); }).code, 40u);
  EXPECT_EQ(Catch([&] { m->PageDataGetExtra(5, 64, mode, data, w.impi); }).code, 40u);
}

// With location 1 the LPCB's read-back pages go to the last image block
// when the window holds it, else to the LPCB's own block, said once a pass.
TEST_F(Gbbm2UpcbRig, ReadBackOfTheLpcbGoesToTheLastBlockOrItsOwn) {
  Set(kLocation, 1);
  BBMgr_GBBM2_UPCB* m = MakeUpcb();
  ASSERT_NE(m, nullptr);
  const Geometry g = Geometry::ThisBuild();
  Window last(g, 1008, 16);
  u8* dst = nullptr;
  for (u32 p : {0u, 63u}) {
    m->PageDataGetRead(1006, p, dst, last.impi);
    EXPECT_EQ(dst, last.At(1023, p));
  }
  Window own(g, 992, 16);
  for (u32 p : {0u, 1u, 2u}) {
    m->PageDataGetRead(1006, p, dst, own.impi);
    EXPECT_EQ(dst, own.At(1006, p));
  }
  m->PageDataGetRead(1005, 0, dst, own.impi);
  EXPECT_EQ(dst, own.At(1005, 0));
  EXPECT_EQ(Count(kMovedLine), 1u);
  m->NewImageDataNotify();  // the next pass says it again
  m->PageDataGetRead(1006, 0, dst, own.impi);
  EXPECT_EQ(Count(kMovedLine), 2u);
}

// Large pages: both UPCB page 0s lie over their own image page, UPCB#2's
// header copies naming UPCB#1; with location 1 the LPCB's page 0 lies over
// the image's page 0 of the last block.
TEST_F(Gbbm2UpcbRig, LargePagesLieOverTheImagePages) {
  Set(kLocation, 1);
  BBMgr_GBBM2_UPCB* m = MakeUpcb();
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{}, {1004}, {}, {1023}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const Geometry g = Geometry::ThisBuild();
  Window w(g, 1004, 20);
  const u32 main = 2048;
  auto header = [](Bytes page, const char* sig, u32 blk) {
    for (u32 s = 0; s < 2; ++s) {
      u8* c = page.data() + 512 * s;
      memset(c, 0xFF, 512);
      memcpy(c, sig, 8);
      const u8 rest[12] = {1, 0, (u8)blk, (u8)(blk >> 8), 0, 0, 0, 0, 0, 0, 0, 0};
      memcpy(c + 8, rest, 12);
      u8* spare = page.data() + 2048 + 16 * s;
      memset(spare, 0xFF, 16);
      spare[5] = 0xFE;
    }
    return page;
  };
  const u32 upcb1[4] = {1004, 1005, 1004, 1004}, upcb2[4] = {1005, 1006, 1005, 1005};
  const u32 lpcb[4] = {1023, 1023, 1023, 1022};
  // Each socket's composed page, copied before the next call reuses it.
  auto composed = [&](u32 blk) {
    const Delivered got = PageData(m, w, blk, 0);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    std::vector<Bytes> v;
    for (int d = 0; d < 4; ++d) v.emplace_back(got.data[d], got.data[d] + g.PageBytes());
    return v;
  };
  const std::vector<Bytes> u1 = composed(1004), u2 = composed(1005), lp = composed(1006);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(u1[d], header(w.Page(1004, 0), "ULOCKPCH", upcb2[d]));
    EXPECT_EQ(u2[d], header(w.Page(1005, 0), "ULOCKPCH", upcb1[d]));
    EXPECT_EQ(lp[d], header(w.Page(1023, 0), "LOCKPCHD", lpcb[d]));
    EXPECT_EQ(u2[d][main - 1], w.Page(1005, 0)[main - 1]);
  }
  EXPECT_EQ(Delete(m), 0u);
}

// On a 16-bit bus the pages are built with every pair exchanged, and so is
// the UPCB#1 number written into UPCB#2's header copies.
TEST_F(Gbbm2UpcbRig, WideBusExchangesTheUpcb1FieldWithThePage) {
  BadBlockMgr* made = Make(kUpcb, Geometry::Wide16());
  BBMgr_GBBM2_UPCB* m = dynamic_cast<BBMgr_GBBM2_UPCB*>(made);
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry::Wide16(), 1004, 20);
  const Delivered got = PageData(m, w, 1005, 0);
  const u8* p = got.data[0];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Bytes(p, p + 8), (Bytes{'L', 'U', 'C', 'O', 'P', 'K', 'H', 'C'}));
  EXPECT_EQ(Bytes(p + 8, p + 12), (Bytes{0, 1, 0x03, 0xEC}));
  EXPECT_EQ(Bytes(p + 520, p + 524), (Bytes{0, 1, 0x03, 0xEC}));
  // Sector 2 is the image's own, as stored.
  EXPECT_EQ(Bytes(p + 1024, p + 1536), Bytes(w.At(1005, 0) + 1024, w.At(1005, 0) + 1536));
  EXPECT_EQ(Delete(m), 0u);
}

}  // namespace
}  // namespace bbmtest
