// The GBBM 2.2 pages on the other supported geometries, driven on the rig:
// 512-byte pages on an 8-bit bus (spare with page address and code), the
// maps' sectors inside their buffers, 512- and 1024-word pages on a 16-bit
// bus with and without the byte exchange, two map sectors on 2048-byte
// pages, and the geometries without a layout. The expected pages are written
// here from the on-flash format; only the 3-byte codes come from the codec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/free_functions.h"
#include "schemes/reservoir/BBMgr_GBBM22_SMDImageFormat.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/reservoir/Gbbm22Oracle.h"

namespace bbmtest {
namespace {

using namespace gbbm22test;
using Bytes = std::vector<u8>;

Bytes Fit(Bytes v, size_t n) {
  v.resize(n, 0xFF);
  return v;
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Header(const char* sig, u32 blk, size_t n) {
  Bytes h(sig, sig + 8);
  return Fit(Cat(h, {0x01, 0x00, (u8)blk, (u8)(blk >> 8), 0, 0, 0, 0, 0, 0, 0, 0}), n);
}
// entries {bad block, replacement - RBA start}.
Bytes Map(const std::vector<std::pair<u32, u32>>& entries, size_t n) {
  Bytes m = {0xFE, 0xFC, 0x01, 0x00};
  for (const auto& e : entries)
    m = Cat(m, {(u8)e.first, (u8)(e.first >> 8), (u8)e.second, (u8)(e.second >> 8)});
  return Fit(m, n);
}
Bytes Code(const u8* sector, bool invert) {
  EccGen3(sector, invert);
  return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}
// The 16-byte spare of a 512-byte page; addr < 0: no address field.
Bytes SmallSpare(const Bytes& main, int addr) {
  Bytes s;
  if (addr >= 0) s = {(u8)addr, (u8)(addr >> 8), (u8)(addr >> 16)};
  s = Cat(Cat(Cat(s, {0xFE, 0xFF, 0xFF}), Code(main.data(), false)), {0x00, 0x00});
  return Fit(s, 16);
}
Bytes Exchanged(Bytes v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

class Gbbm22Pages : public BbmTest {
 protected:
  // Settings: unlocked start, RBA start and size, UBA 0, one partition.
  BBMgr_GBBM22_SMDImageFormat* Build(const Geometry& g, u32 unlocked, u32 rba_start,
                                     u32 rba_blocks, const std::vector<u32> (&bad)[4]) {
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    Set(kUnlocked, unlocked);
    Set(kRbaStart, rba_start);
    Set(kRbaBlocks, rba_blocks);
    Set(kPartCount, 1);
    for (const char* f : {"ID", "Attribute", "Start", "Length"})
      Set(std::string("Partition 1 ") + f, 7);
    Set("Bad block handling type", kSmd);
    auto* m = dynamic_cast<BBMgr_GBBM22_SMDImageFormat*>(Make(kSmd, g));
    EXPECT_NE(m, nullptr);
    if (m != nullptr) {
      EXPECT_EQ(PowerUpSeries(m, bad), 0);
    }
    m_geo = g;
    return m;
  }
  // Socket d's page of PCB slot k, page p; mode checked against per_socket.
  Bytes Slot(BadBlockMgr* m, u32 k, u32 p, int d, bool per_socket = true) {
    Window w(m_geo, 0, 1);
    const Delivered got = PageData(m, w, m->NumBlocksReadGet() + k, p);
    EXPECT_EQ(got.mode, per_socket ? BadBlockMgr::DATA_MODE_PER_SOCKET
                                   : BadBlockMgr::DATA_MODE_SAME_FOR_ALL)
        << "slot " << k << " page " << p;
    return Bytes(got.data[d], got.data[d] + m_geo.PageBytes());
  }
  Geometry m_geo;
};

// 512 + 16 bytes: headers and maps with their spare (address, marks, code,
// 00 00), the partition page with an all-0xFF spare, 0xFF elsewhere.
TEST_F(Gbbm22Pages, SmallPagesCarryAddressAndCode) {
  const Geometry g = Geometry::With(256, 32, 512, 16, 8, 20);
  const std::vector<u32> bad[4] = {{}, {3, 150}, {}, {}};
  BBMgr_GBBM22_SMDImageFormat* m = Build(g, 100, 236, 20, bad);
  const Bytes ff(528, 0xFF);
  const Bytes u_hdr = Header("ULOCKPCH", 239, 512);
  const Bytes l_hdr = Header("LOCKPCHD", 254, 512);
  for (u32 p : {0u, 1u}) {
    EXPECT_EQ(Slot(m, 2, p, 0), Cat(u_hdr, SmallSpare(u_hdr, 0x1D80))) << p;
    EXPECT_EQ(Slot(m, 4, p, 0), Cat(l_hdr, SmallSpare(l_hdr, 0x1FE0))) << p;
  }
  const Bytes spare = Slot(m, 2, 0, 0);
  EXPECT_EQ(Bytes(spare.begin() + 512, spare.begin() + 518),
            (Bytes{0x80, 0x1D, 0x00, 0xFE, 0xFF, 0xFF}));
  for (u32 p : {2u, 3u}) {
    EXPECT_EQ(Slot(m, 2, p, 0), ff);
    const Bytes part = Slot(m, 4, p, 1);
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 8), (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'}));
    EXPECT_EQ(Bytes(part.begin() + 512, part.end()), Bytes(16, 0xFF));
  }
  const Bytes u_map0 = Map({}, 512), u_map1 = Map({{150, 4}}, 512);
  const Bytes l_map0 = Map({}, 512), l_map1 = Map({{3, 17}}, 512);
  for (u32 p : {4u, 31u}) {
    EXPECT_EQ(Slot(m, 2, p, 0), Cat(u_map0, SmallSpare(u_map0, 0x1D82)));
    EXPECT_EQ(Slot(m, 2, p, 1), Cat(u_map1, SmallSpare(u_map1, 0x1D82)));
    EXPECT_EQ(Slot(m, 4, p, 1), Cat(l_map1, SmallSpare(l_map1, -1)));
  }
  for (u32 p : {0u, 4u}) {
    EXPECT_EQ(Slot(m, 0, p, 0, false), ff);
    EXPECT_EQ(Slot(m, 1, p, 3, false), ff);
    EXPECT_EQ(Slot(m, 3, p, 2), ff);
    EXPECT_EQ(Slot(m, 5, p, 1), ff);
  }
}

// 130 unlocked bad blocks on socket 3 with one-sector map buffers: the
// first 127 reach the page, and the next buffer (socket 0's locked map) and
// the work space past the 28 buffers keep their bytes.
TEST_F(Gbbm22Pages, MapsStayInsideTheirBuffers) {
  const Geometry g = Geometry::With(1024, 32, 512, 16, 8, 20);
  std::vector<u32> bad[4];
  for (u32 b = 300; b < 430; ++b) bad[3].push_back(b);
  BBMgr_GBBM22_SMDImageFormat* m = Build(g, 100, 824, 200, {});
  u8* ws = nullptr;
  const u32 ws_bytes = host().WorkSpaceGet(&ws);
  const size_t used = 28 * 528;
  ASSERT_GT(ws_bytes, used + 4096);
  ASSERT_EQ(m->m_g22.m_pcb_page_p[0][0], ws);
  const Bytes tail_before(ws + used, ws + used + 4096);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Bytes(ws + used, ws + used + 4096), tail_before);
  std::vector<std::pair<u32, u32>> first127;
  for (u32 i = 0; i < 127; ++i) first127.push_back({300 + i, 4 + i});
  const Bytes u_map = Map(first127, 512);
  EXPECT_EQ(Slot(m, 2, 4, 3), Cat(u_map, SmallSpare(u_map, 824 * 32 + 2)));
  const Bytes l_map = Map({}, 512);
  EXPECT_EQ(Slot(m, 4, 4, 0), Cat(l_map, SmallSpare(l_map, -1)));
}

// 512 words on a 16-bit bus: sector 0 twice and the buffer's own spare
// (bytes 5 and 21 0xFE); exchanged pair by pair unless the byte-order
// option is set.
TEST_F(Gbbm22Pages, WideSmallPagesDoubleSectorZero) {
  const Geometry g = Geometry::With(256, 32, 512, 16, 16, 20);
  for (int keep : {1, 0}) {
    Stop();
    Config().option_byte_order = keep;
    const std::vector<u32> bad[4] = {{3}, {}, {}, {}};
    BBMgr_GBBM22_SMDImageFormat* m = Build(g, 100, 236, 20, bad);
    Bytes spare(32, 0xFF);
    spare[5] = spare[21] = 0xFE;
    auto doubled = [&](const Bytes& sector) {
      const Bytes page = Cat(Cat(sector, sector), spare);
      return keep ? page : Exchanged(page);
    };
    const Bytes u_hdr = Header("ULOCKPCH", 239, 512);
    EXPECT_EQ(Slot(m, 2, 0, 0), doubled(u_hdr)) << keep;
    EXPECT_EQ(Slot(m, 2, 1, 0), Bytes(1056, 0xFF));
    EXPECT_EQ(Slot(m, 2, 2, 0), doubled(Map({}, 512)));
    EXPECT_EQ(Slot(m, 4, 0, 0), doubled(Header("LOCKPCHD", 254, 512)));
    EXPECT_EQ(Slot(m, 4, 3, 0), doubled(Map({{3, 17}}, 512)));
    const Bytes part = Slot(m, 4, 1, 0);
    EXPECT_EQ(part[keep ? 0 : 1], 'X');
    EXPECT_EQ(Slot(m, 2, 4, 0, false), Bytes(1056, 0xFF));
    EXPECT_EQ(Slot(m, 4, 4, 0, false), Bytes(1056, 0xFF));
    EXPECT_EQ(Slot(m, 3, 0, 0), Bytes(1056, 0xFF));
  }
}

// 1024 words on a 16-bit bus, option clear: every generated pair is
// exchanged, the inserted code (of the sector as stored) is not; the second
// header and the EPIA page are built but never placed.
TEST_F(Gbbm22Pages, WideLargePagesExchangeAllButTheCode) {
  const Geometry g = Geometry::With(256, 4, 1024, 32, 16, 20);
  Config().option_byte_order = 0;
  Stop();
  const std::vector<u32> bad[4] = {{}, {5}, {}, {}};
  BBMgr_GBBM22_SMDImageFormat* m = Build(g, 100, 236, 20, bad);
  const Bytes ff_sector(512, 0xFF);
  auto composed = [&](const std::vector<Bytes>& sectors) {
    Bytes page, pieces;
    for (const Bytes& s : sectors) {
      page = Cat(page, s);
      Bytes piece(16, 0xFF);
      if (s != ff_sector) {
        piece[4] = 0xFE;  // FF FF FF FF FF FE FF FF, exchanged
        const Bytes c = Code(s.data(), true);
        std::copy(c.begin(), c.end(), piece.begin() + 8);
      }
      pieces = Cat(pieces, piece);
    }
    return Cat(page, pieces);
  };
  const Bytes u_hdr = Exchanged(Header("ULOCKPCH", 239, 512));
  const Bytes l_hdr = Exchanged(Header("LOCKPCHD", 254, 512));
  const Bytes l_map = Exchanged(Map({{5, 17}}, 512)), no_entries = Exchanged(Map({}, 512));
  EXPECT_EQ(Slot(m, 2, 0, 1), composed({u_hdr, u_hdr, ff_sector, ff_sector}));
  EXPECT_EQ(Slot(m, 2, 1, 1), composed({no_entries, no_entries, no_entries, no_entries}));
  EXPECT_EQ(Slot(m, 4, 1, 1), composed({l_map, l_map, no_entries, no_entries}));
  const Bytes part = Slot(m, 4, 0, 1);
  EXPECT_EQ(Bytes(part.begin(), part.begin() + 1024), Cat(l_hdr, l_hdr));
  EXPECT_EQ(part[1024], 'S');
  EXPECT_EQ(part[1025], 'X');
  for (u32 p = 0; p < 4; ++p) EXPECT_EQ(Slot(m, 3, p, 1), Bytes(2112, 0xFF)) << p;
  const u8* second = m->m_g22.m_pcb_page_p[reservoir::G22_PAGE_SECOND_HEADER][1];
  EXPECT_EQ(Bytes(second, second + 512), Exchanged(Header("ULOCKPCH", 238, 512)));
}

// 2048-byte pages, 130 unlocked bad blocks: sector 0 of the unlocked map
// holds the first 127 in list order, sector 1 the other 3.
TEST_F(Gbbm22Pages, LargeMapsRunIntoTheSecondSector) {
  const Geometry g = Geometry::With(2048, 4, 2048, 64, 8, 40);
  Config().map_blocks = 2048;
  Stop();
  std::vector<u32> bad[4];
  for (u32 b = 1100; b < 1230; ++b) bad[0].push_back(b);
  BBMgr_GBBM22_SMDImageFormat* m = Build(g, 1000, 1800, 248, bad);
  std::vector<std::pair<u32, u32>> s0, s1;
  for (u32 i = 0; i < 130; ++i) (i < 127 ? s0 : s1).push_back({1100 + i, 4 + i});
  const Bytes page = Slot(m, 2, 1, 0);
  const Bytes sec0 = Map(s0, 512), sec1 = Map(s1, 512);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), Cat(Cat(sec0, sec0), Cat(sec1, sec1)));
  EXPECT_EQ(Slot(m, 3, 1, 0), page);
}

// 1024 words on an 8-bit bus and 2048 on a 16-bit one have no layout: the
// page build at power-up names the size on the debug channel and raises.
TEST_F(Gbbm22Pages, RefusesGeometriesWithoutALayout) {
  for (const Geometry& g : {Geometry::With(256, 4, 1024, 32, 8, 20),
                            Geometry::With(256, 4, 2048, 64, 16, 20)}) {
    Stop();
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    Set(kUnlocked, 100);
    Set(kRbaStart, 236);
    Set("Bad block handling type", kSmd);
    BadBlockMgr* m = Make(kSmd, g);
    sim::ClearDebugLines();
    const std::vector<u32> bad[4] = {};
    const Raised r = Catch([&] { PowerUpSeries(m, bad); });
    ASSERT_TRUE(r.raised) << g.main_words;
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.text, "Not defined spare area.");
    EXPECT_EQ(r.file, kSmdFile);
    const std::vector<std::string> dbg = sim::DebugLines();
    EXPECT_NE(std::find(dbg.begin(), dbg.end(),
                        "m_page_size = " + std::to_string(g.main_words) + "\n"),
              dbg.end());
  }
}

}  // namespace
}  // namespace bbmtest
