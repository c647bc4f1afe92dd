// The six-slot XSR members with one-sector maps and their own large-page
// codes: "Samsung GBBM2.2 For PIA File" (0x4D) and "XSR with ADI solution"
// (0xAC). Whole jobs on this build's device (2048 + 64 bytes, 8-bit bus),
// four sockets, then the cases driven on the rig. The pages are written
// from the format; only the codes come from the codecs, called on the
// expected sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "schemes/reservoir/BBMgr_ADI_XSR.h"
#include "schemes/reservoir/BBMgr_GBBM2_PIA_RFS121.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

namespace {

using namespace gbbm2test;

constexpr u32 kPia = 0x4D;
constexpr u32 kAdi = 0xAC;
const char* const kStartSize = "Partition Table Format start size";
const char* const kBootBlocks = "BootCode SizeBlock";

struct Part {
  u32 id, attr, start, length;
};
const std::vector<Part> kThree = {{1, 0x10, 0, 100}, {2, 0x11, 100, 200}, {3, 0x12, 300, 100}};
std::string FieldName(u32 n, u32 f) {
  static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
  return "Partition " + std::to_string(n) + " " + kFields[f];
}
void Le32(Bytes& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}
// The partition sector: "XSRPARTI", 00 10 01 00, the count, the records, 0xFF.
Bytes PartitionSector(const std::vector<Part>& parts) {
  Bytes m(512, 0xFF);
  memcpy(m.data(), "XSRPARTI", 8);
  Le32(m, 8, 0x00011000);
  Le32(m, 12, (u32)parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const u32 v[4] = {parts[i].id, parts[i].attr, parts[i].start, parts[i].length};
    for (u32 f = 0; f < 4; ++f) Le32(m, 16 + 16 * i + 4 * f, v[f]);
  }
  return m;
}
// A sector of 0xFF opening with the map header.
Bytes MapHead() { return MapMain({}, 512); }

// The large-page spare piece of a sector: the family's 8 bytes, then the
// member's code (PIA: 4 bytes, ADI: 3), then 0xFF.
Bytes Piece(u32 id, const Bytes& sector) {
  Bytes p = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  u8 code[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  if (id == kPia)
    ecc::PiaCode512(sector.data(), code);
  else
    ecc::AdiCode512(sector.data(), code, 1);
  p.insert(p.end(), code, code + (id == kPia ? 4 : 3));
  p.resize(16, 0xFF);
  return p;
}
// Four sectors, then four pieces (an empty piece is 16 x 0xFF).
Bytes Page(const std::vector<Bytes>& sectors, const std::vector<Bytes>& pieces) {
  Bytes v;
  for (const Bytes& s : sectors) v = Cat(v, s);
  for (const Bytes& p : pieces) v = Cat(v, p.empty() ? Ff(16) : p);
  return v;
}

// The settings of this build's device; partitions 1..3.
std::map<std::string, u32> Settings(u32 id) {
  std::map<std::string, u32> s = {
      {kUnlocked, 512}, {kRbaStart, 1004}, {kRbaBlocks, 20}, {kStartSize, 0}};
  if (id == kPia) s[kUbaStart] = 0;
  if (id == kAdi) s[kBootBlocks] = 3;
  for (u32 i = 0; i < kThree.size(); ++i) {
    const u32 v[4] = {kThree[i].id, kThree[i].attr, kThree[i].start, kThree[i].length};
    for (u32 f = 0; f < 4; ++f) s[FieldName(i + 1, f)] = v[f];
  }
  return s;
}

const std::vector<u32> kBad[4] = {{}, {3, 1004}, {5, 17, 600}, {1, 1023}};

// What one socket's PCB pages hold: the slots, the named blocks, the maps.
struct Want {
  u32 slot[6];
  u32 upcb_named, lpcb_named;
  Bytes locked, unlocked;  // the maps' first bytes
};

}  // namespace

// =================== whole jobs ===================

namespace enginetest {
namespace {

class XsrSixSlotJob : public JobTest, public ::testing::WithParamInterface<u32> {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", GetParam());
    for (const auto& s : Settings(GetParam())) Set(s.first, s.second);
    cfg.host.window_blocks = 16;
    for (int d = 0; d < 4; ++d)
      for (u32 b : kBad[d]) MarkFully(d, b);
    MakeImage(18);
    std::set<u32> selected;
    for (u32 b = 0; b < 12; ++b) selected.insert(b);
    selected.insert(17);
    for (u32 b = 1004; b < 1010; ++b) selected.insert(b);
    SelectMaps(selected, selected);
  }
  // Each socket's slot pages from the format.
  void ExpectPcbPages(int d, const Want& w) {
    const u32 id = GetParam();
    const Bytes h0 = HeaderMain("ULOCKPCH", w.upcb_named, 512);
    const Bytes h2 = HeaderMain("LOCKPCHD", w.lpcb_named, 512);
    const Bytes part = PartitionSector(kThree);
    Bytes m3 = MapHead(), m4 = MapHead();
    std::copy(w.unlocked.begin(), w.unlocked.end(), m3.begin());
    std::copy(w.locked.begin(), w.locked.end(), m4.begin());
    const Bytes head = MapHead();
    auto map_page = [&](const Bytes& m) {
      if (id == kAdi) return Page({m, m, head, head}, {Piece(id, m), Piece(id, m), Piece(id, head), Piece(id, head)});
      return Page({m, m, head, head}, {Piece(id, m), Piece(id, m), Piece(id, m), Piece(id, m)});
    };
    const Bytes ff = Ff(PageBytes());
    EXPECT_EQ(DevicePage(d, w.slot[2], 0),
              Page({h0, h0, Ff(512), Ff(512)}, {Piece(id, h0), Piece(id, h0), {}, {}}));
    EXPECT_EQ(DevicePage(d, w.slot[2], 1), map_page(m3));
    EXPECT_EQ(DevicePage(d, w.slot[4], 0),
              Page({h2, h2, part, part}, {Piece(id, h2), Piece(id, h2), Piece(id, part), Piece(id, part)}));
    EXPECT_EQ(DevicePage(d, w.slot[4], 1), map_page(m4));
    for (u32 s : {0u, 1u, 3u, 5u})
      for (u32 p : {0u, 1u, 63u}) EXPECT_EQ(DevicePage(d, w.slot[s], p), ff) << "slot " << s << " page " << p;
    for (u32 s : {2u, 4u})
      for (u32 p : {2u, 30u, 63u}) EXPECT_EQ(DevicePage(d, w.slot[s], p), ff) << "slot " << s << " page " << p;
  }
};

const Bytes kHead = {0xFE, 0xFC, 0x01, 0x00};

TEST_P(XsrSixSlotJob, WritesEachSocketsSlotPagesAndReadsBack) {
  const u32 id = GetParam();
  PoweredJob();
  ASSERT_TRUE(FailReports().empty());
  EraseProgramVerify(1010);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Partition info number is 3 \n"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Last partition info = 3, ID =    3, Attribute =   12, Start =  12C, "
                      "m_Length =   64, \n"),
            log.end());
  const bool adi = id == kAdi;
  // The locked map of ADI leaves out the boot area (blocks 1, 3 and 5).
  const Want want[4] = {
      {{1004, 1005, 1006, 1007, 1023, 1022}, 1007, adi ? 1022u : 1023u, kHead, kHead},
      {{1005, 1006, 1007, 1008, 1023, 1022}, 1008, adi ? 1022u : 1023u,
       adi ? kHead : Cat(kHead, {0x03, 0x00, 0x11, 0x00}), kHead},
      {{1004, 1005, 1006, 1007, 1023, 1022}, 1007, adi ? 1022u : 1023u,
       adi ? Cat(kHead, {0x11, 0x00, 0x11, 0x00})
           : Cat(kHead, {0x05, 0x00, 0x11, 0x00, 0x11, 0x00, 0x10, 0x00}),
       Cat(kHead, {0x58, 0x02, 0x04, 0x00})},
      {{1004, 1005, 1006, 1007, 1022, 1021}, 1007, adi ? 1021u : 1022u,
       adi ? kHead : Cat(kHead, {0x01, 0x00, 0x10, 0x00}), kHead}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    ExpectPcbPages(d, want[d]);
  }
  // Socket index 0's header fields spelled out once.
  EXPECT_EQ(Slice(DevicePage(0, 1006, 0), 8, 4), (Bytes{0x01, 0x00, 0xEF, 0x03}));
  EXPECT_EQ(Slice(DevicePage(3, 1022, 0), 8, 4),
            (Bytes{0x01, 0x00, (u8)(adi ? 0xFD : 0xFE), 0x03}));

