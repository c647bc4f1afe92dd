// The "Samsung GBBM2_UPCB" scheme (0x1C) in whole jobs on this build's
// device (2048-word pages), four sockets with different factory bad blocks:
// both UPCBs carry a header over the image's page 0 and the unlocked map,
// the LPCB's page 0 lies over the image page its location setting names,
// and a read job returns the PCB blocks too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "schemes/reservoir/BBMgr_GBBM2_UPCB.h"
#include "sim/Host.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

namespace enginetest {
namespace {

using namespace gbbm2test;

constexpr u32 kUpcb = 0x1C;
constexpr u32 kMain = 2048;
using Bytes = std::vector<u8>;

// Main bytes 0..511 of a header page: signature, 01 00, block, 00 x 8.
Bytes HeaderSector(const char* sig, u32 blk) {
  Bytes s(512, 0xFF);
  memcpy(s.data(), sig, 8);
  const u8 rest[12] = {1, 0, (u8)blk, (u8)(blk >> 8), 0, 0, 0, 0, 0, 0, 0, 0};
  memcpy(s.data() + 8, rest, 12);
  return s;
}
// A map sector: header then (bad, replacement - 1004) pairs.
Bytes MapSector(u8 area, const std::vector<std::pair<u32, u32>>& entries) {
  Bytes s(512, 0xFF);
  s[0] = 0xFE, s[1] = 0xFC, s[2] = area, s[3] = 0;
  size_t i = 4;
  for (const auto& e : entries) {
    const u32 r = e.second - 1004;
    s[i++] = (u8)e.first, s[i++] = (u8)(e.first >> 8), s[i++] = (u8)r, s[i++] = (u8)(r >> 8);
  }
  return s;
}
Bytes SparePiece() {
  Bytes p(16, 0xFF);
  p[5] = 0xFE;
  return p;
}
// A composed PCB page: sectors 0 and 1 from first, 2 and 3 from second (or
// the base page's), spare pieces 0, 1 (and 2, 3 when the page is a map page)
// the large-page spare, the rest from base.
Bytes Composed(const Bytes& base, const Bytes& sector, bool map_page) {
  Bytes page = base;
  for (u32 s = 0; s < 2; ++s) memcpy(page.data() + 512 * s, sector.data(), 512);
  const u32 pieces = map_page ? 4 : 2;
  if (map_page)
    for (u32 s = 2; s < 4; ++s) {
      memset(page.data() + 512 * s, 0xFF, 512);
      memcpy(page.data() + 512 * s, sector.data(), 4);
    }
  for (u32 s = 0; s < pieces; ++s) memcpy(page.data() + kMain + 16 * s, SparePiece().data(), 16);
  return page;
}

class Gbbm2UpcbJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kUpcb);
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    Set("LPCB location in image file", 0);
    cfg.host.window_blocks = 16;
    for (int d = 0; d < 4; ++d)
      for (u32 b : kBad[d]) MarkFully(d, b);
    // The pattern over the first blocks only: the image pages under the
    // PCB pages pad with 0xFF here (the rig tests cover them with data).
    MakeImage(8);
    std::set<u32> selected;
    for (u32 b = 0; b < 8; ++b) selected.insert(b);
    for (u32 b : {1004u, 1005u, 1006u}) selected.insert(b);
    SelectMaps(selected, selected);
  }
  void Job() {
    PoweredJob();
    ASSERT_TRUE(FailReports().empty());
    EraseProgramVerify(1007);
    ASSERT_TRUE(FailReports().empty());
  }
  const std::vector<u32> kBad[4] = {{}, {3, 1004}, {5, 17, 600}, {1, 1023}};
};

