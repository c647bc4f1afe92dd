// The "Samsung GBBM2 XSR" scheme (0x106): the GBBM2 reservoir with an XSR
// partition page in the LPCB, a partition list read without a count, a
// locked map marked FE FC 00 00, and its own sector code on 1024-word
// pages. A whole job on a 512-byte device, then the placements and the list
// cases driven on the rig. The expected pages are written from the format;
// only the codes come from the codecs, called on the expected bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/free_functions.h"
#include "schemes/reservoir/BBMgr_Samsung_GBBM2_XSR.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

namespace {

using namespace gbbm2test;

constexpr u32 kXsr = 0x106;
const char* const kXsrFile = "..\\BBMgr_Samsung_GBBM2_XSR.cpp";
const char* const kStartSize = "Partition Table Format start size";

void Le32(Bytes& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}

struct Part {
  u32 id, attr, start, length;
};
// "XSRPARTI", 00 10 01 00, the count, the records, then 0x00.
Bytes PartitionMain(const std::vector<Part>& parts, u32 main_bytes) {
  Bytes m(main_bytes, 0x00);
  memcpy(m.data(), "XSRPARTI", 8);
  Le32(m, 8, 0x00011000);
  Le32(m, 12, (u32)parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    Le32(m, 16 + 16 * i, parts[i].id);
    Le32(m, 20 + 16 * i, parts[i].attr);
    Le32(m, 24 + 16 * i, parts[i].start);
    Le32(m, 28 + 16 * i, parts[i].length);
  }
  return m;
}

// The partitions of the whole job: partition 1 starts at 0.
const std::vector<Part> kFour = {
    {1, 0x10, 0, 50}, {2, 0x11, 50, 100}, {3, 0x12, 150, 80}, {4, 0x13, 230, 6}};

const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
std::string FieldName(u32 n, u32 f) {
  return "Partition " + std::to_string(n) + " " + kFields[f];
}

// The test devices: 256 blocks, RBA 236..255, unlocked area from 100, user
// blocks from 2 (no "OS: ..." settings: this scheme reads none).
const std::map<std::string, u32> kXsrSettings = {
    {kUnlocked, 100}, {kRbaStart, 236}, {kRbaBlocks, 20}, {kUbaStart, 2}, {kStartSize, 0}};

// With the family's test devices (a) and (b): (c) 512 + 16 words, 16-bit.
const bbmtest::Geometry kSmallWide = bbmtest::Geometry::With(256, 32, 512, 16, 16, 20);

}  // namespace

// =================== the whole job ===================