  // The user blocks: in place with replacements from 8 on; ADI's boot
  // loader skips bad blocks and leaves the spare boot blocks unprogrammed.
  const std::pair<u32, u32> placed[4][3] = {{{0, 0}, {2, 2}, {9, 9}},
                                            {{2, 2}, {8, 8}, {11, 11}},
                                            {{2, 2}, {17, adi ? 1021u : 1020u}, {10, 10}},
                                            {{0, 0}, {1, adi ? 2u : 1020u}, {2, adi ? 3u : 2u}}};
  for (int d = 0; d < 4; ++d)
    for (const auto& lp : placed[d]) EXPECT_TRUE(Holds(d, lp.first, lp.second)) << d;
  if (adi) {
    const Bytes erased = Ff(PageBytes());
    for (u32 b = 4; b < 8; ++b) EXPECT_EQ(DevicePage(3, b, 0), erased) << b;
    EXPECT_TRUE(Holds(1, 2, 2));
  }
  auto image = [&](u32 l, u32 p) {
    const Bytes img = ImagePage(l, p);
    return Bytes(img.begin(), img.begin() + 2048);
  };
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(ReadsBack(d, 0, 3, image));
    EXPECT_TRUE(ReadsBack(d, 8, 4, image));
  }
  // The read range holds the six PCB blocks.
  EXPECT_TRUE(ReadsBack(0, 1006, 1, [&](u32, u32 p) {
    const Bytes dev = DevicePage(0, 1006, p);
    return Bytes(dev.begin(), dev.begin() + 2048);
  }));
}