TEST_F(Gbbm2UpcbJob, BuildsBothUpcbsAndTheLpcbOverImagePagesOnFourSockets) {
  Job();
  const Bytes ff(PageBytes(), 0xFF);
  struct Want {
    u32 upcb1, upcb2, lpcb;
    std::vector<std::pair<u32, u32>> locked, unlocked;
  };
  const Want want[4] = {{1004, 1005, 1023, {}, {}},
                        {1005, 1006, 1023, {{3, 1022}}, {}},
                        {1004, 1005, 1023, {{5, 1022}, {17, 1021}}, {{600, 1006}}},
                        {1004, 1005, 1022, {{1, 1021}}, {}}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const Want& w = want[d];
    Bytes up2 = Composed(ImagePage(1005, 0), HeaderSector("ULOCKPCH", w.upcb2), false);
    // UPCB#2's header copies name UPCB#1.
    for (u32 s = 0; s < 2; ++s) up2[512 * s + 10] = (u8)w.upcb1, up2[512 * s + 11] = (u8)(w.upcb1 >> 8);
    EXPECT_EQ(DevicePage(d, w.upcb1, 0),
              Composed(ImagePage(1004, 0), HeaderSector("ULOCKPCH", w.upcb2), false));
    EXPECT_EQ(DevicePage(d, w.upcb2, 0), up2);
    const Bytes umap = Composed(ff, MapSector(1, w.unlocked), true);
    for (u32 b : {w.upcb1, w.upcb2}) {
      EXPECT_EQ(DevicePage(d, b, 1), umap) << b;
      for (u32 p : {2u, 40u, 63u}) EXPECT_EQ(DevicePage(d, b, p), ff) << b << " page " << p;
    }
    EXPECT_EQ(DevicePage(d, w.lpcb, 0),
              Composed(ImagePage(1006, 0), HeaderSector("LOCKPCHD", w.lpcb), false));
    EXPECT_EQ(DevicePage(d, w.lpcb, 1), Composed(ff, MapSector(1, w.locked), true));
    EXPECT_EQ(DevicePage(d, w.lpcb, 2), ff);
    for (u32 b = 0; b < 8; ++b) {
      const Reservoir r(std::set<u32>(kBad[d].begin(), kBad[d].end()), 1024, 1004, 512);
      EXPECT_TRUE(Holds(d, b, r.Place(b)));
    }
  }
  // The socket-0 header bytes spelled out once.
  const Bytes p0 = DevicePage(0, 1005, 0);
  EXPECT_EQ(std::string(p0.begin(), p0.begin() + 8), "ULOCKPCH");
  EXPECT_EQ(Bytes(p0.begin() + 8, p0.begin() + 12), (Bytes{1, 0, 0xEC, 3}));
  EXPECT_EQ(Bytes(p0.begin() + 522, p0.begin() + 524), (Bytes{0xEC, 3}));

  // A read returns the user blocks and the PCB blocks of each socket.
  for (int d = 0; d < 4; ++d) {
    const Want& w = want[d];
    const u32 phys[3] = {w.upcb1, w.upcb2, w.lpcb};
    EXPECT_TRUE(ReadsBack(d, 1004, 3, [&](u32 l, u32 p) {
      const Bytes dev = DevicePage(d, phys[l - 1004], p);
      return Bytes(dev.begin(), dev.begin() + kMain);
    }));
  }
  EXPECT_TRUE(ReadsBack(0, 0, 8, [&](u32 l, u32 p) {
    const Bytes img = ImagePage(l, p);
    return Bytes(img.begin(), img.begin() + kMain);
  }));
}

// Location 1: the LPCB's page 0 lies over the image's page 0 of the last
// block; a read through the bench's 16-block windows cannot reach that
// block, so the LPCB's pages come back at its own block, said once.
TEST_F(Gbbm2UpcbJob, LocationOneTakesTheLastImageBlockAndReadsBackAtItsOwnBlock) {
  Set("LPCB location in image file", 1);
  Job();
  EXPECT_EQ(DevicePage(0, 1023, 0),
            Composed(ImagePage(1023, 0), HeaderSector("LOCKPCHD", 1023), false));
  const std::string line = "LPCB read back at its own block: last image block outside the window";
  EXPECT_TRUE(ReadsBack(0, 1006, 1, [&](u32, u32 p) {
    const Bytes dev = DevicePage(0, 1023, p);
    return Bytes(dev.begin(), dev.begin() + kMain);
  }));
  const auto log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), line), 1);
}

}  // namespace
}  // namespace enginetest