namespace enginetest {
namespace {

class Gbbm2XsrJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    rec.params.ale_style = 0;
    rec.parms.bus_flags &= ~BUSF_LARGE_PAGE;
    UseGeometry(kSmall);
    Set("Bad block handling type", kXsr);
    for (const auto& s : kXsrSettings) Set(s.first, s.second);
    for (u32 i = 0; i < kFour.size(); ++i) {
      const u32 v[4] = {kFour[i].id, kFour[i].attr, kFour[i].start, kFour[i].length};
      for (u32 f = 0; f < 4; ++f) Set(FieldName(i + 1, f), v[f]);
    }
    for (int d = 0; d < 4; ++d)
      for (u32 b : kTestBad[d]) MarkFully(d, b);
    // The page address at spare byte 0 of a header page reads as a factory
    // mark to the engine's image check.
    Set("Check BB Marker In DataFile", 0);
  }
  // Every block of socket d: the user blocks in place from block 2 with
  // their replacements, and the three PCB blocks page by page.
  Layout Expected(int d) {
    const TestSocket s(kTestBad[d]);
    Layout l;
    for (u32 b = 0; b < 256; ++b) l[b] = Nothing();
    for (u32 lb = 0; lb < 234; ++lb) l[s.r.Place(lb, 2)] = Img(lb);
    for (u32 b : kTestBad[d]) l[b] = Nothing();
    const Bytes h0 = HeaderMain("ULOCKPCH", s.r.upcb2, 512);
    const Bytes h2 = HeaderMain("LOCKPCHD", s.r.lpcb, 512);
    const Bytes m3 = MapMain(s.unlocked, 512, 0x01);
    const Bytes m4 = MapMain(s.locked, 512, 0x00);
    const Bytes part = Cat(PartitionMain(kFour, 512), Ff(16));
    std::map<u32, Bytes> upcb1, upcb2, lpcb;
    for (u32 p = 0; p < 32; ++p) {
      upcb2[p] = Ff(528);
      if (p < 2) {
        upcb1[p] = Cat(h0, SmallSpare(h0, 236 * 32));
        lpcb[p] = Cat(h2, SmallSpare(h2, 255 * 32));
      } else if (p < 4) {
        upcb1[p] = Ff(528);
        lpcb[p] = part;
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
};

TEST_F(Gbbm2XsrJob, WritesThePartitionPageAndMarkedLockedMapOnFourSockets) {
  MakeImage();
  PoweredJob();
  ASSERT_TRUE(FailReports().empty());
  EraseProgramVerify(237);
  EXPECT_TRUE(FailReports().empty());

  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Partition info number is 4 \n"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Last partition info = 4, ID =    4, Attribute =   13, Start =   E6, "
                      "m_Length =    6, \n"),
            log.end());
  // The partition page's head spelled out once (LPCB of socket index 0).
  const Bytes p2 = DevicePage(0, 255, 2);
  EXPECT_EQ(Slice(p2, 0, 16), (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01,
                                     0x00, 0x04, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Slice(p2, 80, 432), Bytes(432, 0x00));
  EXPECT_EQ(Slice(p2, 512, 16), Ff(16));
  // Every socket's locked map begins FE FC 00 00, with entries or without.
  const u32 lpcb[4] = {255, 255, 255, 254};
  for (int d = 0; d < 4; ++d)
    EXPECT_EQ(Slice(DevicePage(d, lpcb[d], 4), 0, 4), (Bytes{0xFE, 0xFC, 0x00, 0x00})) << d;
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(HoldsLayout(d, Expected(d)));
    EXPECT_TRUE(ReadsBack(d, 0, 234, [&](u32 l, u32 p) {
      const Bytes img = ImagePage(l, p);
      return Bytes(img.begin(), img.begin() + 512);
    }));
  }
}

}  // namespace
}  // namespace enginetest

// =================== the rig ===================

namespace bbmtest {
namespace {

class Gbbm2XsrRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    for (const auto& s : kXsrSettings) Set(s.first, s.second);
    Set("Bad block handling type", kXsr);
  }
  void Partitions(const std::vector<Part>& parts) {
    for (u32 i = 0; i < parts.size(); ++i) {
      const u32 v[4] = {parts[i].id, parts[i].attr, parts[i].start, parts[i].length};
      for (u32 f = 0; f < 4; ++f) Set(FieldName(i + 1, f), v[f]);
    }
  }
  BBMgr_Samsung_GBBM2_XSR* MakeXsr(const Geometry& g) {
    BBMgr_Samsung_GBBM2_XSR* m = dynamic_cast<BBMgr_Samsung_GBBM2_XSR*>(Make(kXsr, g));
    EXPECT_NE(m, nullptr);
    return m;
  }
  static Bytes Whole(BBMgr_Samsung_GBBM2_XSR* m, u32 sb, u32 d) {
    return Bytes(m->m_pcb_page_p[sb][d], m->m_pcb_page_p[sb][d] + m->m_pcb.m_pcb_page_bytes);
  }
  static void ExpectRaised(const Raised& r, u32 code, const std::string& text) {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.file, kXsrFile);
  }
  static Bytes Got(const Delivered& got, u32 d, u32 bytes) {
    return Bytes(got.data[d], got.data[d] + bytes);
  }
};

// ---- the partition list ----