INSTANTIATE_TEST_SUITE_P(Members, XsrSixSlotJob, ::testing::Values(kPia, kAdi),
                         [](const ::testing::TestParamInfo<u32>& i) {
                           return std::string(i.param == kPia ? "Pia" : "Adi");
                         });

}  // namespace
}  // namespace enginetest

// =================== the rig ===================

namespace bbmtest {
namespace {

class XsrSixSlotRig : public BbmTest {
 protected:
  void Use(u32 id) {
    for (const auto& s : Settings(id)) Set(s.first, s.second);
    Set("Bad block handling type", id);
    m_id = id;
  }
  static void ExpectRaised(const Raised& r, u32 code, const std::string& text, const char* file) {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, code);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(r.file, file);
  }
  u32 m_id = 0;
};

// ---- PIA ----

// Start and Length in bytes: a block of 64 pages of 2048 bytes is 0x20000.
TEST_F(XsrSixSlotRig, PiaDividesStartAndLengthByTheBlockBytes) {
  Use(kPia);
  Set(FieldName(2, 2), 4194304);
  Set(FieldName(2, 3), 0x1FFFF);
  Set(kStartSize, 1);
  auto* m = dynamic_cast<BBMgr_GBBM2_PIA_RFS121*>(Make(kPia, Geometry::ThisBuild()));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_partition_num, 3u);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const u32* rec = m->m_part.m_part_table_p + 4;
  EXPECT_EQ(std::vector<u32>(rec, rec + 4), (std::vector<u32>{2, 0x11, 32, 0}));
}

// 128 listed blocks do not fit the one-sector map: that socket alone fails.
TEST_F(XsrSixSlotRig, PiaFailsTheSocketWhoseMapCannotHoldItsBlocks) {
  Use(kPia);
  Set(kRbaStart, 884);
  Set(kRbaBlocks, 140);
  auto* m = dynamic_cast<BBMgr_GBBM2_PIA_RFS121*>(Make(kPia, Geometry::ThisBuild()));
  ASSERT_NE(m, nullptr);
  std::vector<u32> bad[4];
  for (u32 i = 0; i < 128; ++i) bad[2].push_back(600 + i);
  bad[0] = {7};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(
      FailedAlone(EventLog(), Fails(), "Map table is too small for 128 blocks on DUT3 \n", 0x04));
  EXPECT_EQ(Slice(Bytes(m->m_pcb_page_p[4][0], m->m_pcb_page_p[4][0] + 12), 0, 8),
            (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x07, 0x00, 0x89, 0x00}));
  EXPECT_EQ(Bytes(m->m_pcb_page_p[3][2], m->m_pcb_page_p[3][2] + m->m_pcb.m_pcb_page_bytes),
            Ff(m->m_pcb.m_pcb_page_bytes));
}

// The special_block check, the 512 + 16-byte placement of the partition
// page, and the range test with "at or above".
TEST_F(XsrSixSlotRig, PiaRefusesPastItsPagesAndPlacesThePartitionPageOnSmallPages) {
  Use(kPia);
  for (const auto& s : std::map<std::string, u32>{
           {kUnlocked, 100}, {kRbaStart, 236}, {kRbaBlocks, 20}, {kUbaStart, 0}})
    Set(s.first, s.second);
  auto* m = dynamic_cast<BBMgr_GBBM2_PIA_RFS121*>(Make(kPia, kSmall));
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(kSmall, 236, 6);
  for (u32 p : {2u, 3u}) {
    const Delivered got = PageData(m, w, 240, p);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(Bytes(got.data[1], got.data[1] + 528), Cat(PartitionSector(kThree), Ff(16)));
  }
  EXPECT_EQ(PageData(m, w, 236, 0).mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  ExpectRaised(Catch([&] { PageData(m, w, 240, 32); }), 40, "", kGbbm2PiaFile);
  ExpectRaised(Catch([&] { PageData(m, w, 242, 0); }), 40, "", kGbbm2PiaFile);
  u8 page[528];
  sim::ClearDebugLines();
  ExpectRaised(Catch([&] { m->SetSpareAreaValuesLargeDW(page, page + 512, 5); }), 552,
               "Not a special block.", kGbbm2PiaFile);
  EXPECT_EQ(kit::TraceCount("special_block = 5\n"), 1u);
}

// ---- ADI ----

struct AdiCase {
  const char* name;
  std::vector<u32> bad;    // socket index 3's bad blocks
  u32 phys[3];             // where logical 0, 1, 2 go on it
  bool fails;              // the boot area cannot hold them
};
void PrintTo(const AdiCase& c, std::ostream* os) { *os << c.name; }

class AdiBootArea : public XsrSixSlotRig, public ::testing::WithParamInterface<AdiCase> {};

// Five bad blocks among 1..7 fit beside three boot blocks; a sixth fails
// the socket with the fixed need of 2.
TEST_P(AdiBootArea, SkipsTheBootLoaderPastBadBlocks) {
  const AdiCase& c = GetParam();
  Use(kAdi);
  BadBlockMgr* m = Make(kAdi, Geometry::ThisBuild());
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{}, {}, {}, c.bad};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  if (c.fails) {
    EXPECT_TRUE(FailedAlone(EventLog(), Fails(),
                            "There are too many bad blocks in BootLoader Area on the device "
                            "need:2 blocks of padding on DUT1 \n",
                            0x08));
    return;
  }
  EXPECT_TRUE(Fails().empty());
  for (u32 l = 0; l < 3; ++l) EXPECT_EQ(Translate(m, l).phys[3], c.phys[l]) << l;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdiBootArea,
    ::testing::Values(AdiCase{"OneBad", {1}, {0, 2, 3}, false},
                      AdiCase{"FiveBad", {1, 2, 3, 4, 5}, {0, 6, 7}, false},
                      AdiCase{"SixBad", {1, 2, 3, 4, 5, 6}, {0, 0, 0}, true}),
    [](const ::testing::TestParamInfo<AdiCase>& i) { return std::string(i.param.name); });

struct AdiRefusal {
  const char* name;
  const char* setting;  // changed, or erased when value is ~0
  u32 value;
  u32 img_blocks;
  const char* text;
};
void PrintTo(const AdiRefusal& c, std::ostream* os) { *os << c.name; }

class AdiRefusals : public XsrSixSlotRig, public ::testing::WithParamInterface<AdiRefusal> {};