struct ListCase {
  const char* name;
  std::vector<Part> parts;
  const char* missing;       // a setting taken away, or null
  u32 num;                   // entries on the page
  std::vector<std::string> lines;  // the list's event-log lines
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class Gbbm2XsrList : public Gbbm2XsrRig, public ::testing::WithParamInterface<ListCase> {};

// The list ends at the first absent setting, without a host error; the page
// counts 1 + the nonzero Starts, never more than the entries read.
TEST_P(Gbbm2XsrList, EndsAtTheFirstAbsentSettingAndCountsByStarts) {
  const ListCase& c = GetParam();
  Partitions(c.parts);
  if (c.missing != nullptr) Config().settings.erase(c.missing);
  Stop();
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(kSmall);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_partition_num, c.num);
  std::vector<std::string> lines;
  for (const std::string& l : EventLog())
    if (l.rfind("Partition info", 0) == 0 || l.rfind("Last partition", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines, c.lines);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_FALSE(host().ErrorRaisedInJob());
  std::vector<Part> shown(c.parts.begin(), c.parts.begin() + c.num);
  EXPECT_EQ(Whole(m, reservoir::PCB_PAGE_PARTITION, 2), Cat(PartitionMain(shown, 512), Ff(16)));
  EXPECT_EQ(kit::TraceCount("m_partition_num = " + std::to_string(c.num) + "\n"), 1u);
}

std::vector<Part> Numbered(u32 n, u32 first_start) {
  std::vector<Part> v;
  for (u32 i = 0; i < n; ++i) v.push_back({i + 1, 0x100 + i, first_start + 10 * i, 10});
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gbbm2XsrList,
    ::testing::Values(
        ListCase{"ThirdLengthMissing",
                 kFour,
                 "Partition 3 Length",
                 2,
                 {"Partition info number is 2 \n",
                  "Last partition info = 2, ID =    2, Attribute =   11, Start =   32, m_Length "
                  "=   64, \n"}},
        ListCase{"NoStartAtZero",
                 Numbered(4, 5),
                 nullptr,
                 4,
                 {"Partition info number is 4 \n",
                  "Last partition info = 4, ID =    4, Attribute =  103, Start =   23, m_Length "
                  "=    A, \n"}},
        ListCase{"AllThirtyOneWithoutStartAtZero", Numbered(31, 5), nullptr, 31, {}},
        ListCase{"AllThirtyOneFirstAtZero", Numbered(31, 0), nullptr, 31, {}},
        ListCase{"FirstPartitionIncomplete", kFour, "Partition 1 Start", 0,
                 {"Partition info number is 0 \n"}}),
    [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

// With a start size, Start and Length are bytes: 16 pages of 2048 bytes
// make a block of 0x8000 bytes.
TEST_F(Gbbm2XsrRig, DividesStartAndLengthByTheBlockBytes) {
  Partitions({{1, 2, 0, 0x9000}, {2, 3, 0x40000, 0x48000}});
  Set(kStartSize, 1);
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(kWide);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const u32* t = m->m_part.m_part_table_p;
  EXPECT_EQ(std::vector<u32>(t, t + 8), (std::vector<u32>{1, 2, 0, 1, 2, 3, 8, 9}));
}

// The start size is needed only once the list holds an entry, and then at
// power-up.
TEST_F(Gbbm2XsrRig, StartSizeIsMandatoryOnlyWithAnEntry) {
  Config().settings.erase(kStartSize);
  Stop();
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  BBMgr_Samsung_GBBM2_XSR* empty = MakeXsr(kSmall);
  EXPECT_EQ(PowerUpSeries(empty, bad), 0);
  Stop();
  Partitions(kFour);
  Stop();
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(kSmall);
  ASSERT_NE(m, nullptr);
  ExpectRaised(Catch([&] { PowerUpSeries(m, bad); }), 553,
               "Missing parameter: Partition Table Format start size");
}

// ---- placement ----

// 512 words on a 16-bit bus: each page carries its 512-byte content twice;
// the spare marks at 5 and 21 are exchanged with the rest.
TEST_F(Gbbm2XsrRig, Places512WordPagesOfA16BitBusTwice) {
  Partitions(kFour);
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(kSmallWide);
  const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Bytes spare = Ff(32);
  spare[5] = spare[21] = 0xFE;
  auto twice = [&](const Bytes& main) {
    Bytes v = Exchanged(Cat(main, spare));
    std::copy(v.begin(), v.begin() + 512, v.begin() + 512);
    return v;
  };
  const Bytes hdr0 = twice(HeaderMain("ULOCKPCH", 237, 1024));
  const Bytes map3 = twice(MapMain({}, 1024, 0x01));
  const Bytes hdr2 = twice(HeaderMain("LOCKPCHD", 255, 1024));
  const Bytes part = twice(PartitionMain(kFour, 1024));
  const Bytes map4 = twice(MapMain({{3, 18}}, 1024, 0x00));
  const Bytes ff = Ff(1056);
  const struct {
    u32 blk, page;
    const Bytes* want;
    BadBlockMgr::DATA_MODE_E mode;
  } cases[] = {
      {234, 0, &hdr0, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {234, 1, &ff, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {234, 2, &map3, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {234, 3, &map3, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {234, 4, &ff, BadBlockMgr::DATA_MODE_SAME_FOR_ALL},
      {234, 31, &ff, BadBlockMgr::DATA_MODE_SAME_FOR_ALL},
      {235, 0, &ff, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {236, 0, &hdr2, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {236, 1, &part, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {236, 2, &map4, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {236, 3, &map4, BadBlockMgr::DATA_MODE_PER_SOCKET},
      {236, 4, &ff, BadBlockMgr::DATA_MODE_SAME_FOR_ALL},
  };
  Window w(kSmallWide, 230, 7);
  for (const auto& c : cases) {
    const Delivered got = PageData(m, w, c.blk, c.page);
    EXPECT_EQ(got.mode, c.mode) << c.blk << " page " << c.page;
    // Socket index 1, whose locked map lists block 3.
    EXPECT_EQ(Got(got, 1, 1056), *c.want) << c.blk << " page " << c.page;
  }
}

// 1024 words: marked sectors after UPCB#1's headers, the partition page
// after the LPCB's, and each sector's code in its spare piece as e1 e0,
// the piece's own byte 11, e2.
TEST_F(Gbbm2XsrRig, Composes1024WordPagesWithMarkedSectorsAndSectorCodes) {
  Partitions(kFour);
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(kWide);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Bytes large = Ff(64);
  large[5] = 0xFE;
  auto stored = [&](const Bytes& main) { return Exchanged(Cat(main, large)); };
  const Bytes hdr0 = stored(HeaderMain("ULOCKPCH", 237, 2048));
  const Bytes hdr2 = stored(HeaderMain("LOCKPCHD", 255, 2048));
  const Bytes part = stored(PartitionMain(kFour, 2048));
  const Bytes map3 = stored(MapMain({}, 2048, 0x01));
  Bytes marked = Ff(512);
  marked[4] = 0x01, marked[5] = 0xF8, marked[6] = 0x00, marked[7] = 0x00;
  Bytes marked_piece = Ff(16);
  marked_piece[4] = 0xFE;
  auto sector = [](const Bytes& p) { return Slice(p, 0, 512); };
  auto piece = [](const Bytes& p) { return Slice(p, 2048, 16); };
  Bytes map_hdr = Ff(512);
  std::copy(map3.begin(), map3.begin() + 4, map_hdr.begin());
  // Sectors and pieces, then the codes.
  auto page = [&](const std::vector<Bytes>& sectors, const std::vector<Bytes>& pieces) {
    Bytes v;
    for (const Bytes& s : sectors) v = Cat(v, s);
    for (const Bytes& p : pieces) v = Cat(v, p);
    for (u32 s = 0; s < 4; ++s) {
      Bytes halves(512);
      for (u32 i = 0; i < 512; i += 4) {
        halves[i] = v[512 * s + i + 2], halves[i + 1] = v[512 * s + i + 3];
        halves[i + 2] = v[512 * s + i], halves[i + 3] = v[512 * s + i + 1];
      }
      u8 e[3];
      ECC_GenM(e, halves.data(), 16);
      u8* at = v.data() + 2048 + 16 * s + 8;
      const u8 old11 = at[3];
      at[0] = e[1], at[1] = e[0], at[2] = old11, at[3] = e[2];
    }
    return v;
  };
  const Bytes upcb1_0 = page({sector(hdr0), sector(hdr0), marked, marked},
                             {piece(hdr0), piece(hdr0), marked_piece, marked_piece});
  const Bytes upcb1_1 =
      page({sector(map3), sector(map3), map_hdr, map_hdr},
           {piece(map3), piece(map3), piece(map3), piece(map3)});
  const Bytes lpcb_0 = page({sector(hdr2), sector(hdr2), sector(part), sector(part)},
                            {piece(hdr2), piece(hdr2), piece(part), piece(part)});
  Window w(kWide, 230, 7);
  const Delivered u0 = PageData(m, w, 234, 0);
  EXPECT_EQ(u0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(Got(u0, 3, 2112), upcb1_0);
  EXPECT_EQ(Slice(Got(u0, 3, 2112), 1024 + 4, 4), (Bytes{0x01, 0xF8, 0x00, 0x00}));
  EXPECT_EQ(Got(PageData(m, w, 234, 1), 0, 2112), upcb1_1);
  EXPECT_EQ(Got(PageData(m, w, 236, 0), 2, 2112), lpcb_0);
  // The 0xFF pages stay 0xFF, code bytes included.
  for (const auto& bp : {std::pair<u32, u32>{234, 2}, {235, 0}, {236, 1 + 1}, {236, 15}})
    EXPECT_EQ(Got(PageData(m, w, bp.first, bp.second), 1, 2112), Ff(2112))
        << bp.first << " page " << bp.second;
}

// ---- this build's device, refusals, clean-up ----

// 2048-word pages: the pages are built at power-up, the first PCB page is
// refused.
TEST_F(Gbbm2XsrRig, RefusesTheFirstPcbPageOfThisBuildsDevice) {
  for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
  Partitions(kFour);
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(Geometry::ThisBuild());
  const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Slice(Whole(m, reservoir::PCB_PAGE_PARTITION, 0), 0, 8),
            (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'}));
  Window w(Geometry::ThisBuild(), 1000, 7);
  EXPECT_EQ(PageData(m, w, 1001, 0).data[0], w.At(1001, 0));
  ExpectRaised(Catch([&] { PageData(m, w, 1004, 0); }), 552, "Under development.");
}

// Every buffer goes back, also after an Initialize that raised; the traces
// come in order.
TEST_F(Gbbm2XsrRig, CleansUpAndTracesInOrder) {
  Partitions(kFour);
  sim::ClearDebugLines();
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(kSmall);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  std::vector<std::string> want = {"BBMgr_Samsung_GBBM2_XSR::ctor\n", "OK1\n"};
  for (u32 i = 0; i < 4; ++i) want.push_back("");  // the partitions' lines
  want.push_back("m_partition_num = 4\n");
  want.push_back("OK1\n");
  want.push_back("BBMgr_Samsung_GBBM2_XSR: dtor\n");
  std::vector<std::string> got;
  for (const std::string& l : sim::DebugLines()) {
    if (l.rfind("m_Partition = ", 0) == 0)
      got.push_back("");
    else if (l.rfind("BBMgr_Samsung", 0) == 0 || l == "OK1\n" || l.rfind("m_partition_num", 0) == 0)
      got.push_back(l);
  }
  EXPECT_EQ(got, want);

  Config().settings.erase(kRbaStart);
  Stop();
  Raised r;
  BadBlockMgr* failed = MakeCaught(kXsr, kSmall, &r);
  ExpectRaised(r, 553, "Missing parameter: RBA area: Start block");
  EXPECT_EQ(Delete(failed), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

TEST_F(Gbbm2XsrRig, SwapsBytesInPairsAndGroupsOfFour) {
  BBMgr_Samsung_GBBM2_XSR* m = MakeXsr(kSmall);
  EXPECT_EQ(m->SwapEndian(0x11223344u), 0x44332211u);
  u8 pairs[5] = {1, 2, 3, 4, 5};
  m->SwapEndianBuff(pairs, 5);
  EXPECT_EQ(Bytes(pairs, pairs + 5), (Bytes{2, 1, 4, 3, 5}));
  u8 quads[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  m->SwapEndianBuff_4BYTE(quads, 10);
  EXPECT_EQ(Bytes(quads, quads + 10), (Bytes{4, 3, 2, 1, 8, 7, 6, 5, 9, 10}));
}

}  // namespace
}  // namespace bbmtest