TEST_P(AdiRefusals, RaisesInInitializeAndCleansUp) {
  const AdiRefusal& c = GetParam();
  Use(kAdi);
  if (c.value == ~0u)
    Config().settings.erase(c.setting);
  else if (c.setting != nullptr)
    Set(c.setting, c.value);
  if (std::string(c.name) == "RbaShortOfTheEnd") Set(kRbaBlocks, 19);
  Stop();
  Geometry g = Geometry::ThisBuild();
  g.img_blocks = c.img_blocks;
  Raised r;
  BadBlockMgr* m = MakeCaught(kAdi, g, &r);
  ExpectRaised(r, 553, c.text, kAdiXsrFile);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdiRefusals,
    ::testing::Values(
        AdiRefusal{"BootBlocks8", kBootBlocks, 8, 1024,
                   "bootloader block size overlaps with XSR area"},
        AdiRefusal{"UnlockedAt7", kUnlocked, 7, 1024,
                   "Start of second partition is below UBA start"},
        AdiRefusal{"RbaShortOfTheEnd", nullptr, 0, 1024,
                   "RBA area is not at the end of the device"},
        AdiRefusal{"ImageOf1000Blocks", nullptr, 0, 1000,
                   "Image blks too few for UBA and RBA areas"},
        AdiRefusal{"BootBlocksMissing", kBootBlocks, ~0u, 1024,
                   "Missing parameter: BootCode SizeBlock"}),
    [](const ::testing::TestParamInfo<AdiRefusal>& i) { return std::string(i.param.name); });

// A bad block below the unlocked start but past the boot area is replaced
// from the top and listed; one in the boot area is neither.
TEST_F(XsrSixSlotRig, AdiReplacesBlock9FromTheTop) {
  Use(kAdi);
  auto* m = dynamic_cast<BBMgr_ADI_XSR*>(Make(kAdi, Geometry::ThisBuild()));
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{5, 9}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 9).phys[0], 1021u);
  EXPECT_EQ(Translate(m, 1004).phys[0], 1004u);
  EXPECT_EQ(Slice(Bytes(m->m_pcb_page_p[4][0], m->m_pcb_page_p[4][0] + 12), 0, 12),
            (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x09, 0x00, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  ExpectRaised(Translate(m, 1010).error, 40, "", kAdiXsrFile);
}

// The job maps: PIA takes its six PCB blocks into both maps; ADI sets the
// program map only, leaving out the spare boot blocks and the RBA past the
// PCB blocks.
TEST_F(XsrSixSlotRig, SetsTheJobMapsOfTheirPcbBlocks) {
  for (u32 id : {kPia, kAdi}) {
    Use(id);
    Stop();
    ASSERT_NE(Make(id, Geometry::ThisBuild()), nullptr);
    std::vector<FlagCall> want;
    if (id == kPia) {
      for (u32 b = 1004; b < 1010; ++b) {
        want.push_back({BLOCK_MAP_PROGRAM, b, true, false});
        want.push_back({BLOCK_MAP_ERASE, b, true, false});
      }
    } else {
      for (u32 b = 3; b < 1024; ++b)
        if (b < 8 || b >= 1004) want.push_back({BLOCK_MAP_PROGRAM, b, b >= 1004 && b < 1010, false});
    }
    const std::vector<FlagCall>& got = FlagCalls();
    ASSERT_EQ(got.size(), want.size() + 1) << id;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].map, want[i].map) << id << " call " << i;
      EXPECT_EQ(got[i].block, want[i].block) << id << " call " << i;
      EXPECT_EQ(got[i].on, want[i].on) << id << " call " << i;
    }
    EXPECT_TRUE(got.back().apply);
  }
}

// The PIA-file member's clean-up after a raising Initialize, and its traces.
TEST_F(XsrSixSlotRig, PiaCleansUpAfterARaisingInitialize) {
  Use(kPia);
  Config().settings.erase(kRbaStart);
  Stop();
  sim::ClearDebugLines();
  Raised r;
  BadBlockMgr* m = MakeCaught(kPia, Geometry::ThisBuild(), &r);
  ExpectRaised(r, 553, "Missing parameter: RBA area: Start block", kGbbm2PiaFile);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(kit::TraceCount("BBMgr_GBBM2_PIA_RFS121::ctor\n"), 1u);
  EXPECT_EQ(kit::TraceCount("m_partition_num = 3\n"), 1u);
  EXPECT_EQ(kit::TraceCount("BBMgr_GBBM2_PIA_RFS121: dtor\n"), 1u);
}

}  // namespace
}  // namespace bbmtest
